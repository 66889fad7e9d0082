#pragma once

#include "circulation/Lending.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zorvik {

class IcCardReader;
class ReaderPanel;

// The lending desk of one item kind: the reader block, the item key with its
// lookup, the list of items to lend with their totals, and the confirmation.
// The kind's pickers add rows through the methods below; the reader choosers
// write into it as the registered caller of its kind.
class LendingDesk : public QWidget {
    Q_OBJECT
public:
    LendingDesk(const LendingKind& kind, QWidget* parent = nullptr);
    ~LendingDesk() override;

    const LendingKind& kind() const { return kind_; }

    ReaderPanel* panel;
    QGroupBox* GroupBox1; // reader block
    QGroupBox* GroupBox2; // item block
    QLineEdit* Edtdzbh;
    QLineEdit* Edtsearchitem; // Edtsearchbookid / Edtsearchqikanid
    QPushButton* BtnSearchReader;
    QPushButton* BtnClearReaderInfo;
    QPushButton* BtnItemInfo;
    QPushButton* BtnClearItemInfo;
    QTreeWidget* LV1;
    QLabel* Lblhack_sl;
    QLabel* Lblhack_price;
    QPushButton* BtnLent;
    QPushButton* BtnExit;

    void FormShow();
    void EdtdzbhKeyPress();
    void LookupReader();
    void BtnSearchReaderClick();
    void BtnClearReaderInfoClick();
    void EdtsearchitemKeyPress();
    void LookupItem();
    void BtnItemInfoClick();
    void BtnClearItemInfoClick();
    void pop_select_allClick();
    void pop_unselect_allClick();
    void pop_delete_currentClick();
    void pop_delete_allClick();
    void BtnLentClick();

    // What the pickers use, in their own order of checks.
    QString readerNumber() const; // Lbldzbh, trimmed; empty: no reader
    int tickedCount() const;      // walked, never read from a label
    // The limit rule for one more item: empty when it may be added, else the
    // message (the limit messages or the missing category).
    QString addRefusal(LimitPlace place = LimitPlace::Desk);
    bool listed(const QString& number) const;
    // Appends a ticked row due today + the category's loan days.
    void appendItem(const LendItem& item);
    void recomputeTotals();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QString label(const char* name) const;
    void clearList();
    // Items gathered for one reader are never lent to the next: once another
    // reader is shown, by whatever way, the list empties.
    void dropOtherReadersItems();
    // The next reader's card scanned where the items go: a number that is
    // exactly a reader's (and no item's) looks that reader up (true).
    bool takeReaderNumber(const QString& text);

    const LendingKind& kind_;
    IcCardReader* card_ = nullptr;
    bool ticking_ = false;
    // The reader the listed items were gathered for.
    QString listReader_;
};

// The registered desk of the kind, or nullptr.
LendingDesk* lendingDesk(const LendingKind& kind);

} // namespace zorvik
