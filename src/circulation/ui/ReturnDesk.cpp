/*
 * Takes returns of one item kind and shows the overdue fine. A reader is named by key, card or
 * search, or by an item whose loan leads to its borrower, and showReaderLoans then lists the
 * loans. loans_ runs parallel to the loan rows of LV1, while marks_ and marking_ remember by
 * number which items are to be returned, so they survive a reread of the list. ReturnClick reads
 * the checked loans again before it asks and writes. ReturnLoanChooser settles an item search that
 * matches other than one loan.
 */
#include "circulation/ui/ReturnDesk.h"

#include "circulation/Fines.h"
#include "circulation/ui/LoanDeskParts.h"
#include "readers/ui/ReaderPanel.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/state.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/LookupField.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportList.h"
#include "shared/ui/ScanKeys.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");
const QString kAppTitle = QStringLiteral("岚舟图书管理系统");
const QString kZero = QStringLiteral("0.00");
} // namespace

// kind_ is held by reference and needed until the destructor, so the ReturnKind must outlive the
// desk.
ReturnDesk::ReturnDesk(const ReturnKind& kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    setObjectName(kind.deskName);
    setWindowTitle(kind.caption);
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);

    const ReaderBlock reader = makeDeskReaderBlock(this, kind.caller);
    panel = reader.panel;
    Edtdzbh = panel->keyField();
    BtnSearchReader = reader.search;
    BtnClearReaderInfo = reader.clear;

    auto* itemGroup = new QGroupBox(kind.itemGroup, this);
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(new QLabel(kind.itemLabel, itemGroup));
    itemField = new LookupField(readerKeyIdleText(), itemGroup);
    itemField->setObjectName(kind.itemField);
    itemField->setToolTip(kind.itemHint);
    itemField->setFixedWidth(200);
    itemRow->addWidget(itemField);
    Lblhackinfo = makeLoanCountLine(itemGroup);
    itemRow->addWidget(Lblhackinfo, 1);
    LV1 = new LoanCheckList(kind.columns, kind.widths, itemGroup);
    LV1->setMinimumHeight(220);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("超期罚款："), itemGroup));
    Lblfkje = new QLabel(kZero, itemGroup);
    Lblfkje->setObjectName(QStringLiteral("Lblfkje"));
    Lblfkje->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; font-size: 20px"));
    Lblfkje->setMinimumWidth(120);
    bottom->addWidget(Lblfkje);
    bottom->addSpacing(20);
    bottom->addWidget(new QLabel(QStringLiteral("罚金支付："), itemGroup));
    Cmbzffs = new QComboBox(itemGroup);
    Cmbzffs->setObjectName(QStringLiteral("Cmbzffs"));
    Cmbzffs->setMinimumWidth(120);
    bottom->addWidget(Cmbzffs);
    bottom->addStretch(1);
    returnButton = dialogButton(itemGroup, kind.returnButton, QStringLiteral("归还(&H)"));
    BtnExit = dialogButton(itemGroup, QStringLiteral("BtnExit"), QStringLiteral("关闭(Esc)"));
    // A scanner's Enter goes to whatever has the focus: the return is only
    // ever a click or Alt+H, and clicking it leaves the focus where scans go.
    returnButton->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(returnButton);
    bottom->addWidget(BtnExit);

    auto* itemLayout = new QVBoxLayout(itemGroup);
    itemLayout->addLayout(itemRow);
    itemLayout->addWidget(LV1, 1);
    itemLayout->addLayout(bottom);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(reader.group);
    outer->addWidget(itemGroup, 1);
    refillWays();

    connect(Edtdzbh, &QLineEdit::returnPressed, this, &ReturnDesk::EdtdzbhKeyPress);
    connect(itemField, &QLineEdit::returnPressed, this, &ReturnDesk::ItemKeyPress);
    new DeskScans(this, {Edtdzbh, itemField});
    connect(BtnSearchReader, &QPushButton::clicked, this, &ReturnDesk::BtnSearchReaderClick);
    connect(BtnClearReaderInfo, &QPushButton::clicked, this, &ReturnDesk::BtnClearReaderInfoClick);
    connect(returnButton, &QPushButton::clicked, this, &ReturnDesk::ReturnClick);
    connect(BtnExit, &QPushButton::clicked, this, &ReturnDesk::BtnExitClick);
    connect(LV1, &LoanCheckList::checksChanged, this, &ReturnDesk::LV1Click);
    connect(LV1->pop_select_all, &QAction::triggered, this, &ReturnDesk::pop_select_allClick);
    connect(LV1->pop_unselect_all, &QAction::triggered, this, &ReturnDesk::pop_unselect_allClick);
    connect(LV1->pop_delete_all, &QAction::triggered, this, &ReturnDesk::pop_delete_allClick);
    // A plain QWidget has no Esc handling of its own as QDialog has. The context limits the key to
    // times when the focus is in this desk or one of its children.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &ReturnDesk::BtnExitClick);
    esc->setContext(Qt::WidgetWithChildrenShortcut);

    // Goes through lookUpNamedReader and not LookupReader: after an item scan fromItem_ may still
    // be true, and the card's key in the field would be passed over.
    card_ = new IcCardReader(this, Edtdzbh, {readerKeyIdleText(), true}, [this] {
        if (!holdsKey(Edtdzbh->text()))
            return;
        lookUpNamedReader();
    });
    registerReaderCaller(kind.caller, this);
    setFixedSize(sizeHint());
}

