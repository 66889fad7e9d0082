/*
 * Lets the user choose one item to lend or to report lost. ItemSearchGrid queries the database
 * with a condition the user sets, while ItemPickList shows rows its caller has already found. Both
 * send the choice through lendingTarget(), which either gives it to the loss form's handler and
 * closes the picker, or returns the open lending desk. For a desk, the item must be in the
 * library, not yet listed and not refused by the desk before it is appended and the picker
 * accepts.
 */
#include "circulation/ui/ItemPickers.h"

#include "circulation/ui/DeskBlocks.h"
#include "circulation/ui/LendingDesk.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/SearchCondition.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/LookupField.h"
#include "shared/ui/Messages.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/ReportList.h"
#include "shared/ui/ScanKeys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");

// Keyed by the address of the kind, so a lookup finds a handler only with the same object that
// setLossPick() got, not with an equal copy. The map is built on first use, so handlers can be
// registered at any time.
QMap<const LendingKind*, LossPick>& lossPicks()
{
    static QMap<const LendingKind*, LossPick> m;
    return m;
}

// The loss form takes the row when the kind's flag says so; otherwise the
// desk the lending path adds to. nullptr: the picker is done.
LendingDesk* lendingTarget(const LendingKind& k, const LendItem& item, QDialog* picker)
{
    // On the loss path the picker is accepted even when no handler is registered, and the caller's
    // checks on status and duplicates are not reached.
    if (*k.lossPickFlag == 1) {
        if (LossPick handler = lossPicks().value(&k))
            handler(item, picker);
        picker->accept();
        return nullptr;
    }
    // Without an open desk there is nowhere to add the item, so the picker closes as rejected.
    LendingDesk* desk = lendingDesk(k);
    if (!desk)
        picker->reject();
    return desk;
}
} // namespace

// A second call for the same kind replaces the earlier handler.
void setLossPick(const LendingKind& kind, LossPick handler) { lossPicks()[&kind] = std::move(handler); }

