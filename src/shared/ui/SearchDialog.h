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
    void addNumber(const QString& label, const QString& operatorName, const QString& editName, const QString& column,
                   bool money);
    // Lays the inputs out and adds the mode and the buttons; call after the inputs.
    void finishLayout();

    // The grid query to rewrite and its statement.
    virtual QueryModel* target() = 0;
    virtual QString baseStatement() const = 0; // "select * from book"
    virtual QString baseOrder() const { return QStringLiteral("id"); }

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Input {
        enum Kind { Text, Date, Number } kind;
        QString label;
        QString column;
        QWidget* control = nullptr;   // edit or combo (text); edit (number)
        QCheckBox* check = nullptr;   // date range
        QDateEdit* from = nullptr;
        QDateEdit* to = nullptr;
        QComboBox* op = nullptr;      // number
        bool money = false;
    };
    void placeRow(const QString& label, QWidget* w);
    void prepare();
    bool buildCondition(SearchCondition& c);

    QList<Input> inputs_;
    QGridLayout* grid_ = nullptr;
    int cell_ = 0;
};

} // namespace zorvik