// Pairs with the registration in the constructor, so the registered pointer goes when the desk
// does.
ReturnDesk::~ReturnDesk() { unregisterReaderCaller(kind_.caller, this); }

void ReturnDesk::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void ReturnDesk::FormShow()
{
    // With the flag off, the next lookup takes its key from the reader field.
    fromItem_ = false;
    Lblhackinfo->hide();
    setFine(0);
    clearReaderPanel(this);
    Edtdzbh->setFocus(Qt::OtherFocusReason);
}

// For display only: the return request carries the loans and not this text, so a new fine here
// changes nothing that is booked.
void ReturnDesk::setFine(qint64 cents) { Lblfkje->setText(centsText(cents)); }

void ReturnDesk::refillWays()
{
    Cmbzffs->clear();
    Cmbzffs->addItems(fineWays());
    // Filling an empty combo box selects its first entry. Going back to -1 makes currentText
    // empty, so a way of paying counts as chosen only when the librarian picks one.
    Cmbzffs->setCurrentIndex(-1);
}

// The order matters: prompts first, then a lent item's number, and only what is neither goes on as
// a reader key.
void ReturnDesk::EdtdzbhKeyPress()
{
    if (deskKeyPrompted(this, kind_.caller))
        return;
    if (takeLentItemNumber(lookupKeyText(Edtdzbh->text())))
        return;
    lookUpNamedReader();
}

// True means the text is dealt with. That includes a failed read, whose error has been shown, so
// that no reader lookup follows it. False passes the text on to the reader lookup.
bool ReturnDesk::takeLentItemNumber(const QString& text)
{
    // A book dropped off and scanned where the reader goes: no reader has
    // that key, but a lent item has that number. Only that loan is taken,
    // as if it had been scanned into the item field.
    QVector<LoanMatch> matches;
    try {
        // Readers are asked first, so a key that fits both a reader and an item is taken as the
        // reader.
        if (findsReader(DM->FDCon1, text) || !isItemNumber(DM->FDCon1, *kind_.tables, text))
            return false;
        matches = openLoansByItem(DM->FDCon1, kind_, text);
    } catch (const DbError& e) {
        error(this, e.text());
        return true;
    }
    // The lookup also matches title initials; only the item scanned counts.
    matches.removeIf([&text](const LoanMatch& m) { return m.number != text && m.isbn != text; });
    // An item number without an open loan of its own goes back to the reader lookup.
    if (matches.isEmpty())
        return false;
    // The item's number must not stay behind in the reader field as if it were a reader key.
    Edtdzbh->setText(readerKeyIdleText());
    takeItemMatches(matches);
    return true;
}

void ReturnDesk::lookUpNamedReader()
{
    // The reader named (by key, card or a number in the item field) brings
    // all of the reader's books: what was scanned before no longer decides.
    forgetMarks();
    fromItem_ = false;
    LookupReader();
}

// fromItem_ selects the source of the key. After an item scan the borrower is known only to the
// panel, while the field may still show its idle text; otherwise the field is what was just typed
// or scanned.
void ReturnDesk::LookupReader()
{
    LV1->clear();
    loans_.clear();
    Lblhackinfo->clear();
    const QString key = fromItem_ ? deskReader(this) : Edtdzbh->text().trimmed();
    const QString reader = lookUpShownReader(this, kind_.caller, key);
    if (reader.isEmpty()) {
        if (!deskReader(this).isEmpty())
            return; // a failed read: the reader stays shown
        forgetListedReader();
        Lblhackinfo->hide();
        // No reader means an empty list, so the fine of the previous one must go too.
        setFine(0);
        return;
    }
    showReaderLoans();
}

