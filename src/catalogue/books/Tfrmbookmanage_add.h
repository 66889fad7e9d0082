#pragma once

#include "catalogue/books/Tfrmsetbooklb.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zorvik {

class QueryModel;
class UpperCaseEdit;

// "新增图书资料" / "修改图书资料": catalogues a new book copy (BookAddMode 1,
// the window stays open for the next one) or changes the book on a row of
// the book list (BookAddMode 0, it closes after the save).
class Tfrmbookmanage_add : public QDialog, public CategoryPickTarget {
    Q_OBJECT
public:
    explicit Tfrmbookmanage_add(QWidget* parent = nullptr);
    ~Tfrmbookmanage_add() override;

    // Add mode: the category selected in the book list.
    void presetCategory(const QString& code, const QString& name);
    // Modify mode: fills the fields from row `row` of the list's query; the
    // save rewrites that book.
    void loadBook(const QueryModel& list, int row);
    // The list query refreshed after a save (DM->FDQy_Book unless set).
    void setList(QueryModel* list) { list_ = list; }
    // The category editor's pick.
    void categoryPicked(const QString& code, const QString& name) override;
    qint64 bookId() const { return bookId_; }

    QLineEdit* EdtsearchIsbn = nullptr;
    QPushButton* BtnSearchID = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLineEdit* Edtbookid = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QLineEdit* Edtbookname = nullptr;
    QLineEdit* Edtpyjm = nullptr;
    QLineEdit* Edtwriter = nullptr;
    QLineEdit* Edtisbn = nullptr;
    QComboBox* Cmbcbs = nullptr;
    QLineEdit* Edtcbrq = nullptr;
    UpperCaseEdit* Edtflh = nullptr;
    QLineEdit* Edtbooklb = nullptr;
    QLineEdit* Edtprice = nullptr;
    QComboBox* Cmbkaiben = nullptr;
    QComboBox* Cmbyuzhong = nullptr;
    QLineEdit* Edtpages = nullptr;
    QLineEdit* Edtfujian = nullptr;
    QComboBox* Cmbplace = nullptr;
    QLineEdit* Edtjccs = nullptr;
    QDateEdit* DTRegdate = nullptr;
    QComboBox* Cmbdjr = nullptr;
    QLineEdit* Edttszt = nullptr;
    QPlainTextEdit* Edtmemo = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnExit = nullptr;
    QToolButton* BtnSelectPublish = nullptr;
    QToolButton* BtnSelectKaiben = nullptr;
    QToolButton* BtnSelectYuzhong = nullptr;
    QToolButton* BtnSelectPlace = nullptr;
    QToolButton* BtnSelectBooklb = nullptr;

public slots:
    void BtnSaveClick();
    void BtnExitClick();
    void BitBtn1Click();
    void BtnSearchIDClick();
    void EdtbooknameChange();
    void BtnSelectPublishClick();
    void BtnSelectKaibenClick();
    void BtnSelectYuzhongClick();
    void BtnSelectPlaceClick();
    void BtnSelectBooklbClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    void FormShow();
    bool EdtpriceExit();
    bool moveOnEnter(QWidget* from);
    bool checkFields();
    QVariantMap bookFields() const;
    void saveNew();
    void saveChanges();
    void emptyFields();
    void refreshList();
    template <typename Window>
    void openPicker(const QString& right, bool& forBook, bool& forQikan);

    bool adding_ = true;
    qint64 bookId_ = -1;
    QueryModel* list_ = nullptr;
};

// The book list's one way into the editor: BookAddMode (set by the list just
// before) chooses the mode; add presets the selected category, modify works
// on row `row` of the list's query, which every save refreshes.
void showBookEditor(QWidget* parent, QueryModel& list, int row, const QString& categoryCode,
                    const QString& categoryName);

} // namespace zorvik
