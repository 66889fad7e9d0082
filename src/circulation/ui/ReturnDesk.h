#pragma once

#include "circulation/LoanReturn.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zorvik {

class IcCardReader;
class LoanCheckList;
class ReaderPanel;

// The return desk of one item kind: the reader by key, search dialog, card
// or one of the loans, the reader's open loans with their overdue days and
// fines, and the return of the checked rows.
class ReturnDesk : public QWidget {
    Q_OBJECT
public:
    ReturnDesk(const ReturnKind& kind, QWidget* parent = nullptr);
    ~ReturnDesk() override;

    const ReturnKind& kind() const { return kind_; }

    ReaderPanel* panel;
    QLineEdit* Edtdzbh;
    QPushButton* BtnSearchReader;
    QPushButton* BtnClearReaderInfo;
    QLineEdit* itemField;    // Edtsearchbookid / Edtsearchqikanid
    QLabel* Lblhackinfo;
    LoanCheckList* LV1;
    QLabel* Lblfkje;
    QComboBox* Cmbzffs;
    QPushButton* returnButton; // BtnReturnBook / BtnReturnQikan
    QPushButton* BtnExit;

    void FormShow();
    void EdtdzbhKeyPress();
    void BtnSearchReaderClick();
    void ItemKeyPress();
    void LV1Click();
    void pop_select_allClick();
    void pop_unselect_allClick();
    void pop_delete_allClick();
    void BtnClearReaderInfoClick();
    void ReturnClick();
    void BtnExitClick() { close(); }

    // The loans as listed, in list order.
    const QVector<DeskLoan>& listedLoans() const { return loans_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void LookupReader();
    // The reader named at the desk: all of the reader's loans, all checked.
    void lookUpNamedReader();
    void showReaderLoans();
    void LoadOpenLoans();
    void showLoans(const QVector<DeskLoan>& loans);
    // The line of the reader's open loans (counted into read); false when
    // they could not be read.
    bool showLoanLine(OpenLoans* read = nullptr);
    // The checks before the question; true when one refused (said).
    bool refused(const ReturnOutcome& check);
    // The loans as they are now, only those still to be returned checked.
    void showFreshLoans(const FreshReturn& fresh);
    void refreshAfterReturn();
    // The loan the item lookup named: a row of the reader shown is marked
    // for return; another reader's loan brings that reader's list.
    void takeItemLoan(const LoanMatch* match);
    // The open loans the item lookup found: one is taken, several are
    // offered in the chooser; the item field is left idle.
    void takeItemMatches(const QVector<LoanMatch>& matches);
    // A number of no reader in the reader field: a lent item's goes the item
    // lookup's way (true); any other is left to the reader lookup (false).
    bool takeLentItemNumber(const QString& text);
    // A number of no lent item in the item field: a reader's brings that
    // reader; any other is refused.
    void takeReaderNumber(const QString& text);
    void markForReturn(const QString& number);
    void checkMarkedRows();
    int listedRow(const QString& number) const;
    void forgetListedReader();
    void forgetMarks();
    void refillWays();
    void setFine(qint64 cents);
    QVector<DeskLoan> checkedLoans() const;

    const ReturnKind& kind_;
    IcCardReader* card_ = nullptr;
    bool fromItem_ = false;
    QVector<DeskLoan> loans_;
    // The reader whose loans the list shows; another one starts without a
    // payment way and without marks.
    QString listedReader_;
    // The items the librarian scanned for return. Once an item is scanned
    // (marking_), only these rows are checked, across reloads of the same
    // reader, until the reader is named again or a return is done.
    QStringList marks_;
    bool marking_ = false;
};

class Tfrmhuanbook : public ReturnDesk {
    Q_OBJECT
public:
    explicit Tfrmhuanbook(QWidget* parent = nullptr) : ReturnDesk(bookReturn(), parent) {}
};

class Tfrmhuanqikan : public ReturnDesk {
    Q_OBJECT
public:
    explicit Tfrmhuanqikan(QWidget* parent = nullptr) : ReturnDesk(qikanReturn(), parent) {}
};

// The open loans the item-first lookup found for several readers; Enter or a
// double click writes the row's reader into the desk's Lbldzbh, Esc leaves.
class ReturnLoanChooser : public QDialog {
    Q_OBJECT
public:
    ReturnLoanChooser(const ReturnKind& kind, const QVector<LoanMatch>& matches, QLabel* target, QWidget* parent);

    QTreeWidget* LV1;
    void FormShow();
    void LV1DblClick();
    // The row taken, null when the chooser was left.
    const LoanMatch* chosen() const { return chosen_ < 0 ? nullptr : &matches_[chosen_]; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QVector<LoanMatch> matches_;
    QLabel* target_;
    int chosen_ = -1;
};

} // namespace zorvik