ItemSearchGrid::ItemSearchGrid(const LendingKind& kind, QWidget* parent) : QDialog(parent), kind_(kind)
{
    setObjectName(kind.gridName);
    setWindowTitle(kind.gridCaption);
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("查询条件："), this));
    Cmbtiaojian = new QComboBox(this);
    Cmbtiaojian->setObjectName(QStringLiteral("Cmbtiaojian"));
    // Entries follow kind.conditions one to one, because the combo's index is used directly as an
    // index into that list.
    for (const PickerCondition& c : kind.conditions)
        Cmbtiaojian->addItem(c.caption);
    bar->addWidget(Cmbtiaojian);

    // Each kind of input gets a panel of its own, so that CmbtiaojianChange() can swap whole
    // groups of fields by visibility alone.
    const auto panel = [&](const char* name) {
        auto* p = new QWidget(this);
        p->setObjectName(QLatin1String(name));
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        bar->addWidget(p);
        return p;
    };
    Panel1 = panel("Panel1");
    Cmbbijiao = new QComboBox(Panel1);
    Cmbbijiao->setObjectName(QStringLiteral("Cmbbijiao"));
    Cmbbijiao->addItems({QStringLiteral("模糊查找"), QStringLiteral("等于"), QStringLiteral("不等于")});
    Edtsearch_str = new LookupField(Panel1);
    Edtsearch_str->setObjectName(QStringLiteral("Edtsearch_str"));
    Panel1->layout()->addWidget(Cmbbijiao);
    Panel1->layout()->addWidget(Edtsearch_str);

    Panel3 = panel("Panel3");
    Cmbjg = new QComboBox(Panel3);
    Cmbjg->setObjectName(QStringLiteral("Cmbjg"));
    // BtnSearchClick() translates these entries by position; a change of order here needs the same
    // change in operatorOf.
    Cmbjg->addItems({QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于"), QStringLiteral("大于或等于"),
                     QStringLiteral("小于或等于"), QStringLiteral("不等于")});
    Edtjg = new QLineEdit(Panel3);
    Edtjg->setObjectName(QStringLiteral("Edtjg"));
    // Digits and the point only, typed or pasted.
    Edtjg->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Edtjg));
    Panel3->layout()->addWidget(Cmbjg);
    Panel3->layout()->addWidget(Edtjg);

    Panel4 = panel("Panel4");
    DT1 = new QDateEdit(Panel4);
    DT1->setObjectName(QStringLiteral("DT1"));
    DT2 = new QDateEdit(Panel4);
    DT2->setObjectName(QStringLiteral("DT2"));
    for (QDateEdit* d : {DT1, DT2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    Panel4->layout()->addWidget(DT1);
    Panel4->layout()->addWidget(new QLabel(QStringLiteral("至"), Panel4));
    Panel4->layout()->addWidget(DT2);

    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Buttons in a QDialog are auto-default otherwise, and Enter in a line edit would press
        // one besides firing returnPressed.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    BtnSearch = button("BtnSearch", QStringLiteral("查询(&S)"));
    BtnChoice = button("BtnChoice", QStringLiteral("选中(C)"));
    BtnClose = button("BtnClose", QStringLiteral("关闭(&X)"));
    bar->addStretch(1);
    outer->addLayout(bar);

    // The grid works on a query of the data module, not one of its own, which is why done() closes
    // it.
    DBGridEh1 = new DataGrid(&DM->FDCon1, &DM->FDQuery7, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumnKind(kind.gridKind);
    keepItemListTotals(*kind.tables);
    DBGridEh1->model()->setMoneyFields({kind.tables->price});
    DBGridEh1->setFooter(QStringLiteral("合计："), {{kind.tables->price, true}, {QStringLiteral("jccs"), false}});
    // Rows with any status but kInLibrary turn red; the invalid QColor leaves the others in their
    // usual colour.
    DBGridEh1->setRowColor([](const QueryModel& m, int row) {
        return m.value(row, QStringLiteral("zt")).toString() != kInLibrary ? QColor(255, 0, 0) : QColor();
    });
    DBGridEh1->view()->setToolTip(kind.gridHint);
    DBGridEh1->view()->installEventFilter(this);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("刷新"), this, &ItemSearchGrid::Pop_refreshClick)->setObjectName(QStringLiteral("Pop_refresh"));
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });
    outer->addWidget(DBGridEh1, 1);
    resize(905, 431);

    Edtsearch_str->installEventFilter(this);
    Edtjg->installEventFilter(this);
    connect(Edtsearch_str, &QLineEdit::returnPressed, this, &ItemSearchGrid::BtnSearchClick);
    connect(Edtjg, &QLineEdit::returnPressed, this, &ItemSearchGrid::BtnSearchClick);
    // A number chosen this way ends in BtnChoiceClick(), as the button, Enter and a double click
    // do, so the same checks apply to all four.
    chooseExactNumbers(DBGridEh1, kind.tables->number, kind.tables->kindName, [this] { BtnChoiceClick(); });
    // Connected after the combo is filled, since adding the first entry already changes the
    // current index.
    connect(Cmbtiaojian, &QComboBox::currentIndexChanged, this, &ItemSearchGrid::CmbtiaojianChange);
    connect(BtnSearch, &QPushButton::clicked, this, &ItemSearchGrid::BtnSearchClick);
    connect(BtnChoice, &QPushButton::clicked, this, &ItemSearchGrid::BtnChoiceClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &DataGrid::gridDoubleClicked, this, &ItemSearchGrid::BtnChoiceClick);
}

void ItemSearchGrid::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events come again whenever the dialog is shown anew; only the first may reset the
    // fields and load the list.
    if (firstShow(this))
        FormShow();
}

void ItemSearchGrid::FormShow()
{
    // The panels are set for a text condition without looking at the kind, so the first entry of
    // kind.conditions has to be one that takes text.
    Panel1->show();
    Panel3->hide();
    Panel4->hide();
    {
        // The panels are already right, so the index change must not run CmbtiaojianChange() as
        // well.
        const QSignalBlocker block(Cmbtiaojian);
        Cmbtiaojian->setCurrentIndex(0);
    }
    Cmbbijiao->setCurrentIndex(0);
    Cmbjg->setCurrentIndex(0);
    Edtjg->setText(QStringLiteral("0"));
    DT2->setDate(today());
    // The range starts 30 days back: on 31 March it runs from 1 March to 31 March.
    DT1->setDate(today().addDays(-30));
    DBGridEh1->view()->setFocus();
    DBGridEh1->close();
    listAll();
    // The fields are known once the grid is open.
    if (DBGridEh1->isOpen())
        DBGridEh1->applyColumnSettings();
}