// Counts the reader's loans and lists those of the kind.
void ReturnDesk::showReaderLoans()
{
    const QString reader = deskReader(this);
    // The same reader read anew keeps the marks and the way of paying; a different one loses both.
    if (reader != listedReader_) {
        // A way chosen for one reader's fines is no answer for the next one's.
        forgetListedReader();
        // Set after forgetListedReader, which empties it.
        listedReader_ = reader;
        Cmbzffs->setCurrentIndex(-1);
    }
    OpenLoans counts;
    if (!showLoanLine(&counts))
        return;
    Lblhackinfo->show();
    if (loansOfKind(*kind_.tables, counts) > 0) {
        LoadOpenLoans();
        resetLookupField(itemField);
        return;
    }
    info(this, kind_.noLoans, kRemind);
    setFine(0);
    Lblhackinfo->clear();
    LV1->clear();
    loans_.clear();
    resetLookupField(itemField);
}

// Once the listed reader is forgotten, looking up the same one again counts as a new reader and
// starts without marks.
void ReturnDesk::forgetListedReader()
{
    listedReader_.clear();
    forgetMarks();
}

// The two fields say different things. marking_ false means no choice has been made and the fine
// covers the whole list; marking_ true with empty marks_ means nothing is chosen and the fine is
// that of no loan.
void ReturnDesk::forgetMarks()
{
    marks_.clear();
    marking_ = false;
}

// The index in loans_ is also the row in LV1. The total row comes after the loans and has no entry
// here.
int ReturnDesk::listedRow(const QString& number) const
{
    for (int i = 0; i < loans_.size(); ++i)
        if (loans_[i].number == number)
            return i;
    return -1;
}

// The first mark turns a whole-list return into a chosen one. With fines of 100, 200 and 0 cents a
// fresh list shows 300 cents; marking the second leaves only that row checked and counts 200.
// Scanning the same number twice adds no second mark.
void ReturnDesk::markForReturn(const QString& number)
{
    if (!marks_.contains(number))
        marks_ << number;
    marking_ = true;
    checkMarkedRows();
    // A number that isn't listed gives row -1, for which topLevelItem returns null, so the current
    // row stays.
    if (QTreeWidgetItem* item = LV1->topLevelItem(listedRow(number))) {
        LV1->setCurrentItem(item);
        LV1->scrollToItem(item);
    }
    setFine(checkedFineCents(checkedLoans()));
}

void ReturnDesk::checkMarkedRows()
{
    // Without the blocker each setChecked could reach LV1Click, which rebuilds marks_ from
    // half-updated rows while this loop is still reading it.
    const QSignalBlocker quiet(LV1);
    for (int i = 0; i < loans_.size(); ++i)
        LV1->setChecked(i, marks_.contains(loans_[i].number));
}

