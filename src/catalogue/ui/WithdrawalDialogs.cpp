/*
 * Collects a reason and remark and withdraws one item or a whole list of them. The caller fills a
 * dialog through setItem() or addItem() before running it; on confirmation the dialog rebuilds
 * ListedItem values from what it displays and passes them to the shared withdraw(). That method
 * checks, asks, stores, refreshes the caller's list and closes the dialog. Every refusal or error
 * leaves the dialog open with its input, so the user can correct it or cancel.
 */
#include "catalogue/ui/WithdrawalDialogs.h"

#include "catalogue/ui/CatalogueKind.h"

#include "shared/TDM.h"
#include "catalogue/ItemOperations.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/state.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");
} // namespace

// Creates the shared controls without placing them. Each derived constructor has to lay out the
// buttons, call reasonRow() for the two edits and connect Btnok itself.
WithdrawalDialog::WithdrawalDialog(const CatalogueKind& kind, QWidget* parent, std::function<void()> refreshList)
    : QDialog(parent), kind_(kind), refreshList_(std::move(refreshList))
{
    Edtzxyy = new QLineEdit(this);
    Edtzxyy->setObjectName(QStringLiteral("Edtzxyy"));
    Edtbz = new QLineEdit(this);
    Edtbz->setObjectName(QStringLiteral("Edtbz"));
    Btnok = new QPushButton(QStringLiteral("确定(&O)"), this);
    Btnok->setObjectName(QStringLiteral("Btnok"));
    // In a QDialog, Enter would otherwise press an auto-default button, and here Enter is meant to
    // move on between fields.
    Btnok->setAutoDefault(false);
    Btnclose = new QPushButton(QStringLiteral("取消(&C)"), this);
    Btnclose->setObjectName(QStringLiteral("Btnclose"));
    Btnclose->setAutoDefault(false);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
}

// Adding the edits to this form makes box their parent, so the row can be built once per dialog.
QWidget* WithdrawalDialog::reasonRow(QWidget* parent, bool blueLabel)
{
    auto* box = new QWidget(parent);
    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    auto* reason = new QLabel(QStringLiteral("注销原因："), box);
    if (blueLabel)
        reason->setStyleSheet(QStringLiteral("color: blue;"));
    form->addRow(reason, Edtzxyy);
    form->addRow(QStringLiteral("备    注："), Edtbz);
    return box;
}

bool WithdrawalDialog::withdraw(const QVector<ListedItem>& items, bool batch)
{
    // A reason of blanks counts as empty. Trimming serves this test only; the text is stored as
    // typed.
    if (Edtzxyy->text().trimmed().isEmpty()) {
        info(this, QStringLiteral("请填写注销原因！"), kRemind);
        Edtzxyy->setFocus();
        return false;
    }
    Database& db = DM->FDCon1;
    auto itemText = [this](const ListedItem& it) {
        return kind_.noun + QStringLiteral("〖") + it.number + QStringLiteral("〗，《") + it.title + QStringLiteral("》");
    };
    // Reports the item at c.index, which counts within items. For a wrong status it shows
    // c.status, the one the check returned, rather than the possibly older status in the list.
    auto refusal = [&](const ItemCheck& c) {
        const ListedItem& it = items.value(c.index);
        if (c.refusal == ItemRefusal::Missing) {
            if (batch)
                info(this, QStringLiteral("准备注销的") + itemText(it)
                               + QStringLiteral("已经不存在了， “\r\r” 可能已经被其它客户端删除或注销了！"),
                     kRemind);
            else
                warn(this, kind_.text("准备注销的这条%1记录不存在，可能已经\r\r被其它客户端删除或注销了！"), kRemind);
        } else {
            info(this, QStringLiteral("所选") + itemText(it) + QStringLiteral("为 “") + c.status
                           + QStringLiteral("” 状态，您暂时不能将其注销！"),
                 kRemind);
        }
    };
    try {
        {
            Hourglass wait;
            // Checked before asking, so the user is not asked to confirm something that would be
            // refused anyway.
            const ItemCheck check = checkWithdrawable(db, *kind_.tables, items);
            if (!check.ok()) {
                refusal(check);
                return false;
            }
        }
        // For a batch of four, text() fills %1 and arg() then puts 4 into %2. The other branch
        // reads items[0], so a single withdrawal needs one item in the list.
        const QString question = batch
            ? kind_.text("确实要注销表格内的这些%1吗？  (共注销：%2本)\r\r注销后，这些%1将不能再被借阅！").arg(items.size())
            : QStringLiteral("确实要注销") + itemText(items[0])
                + kind_.text("吗？\r\r注销后，该%1将不能再被借阅！");
        if (!ask(this, question))
            return false;
        ItemCheck done;
        {
            Hourglass wait;
            // The result is examined again because another client can change an item while the
            // question is open. The inner block ends the Hourglass before a refusal is shown.
            done = withdrawItems(db, *kind_.tables, items, Edtzxyy->text(), Edtbz->text(), todayText(), CurrentOperator);
        }
        if (!done.ok()) {
            refusal(done);
            return false;
        }
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return false;
    }
    // Outside the try block, since the withdrawal is already stored and a failed re-read must not
    // be reported as a failed withdrawal. The test is needed because calling an empty
    // std::function throws.
    if (refreshList_)
        refreshList_();
    if (batch)
        info(this, kind_.text("表格内所有%1批量注销成功！"));
    else
        info(this, kind_.text("所选%1注销成功！"), kRemind);
    accept();
    return true;
}

