/*
 * Runs a lending session: a reader is looked up into the panel's labels, items are gathered as
 * ticked rows, and the ticked rows become loan lines for lendItems. The current reader lives in
 * those labels, and the methods read number, category and status back from there. The rows belong
 * to the reader in listReader_, and dropOtherReadersItems empties the list once another one is
 * shown, so it must follow a change of reader. The loan limit is tested when an item is added and
 * again at the confirmation, because ticks can change in between.
 */
#include "circulation/ui/LendingDesk.h"

#include "circulation/DeskLoans.h"
#include "circulation/ui/DeskBlocks.h"
#include "circulation/ui/ItemPickers.h"
#include "readers/ui/ReaderPanel.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/LookupField.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ReportList.h"
#include "shared/ui/ScreenPlacement.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ScanKeys.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");
const QString kAppTitle = QStringLiteral("岚舟图书管理系统");
// Column positions in the row appendItem builds: number 0, title 1, isbn 2, author 3, price 4, due
// date 5, shelf 6. Reordering that row means changing these two as well.
constexpr int kDueColumn = 5;
constexpr int kPriceColumn = 4;
} // namespace

LendingDesk* lendingDesk(const LendingKind& kind) { return qobject_cast<LendingDesk*>(readerCallerWindow(kind.caller)); }

