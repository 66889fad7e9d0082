#pragma once

#include "circulation/Lending.h"
#include "circulation/Loss.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvik {

class IcCardReader;
class ReaderPanel;

// What tells the book loss form from the periodical one; texts not listed
// follow from the lending kind and the tables' kind name.
struct LossKind {
    const ItemTables* tables = nullptr;
    const LendingKind& (*lending)() = nullptr; // lookup and pickers
    ReaderCaller caller = ReaderCaller::BookLost;
    bool* prefilled = nullptr;                 // BookLostPrefilled
    QString formName;                          // "Tfrmbooklost"
    QString categoryColumn;                    // "tslb" / "flmc"
    QString lostButton, searchButton;          // "BtnLostBook", "BtnBookInfo"
    // Object names and captions of the item labels: number, title, ISBN,
    // author, publisher, class number, category, price, attachment.
    QStringList labels;
    QStringList captions;
};
const LossKind& bookLoss();
const LossKind& qikanLoss();
const LossKind& lossKindOf(const ItemTables& tables);

// "图书遗失罚款" / "期刊遗失罚款": fines the loss of an item a reader has on loan.
class LossForm : public QDialog {
    Q_OBJECT
public:
    LossForm(const LossKind& kind, QWidget* parent = nullptr);
    ~LossForm() override;

    const LossKind& kind() const { return kind_; }

    ReaderPanel* panel;
    QGroupBox* GroupBox1; // reader
    QGroupBox* GroupBox2; // item
    QLineEdit* Edtdzbh;
    QLineEdit* Edtsearchitem; // Edtsearchbookid / Edtsearchqikanid
    QPushButton* BtnSearchReader;
    QPushButton* BtnClearReaderInfo;
    QPushButton* BtnItemInfo;
    QPushButton* BtnClearItemInfo;
    QLabel* Lblfkje;
    QComboBox* Cmbzffs;
    QPushButton* BtnLost;
    QPushButton* BtnExit;

    void FormShow();
    void EdtdzbhKeyPress();
    void LookupReader();
    void BtnSearchReaderClick();
    void BtnClearReaderInfoClick();
    void EdtsearchitemKeyPress();
    void EdtsearchitemClick();
    void LookupItem();
    void BtnItemInfoClick();
    void BtnClearItemInfoClick();
    void BtnLostClick();
    void done(int r) override;

    // The pickers' loss path: the item into the item labels, the fine its price.
    void takeItem(const LendItem& item);
    // Writes the reader and the item of a loan as the key lookups would.
    void prefill(const QString& reader, const QString& item);

    QString label(int index) const; // of kind().labels
    QString readerLabel(const char* name) const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setLabel(int index, const QString& text);
    void showItem(const LendItem& item, const LossItemDetails& details);
    void clearItemLabels();
    void fillWays();
    qint64 fineCents() const;
    void wayAfterItem(); // enable the way when a reader is there and the fine above 0
    void focusAfterItem();
    // A number of no item in the item field: a reader's is looked up as the
    // reader (true); any other is left to the item's refusal (false).
    bool takeReaderNumber();
    // Clears the way of paying unless the reader and the item shown are
    // those it was chosen for.
    void keepWayForSameLoss();

    const LossKind& kind_;
    const LendingKind& lending_;
    QVector<QLabel*> itemLabels_;
    IcCardReader* card_ = nullptr;
    QString wayReader_, wayItem_;
};

// The pre-fill contract of the loss forms: the form of the kind opened
// modally with the loan's reader and item written in (flag set to 1), freed
// when it closes.
void openLossFormForLoan(QWidget* parent, const ItemTables& tables, const QString& reader, const QString& item);

} // namespace zorvik