void ReturnDesk::LoadOpenLoans()
{
    Hourglass wait;
    LV1->clear();
    loans_.clear();
    QVector<DeskLoan> loans;
    try {
        loans = loansWithFines(DM->FDCon1, kind_, deskReader(this), today());
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    // The count and this list are separate reads, so the list may be empty although the count was
    // above 0.
    if (loans.isEmpty()) {
        Lblhackinfo->clear();
        return;
    }
    showLoans(loans);
}

// Draws both a fresh lookup and the reread before a return. The marks must be set before the call,
// because they decide the checks and the fine.
void ReturnDesk::showLoans(const QVector<DeskLoan>& loans)
{
    LV1->clear();
    loans_ = loans;
    if (loans_.isEmpty()) {
        setFine(0);
        return;
    }
    qint64 days = 0, fines = 0;
    for (const DeskLoan& l : loans_) {
        LV1->addLoanRow({l.loanDate, l.loanOperator, l.number, l.isbn, l.title, l.dueDate, QString::number(l.overdueDays),
                         centsText(l.fineCents), l.shelf});
        days += l.overdueDays;
        fines += l.fineCents;
    }
    // Added last so that loan rows keep the index they have in loans_. Because of it the tree
    // holds more items than loans, and loops over loans must not run to topLevelItemCount.
    LV1->addTotalRow({QString(), QString(), QString(), QString(), QString(), kTotalCaption, QString::number(days),
                      centsText(fines), QString()});
    if (marking_)
        checkMarkedRows();
    // Without marks the fine is the sum of the list, with marks only that of the checked rows.
    setFine(marking_ ? checkedFineCents(checkedLoans()) : fines);
    // Depends on all the fines listed and not on the checked ones: with loans of 0 and 300 cents
    // and only the first checked, a way can still be picked.
    Cmbzffs->setEnabled(fines != 0);
}

QVector<DeskLoan> ReturnDesk::checkedLoans() const
{
    QVector<DeskLoan> out;
    for (int row : LV1->checkedRows())
        if (row < loans_.size())
            out << loans_[row];
    return out;
}

void ReturnDesk::LV1Click()
{
    // The marks follow the check marks the librarian sets by hand.
    const QVector<DeskLoan> checked = checkedLoans();
    // Without marking, a hand-set check changes only the fine. marks_ stays empty, and a reread of
    // the list starts whole again.
    if (marking_) {
        marks_.clear();
        for (const DeskLoan& l : checked)
            marks_ << l.number;
    }
    setFine(checkedFineCents(checked));
}

void ReturnDesk::pop_select_allClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToSelect, kRemind);
        return;
    }
    {
        // The signals are held back so that LV1Click runs once after the loop and not for every
        // row.
        const QSignalBlocker quiet(LV1);
        for (int i = 0; i < LV1->loanRowCount(); ++i)
            LV1->setChecked(i, true);
    }
    LV1Click();
}

void ReturnDesk::pop_unselect_allClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToSelect, kRemind);
        return;
    }
    // LV1Click doesn't run while the signals are blocked, so the fine and the marks are reset by
    // hand. marking_ is left alone: if it was on, a reread shows no row checked.
    setFine(0);
    marks_.clear();
    const QSignalBlocker quiet(LV1);
    for (int i = 0; i < LV1->loanRowCount(); ++i)
        LV1->setChecked(i, false);
}

void ReturnDesk::pop_delete_allClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToCancel, kRemind);
        return;
    }
    BtnClearReaderInfoClick();
}

void ReturnDesk::BtnClearReaderInfoClick()
{
    Lblhackinfo->hide();
    setFine(0);
    refillWays();
    LV1->clear();
    loans_.clear();
    // Needed even if the same reader comes next, who would otherwise get the old marks back.
    forgetListedReader();
    clearDeskReader(this, Edtdzbh);
}

void ReturnDesk::BtnSearchReaderClick()
{
    if (!searchDeskReader(this, kind_.caller))
        return;
    // showReaderLoans drops marks only when the reader changes; a search that finds the same
    // reader must start without them too.
    forgetMarks();
    LV1->clear();
    loans_.clear();
    setFine(0);
    showReaderLoans();
}