// A database error is shown and not passed on, so callers must ask isOpen() before they rely on
// the grid, as FormShow() does.
void ItemSearchGrid::listAll()
{
    Hourglass wait;
    try {
        DBGridEh1->setQuery(pickerGridBase(kind_), QStringLiteral("id"));
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

// Goes back to the whole list rather than repeating the last search; the condition fields keep
// their contents.
void ItemSearchGrid::Pop_refreshClick() { listAll(); }

void ItemSearchGrid::CmbtiaojianChange()
{
    // The index is -1 when nothing is selected; the panels then stay as they are.
    const int i = Cmbtiaojian->currentIndex();
    if (i < 0 || i >= kind_.conditions.size())
        return;
    const PickerCondition::Input input = kind_.conditions[i].input;
    Panel1->setVisible(input == PickerCondition::Text);
    Panel3->setVisible(input == PickerCondition::Number);
    Panel4->setVisible(input == PickerCondition::DateRange);
    if (input == PickerCondition::DateRange)
        Edtsearch_str->clear();
    // Starts the number from zero, so the field is not left empty when the user searches at once.
    if (input == PickerCondition::Number)
        Edtjg->setText(QStringLiteral("0"));
}

// Checks the number when the field is left. An empty field becomes 0 and passes; text that
// parseCents() refuses is reported, and the focus returns to the field. The check is needed
// because the validator only limits the characters, so "1.2.3" can be typed.
bool ItemSearchGrid::EdtjgExit()
{
    if (Edtjg->text().trimmed().isEmpty())
        Edtjg->setText(QStringLiteral("0"));
    qint64 cents = 0;
    if (parseCents(Edtjg->text().trimmed(), &cents))
        return true;
    error(this, QStringLiteral("输入的不是数字型数据！请检查。"), QStringLiteral("提示"));
    Edtjg->setFocus();
    return false;
}

bool ItemSearchGrid::eventFilter(QObject* o, QEvent* e)
{
    // The press is swallowed after selecting all, because the line edit would otherwise place its
    // cursor and drop the selection.
    if (o == Edtjg && e->type() == QEvent::MouseButtonPress) {
        Edtjg->setFocus(Qt::MouseFocusReason);
        Edtjg->selectAll();
        return true;
    }
    // Hiding the number panel or closing the dialog also takes the focus away; the visibility
    // tests keep the check from complaining then.
    if (o == Edtjg && e->type() == QEvent::FocusOut && isVisible() && Panel3->isVisible())
        EdtjgExit();
    if (o == DBGridEh1->view() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter is consumed here, so it chooses the row and goes no further to the view or the
        // dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnChoiceClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void ItemSearchGrid::BtnSearchClick()
{
    // Emptied first, so that a refused input leaves no condition from an earlier search behind.
    SearchWhere.clear();
    SearchCondition condition;
    // Cmbjg's order ("等于", "大于", "小于", "大于或等于", "小于或等于", "不等于")
    // in SearchCondition::operators().
    static const int operatorOf[] = {1, 3, 4, 5, 6, 2};
    // For example, "大于或等于" at index 3 gives operator 5, and "不等于" at index 5 gives 2. An index of
    // -1 is bounded to 0 and counts as "等于".
    const int op = operatorOf[qBound(0, Cmbjg->currentIndex(), 5)];
    const int i = Cmbtiaojian->currentIndex();
    // The text mode is cast straight from the combo's index, so the order of PickerTextMode and
    // that of Cmbbijiao's entries must agree.
    const QString prompt =
        buildPickerCondition(kind_, i, PickerTextMode(Cmbbijiao->currentIndex()), Edtsearch_str->text(),
                             op, Edtjg->text(), DT1->date(), DT2->date(), &condition);
    // A prompt means the input was refused: nothing is queried and the grid keeps its rows. With
    // an empty number field it is shown as information, otherwise as an error.
    if (!prompt.isEmpty()) {
        if (Edtjg->text().trimmed().isEmpty())
            info(this, prompt);
        else
            error(this, prompt, QStringLiteral("提示"));
        Edtjg->setFocus();
        return;
    }
    SearchWhere = condition.where();
    Hourglass wait;
    try {
        // The values travel as parameters beside the statement, so both must come from the same
        // condition object.
        DBGridEh1->setQuery(condition.statement(pickerGridBase(kind_)), QStringLiteral("id"), condition.params());
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

// Reads the current row through the column names of the kind; only the shelf and status columns
// have the same name for both kinds. The price changes from a decimal to whole cents, 12.50 to
// 1250.
LendItem ItemSearchGrid::currentItem() const
{
    const ItemTables& t = *kind_.tables;
    const auto v = [this](const QString& f) { return DBGridEh1->currentValue(f); };
    LendItem item;
    item.number = v(t.number).toString();
    item.title = v(t.title).toString();
    item.isbn = v(t.isbn).toString();
    item.author = v(t.author).toString();
    item.shelf = v(QStringLiteral("cfsj")).toString();
    item.status = v(QStringLiteral("zt")).toString();
    item.priceCents = toCents(v(t.price).toDouble());
    return item;
}

void ItemSearchGrid::BtnChoiceClick()
{
    if (!DBGridEh1->isOpen() || !DBGridEh1->hasRows() || DBGridEh1->currentRow() < 0) {
        info(this, kind_.gridEmpty);
        return;
    }
    const LendItem item = currentItem();
    // Comes before the status check on purpose: an item reported lost is usually out on loan, and
    // that check would turn it away.
    LendingDesk* desk = lendingTarget(kind_, item, this);
    if (!desk)
        return;
    // This and the next two checks leave the grid open when they fail, so the user can pick
    // another row.
    if (item.status != kInLibrary) {
        info(this, kind_.notInLibrary.arg(item.status), kRemind);
        return;
    }
    if (desk->listed(item.number)) {
        info(this, kind_.gridDuplicate, kRemind);
        return;
    }
    // Asking the desk and appending share one handler: a database error in either is shown and the
    // grid stays open.
    try {
        const QString refusal = desk->addRefusal();
        if (!refusal.isEmpty()) {
            info(this, refusal, kRemind);
            return;
        }
        desk->appendItem(item);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    // Follows the append, so that the totals include the new item.
    desk->recomputeTotals();
    accept();
}

// Accepting, rejecting and closing the window all pass through here, which makes it the one place
// to release the data module's queries.
void ItemSearchGrid::done(int r)
{
    DBGridEh1->clearSortOrder();
    DBGridEh1->close();
    DM->FDQy_Temp.close();
    QDialog::done(r);
}

ItemPickList::ItemPickList(const LendingKind& kind, const QVector<LendItem>& rows, QWidget* parent)
    : QDialog(parent), kind_(kind), rows_(rows)
{
    setObjectName(kind.pickName);
    setWindowTitle(kind.pickCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* group = new QGroupBox(kind.pickGroup, this);
    LV1 = makeReportList(group, kind.pickHint, kind.pickColumns, kind.pickWidths, {2, 3, 4, 5, 6});
    // Set before the dialog's size is worked out below, so that sizeHint() already counts the
    // width the columns need.
    LV1->setMinimumWidth(fitDeskColumns(LV1, kind.pickWidths, false));
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(LV1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    // Takes the larger value in each direction: a stored 600 by 300 and a hint of 640 by 250 give
    // 640 by 300.
    setFixedSize(kind.pickSize.expandedTo(sizeHint()));
    connect(LV1, &QTreeWidget::itemDoubleClicked, this, [this] { LV1DblClick(); });
    chooseExactNumbers(LV1, kind.tables->kindName, [this] { LV1DblClick(); });
}

void ItemPickList::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void ItemPickList::FormShow()
{
    LV1->setUpdatesEnabled(false);
    LV1->clear();
    const QIcon inLibrary = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon out = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const LendItem& r : rows_) {
        // Rows are added in the order of rows_, because LV1DblClick() uses a row's position as its
        // index there; sorting the list would pick the wrong item. The seven values must follow
        // the order of kind.pickColumns.
        auto* item = new QTreeWidgetItem(LV1, {r.number, r.title, r.isbn, r.author, centsText(r.priceCents), r.shelf, r.status});
        item->setIcon(0, r.status == kInLibrary ? inLibrary : out);
        for (int i = 2; i < 7; ++i)
            item->setTextAlignment(i, Qt::AlignCenter);
    }
    LV1->setUpdatesEnabled(true);
    // The first row becomes current, so Enter can take it at once; with no rows there is nothing
    // to select.
    if (LV1->topLevelItemCount() > 0) {
        LV1->setFocus();
        LV1->setCurrentItem(LV1->topLevelItem(0));
    }
}

// Takes the selected row through the same steps as the grid, but asks the desk for a refusal
// before looking for a duplicate. When both apply, the user sees the refusal.
void ItemPickList::LV1DblClick()
{
    // Nothing selected takes nothing.
    const auto selected = LV1->selectedItems();
    const int row = selected.isEmpty() ? -1 : LV1->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= rows_.size())
        return;
    const LendItem& item = rows_[row];
    LendingDesk* desk = lendingTarget(kind_, item, this);
    if (!desk)
        return;
    if (item.status != kInLibrary) {
        info(this, kind_.pickNotInLibrary.arg(item.title, item.status), kRemind);
        return;
    }
    try {
        // A refusal closes the list, as it comes from the desk and not from the chosen row.
        const QString refusal = desk->addRefusal(LimitPlace::PickList);
        if (!refusal.isEmpty()) {
            info(this, refusal, kRemind);
            reject();
            return;
        }
        // A duplicate concerns only this row, so the list stays open with the focus back for
        // another choice.
        if (desk->listed(item.number)) {
            info(this, kind_.duplicate, kRemind);
            LV1->setFocus();
            return;
        }
        desk->appendItem(item);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    accept();
}

// Keys that pickListKey() does not take go on to QDialog, whose own handling closes the list on
// Esc.
void ItemPickList::keyPressEvent(QKeyEvent* e)
{
    if (!pickListKey(e, [this] { LV1DblClick(); }))
        QDialog::keyPressEvent(e);
}

} // namespace zorvik