LendingDesk::LendingDesk(const LendingKind& kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    setObjectName(kind.deskName);
    setWindowTitle(kind.deskCaption);
    auto* outer = new QVBoxLayout(this);

    const ReaderBlock reader = makeReaderBlock(this, kind.caller, QStringLiteral("清掉当前读者资料"));
    GroupBox1 = reader.group;
    panel = reader.panel;
    Edtdzbh = reader.key;
    BtnSearchReader = reader.search;
    BtnClearReaderInfo = reader.clear;
    outer->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(kind.itemGroup, this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* itemLayout = new QVBoxLayout(GroupBox2);
    const ItemKeyRow keys =
        makeItemKeyRow(GroupBox2, kind, {kind.searchButton, kind.searchHint, kind.clearButton, kind.clearHint});
    Edtsearchitem = keys.key;
    BtnItemInfo = keys.search;
    BtnClearItemInfo = keys.clear;
    itemLayout->addLayout(keys.row);

    LV1 = makeReportList(GroupBox2, QStringLiteral("单击鼠标右键,弹出高级菜单"), kind.columns, kind.widths, {2, 3, 4, 5});
    LV1->setMinimumHeight(220);
    // Wide enough for every column, the due date last among them, without
    // scrolling sideways: the desk grows to fit the list.
    LV1->setMinimumWidth(fitDeskColumns(LV1, kind.widths));
    itemLayout->addWidget(LV1);
    auto* menu = new QMenu(LV1);
    menu->addAction(QStringLiteral("全选"), this, &LendingDesk::pop_select_allClick)->setObjectName(QStringLiteral("pop_select_all"));
    menu->addAction(QStringLiteral("全清"), this, &LendingDesk::pop_unselect_allClick)
        ->setObjectName(QStringLiteral("pop_unselect_all"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("取消当前"), this, &LendingDesk::pop_delete_currentClick)
        ->setObjectName(QStringLiteral("pop_delete_current"));
    menu->addAction(QStringLiteral("取消所有"), this, &LendingDesk::pop_delete_allClick)
        ->setObjectName(QStringLiteral("pop_delete_all"));
    LV1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in viewport coordinates; mapping it through the list itself would shift
    // the menu by the height of the header.
    connect(LV1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(LV1->viewport()->mapToGlobal(p)); });
    // Every tick, by mouse or by the space bar, reaches the totals.
    connect(LV1, &QTreeWidget::itemChanged, this, [this] {
        // The signal also comes from setCheckState and setText in code. ticking_ mutes it while
        // rows are built or ticked in bulk, and the totals then have to be brought up to date
        // afterwards.
        if (!ticking_)
            recomputeTotals();
    });

    auto* bottom = new QHBoxLayout;
    const auto total = [&](const QString& caption, const char* name, const QString& initial) {
        bottom->addWidget(new QLabel(caption, GroupBox2));
        auto* l = new QLabel(initial, GroupBox2);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(70);
        l->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
        bottom->addWidget(l);
        return l;
    };
    Lblhack_sl = total(QStringLiteral("数 量 共："), "Lblhack_sl", QStringLiteral("0"));
    Lblhack_price = total(QStringLiteral("价 格 共："), "Lblhack_price", QStringLiteral("0.00"));
    bottom->addStretch(1);
    BtnLent = deskButton(GroupBox2, kind.lendButton, QStringLiteral("确定(&S)"));
    BtnExit = deskButton(GroupBox2, QStringLiteral("BtnExit"), QStringLiteral("关闭(Esc)"));
    bottom->addWidget(BtnLent);
    bottom->addWidget(BtnExit);
    itemLayout->addLayout(bottom);
    outer->addWidget(GroupBox2, 1);
    resize(kind.deskSize);

    connect(Edtdzbh, &QLineEdit::returnPressed, this, &LendingDesk::EdtdzbhKeyPress);
    connect(Edtsearchitem, &QLineEdit::returnPressed, this, &LendingDesk::EdtsearchitemKeyPress);
    new DeskScans(this, {Edtdzbh, Edtsearchitem});
    connect(BtnSearchReader, &QPushButton::clicked, this, &LendingDesk::BtnSearchReaderClick);
    connect(BtnClearReaderInfo, &QPushButton::clicked, this, &LendingDesk::BtnClearReaderInfoClick);
    connect(BtnItemInfo, &QPushButton::clicked, this, &LendingDesk::BtnItemInfoClick);
    connect(BtnClearItemInfo, &QPushButton::clicked, this, &LendingDesk::BtnClearItemInfoClick);
    connect(BtnLent, &QPushButton::clicked, this, &LendingDesk::BtnLentClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);

    card_ = new IcCardReader(this, Edtdzbh, {readerKeyIdleText(), true}, [this] { LookupReader(); });
    registerReaderCaller(kind.caller, this);
}

LendingDesk::~LendingDesk() { unregisterReaderCaller(kind_.caller, this); }

// Finds the label by object name below this window. A name that does not exist reads as empty
// text, the same as an empty label, so a misspelt name raises no error.
QString LendingDesk::label(const char* name) const
{
    auto* l = findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QString();
}

QString LendingDesk::readerNumber() const { return label("Lbldzbh").trimmed(); }

void LendingDesk::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void LendingDesk::FormShow()
{
    clearReaderPanel(this);
    Edtdzbh->setFocus();
}

void LendingDesk::keyPressEvent(QKeyEvent* e)
{
    // A plain QWidget does not close on Escape the way a QDialog does.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void LendingDesk::closeEvent(QCloseEvent* e)
{
    // The queries belong to the shared DM, so they would stay open after the window is gone.
    DM->FDQuery9.close();
    DM->FDQy_Temp.close();
    QWidget::closeEvent(e);
}

void LendingDesk::EdtdzbhKeyPress()
{
    // The shared lookup prompts for an empty key itself.
    LookupReader();
}

// Looks up the key in Edtdzbh and settles what that means for the list. Rows survive when the same
// reader comes back, and their due dates are then computed afresh from the category now shown.
void LendingDesk::LookupReader()
{
    const ReaderLookupResult found = lookUpDeskReader(this, kind_.caller, Edtdzbh->text().trimmed());
    // The pick list of several readers has written its choice by now.
    dropOtherReadersItems();
    if (found != ReaderLookupResult::One)
        return;
    try {
        // If the rule cannot be read, the rows keep their old due dates and the key field is still
        // reset below.
        const LoanRule rule = loanRule(DM->FDCon1, kind_, label("Lbldzlx"));
        const QString due = dueDate(today(), rule);
        for (int i = 0; i < LV1->topLevelItemCount(); ++i)
            LV1->topLevelItem(i)->setText(kDueColumn, due);
    } catch (const DbError& e) {
        error(this, e.text());
    }
    Edtdzbh->setText(readerKeyIdleText());
    Edtsearchitem->setFocus();
}

void LendingDesk::BtnSearchReaderClick()
{
    searchDeskReader(this, kind_.caller);
    dropOtherReadersItems();
}

// Compares the shown reader with the one the rows were gathered for. Rows of reader 101 stay while
// no reader is shown and when 101 is looked up again; looking up 102 clears them and makes 102 the
// owner.
void LendingDesk::dropOtherReadersItems()
{
    const QString reader = readerNumber();
    if (reader.isEmpty() || reader == listReader_)
        return;
    if (LV1->topLevelItemCount() > 0)
        clearList();
    // Set after clearList, which empties listReader_.
    listReader_ = reader;
}

// A number that belongs to both a reader and an item counts as the item: this returns false for it
// and the item lookup goes on.
bool LendingDesk::takeReaderNumber(const QString& text)
{
    try {
        if (!isReaderNumber(DM->FDCon1, text) || isItemNumber(DM->FDCon1, *kind_.tables, text))
            return false;
    } catch (const DbError& e) {
        error(this, e.text());
        // True stops the caller, which would otherwise run the item lookup after the database has
        // just failed.
        return true;
    }
    resetLookupField(Edtsearchitem, false);
    Edtdzbh->setText(text);
    LookupReader();
    return true;
}

// The list is not emptied here; its rows wait until dropOtherReadersItems sees who comes next.
void LendingDesk::BtnClearReaderInfoClick() { clearDeskReader(this, Edtdzbh); }

void LendingDesk::EdtsearchitemKeyPress()
{
    const QString t = lookupKeyText(Edtsearchitem->text());
    if (t.isEmpty() || t == readerKeyIdleText()) {
        info(this, kind_.emptyKey, kRemind);
        Edtsearchitem->setFocus();
        return;
    }
    // Tried before LookupItem because that one refuses when no reader is shown; a reader's card
    // scanned here can thus start the session.
    if (takeReaderNumber(t))
        return;
    LookupItem();
}

// Adds the item whose key is in the field, or lets the user choose when several match. Reader and
// status are checked before the database is asked for the item. A single match must then be in the
// library, within the limit and not yet listed, in that order, so a duplicate scanned at a full
// limit gets the limit message.
void LendingDesk::LookupItem()
{
    if (readerNumber().isEmpty()) {
        info(this, kind_.noReaderAdd, kRemind);
        Edtsearchitem->clear();
        Edtdzbh->setFocus();
        return;
    }
    if (label("Lbldzzt") != kReaderNormal) {
        warn(this, readerStatusRefusal(kind_, label("Lbldzxm"), label("Lbldzzt")), kRemind);
        Edtsearchitem->setFocus();
        return;
    }
    try {
        QVector<LendItem> found;
        {
            // The inner block ends the Hourglass before a message or picker opens.
            Hourglass wait;
            found = lookupLendItems(DM->FDCon1, kind_, lookupKeyText(Edtsearchitem->text()));
        }
        if (found.isEmpty()) {
            info(this, kind_.notFound, kRemind);
            Edtsearchitem->clear();
            Edtsearchitem->setFocus();
            return;
        }
        if (found.size() > 1) {
            *kind_.lossPickFlag = 0;
            // The flag has just been set to 0 because the loss form sets it to 1 for its own
            // pickers, and a choice made here would otherwise go to the loss handler. The status,
            // limit and duplicate checks of the other branch do not run on this path.
            ItemPickList pick(kind_, found, this);
            runModal(&pick);
        } else {
            const LendItem& item = found.first();
            if (item.status != kInLibrary) {
                info(this, kind_.notInLibrary.arg(item.status), kRemind);
                Edtsearchitem->clear();
                Edtsearchitem->setFocus();
                return;
            }
            const QString refusal = addRefusal();
            if (!refusal.isEmpty()) {
                info(this, refusal, kRemind);
                // The number stays, selected: the next scan replaces it.
                focusLookupField(Edtsearchitem);
                return;
            }
            if (listed(item.number)) {
                info(this, kind_.duplicate, kRemind);
                Edtsearchitem->selectAll();
                Edtsearchitem->setFocus();
                return;
            }
            appendItem(item);
        }
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    resetLookupField(Edtsearchitem, false);
    recomputeTotals();
    Edtsearchitem->setFocus();
}

void LendingDesk::BtnItemInfoClick()
{
    if (readerNumber().isEmpty()) {
        info(this, kind_.noReaderSearch, kRemind);
        Edtdzbh->setFocus();
        return;
    }
    *kind_.lossPickFlag = 0;
    ItemSearchGrid grid(kind_, this);
    // Left beside the desk; Top from the blocks' heights alone, on the screen.
    moveInsideScreen(&grid, {mapToGlobal(QPoint(0, 0)).x() + 200, GroupBox1->height() + GroupBox2->height() - 120});
    runModal(&grid);
    focusLookupField(Edtsearchitem);
}

// Also forgets the owner of the rows. The labels are written directly, since recomputeTotals
// leaves them untouched on an empty list.
void LendingDesk::clearList()
{
    listReader_.clear();
    LV1->clear();
    Lblhack_sl->setText(QStringLiteral("0"));
    Lblhack_price->setText(QStringLiteral("0.00"));
}

void LendingDesk::BtnClearItemInfoClick()
{
    Edtsearchitem->setText(readerKeyIdleText());
    Edtsearchitem->setFocus();
    clearList();
}

int LendingDesk::tickedCount() const
{
    int n = 0;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i)
        if (LV1->topLevelItem(i)->checkState(0) == Qt::Checked)
            ++n;
    return n;
}

// Adds up the ticked rows in whole cents, which avoids rounding errors: ticked prices of 12.50 and
// 8.00 give 1250 + 800 = 2050 and a count of 2. A ticked row whose price cannot be parsed adds
// nothing to the sum but still counts as an item.
void LendingDesk::recomputeTotals()
{
    if (LV1->topLevelItemCount() == 0)
        return;
    qint64 cents = 0;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LV1->topLevelItem(i);
        qint64 price = 0;
        if (row->checkState(0) == Qt::Checked && parseCents(row->text(kPriceColumn), &price))
            cents += price;
    }
    Lblhack_sl->setText(QString::number(tickedCount()));
    Lblhack_price->setText(centsText(cents));
}

// Passes the open loans from the database and the ticked rows separately, as the rows are not
// loans yet: 3 open loans with 2 ticked rows and 1 unticked are handed on as 3 and 2. It may throw
// DbError, which the caller has to catch.
QString LendingDesk::addRefusal(LimitPlace place)
{
    const QString category = label("Lbldzlx");
    const LoanRule rule = loanRule(DM->FDCon1, kind_, category);
    if (!rule.found)
        return missingCategoryText(category);
    return addLimitRefusal(kind_, openItemLoans(DM->FDCon1, kind_, readerNumber()), tickedCount(), rule.limit,
                           place);
}

// Unticked rows count as listed too, so taking the tick off a row does not let its item be scanned
// in a second time.
bool LendingDesk::listed(const QString& number) const
{
    for (int i = 0; i < LV1->topLevelItemCount(); ++i)
        if (LV1->topLevelItem(i)->text(0) == number)
            return true;
    return false;
}

// Does no checking itself; status, limit and duplicates are up to the caller, and so is the call
// to recomputeTotals, since the row is built with the signal muted.
void LendingDesk::appendItem(const LendItem& item)
{
    // Read first: if this throws, neither the list nor its owner has changed.
    const LoanRule rule = loanRule(DM->FDCon1, kind_, label("Lbldzlx"));
    // clearList empties the owner; without setting it here the next dropOtherReadersItems would
    // take the rows for another reader's and delete them.
    listReader_ = readerNumber();
    ticking_ = true;
    auto* row = new QTreeWidgetItem(LV1, {item.number, item.title, item.isbn, item.author, centsText(item.priceCents),
                                          dueDate(today(), rule), item.shelf});
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Checked);
    for (int i = 2; i <= 5; ++i)
        row->setTextAlignment(i, Qt::AlignCenter);
    ticking_ = false;
}

