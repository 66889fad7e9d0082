/*
 * Registers the loss of a lent item and the fine for it. Reader and item are looked up in either
 * order, their data goes into labels, and BtnLostClick reads those labels back, checks the open
 * loan and books the loss in a transaction. The fine starts as the item's price. Items reach the
 * form through LookupItem, through a handler for the pickers, or through prefill when it is opened
 * for a known loan. After a change of reader or item keepWayForSameLoss has to run, so that a way
 * of paying is not carried over to another loss.
 */
#include "circulation/ui/LossForm.h"

#include "circulation/DeskLoans.h"
#include "circulation/Fines.h"
#include "circulation/Tfrmbooklost.h"
#include "circulation/Tfrmqikanlost.h"
#include "circulation/ui/DeskBlocks.h"
#include "circulation/ui/ItemPickers.h"
#include "circulation/ui/LoanDeskParts.h"
#include "readers/ui/ReaderPanel.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/LookupField.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ScanKeys.h"
#include "shared/ui/ScreenPlacement.h"
#include "shared/ui/Transactions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
const QString kRemind = QStringLiteral("提醒");
const QString kError = QStringLiteral("错误");
const QString kAppTitle = QStringLiteral("岚舟图书管理系统");
// Positions in itemLabels_, and so in the labels and captions of both kinds; they must all keep
// one order.
enum { Number, Title, Isbn, Author, Publisher, ClassNumber, Category, Price, Attachment };
} // namespace

// Built on first use and kept for the whole run, so its address identifies the kind;
// openLossFormForLoan relies on that.
const LossKind& bookLoss()
{
    static const LossKind k = [] {
        LossKind k;
        k.tables = &bookTables();
        k.lending = &bookLending;
        k.caller = ReaderCaller::BookLost;
        k.prefilled = &BookLostPrefilled;
        k.formName = QStringLiteral("Tfrmbooklost");
        k.categoryColumn = QStringLiteral("tslb");
        k.lostButton = QStringLiteral("BtnLostBook");
        k.searchButton = QStringLiteral("BtnBookInfo");
        k.labels = {QStringLiteral("Lbltsbh"), QStringLiteral("Lbltsmc"), QStringLiteral("Lblisbn"),
                    QStringLiteral("Lblwriter"), QStringLiteral("Lblcbs"),  QStringLiteral("Lblflh"),
                    QStringLiteral("Lblflmc"),   QStringLiteral("Lblprice"), QStringLiteral("Lblfujian")};
        k.captions = {u("图书编号："), u("图书名称："), u("ISBN 号："),  u("译 作 者："), u("出 版 社："),
                      u("分 类 号："), u("书籍类别："), u("图书价格："), u("附    件：")};
        return k;
    }();
    return k;
}

const LossKind& qikanLoss()
{
    static const LossKind k = [] {
        LossKind k;
        k.tables = &qikanTables();
        k.lending = &qikanLending;
        k.caller = ReaderCaller::QikanLost;
        k.prefilled = &QikanLostPrefilled;
        k.formName = QStringLiteral("Tfrmqikanlost");
        k.categoryColumn = QStringLiteral("flmc");
        k.lostButton = QStringLiteral("BtnLostQikan");
        k.searchButton = QStringLiteral("BtnQikanInfo");
        k.labels = {QStringLiteral("Lblqkbh"), QStringLiteral("Lblqkmc"), QStringLiteral("Lblissn"),
                    QStringLiteral("Lblzhubian"), QStringLiteral("Lblcbs"), QStringLiteral("Lblflh"),
                    QStringLiteral("Lblflmc"),    QStringLiteral("Lblprice"), QStringLiteral("Lblfujian")};
        k.captions = {u("期刊编号："), u("期刊名称："), u("ISSN 号："),  u("主    编："), u("出 版 社："),
                      u("分 类 号："), u("分类名称："), u("期刊价格："), u("附    件：")};
        return k;
    }();
    return k;
}

// Tables whose items member differs from that of the books are taken as qikan.
const LossKind& lossKindOf(const ItemTables& tables)
{
    return tables.items == bookTables().items ? bookLoss() : qikanLoss();
}