void WithdrawalDialog::keyPressEvent(QKeyEvent* e)
{
    if (!handleDialogKey(this, e, true))
        QDialog::keyPressEvent(e);
}

void WithdrawalDialog::done(int r)
{
    // Accepting, rejecting and closing the window all end in done(), which makes it the one place
    // to release the scratch query. DM is tested for null first.
    if (DM)
        DM->FDQuery9.close();
    QDialog::done(r);
}

SingleWithdrawalDialog::SingleWithdrawalDialog(const CatalogueKind& kind, QWidget* parent,
                                               std::function<void()> refreshList)
    : WithdrawalDialog(kind, parent, std::move(refreshList))
{
    setObjectName(kind.singleName);
    setWindowTitle(kind.text("%1注销"));
    auto* form = new QFormLayout;
    // The labels follow infoNames, and a missing caption becomes an empty string. There must be at
    // least one name, because labels_.last() is used right after the loop.
    for (int i = 0; i < kind.infoNames.size(); ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(kind.infoNames[i]);
        l->setMinimumWidth(260);
        labels_ << l;
        form->addRow(kind.infoLabels.value(i), l);
    }
    // The status stands out.
    labels_.last()->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btnok);
    buttons->addWidget(Btnclose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(reasonRow(this, kind.singleReasonBlue));
    layout->addLayout(buttons);
    // Has to follow the complete layout, as it freezes the hinted size. The width is raised to at
    // least 380 and the height is kept: a hint of 340 by 200 becomes 380 by 200.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
    connect(Btnok, &QPushButton::clicked, this, &SingleWithdrawalDialog::BtnokClick);
}

// Values are matched to labels by position; a list that is too short leaves the remaining labels
// blank.
void SingleWithdrawalDialog::setItem(qint64 id, const QStringList& values)
{
    id_ = id;
    for (int i = 0; i < labels_.size(); ++i)
        labels_[i]->setText(values.value(i));
}

// The labels are the only store for the item's texts, so number and title must stay the first two
// and the status the last. withdraw() closes the dialog itself, so its result is not needed.
void SingleWithdrawalDialog::BtnokClick()
{
    ListedItem it;
    it.id = id_;
    it.number = labels_[0]->text();
    it.title = labels_[1]->text();
    it.status = labels_.last()->text();
    withdraw({it}, false);
}

BatchWithdrawalDialog::BatchWithdrawalDialog(const CatalogueKind& kind, QWidget* parent,
                                             std::function<void()> refreshList)
    : WithdrawalDialog(kind, parent, std::move(refreshList))
{
    setObjectName(kind.batchName);
    setWindowTitle(kind.batchCaption);
    LV1 = new QTreeWidget(this);
    LV1->setObjectName(QStringLiteral("LV1"));
    LV1->setRootIsDecorated(false);
    LV1->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV1->setHeaderLabels(kind.batchColumns);
    for (int i = 0; i < kind.batchWidths.size(); ++i)
        LV1->setColumnWidth(i, kind.batchWidths[i]);
    LV1->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btnok);
    buttons->addWidget(Btnclose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LV1, 1);
    layout->addWidget(reasonRow(this, true));
    layout->addLayout(buttons);
    setFixedSize(640, 420);
    connect(Btnok, &QPushButton::clicked, this, &BatchWithdrawalDialog::BtnokClick);
}

// Reorders the incoming values for display: ISBN or ISSN, at position 4, moves to the third
// column, and author and publisher shift right by one. BtnokClick() reads columns 0, 1 and 5,
// which keep their positions.
void BatchWithdrawalDialog::addItem(qint64 id, const QStringList& v)
{
    auto* item = new QTreeWidgetItem(LV1, {v.value(0), v.value(1), v.value(4), v.value(2), v.value(3), v.value(5)});
    // The id has no column of its own; it rides along on the first one for BtnokClick() to read
    // back.
    item->setData(0, Qt::UserRole, id);
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    item->setTextAlignment(2, Qt::AlignCenter);
    // The icon shares the number's column: the column grows so that no
    // number is cut off.
    const int needed = static_cast<QAbstractItemView*>(LV1)->sizeHintForColumn(0);
    // The column only widens, so a configured width that suffices is kept: with 100 set, a need of
    // 120 gives 120 and a need of 80 changes nothing. The cast above is there because QTreeView
    // makes sizeHintForColumn() protected.
    if (LV1->columnWidth(0) < needed)
        LV1->setColumnWidth(0, needed);
}

void BatchWithdrawalDialog::BtnokClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_.text("表格内没有可供注销的%1！"), QStringLiteral("提醒"));
        return;
    }
    // Built in line order, so the index in a refusal leads back to the right item.
    QVector<ListedItem> items;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = LV1->topLevelItem(i);
        ListedItem it;
        it.id = row->data(0, Qt::UserRole).toLongLong();
        it.number = row->text(0);
        it.title = row->text(1);
        it.status = row->text(5);
        items << it;
    }
    withdraw(items, true);
}

} // namespace zorvik
