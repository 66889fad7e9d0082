#pragma once

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace zorvik {

class IcCardReader;
class PhotoBox;
class QueryModel;
struct ReaderRecord;

// "新增读者资料" / "修改读者资料": registers readers one after another (add
// mode, ReaderAddMode 1) or changes the reader on a row of the list (modify
// mode, closed after the save).
class Tfrmreadermanage_add : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmreadermanage_add(QWidget* parent = nullptr);
    ~Tfrmreadermanage_add() override;

    // Modify mode: the fields from row `row` of the list; the save rewrites
    // that reader. The photo is read from the database on showing.
    void loadReader(const QueryModel& list, int row);
    // The list refreshed after each save.
    void setList(QueryModel* list) { list_ = list; }
    qint64 readerId() const { return readerId_; }
    bool adding() const { return adding_; }

    QLineEdit* Edtdzbh;
    QToolButton* BitBtn1;
    QLineEdit* Edtdzxm;
    QLineEdit* Edtpyjm;
    QComboBox* Cmbsex;
    QComboBox* Cmbdzlx;
    QToolButton* BtnSelectDzlb;
    QLineEdit* Edtphone;
    QDateEdit* DTRegdate;
    QComboBox* Cmbdwbm;
    QToolButton* BtnSelectDwbm;
    QLineEdit* Edtbcjs;
    QLineEdit* Edtljjs;
    QLineEdit* Edtcqcs;
    QLineEdit* Edtyjje;
    QLineEdit* Edtdzzt;
    QLineEdit* Edtzhjsrq;
    QPlainTextEdit* Edtmemo;
    PhotoBox* Image1;
    QLabel* Lblphototype;
    QPushButton* SelectBtn;
    QPushButton* ClearBtn;
    QPushButton* BtnCamra;
    QPushButton* BtnBigPic;
    QPushButton* BtnSave;
    QPushButton* BtnExit;

public slots:
    void BtnSaveClick();
    void BtnExitClick();
    void BitBtn1Click();
    bool EdtyjjeExit();
    void EdtdzxmChange();
    void SelectBtnClick();
    void ClearBtnClick();
    void BtnCamraClick();
    void BtnBigPicClick();
    void Image1DblClick() { BtnBigPicClick(); }
    void BtnSelectDzlbClick();
    void BtnSelectDwbmClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    void FormShow();
    bool checkFields();
    bool readRecord(ReaderRecord* record);
    bool photoBytes(QByteArray* jpeg);
    void save();
    void afterSave(bool fromCamera);
    void emptyFields();
    void proposeNumber();
    void showPhoto(const QImage& picture, const QByteArray& jpeg, const QString& source);

    QList<QWidget*> chain_; // the Enter order
    IcCardReader* card_ = nullptr;
    QueryModel* list_ = nullptr;
    qint64 readerId_ = -1;
    bool adding_ = true;
    QByteArray shownJpeg_; // the bytes of the shown JPEG picture (source marker empty)
    // Modify mode: the deposit and the registration date as the reader was shown.
    QString shownDeposit_;
    QString shownRegdate_;
};

// The reader list's way into the editor: ReaderAddMode chooses the mode;
// modify works on row `row` of the list, which every save refreshes.
void showReaderEditor(QWidget* parent, QueryModel& list, int row);

} // namespace zorvik
