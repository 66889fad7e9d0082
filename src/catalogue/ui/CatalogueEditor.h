#pragma once

#include "catalogue/books/Tfrmsetbooklb.h"
#include "catalogue/ui/CatalogueKind.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zorvik {

class QueryModel;

// "新增…资料" / "修改…资料" of a catalogue kind: catalogues a new copy (add
// mode, the window stays open for the next one) or changes the item on a row
// of the list (modify mode, it closes after the save). The kind gives the
// fields, their order (also the Enter chain) and their pick buttons.
class CatalogueEditor : public QDialog, public CategoryPickTarget {
    Q_OBJECT
public:
    CatalogueEditor(const CatalogueKind& kind, QWidget* parent = nullptr);
    ~CatalogueEditor() override;

    const CatalogueKind& kind() const { return kind_; }
    // Add mode: the category selected in the list.
    void presetCategory(const QString& code, const QString& name);
    // Modify mode: fills the fields from row `row` of the list's query; the
    // save rewrites that item.
    void loadItem(const QueryModel& list, int row);
    // The list query refreshed after a save (the kind's list query unless set).
    void setList(QueryModel* list) { list_ = list; }
    void categoryPicked(const QString& code, const QString& name) override;
    qint64 itemId() const { return itemId_; }
    bool adding() const { return adding_; }

    // The field of a column (line edit, or a combo box's edit).
    QLineEdit* edit(const QString& column) const;
    QComboBox* combo(const QString& column) const;

    QLineEdit* lookupEdit = nullptr;
    QPushButton* BtnSearchID = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QDateEdit* DTRegdate = nullptr;
    QPlainTextEdit* Edtmemo = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnExit = nullptr;

public slots:
    void BtnSaveClick();
    void BtnExitClick();
    void BitBtn1Click();
    void BtnSearchIDClick();
    void titleChanged();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;
    // Runs the pick button of a field (by its button's name).
    void pick(const QString& button);

private:
    void FormShow();
    bool EdtpriceExit();
    bool moveOnEnter(QWidget* from);
    bool checkFields();
    QVariantMap itemFields() const;
    void saveNew();
    void proposeNumber();
    void saveChanges();
    void emptyFields();
    void refreshList();
    QWidget* control(const QString& column) const { return controls_.value(column); }

    const CatalogueKind& kind_;
    QMap<QString, QWidget*> controls_; // by column
    QList<QWidget*> chain_;            // the Enter chain
    QLineEdit* number_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLineEdit* count_ = nullptr;
    QComboBox* registrar_ = nullptr;
    QLineEdit* status_ = nullptr;
    bool adding_ = true;
    qint64 itemId_ = -1;
    QString shownDate_; // modify mode: the registration date as the item was shown
    QueryModel* list_ = nullptr;
};

// The list's one way into the editor: the kind's add mode (set by the list
// just before) chooses the mode; add presets the selected category, modify
// works on row `row` of the list's query, which every save refreshes.
void showCatalogueEditor(const CatalogueKind& kind, QWidget* parent, QueryModel& list, int row,
                         const QString& categoryCode, const QString& categoryName);

} // namespace zorvik