LossForm::LossForm(const LossKind& kind, QWidget* parent)
    : QDialog(parent), kind_(kind), lending_(kind.lending())
{
    const QString what = kind.tables->kindName;
    setObjectName(kind.formName);
    setWindowTitle(what + u("遗失罚款"));
    auto* outer = new QVBoxLayout(this);

    const ReaderBlock reader = makeReaderBlock(this, kind.caller, u("清掉当前读者信息"));
    GroupBox1 = reader.group;
    panel = reader.panel;
    Edtdzbh = reader.key;
    BtnSearchReader = reader.search;
    BtnClearReaderInfo = reader.clear;
    if (auto* limit = panel->findChild<QLabel*>(QStringLiteral("Lbllimit_bs")))
        limit->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    outer->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(u("遗失") + what + u("信息"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* itemLayout = new QVBoxLayout(GroupBox2);
    const ItemKeyRow keys = makeItemKeyRow(GroupBox2, lending_,
                                           {kind.searchButton, u("查找") + what + u("资料"), QStringLiteral("BtnClearBookInfo"),
                                            u("清掉当前") + what + u("信息")});
    Edtsearchitem = keys.key;
    BtnItemInfo = keys.search;
    BtnClearItemInfo = keys.clear;
    itemLayout->addLayout(keys.row);

    auto* grid = new QGridLayout;
    // Two fields to a grid row, caption and value side by side: index 5 lands in row 2 with its
    // caption in column 2 and its value in column 3, index 8 in row 4 with columns 0 and 1.
    for (int i = 0; i < kind.labels.size(); ++i) {
        auto* value = new QLabel(GroupBox2);
        value->setObjectName(kind.labels[i]);
        value->setMinimumWidth(150);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        itemLabels_ << value;
        grid->addWidget(new QLabel(kind.captions[i], GroupBox2), i / 2, (i % 2) * 2);
        grid->addWidget(value, i / 2, (i % 2) * 2 + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    itemLayout->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(u("罚款金额："), GroupBox2));
    Lblfkje = new QLabel(QStringLiteral("0.00"), GroupBox2);
    Lblfkje->setObjectName(QStringLiteral("Lblfkje"));
    Lblfkje->setMinimumWidth(90);
    Lblfkje->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; font-size: 16pt"));
    bottom->addWidget(Lblfkje);
    bottom->addWidget(new QLabel(u("罚金支付："), GroupBox2));
    Cmbzffs = new QComboBox(GroupBox2);
    Cmbzffs->setObjectName(QStringLiteral("Cmbzffs"));
    Cmbzffs->setMinimumWidth(110);
    fillWays();
    bottom->addWidget(Cmbzffs);
    bottom->addStretch(1);
    BtnLost = deskButton(GroupBox2, kind.lostButton, u("确定(&S)"));
    BtnExit = deskButton(GroupBox2, QStringLiteral("BtnExit"), u("关闭(Esc)"));
    bottom->addWidget(BtnLost);
    bottom->addWidget(BtnExit);
    itemLayout->addLayout(bottom);
    outer->addWidget(GroupBox2);
    resize(640, 520);

    connect(Edtdzbh, &QLineEdit::returnPressed, this, &LossForm::EdtdzbhKeyPress);
    connect(Edtsearchitem, &QLineEdit::returnPressed, this, &LossForm::EdtsearchitemKeyPress);
    new DeskScans(this, {Edtdzbh, Edtsearchitem});
    connect(BtnSearchReader, &QPushButton::clicked, this, &LossForm::BtnSearchReaderClick);
    connect(BtnClearReaderInfo, &QPushButton::clicked, this, &LossForm::BtnClearReaderInfoClick);
    connect(BtnItemInfo, &QPushButton::clicked, this, &LossForm::BtnItemInfoClick);
    connect(BtnClearItemInfo, &QPushButton::clicked, this, &LossForm::BtnClearItemInfoClick);
    connect(BtnLost, &QPushButton::clicked, this, &LossForm::BtnLostClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);

    card_ = new IcCardReader(this, Edtdzbh, {readerKeyIdleText(), true}, [this] { LookupReader(); });
    registerReaderCaller(kind.caller, this);
    // The handler captures the caller and not the form, so it looks up the open form at the moment
    // of the choice and cannot hold a pointer to a deleted one.
    setLossPick(lending_, [caller = kind.caller](const LendItem& item, QWidget* picker) {
        // The open form of the kind is the one registered for its reader caller.
        auto* form = qobject_cast<LossForm*>(readerCallerWindow(caller));
        if (!form)
            return;
        form->takeItem(item);
        // The search grid finishes the choice itself; the pick list leaves
        // that to the lookup that opened it.
        if (qobject_cast<ItemSearchGrid*>(picker)) {
            form->wayAfterItem();
            form->Edtsearchitem->setText(readerKeyIdleText());
            form->EdtsearchitemClick();
        }
    });
}

LossForm::~LossForm()
{
    // Asked before unregistering, as the answer would change afterwards. When another form has
    // taken over the registration, the handler is that form's and stays.
    if (readerCallerWindow(kind_.caller) == this)
        setLossPick(lending_, {});
    unregisterReaderCaller(kind_.caller, this);
}

// An index out of range gives empty text, since value() then returns a null pointer; setLabel has
// no such guard and needs a valid index.
QString LossForm::label(int index) const { return itemLabels_.value(index) ? itemLabels_[index]->text() : QString(); }

QString LossForm::readerLabel(const char* name) const
{
    auto* l = findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QString();
}

void LossForm::setLabel(int index, const QString& text) { itemLabels_[index]->setText(text); }

void LossForm::clearItemLabels()
{
    for (QLabel* l : itemLabels_)
        l->clear();
    Lblfkje->setText(QStringLiteral("0.00"));
}

void LossForm::fillWays()
{
    Cmbzffs->clear();
    Cmbzffs->addItems(fineWays());
    // Filling an empty combo box selects its first entry; -1 undoes that, so the librarian has to
    // choose a way.
    Cmbzffs->setCurrentIndex(-1);
}

// The fine is held as the text of Lblfkje; text that cannot be parsed counts as 0.
qint64 LossForm::fineCents() const
{
    qint64 cents = 0;
    return parseCents(Lblfkje->text().trimmed(), &cents) ? cents : 0;
}

void LossForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (firstShow(this))
        FormShow();
}

// Runs on the first show, which comes after prefill, and would wipe what prefill wrote if the flag
// did not stop it.
void LossForm::FormShow()
{
    // Opened for a loan, the window shows what the opener wrote.
    if (*kind_.prefilled)
        return;
    clearReaderPanel(this);
    clearItemLabels();
    Cmbzffs->setEnabled(false);
    Edtdzbh->setFocus();
}

void LossForm::keyPressEvent(QKeyEvent* e)
{
    // Enter belongs to the fields, never to a default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

// accept and reject both end here, so the shared queries are closed either way.
void LossForm::done(int r)
{
    DM->FDQuery9.close();
    DM->FDQy_Temp.close();
    QDialog::done(r);
}

void LossForm::EdtdzbhKeyPress()
{
    // An item scanned where the reader goes: no reader has that key, but an
    // item has that number, so it is the item looked up.
    const QString text = lookupKeyText(Edtdzbh->text());
    bool item = false;
    try {
        // holdsKey comes first and spares the database an empty or idle key. A key that finds a
        // reader is not taken as an item; it goes to LookupReader like the rest.
        item = holdsKey(text) && !findsReader(DM->FDCon1, text) && isItemNumber(DM->FDCon1, *kind_.tables, text);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (!item) {
        LookupReader();
        return;
    }
    Edtdzbh->setText(readerKeyIdleText());
    Edtsearchitem->setText(text);
    LookupItem();
}

// Looks up the reader and, when an item is already shown, makes the fine ready. Without an item
// the focus moves on to the item key.
void LossForm::LookupReader()
{
    const ReaderLookupResult found = lookUpDeskReader(this, kind_.caller, Edtdzbh->text().trimmed());
    // Comes before the result test, because a choice among several readers changes the panel too.
    keepWayForSameLoss();
    if (found != ReaderLookupResult::One)
        return;
    if (label(Number).isEmpty()) {
        Edtdzbh->setText(readerKeyIdleText());
        Edtsearchitem->setFocus();
        return;
    }
    Lblfkje->setText(label(Price));
    Cmbzffs->setEnabled(true);
    if (fineCents() > 0)
        Cmbzffs->setFocus();
    else
        BtnLost->setFocus();
}

void LossForm::BtnSearchReaderClick()
{
    searchDeskReader(this, kind_.caller);
    keepWayForSameLoss();
}

void LossForm::BtnClearReaderInfoClick()
{
    clearDeskReader(this, Edtdzbh);
    keepWayForSameLoss();
}

// Has to run after the labels are written, as it compares them with the pair it noted last. With
// reader 101 and item 7 noted, finding 101 again keeps the way, while item 8 or another reader
// empties it and becomes part of the new pair.
void LossForm::keepWayForSameLoss()
{
    // A way of paying is chosen for one reader's loss of one item; for any
    // other the librarian chooses again.
    const QString reader = readerLabel("Lbldzbh");
    const QString item = label(Number);
    if (reader == wayReader_ && item == wayItem_)
        return;
    wayReader_ = reader;
    wayItem_ = item;
    Cmbzffs->setCurrentIndex(-1);
}

void LossForm::EdtsearchitemClick() { Edtsearchitem->selectAll(); }

void LossForm::EdtsearchitemKeyPress()
{
    const QString t = lookupKeyText(Edtsearchitem->text());
    if (t.isEmpty() || t == readerKeyIdleText()) {
        info(this, lending_.emptyKey, kRemind);
        Edtsearchitem->setFocus();
        return;
    }
    LookupItem();
}

void LossForm::showItem(const LendItem& item, const LossItemDetails& details)
{
    setLabel(Number, item.number);
    setLabel(Title, item.title);
    setLabel(Isbn, item.isbn);
    setLabel(Author, item.author);
    setLabel(Publisher, details.publisher);
    setLabel(ClassNumber, details.classNumber);
    setLabel(Category, details.category);
    setLabel(Price, centsText(item.priceCents));
    setLabel(Attachment, details.attachment);
    Lblfkje->setText(label(Price));
}

// Completes the item from the lookup with the fields it lacks; nullptr is passed because the item
// itself is already at hand. If the read throws, the item is still shown, without those details.
void LossForm::takeItem(const LendItem& item)
{
    LossItemDetails details;
    try {
        readLossItem(DM->FDCon1, *kind_.tables, kind_.categoryColumn, item.number, nullptr, &details);
    } catch (const DbError& e) {
        error(this, e.text());
    }
    showItem(item, details);
    keepWayForSameLoss();
}

// Opens the choice of paying once a reader and a price above 0 are both there. When the item comes
// first, LookupReader does this later.
void LossForm::wayAfterItem()
{
    qint64 price = 0;
    if (!readerLabel("Lbldzbh").isEmpty() && parseCents(label(Price), &price) && price > 0) {
        Lblfkje->setText(label(Price));
        Cmbzffs->setEnabled(true);
    }
}

// When a fine is due but the box is still disabled for want of a reader, the focus stays where it
// is.
void LossForm::focusAfterItem()
{
    Edtsearchitem->setText(readerKeyIdleText());
    EdtsearchitemClick();
    if (fineCents() > 0) {
        if (Cmbzffs->isEnabled())
            Cmbzffs->setFocus();
    } else {
        BtnLost->setFocus();
    }
}

// Shows the item whose key is in the field. One match is taken directly, several go through the
// pick list, and a key without a match is tried as a reader's number before the item is reported
// as not found.
void LossForm::LookupItem()
{
    QVector<LendItem> found;
    try {
        Hourglass wait;
        found = lookupLendItems(DM->FDCon1, lending_, lookupKeyText(Edtsearchitem->text()));
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (found.isEmpty()) {
        if (takeReaderNumber())
            return;
        info(this, lending_.notFound, kRemind);
        // The previous item goes too, so it cannot be booked by mistake after a failed search.
        clearItemLabels();
        keepWayForSameLoss();
        Edtsearchitem->clear();
        Edtsearchitem->setFocus();
        return;
    }
    if (found.size() == 1) {
        takeItem(found.first());
    } else {
        // Noted before the list opens: closing it without a choice ends the lookup, unless an
        // earlier item is still shown, which then gets its way and focus set again.
        const bool hadItem = !label(Number).isEmpty();
        *lending_.lossPickFlag = 1;
        ItemPickList pick(lending_, found, this);
        if (runModal(&pick) != QDialog::Accepted && !hadItem)
            return;
    }
    wayAfterItem();
    focusAfterItem();
}

bool LossForm::takeReaderNumber()
{
    // A reader's card scanned where the item goes: no item has that number,
    // but a reader does.
    const QString text = lookupKeyText(Edtsearchitem->text());
    bool reader = false;
    try {
        reader = isReaderNumber(DM->FDCon1, text);
    } catch (const DbError& e) {
        error(this, e.text());
        // Reported as handled, so that the caller does not add a not-found message to the database
        // error.
        return true;
    }
    if (!reader)
        return false;
    Edtsearchitem->setText(readerKeyIdleText());
    Edtdzbh->setText(text);
    LookupReader();
    return true;
}

void LossForm::BtnItemInfoClick()
{
    *lending_.lossPickFlag = 1;
    // The flag set above sends the chosen row to the handler from the constructor. Unlike at the
    // lending desk, no reader is required first.
    ItemSearchGrid grid(lending_, this);
    // Beside the form; Top from the blocks' heights alone, on the screen.
    moveInsideScreen(&grid, {mapToGlobal(QPoint(0, 0)).x() + 20, GroupBox1->height() + GroupBox2->height() + 150});
    runModal(&grid);
    focusLookupField(Edtsearchitem);
}

// The way is emptied by fillWays and disabled last; the next item with a price can enable it again
// through wayAfterItem or LookupReader.
void LossForm::BtnClearItemInfoClick()
{
    Edtsearchitem->setText(readerKeyIdleText());
    Edtsearchitem->setFocus();
    clearItemLabels();
    fillWays();
    keepWayForSameLoss();
    Cmbzffs->setEnabled(false);
}

// Checks reader, item, open loan and way of paying in that order, asks, and then books. The fields
// are cleared after a successful booking and not before, so a refusal loses no input.
void LossForm::BtnLostClick()
{
    const QString what = kind_.tables->kindName;
    const QString reader = readerLabel("Lbldzbh");
    const QString name = readerLabel("Lbldzxm");
    if (reader.isEmpty()) {
        error(this, u("请先填写遗失") + what + u("的读者资料！"), kError);
        Edtdzbh->setFocus();
        return;
    }
    if (label(Number).isEmpty()) {
        error(this, u("请先填写遗失的") + what + u("资料！"), kError);
        Edtsearchitem->setFocus();
        return;
    }
    try {
        // The loss is booked against an open loan, so one between this very reader and item must
        // exist.
        if (!hasOpenLoan(DM->FDCon1, *kind_.tables, reader, label(Number))) {
            error(this, noOpenLoanText(*kind_.tables, name, label(Title)), kError);
            return;
        }
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    const qint64 fine = fineCents();
    if (fine > 0) {
        // Enabled before the test, as a disabled box could not take the focus when the choice is
        // missing.
        Cmbzffs->setEnabled(true);
        if (Cmbzffs->currentText().trimmed().isEmpty()) {
            info(this, u("请选择罚金支付方式！"), kRemind);
            Cmbzffs->setFocus();
            return;
        }
    }
    // The question names what is booked: the amount and, for a fine, the way.
    const QString way = fine > 0 ? Cmbzffs->currentText().trimmed() : QString();
    if (!ask(this, lossQuestion(*kind_.tables, name, label(Title), Lblfkje->text(), way), kAppTitle))
        return;
    LossEntry e;
    e.reader = reader;
    e.item = label(Number);
    e.title = label(Title);
    e.readerName = name;
    e.isbn = label(Isbn);
    e.author = label(Author);
    e.price = label(Price);
    e.fineCents = fine;
    // Follows the state of the box, not the fine: with a fine of 0 it can be true while the way is
    // empty.
    e.wayGiven = Cmbzffs->isEnabled();
    e.way = Cmbzffs->currentText().trimmed();
    const bool done = runTransaction(
        this, DM->FDCon1, [&] { registerLoss(DM->FDCon1, *kind_.tables, e, today(), CurrentOperator); },
        what + u("遗失罚款登记成功！"), kAppTitle);
    if (!done)
        return;
    BtnClearItemInfoClick();
    BtnClearReaderInfoClick();
}

// Fills the form for a known loan from exact numbers, without pick lists. It has to run before the
// window is shown.
void LossForm::prefill(const QString& reader, const QString& item)
{
    try {
        // The search by key may return more than one reader, so the one with exactly this number
        // is picked out.
        for (const ChosenReader& r : readersByKey(DM->FDCon1, reader))
            if (r.dzbh == reader) {
                fillReaderPanel(this, kind_.caller, r);
                break;
            }
        LendItem found;
        LossItemDetails details;
        if (readLossItem(DM->FDCon1, *kind_.tables, kind_.categoryColumn, item, &found, &details))
            showItem(found, details);
    } catch (const DbError& e) {
        error(this, e.text());
    }
    Edtdzbh->setText(readerKeyIdleText());
    Edtsearchitem->setText(readerKeyIdleText());
    // Called once both parts are filled, so this pair is noted as the current loss.
    keepWayForSameLoss();
    Cmbzffs->setEnabled(true);
}

// The order matters: the flag is set before the form is shown, so FormShow keeps the data, and
// prefill runs before runModal puts the form on the screen. The unique_ptr destroys the form at
// the end, and its destructor gives up the registration.
void openLossFormForLoan(QWidget* parent, const ItemTables& tables, const QString& reader, const QString& item)
{
    const LossKind& kind = lossKindOf(tables);
    *kind.prefilled = true;
    std::unique_ptr<LossForm> form;
    if (&kind == &bookLoss())
        form = std::make_unique<Tfrmbooklost>(parent);
    else
        form = std::make_unique<Tfrmqikanlost>(parent);
    form->prefill(reader, item);
    runModal(form.get());
}

} // namespace zorvik
