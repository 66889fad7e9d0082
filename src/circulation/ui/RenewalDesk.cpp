/*
 * Runs the renewal dialog of one item kind. A reader named by key, card or search ends up in
 * showReaderLoans, which counts the open loans and has LoadOpenLoans fill loans_ and the rows of
 * LV1 in the same order. RenewClick turns checked row numbers back into entries of loans_, so the
 * two must be cleared and filled together. It then tests the request, works out the new due date,
 * asks, writes and reads the list anew. Failed reads surface as DbError and are reported where
 * they are caught.
 */
#include "circulation/ui/RenewalDesk.h"

#include "circulation/ui/LoanDeskParts.h"
#include "readers/ui/ReaderPanel.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ScanKeys.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");
const QString kAppTitle = QStringLiteral("岚舟图书管理系统");
} // namespace

// kind_ is kept as a reference and used up to the destructor, so the RenewalKind must outlive the
// dialog.
RenewalDesk::RenewalDesk(const RenewalKind& kind, QWidget* parent) : QDialog(parent), kind_(kind)
{
    setObjectName(kind.deskName);
    setWindowTitle(kind.caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    // The reader block comes first because Edtdzbh is the panel's own key field, which the
    // connections and the card reader below take.
    const ReaderBlock reader = makeDeskReaderBlock(this, kind.caller);
    panel = reader.panel;
    Edtdzbh = panel->keyField();
    BtnSearchReader = reader.search;
    BtnClearReaderInfo = reader.clear;

    auto* listGroup = new QGroupBox(kind.listGroup, this);
    Lblhackinfo = makeLoanCountLine(listGroup);
    Lblhint = new QLabel(kind.hint, listGroup);
    Lblhint->setObjectName(QStringLiteral("Lblhint"));
    Lblhint->setStyleSheet(QStringLiteral("color: blue"));
    LV1 = new LoanCheckList(kind.columns, kind.widths, listGroup);
    LV1->setMinimumHeight(200);
    renewButton = dialogButton(listGroup, kind.renewButton, QStringLiteral("续借(&L)"));
    BtnExit = dialogButton(listGroup, QStringLiteral("BtnExit"), QStringLiteral("关闭(Esc)"));
    auto* top = new QHBoxLayout;
    top->addWidget(Lblhackinfo);
    top->addWidget(Lblhint);
    top->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(renewButton);
    bottom->addWidget(BtnExit);
    auto* listLayout = new QVBoxLayout(listGroup);
    listLayout->addLayout(top);
    listLayout->addWidget(LV1, 1);
    listLayout->addLayout(bottom);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(reader.group);
    outer->addWidget(listGroup, 1);

    connect(Edtdzbh, &QLineEdit::returnPressed, this, &RenewalDesk::EdtdzbhKeyPress);
    new DeskScans(this, {Edtdzbh});
    connect(BtnSearchReader, &QPushButton::clicked, this, &RenewalDesk::BtnSearchReaderClick);
    connect(BtnClearReaderInfo, &QPushButton::clicked, this, &RenewalDesk::BtnClearReaderInfoClick);
    connect(renewButton, &QPushButton::clicked, this, &RenewalDesk::RenewClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(LV1->pop_select_all, &QAction::triggered, this, &RenewalDesk::pop_select_allClick);
    connect(LV1->pop_unselect_all, &QAction::triggered, this, &RenewalDesk::pop_unselect_allClick);
    connect(LV1->pop_delete_all, &QAction::triggered, this, &RenewalDesk::pop_delete_allClick);

    // A card goes straight to LookupReader and skips the deskKeyPrompted step that Enter in the
    // field passes through.
    card_ = new IcCardReader(this, Edtdzbh, {readerKeyIdleText(), true}, [this] {
        if (holdsKey(Edtdzbh->text()))
            LookupReader();
    });
    registerReaderCaller(kind.caller, this);
    // The size is frozen only after the layouts are filled, since sizeHint is computed from them.
    setFixedSize(sizeHint());
}

// Undoes the registration of the constructor with the same caller and pointer, so no registered
// pointer outlives the dialog.
RenewalDesk::~RenewalDesk() { unregisterReaderCaller(kind_.caller, this); }

void RenewalDesk::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow wipes the reader panel and the key field, so it hangs on firstShow and not on the
    // show event alone.
    if (firstShow(this))
        FormShow();
}

void RenewalDesk::keyPressEvent(QKeyEvent* e)
{
    // Enter in the reader field runs its lookup, which places the focus.
    if (focusWidget() == Edtdzbh && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        return;
    if (!handleDialogKey(this, e, true))
        QDialog::keyPressEvent(e);
}

// The count line and the hint take turns: each call shows one and hides the other.
void RenewalDesk::showList(bool shown)
{
    Lblhackinfo->setVisible(shown);
    Lblhint->setVisible(!shown);
}

void RenewalDesk::FormShow()
{
    showList(false);
    clearReaderPanel(this);
    Edtdzbh->setText(readerKeyIdleText());
    Edtdzbh->setFocus(Qt::OtherFocusReason);
}

void RenewalDesk::EdtdzbhKeyPress()
{
    // True means the key press has been dealt with and no lookup may follow.
    if (deskKeyPrompted(this, kind_.caller))
        return;
    LookupReader();
}

// An empty result has two meanings, told apart by the panel: with a reader still shown the read
// failed and the list stays; with none shown the list, loans_ and the count line go as well.
void RenewalDesk::LookupReader()
{
    const QString reader = lookUpShownReader(this, kind_.caller, Edtdzbh->text().trimmed());
    if (reader.isEmpty()) {
        if (!deskReader(this).isEmpty())
            return; // a failed read: the reader stays shown
        LV1->clear();
        loans_.clear();
        showList(false);
        return;
    }
    showReaderLoans();
}

// Reads twice: first the counts of the reader's open loans, then the loans of this kind. The old
// rows go before the first read, so a failure can't leave another reader's loans under the new
// name.
void RenewalDesk::showReaderLoans()
{
    LV1->clear();
    loans_.clear();
    OpenLoans open;
    try {
        open = openLoans(DM->FDCon1, deskReader(this));
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    Lblhackinfo->setText(renewalLoanLine(kind_, open));
    // Only this kind decides: a reader with two loans of the other kind and none of this one gets
    // the noLoans message.
    if (loansOfKind(*kind_.tables, open) > 0) {
        LoadOpenLoans();
        LV1->setFocus(Qt::OtherFocusReason);
        return;
    }
    showList(false);
    info(this, kind_.noLoans, kRemind);
    // The key stays in the field but selected, so the next scan or typing replaces it.
    Edtdzbh->selectAll();
    Edtdzbh->setFocus(Qt::OtherFocusReason);
}

void RenewalDesk::LoadOpenLoans()
{
    Hourglass wait;
    LV1->clear();
    loans_.clear();
    try {
        loans_ = readerOpenLoans(DM->FDCon1, *kind_.tables, deskReader(this), today());
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    // Row i must stand for loans_[i], because RenewClick and pop_select_allClick index loans_ by
    // row. The values follow the column order given by kind_.columns.
    for (const DeskLoan& l : loans_)
        LV1->addLoanRow({l.loanDate, l.loanOperator, l.number, l.isbn, l.title, l.renewDate, l.dueDate,
                         QString::number(l.overdueDays), l.author});
    // The list can be empty although the count was above 0, since the two are separate reads and a
    // loan may have been closed between them.
    if (loans_.isEmpty())
        Lblhackinfo->clear();
    else
        showList(true);
}

void RenewalDesk::pop_select_allClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToSelect, kRemind);
        return;
    }
    // Overdue loans are left out, with one message for each: 0 overdue days gets checked, 1 or
    // more does not. An overdue row checked by hand before is unchecked here too.
    for (int i = 0; i < LV1->loanRowCount() && i < loans_.size(); ++i) {
        const bool overdue = loans_[i].overdueDays >= 1;
        if (overdue)
            info(this, overdueRenewalText(kind_, loans_[i].title, false), kRemind);
        LV1->setChecked(i, !overdue);
    }
}

void RenewalDesk::pop_unselect_allClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToUnselect, kRemind);
        return;
    }
    for (int i = 0; i < LV1->loanRowCount(); ++i)
        LV1->setChecked(i, false);
}

