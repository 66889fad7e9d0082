/*
 * Lets the operator sort the column captions of one grid kind into a shown and a hidden list, and
 * stores the result. The constructor builds the widgets and then fills both lists from the
 * database; from there on the lists themselves are the only record of the edit. The move and tick
 * handlers touch nothing but these lists, so cancelling drops every change. Confirming reads both
 * lists back, saves them in one transaction, lets the owner apply the new layout and closes. The
 * named editors at the end differ only in the grid kind they pass in.
 */
#include "shared/ui/FieldViewSet.h"

#include "shared/TDM.h"
#include "shared/ColumnSettings.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/Messages.h"
#include "shared/ui/Transactions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik {

namespace {
const QString kNoHidden = QStringLiteral("没有待选的不显示字段！");
} // namespace

// The dialog keeps a reference to kind, not a copy, so the GridKind must outlive it.
FieldViewSet::FieldViewSet(const GridKind& kind, std::function<void()> applyOwner, QWidget* parent)
    : QDialog(parent), kind_(kind), applyOwner_(std::move(applyOwner))
{
    setObjectName(kind.editorName);
    setWindowTitle(kind.editorCaption);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setToolTip(QStringLiteral("双击移除已显示的字段\n可按Shift或Ctrl键配合鼠标进行连续选取"));
    CheckList = new QListWidget(this);
    CheckList->setObjectName(QStringLiteral("CheckList"));
    CheckList->setToolTip(QStringLiteral("鼠标右键，可弹出高级菜单"));
    CheckList->setContextMenuPolicy(Qt::CustomContextMenu);
    popup_ = new QMenu(this);
    QAction* all = popup_->addAction(QStringLiteral("全部选中"), this, &FieldViewSet::SubMenu_Select_allClick);
    all->setObjectName(QStringLiteral("SubMenu_Select_all"));
    QAction* none = popup_->addAction(QStringLiteral("全部取消"), this, &FieldViewSet::SubMenu_UnSelect_allClick);
    none->setObjectName(QStringLiteral("SubMenu_UnSelect_all"));
    // An item view reports the click in its viewport's coordinates, so the viewport, not the list,
    // maps it to the screen.
    connect(CheckList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup_->popup(CheckList->viewport()->mapToGlobal(p)); });

    BitBtn1 = dialogButton(this, QStringLiteral("BitBtn1"), QStringLiteral("<<"));
    BitBtn1->setToolTip(QStringLiteral("移除不显示的字段，移除后该字段将在表格中显示"));
    BitBtn2 = dialogButton(this, QStringLiteral("BitBtn2"), QStringLiteral(">>"));
    BitBtn2->setToolTip(QStringLiteral("移除已显示的字段，移除后该字段将在表格中不显示"));
    Btnok = dialogButton(this, QStringLiteral("Btnok"), QStringLiteral("确定(&O)"));
    Btnclose = dialogButton(this, QStringLiteral("Btnclose"), QStringLiteral("取消(&C)"));
    connect(BitBtn1, &QPushButton::clicked, this, &FieldViewSet::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &FieldViewSet::BitBtn2Click);
    connect(Btnok, &QPushButton::clicked, this, &FieldViewSet::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
    // A double click takes the button's path, mandatory check included, and moves the whole
    // selection rather than just the item clicked.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &FieldViewSet::BitBtn2Click);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("已显示的字段："), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("不显示的字段："), this), 0, 2);
    grid->addWidget(ListBox1, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(BitBtn2);
    middle->addWidget(BitBtn1);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(CheckList, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btnok);
    buttons->addWidget(Btnclose);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    setFixedSize(460, 420);
    // Comes last because it adds items to lists that must already exist.
    load();
}

// A DbError ends here as a message, so the constructor still completes and the dialog can be
// shown.
void FieldViewSet::load()
{
    try {
        for (const ColumnRow& r : readColumnRowsByDesign(DM->FDCon1, kind_.table)) {
            if (r.shown) {
                ListBox1->addItem(r.caption);
            } else {
                auto* item = new QListWidgetItem(r.caption, CheckList);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // Without a check state the item would draw no box to tick.
                item->setCheckState(Qt::Unchecked);
            }
        }
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

// Reads every caption in row order, whatever is selected or ticked.
QStringList FieldViewSet::captions(QListWidget* list) const
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Works in two passes, so the move is all or nothing: the first collects the selection, the second
// moves it only once no caption is found mandatory. Moved captions go to the end of the hidden
// list, unticked and in their former order.
void FieldViewSet::BitBtn2Click()
{
    if (ListBox1->count() == 0) {
        info(this, QStringLiteral("没有选择已显示的字段！"));
        return;
    }
    QList<QListWidgetItem*> selected;
    QStringList texts;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected()) {
            selected << ListBox1->item(i);
            texts << ListBox1->item(i)->text();
        }
    // A mandatory caption among the selection stops the whole move.
    if (anyMandatory(kind_, texts)) {
        warn(this, kind_.refusal, QStringLiteral("提醒"));
        return;
    }
    for (QListWidgetItem* item : selected) {
        auto* moved = new QListWidgetItem(item->text(), CheckList);
        moved->setFlags(moved->flags() | Qt::ItemIsUserCheckable);
        moved->setCheckState(Qt::Unchecked);
        // Deleting an item also takes it out of its list; its text has already been copied to the
        // new one.
        delete item;
    }
}

// Goes by the ticks, not by the selection.
void FieldViewSet::BitBtn1Click()
{
    if (CheckList->count() == 0) {
        info(this, kNoHidden);
        return;
    }
    // Runs from the end because each delete shifts the later rows up. With A, B, C and A and C
    // ticked, C moves first and then A, so the shown list gains C, A.
    for (int i = CheckList->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = CheckList->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        ListBox1->addItem(item->text());
        delete item;
    }
}

// Only sets the ticks; the captions stay where they are until BitBtn1Click moves them.
void FieldViewSet::tickAll(bool ticked)
{
    if (CheckList->count() == 0) {
        info(this, kNoHidden);
        return;
    }
    for (int i = 0; i < CheckList->count(); ++i)
        CheckList->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void FieldViewSet::SubMenu_Select_allClick() { tickAll(true); }
void FieldViewSet::SubMenu_UnSelect_allClick() { tickAll(false); }

void FieldViewSet::BtnokClick()
{
    const QStringList shown = captions(ListBox1);
    const QStringList hidden = captions(CheckList);
    // When the save does not succeed the dialog stays open with both lists as they were, and the
    // owner is not told.
    if (!runTransaction(this, DM->FDCon1, [&] { saveShownColumns(DM->FDCon1, kind_.table, shown, hidden); },
                        kind_.editorSaved))
        return;
    if (applyOwner_)
        applyOwner_();
    accept();
}

void FieldViewSet::keyPressEvent(QKeyEvent* e)
{
    if (!handleDialogKey(this, e, false))
        QDialog::keyPressEvent(e);
}

// accept() and reject() both pass through here, so the query is closed however the dialog ends.
void FieldViewSet::done(int r)
{
    if (DM)
        DM->FDQuery9.close();
    QDialog::done(r);
}

// Defines a constructor that ties a class to its table name. The result of gridKind() is
// dereferenced unchecked, so each name listed below must be one it knows.
#define ZORVIK_FIELD_EDITOR(Class, table)                                                                          \
    Class::Class(std::function<void()> applyOwner, QWidget* parent)                                                \
        : FieldViewSet(*gridKind(QStringLiteral(table)), std::move(applyOwner), parent)                            \
    {                                                                                                              \
    }
ZORVIK_FIELD_EDITOR(Tfrmbookfieldviewset, "book")
ZORVIK_FIELD_EDITOR(Tfrmqikanfieldviewset, "qikan")
ZORVIK_FIELD_EDITOR(Tfrmreaderfieldviewset, "reader")
ZORVIK_FIELD_EDITOR(Tfrmviewlentbookfieldset, "lentbook")
ZORVIK_FIELD_EDITOR(Tfrmviewlentqikanfieldset, "lentqikan")
ZORVIK_FIELD_EDITOR(Tfrmfakuanfieldviewset, "fakuan")
#undef ZORVIK_FIELD_EDITOR

FieldViewSet* createFieldViewSet(const QString& table, std::function<void()> applyOwner, QWidget* parent)
{
    // An unknown table is caught here, before anything is built. The result is a plain
    // FieldViewSet, not one of the named classes, and belongs to parent or, without one, to the
    // caller.
    const GridKind* kind = gridKind(table);
    return kind ? new FieldViewSet(*kind, std::move(applyOwner), parent) : nullptr;
}

} // namespace zorvik