// Tries the cheapest reading first: a listed number is marked without a database read, then open
// loans are searched, and last the text is tried as a reader number. Matches by title initials are
// kept here, unlike for text scanned into the reader field.
void ReturnDesk::ItemKeyPress()
{
    const QString text = lookupKeyText(itemField->text());
    if (!holdsKey(text))
        return;
    // A listed item's own number names its row.
    if (listedRow(text) >= 0) {
        markForReturn(text);
        resetLookupField(itemField);
        return;
    }
    QVector<LoanMatch> matches;
    try {
        matches = openLoansByItem(DM->FDCon1, kind_, text);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (matches.isEmpty()) {
        takeReaderNumber(text);
        return;
    }
    takeItemMatches(matches);
}

// The borrower's number goes into the panel's label first, by this method or by the chooser,
// because takeItemLoan goes on with the panel's reader and not with the reader field.
void ReturnDesk::takeItemMatches(const QVector<LoanMatch>& matches)
{
    auto* readerLabel = panel->findChild<QLabel*>(QStringLiteral("Lbldzbh"));
    std::optional<LoanMatch> taken;
    if (matches.size() == 1) {
        readerLabel->setText(matches.first().dzbh);
        taken = matches.first();
    } else {
        ReturnLoanChooser chooser(kind_, matches, readerLabel, this);
        runModal(&chooser);
        // Copied out, as the chooser is gone at the end of this block. If it was closed without a
        // choice, taken stays empty and takeItemLoan gets null.
        if (chooser.chosen())
            taken = *chooser.chosen();
    }
    takeItemLoan(taken ? &*taken : nullptr);
    resetLookupField(itemField);
}

// A null match means no loan was chosen; a reader already shown is then simply read again. With no
// reader shown nothing happens.
void ReturnDesk::takeItemLoan(const LoanMatch* match)
{
    // The item is on the list in view, so marking it is enough and the list isn't read again.
    if (match && !listedReader_.isEmpty() && match->dzbh == listedReader_ && listedRow(match->number) >= 0) {
        markForReturn(match->number);
        return;
    }
    if (deskReader(this).isEmpty())
        return;
    // Another reader's list starts with no marks (showReaderLoans); the same
    // reader's, read anew, keeps those scanned before.
    fromItem_ = true;
    LookupReader();
    // The book brought back is the one returned, whoever's list it brings.
    if (match && listedRow(match->number) >= 0)
        markForReturn(match->number);
}

void ReturnDesk::takeReaderNumber(const QString& text)
{
    // The next reader's card scanned where the books go: no lent item has
    // that number, but a reader does.
    bool reader = false;
    try {
        reader = isReaderNumber(DM->FDCon1, text);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (!reader) {
        info(this, kind_.itemNotLent, kRemind);
        resetLookupField(itemField);
        return;
    }
    resetLookupField(itemField, false);
    // lookUpNamedReader reads its key from this field, so the number has to be moved here first.
    Edtdzbh->setText(text);
    lookUpNamedReader();
}

// Tells the refusal and, where one field can settle it, goes to that field. False lets ReturnClick
// go on; it is also the answer for outcomes not listed here.
bool ReturnDesk::refused(const ReturnOutcome& check)
{
    switch (check.refusal) {
    case ReturnRefusal::NoReader:
        warn(this, check.message, kRemind);
        resetLookupField(Edtdzbh);
        return true;
    case ReturnRefusal::EmptyList:
        warn(this, check.message, kRemind);
        resetLookupField(itemField);
        return true;
    case ReturnRefusal::NothingChecked:
        info(this, check.message, kRemind);
        return true;
    case ReturnRefusal::NoWay:
        info(this, check.message, kRemind);
        Cmbzffs->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        return false;
    }
}

// read may be null when only the text is wanted. On a failed read the error is shown, and both the
// label and the caller's counts stay as they were.
bool ReturnDesk::showLoanLine(OpenLoans* read)
{
    OpenLoans counts;
    try {
        counts = openLoans(DM->FDCon1, deskReader(this));
        if (read)
            *read = counts;
    } catch (const DbError& e) {
        error(this, e.text());
        return false;
    }
    Lblhackinfo->setText(returnDeskLoanLine(kind_, panel->findChild<QLabel*>(QStringLiteral("Lbldzxm"))->text(), counts));
    return true;
}

void ReturnDesk::showFreshLoans(const FreshReturn& fresh)
{
    marks_.clear();
    for (const DeskLoan& l : fresh.checked)
        marks_ << l.number;
    // Switched on even if no checked loan is left; otherwise showLoans would treat the list as
    // unmarked. With A, B and C checked and B returned elsewhere, A and C stay marked.
    marking_ = true;
    showLoanLine();
    showLoans(fresh.loans);
}

void ReturnDesk::ReturnClick()
{
    ReturnRequest r;
    r.dzbh = deskReader(this);
    r.listed = LV1->loanRowCount();
    r.checked = checkedLoans();
    r.way = Cmbzffs->currentText();
    r.day = today();
    r.operatorName = CurrentOperator;
    // A first check on what the desk shows, so an incomplete request costs no database read.
    if (refused(checkReturn(kind_, r)))
        return;
    // The list was read when the reader was looked up; another window may
    // have booked one of its loans lost or returned it since. The return goes
    // by the loans as they are now, and says what became of the others.
    FreshReturn fresh;
    try {
        fresh = refreshReturn(DM->FDCon1, kind_, r.dzbh, r.checked, r.day);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    // From here on the request holds the loans as just read, even when nothing was reported as
    // changed and the list isn't redrawn.
    r.checked = fresh.checked;
    if (!fresh.changed.isEmpty()) {
        showFreshLoans(fresh);
        warn(this, fresh.changed.join(u'\n'), kRemind);
        if (r.checked.isEmpty())
            return;
        // The redrawn list may have another length and the remaining loans other fines, so the
        // request is checked a second time. The way chosen before still stands, as redrawing
        // doesn't touch the selection.
        r.listed = LV1->loanRowCount();
        if (refused(checkReturn(kind_, r)))
            return;
    }
    if (!ask(this, returnQuestion(kind_, r), kAppTitle))
        return;
    ReturnOutcome done;
    // done is filled inside the lambda and may be read only after runDeskChange has returned true.
    if (!runDeskChange(this, kind_.caller, [&] { done = returnLoans(DM->FDCon1, kind_, r); }))
        return;
    if (!done.ok()) {
        error(this, done.message);
        return;
    }
    info(this, kind_.success, kAppTitle);
    refreshAfterReturn();
}

void ReturnDesk::refreshAfterReturn()
{
    OpenLoans counts;
    if (!showLoanLine(&counts))
        return;
    // What was marked is returned; the rest is listed checked again.
    marks_.clear();
    marking_ = false;
    if (loansOfKind(*kind_.tables, counts) > 0) {
        LoadOpenLoans();
    } else {
        LV1->clear();
        loans_.clear();
        itemField->setText(readerKeyIdleText());
        setFine(0);
        // showLoans, which enables or disables the box by the fines, isn't called for an empty
        // list, so the box is enabled here.
        Cmbzffs->setEnabled(true);
        refillWays();
    }
    resetLookupField(Edtdzbh);
}

// target is the label that receives the chosen reader's number. It may be null, but must otherwise
// live as long as the dialog.
ReturnLoanChooser::ReturnLoanChooser(const ReturnKind& kind, const QVector<LoanMatch>& matches, QLabel* target,
                                     QWidget* parent)
    : QDialog(parent), matches_(matches), target_(target)
{
    setObjectName(kind.chooserName);
    setWindowTitle(kind.chooserCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* group = new QGroupBox(kind.chooserGroup, this);
    LV1 = makeReportList(group, kind.chooserHint, kind.chooserColumns, kind.chooserWidths, {});
    LV1->setMinimumWidth(fitDeskColumns(LV1, kind.chooserWidths, false));
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(LV1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    // The width is at least 600: a hint of 450 gives 600, one of 720 stays 720.
    setFixedSize(std::max(sizeHint().width(), 600), 320);
    connect(LV1, &QTreeWidget::itemDoubleClicked, this, [this] { LV1DblClick(); });
    // A scan here names the copy being brought back: its number, exactly.
    constexpr int kNumberColumn = 5;
    chooseExactNumbers(LV1, kind.tables->kindName, [this] { LV1DblClick(); }, kNumberColumn);
}

void ReturnLoanChooser::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void ReturnLoanChooser::FormShow()
{
    Hourglass wait;
    LV1->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const LoanMatch& m : matches_) {
        // Rows follow the order of matches_, so that a row number finds its match again. The item
        // number is the sixth value, index 5, which the exact-number scan set up in the
        // constructor relies on.
        auto* item = new QTreeWidgetItem(LV1, {m.loanDate, m.loanOperator, m.dzbh, m.readerName, m.department, m.number,
                                               m.title, m.isbn, m.attachment, m.dueDate});
        item->setIcon(0, icon);
    }
    if (LV1->topLevelItemCount() > 0) {
        LV1->setFocus();
        // With the first row current, a loan can be taken from the keyboard at once.
        LV1->setCurrentItem(LV1->topLevelItem(0));
    }
}

// Closes as accepted even with no row selected, and then leaves chosen_ and the label untouched.
// Callers therefore have to ask chosen() and not the dialog's result.
void ReturnLoanChooser::LV1DblClick()
{
    const auto selected = LV1->selectedItems();
    const int row = selected.isEmpty() ? -1 : LV1->indexOfTopLevelItem(selected.first());
    if (row >= 0 && row < matches_.size()) {
        chosen_ = row;
        if (target_)
            target_->setText(matches_[row].dzbh);
    }
    accept();
}

void ReturnLoanChooser::keyPressEvent(QKeyEvent* e)
{
    // Keys the list helper doesn't take go on to QDialog, so its default handling still applies.
    if (!pickListKey(e, [this] { LV1DblClick(); }))
        QDialog::keyPressEvent(e);
}

} // namespace zorvik