void RenewalDesk::pop_delete_allClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToCancel, kRemind);
        return;
    }
    // Cancelling drops the reader along with the list, by the same path as the clear button.
    BtnClearReaderInfoClick();
}

void RenewalDesk::BtnClearReaderInfoClick()
{
    showList(false);
    LV1->clear();
    loans_.clear();
    clearDeskReader(this, Edtdzbh);
}

// A search that returns false leaves the reader and the list as they were.
void RenewalDesk::BtnSearchReaderClick()
{
    if (searchDeskReader(this, kind_.caller))
        showReaderLoans();
}

void RenewalDesk::RenewClick()
{
    RenewalRequest r;
    r.dzbh = deskReader(this);
    // The category is read from the panel's label, so the panel must hold a QLabel named Lbldzlx.
    r.category = panel->findChild<QLabel*>(QStringLiteral("Lbldzlx"))->text();
    r.listed = LV1->loanRowCount();
    for (int row : LV1->checkedRows())
        if (row < loans_.size())
            r.checked << loans_[row];
    // The day is taken once and used for both the date shown in the question and the write, so
    // they agree even if midnight passes while the question is open.
    r.day = today();
    r.operatorName = CurrentOperator;
    // This check works on the request alone, before the database is asked. NoCategory and
    // NothingExtended can only be settled with the new due date, so they are handled further down.
    const RenewalOutcome check = checkRenewal(kind_, r);
    switch (check.refusal) {
    case RenewalRefusal::Overdue:
    case RenewalRefusal::EmptyList:
        warn(this, check.message, kRemind);
        return;
    case RenewalRefusal::NoReader:
        info(this, check.message, kRemind);
        Edtdzbh->setFocus(Qt::OtherFocusReason);
        return;
    case RenewalRefusal::NothingChecked:
        warn(this, check.message, kRemind);
        LV1->setFocus(Qt::OtherFocusReason);
        return;
    default:
        break;
    }
    QDate renewed;
    try {
        // One date serves all the checked loans, as it depends on the reader's category and the
        // day and not on the loan.
        renewed = renewedDueDate(DM->FDCon1, kind_, r.category, r.day);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (!renewed.isValid()) {
        info(this, missingCategoryText(r.category), kRemind);
        return;
    }
    // Renewal may leave some loans where they are. With 3 checked and 2 not moved the question is
    // still asked and told of the 2; with all 3 not moved there is nothing to write and the desk
    // stops here.
    const QVector<DeskLoan> kept = loansNotMoved(r.checked, renewed);
    if (kept.size() == r.checked.size()) {
        info(this, nothingExtendedText(kind_, kept), kRemind);
        return;
    }
    if (!ask(this, renewalQuestion(kind_, r, renewed, int(kept.size())), kAppTitle))
        return;
    RenewalOutcome done;
    // The lambda fills done by reference, so done means something only after runDeskChange has
    // returned true.
    if (!runDeskChange(this, kind_.caller, [&] { done = renewLoans(DM->FDCon1, kind_, r); }))
        return;
    // Both cases were tested above, but the write is a later step and may find the data changed.
    // They are told as information; other failures are shown as errors.
    if (done.refusal == RenewalRefusal::NoCategory || done.refusal == RenewalRefusal::NothingExtended) {
        info(this, done.message, kRemind);
        return;
    }
    if (!done.ok()) {
        error(this, done.message);
        return;
    }
    info(this, done.message, kAppTitle);
    // The reader's loans stay in view with their new due dates, none checked
    // (a second press does not renew them again unasked); the reader field
    // waits for the next reader.
    LoadOpenLoans();
    for (int i = 0; i < LV1->loanRowCount(); ++i)
        LV1->setChecked(i, false);
    resetLookupField(Edtdzbh);
}

} // namespace zorvik
