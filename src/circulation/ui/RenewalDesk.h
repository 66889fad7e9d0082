#pragma once

#include "circulation/LoanRenewal.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvik {

class IcCardReader;
class LoanCheckList;
class ReaderPanel;

// The renewal desk of one item kind: the reader by key, search dialog or
// card, the reader's open loans of the kind with their overdue days, and the
// renewal of the checked loans.
class RenewalDesk : public QDialog {
    Q_OBJECT
public:
    RenewalDesk(const RenewalKind& kind, QWidget* parent = nullptr);
    ~RenewalDesk() override;

    const RenewalKind& kind() const { return kind_; }

    ReaderPanel* panel;
    QLineEdit* Edtdzbh;
    QPushButton* BtnSearchReader;
    QPushButton* BtnClearReaderInfo;
    QLabel* Lblhackinfo;
    QLabel* Lblhint;
    LoanCheckList* LV1;
    QPushButton* renewButton; // BtnxujieBook / BtnxujieQikan
    QPushButton* BtnExit;

    void FormShow();
    void EdtdzbhKeyPress();
    void BtnSearchReaderClick();
    void pop_select_allClick();
    void pop_unselect_allClick();
    void pop_delete_allClick();
    void BtnClearReaderInfoClick();
    void RenewClick();

    const QVector<DeskLoan>& listedLoans() const { return loans_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void LookupReader();
    void showReaderLoans();
    void LoadOpenLoans();
    void showList(bool shown);

    const RenewalKind& kind_;
    IcCardReader* card_ = nullptr;
    QVector<DeskLoan> loans_;
};

class Tfrmxujiebook : public RenewalDesk {
    Q_OBJECT
public:
    explicit Tfrmxujiebook(QWidget* parent = nullptr) : RenewalDesk(bookRenewal(), parent) {}
};

class Tfrmxujieqikan : public RenewalDesk {
    Q_OBJECT
public:
    explicit Tfrmxujieqikan(QWidget* parent = nullptr) : RenewalDesk(qikanRenewal(), parent) {}
};

} // namespace zorvik
