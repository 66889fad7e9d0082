#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zorvik {

class QueryModel;
class SearchCondition;

// The common body of every search dialog: inputs by kind (text, date range,
// number with operator), the partial/exact mode preset from the settings,
// "查询(&S)" building the condition and rewriting the target grid query, and
// "取消(&C)"/Esc leaving it as it was. A dialog adds its inputs in the order
// in which their conditions are joined and names its target.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit SearchDialog(const QString& caption, QWidget* parent = nullptr);

    QRadioButton* Opt1 = nullptr; // 模糊查询
    QRadioButton* Opt2 = nullptr; // 精确查询
    QPushButton* BtnSearch = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void BtnSearchClick();
    void CancelBtnClick();

protected:
    QLineEdit* addTextEdit(const QString& label, const QString& objectName, const QString& column);
    // An editable combo box; items from "select <column> from <table> order by id" when table is set.
    QComboBox* addTextCombo(const QString& label, const QString& objectName, const QString& column,
                            const QString& table = QString(), const QString& tableColumn = QString(),
                            const QStringList& fixedItems = {});
    void addDateRange(const QString& label, const QString& checkName, const QString& fromName, const QString& toName,
                      const QString& column);
    // missing: the message of an operator without a number ("请输入<label>！"
    // when empty); onlyColumn = onlyValue joins the comparison when given.
    QLineEdit* addNumber(const QString& label, const QString& operatorName, const QString& editName,
                         const QString& column, bool money, const QString& missing = QString(),
                         const QString& onlyColumn = QString(), const QString& onlyValue = QString());
    // A number compared with an expression of the code (days overdue, a fine
    // in whole cents): a money amount is compared in whole cents.
    QLineEdit* addExpressionNumber(const QString& label, const QString& operatorName, const QString& editName,
                                   const QString& expression, bool money, const QString& missing);
    // An editable combo of fixed texts, each standing for a value of the
    // column; empty adds nothing, any other text refuses with the message
    // (title "提醒").
    QComboBox* addChoice(const QString& label, const QString& objectName, const QString& column,
                         const QStringList& texts, const QVariantList& values, const QString& refusal);
    // Lays the inputs out and adds the mode and the buttons; call after the inputs.
    void finishLayout();

    // The grid query to rewrite and its statement.
    virtual QueryModel* target() = 0;
    virtual QString baseStatement() const = 0; // "select * from book"
    virtual QString baseOrder() const { return QStringLiteral("id"); }
    // Conditions of a joined base, after the dialog's own.
    virtual QString baseJoins() const { return QString(); }
    // Parameters of the base conditions, taken when the search runs.
    virtual QVariantMap baseParams() const { return {}; }

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Input {
        enum Kind { Text, Date, Number, Choice } kind;
        QString label;
        QString column;
        QWidget* control = nullptr;   // edit or combo (text); edit (number)
        QCheckBox* check = nullptr;   // date range
        QDateEdit* from = nullptr;
        QDateEdit* to = nullptr;
        QComboBox* op = nullptr;      // number
        bool money = false;
        bool expression = false; // column is an expression of the code
        QString missing{};
        QString onlyColumn{};
        QString onlyValue{};
        QStringList texts{};     // choice
        QVariantList values{};
    };
    void placeRow(const QString& label, QWidget* w);
    void prepare();
    bool buildCondition(SearchCondition& c);

    QList<Input> inputs_;
    QGridLayout* grid_ = nullptr;
    int cell_ = 0;
};

} // namespace zorvik