void LendingDesk::pop_select_allClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToSelect, kRemind);
        return;
    }
    // Unmuted, ticking 20 rows could cause 20 full recounts; one at the end is enough.
    ticking_ = true;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i)
        LV1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    ticking_ = false;
    recomputeTotals();
}

void LendingDesk::pop_unselect_allClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToSelect, kRemind);
        return;
    }
    ticking_ = true;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i)
        LV1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    ticking_ = false;
    Lblhack_sl->setText(QStringLiteral("0"));
    Lblhack_price->setText(QStringLiteral("0.00"));
}

void LendingDesk::pop_delete_currentClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToCancel, kRemind);
        return;
    }
    // No row selected: nothing is removed.
    const auto selected = LV1->selectedItems();
    if (selected.isEmpty())
        return;
    delete selected.first();
    // recomputeTotals ignores an empty list, so the last removal goes through clearList to zero
    // the totals and forget the owner.
    if (LV1->topLevelItemCount() == 0)
        clearList();
    else
        recomputeTotals();
}

void LendingDesk::pop_delete_allClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.emptyToCancel, kRemind);
        return;
    }
    BtnClearItemInfoClick();
}

// Checks reader, status, rows and limit, asks for confirmation, then lends. A refusal by the
// limit, the question or lendItems leaves reader and rows in place, so the librarian can correct
// them and try again.
void LendingDesk::BtnLentClick()
{
    if (readerNumber().isEmpty()) {
        warn(this, kind_.confirmNoReader, QStringLiteral("错误"));
        Edtdzbh->selectAll();
        Edtdzbh->setFocus();
        return;
    }
    if (label("Lbldzzt") != kReaderNormal) {
        info(this, readerStatusRefusal(kind_, label("Lbldzxm"), label("Lbldzzt")), kRemind);
        return;
    }
    // Catches a reader changed without passing through this class, as the choosers write into the
    // labels directly. If rows are dropped here, the empty-list warning follows.
    dropOtherReadersItems();
    if (LV1->topLevelItemCount() == 0) {
        warn(this, kind_.confirmEmpty, QStringLiteral("错误"));
        Edtsearchitem->selectAll();
        Edtsearchitem->setFocus();
        return;
    }
    QVector<LoanLine> lines;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LV1->topLevelItem(i);
        // The due date is taken from the text of the row, so what is lent is what the librarian
        // saw.
        if (row->checkState(0) == Qt::Checked)
            lines << LoanLine{row->text(0), row->text(1), row->text(kDueColumn)};
    }
    const int count = int(lines.size());
    if (count == 0) {
        info(this, kind_.confirmNoneTicked, kRemind);
        LV1->setFocus();
        return;
    }
    try {
        const QString category = label("Lbldzlx");
        const LoanRule rule = loanRule(DM->FDCon1, kind_, category);
        // Tested again with the ticks as they stand: a row that was unticked while others were
        // added may have been ticked since, which no check at adding time saw.
        const QString refusal = rule.found ? confirmLimitRefusal(kind_, openItemLoans(DM->FDCon1, kind_, readerNumber()),
                                                                 count, rule.limit)
                                           : missingCategoryText(category);
        if (!refusal.isEmpty()) {
            info(this, refusal, kRemind);
            return;
        }
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    // The question quotes Lblhack_price, so it is refreshed first.
    recomputeTotals();
    if (!ask(this, kind_.question.arg(label("Lbldzxm"), QString::number(count), Lblhack_price->text()), kAppTitle))
        return;
    LendOutcome outcome;
    try {
        Hourglass wait;
        outcome = lendItems(DM->FDCon1, kind_, readerNumber(), lines, today(), CurrentOperator);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (outcome.refusal == LendOutcome::ItemGone) {
        error(this, outcome.message, kind_.goneTitle);
        return;
    }
    if (!outcome.ok()) {
        info(this, outcome.message, kRemind);
        return;
    }
    info(this, kind_.success, kAppTitle);
    clearList();
    Edtsearchitem->setText(readerKeyIdleText());
    BtnClearReaderInfoClick();
}

} // namespace zorvik
