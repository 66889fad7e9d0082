/*
 * Shows the operators in a grid beside a tree of rights with check boxes, and saves the ticked
 * rights for the current operator. The tree is built once from the rights catalogue; the operators
 * are read at the first show. A move to another row runs DBGrid1CellClick, which loads that
 * operator's rights into the tree, so the grid's current row and the ticks belong together when
 * BitBtn1Click saves them.
 */
#include "app/Tfrmsetquanxian.h"

#include "app/Operators.h"
#include "shared/TDM.h"
#include "shared/Hourglass.h"
#include "shared/Rights.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/Messages.h"
#include "shared/ui/SimpleGrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zorvik {

namespace {
// The item data under this role is the right's column name, the key used to load and save; the
// caption is for display alone.
constexpr int kColumnRole = Qt::UserRole + 1;
}

Tfrmsetquanxian::Tfrmsetquanxian(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmsetquanxian"));
    setWindowTitle(QStringLiteral("操作员及权限设置"));
    DBGrid1 = makeSimpleGrid(this, QStringLiteral("DBGrid1"));
    // DM must exist before this dialog is built, as the model is given the address of its
    // connection.
    list_ = new QueryModel(&DM->FDCon1, this);

    RzCheckTree = new QTreeWidget(this);
    RzCheckTree->setObjectName(QStringLiteral("RzCheckTree"));
    RzCheckTree->setHeaderHidden(true);
    QTreeWidgetItem* group = nullptr;
    for (const RightInfo& r : rightsCatalogue()) {
        // A new group begins whenever the name differs from the row before, so a group's rights
        // must be adjacent in the catalogue: A, A, B gives two groups, A, B, A gives three.
        if (!group || group->text(0) != r.group) {
            group = new QTreeWidgetItem(RzCheckTree, {r.group});
            // Ticking a group ticks its rights, and its own mark follows them, partly ticked if
            // they differ.
            group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            group->setCheckState(0, Qt::Unchecked);
        }
        auto* item = new QTreeWidgetItem(group, {r.caption});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(0, kColumnRole, r.column);
        item->setCheckState(0, Qt::Unchecked);
    }
    RzCheckTree->expandAll();

    BitBtn1 = new QPushButton(QStringLiteral("授权(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出(&X)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* left = new QGroupBox(QStringLiteral("操作员列表"), this);
    (new QVBoxLayout(left))->addWidget(DBGrid1);
    auto* right = new QGroupBox(QStringLiteral("操作员权限列表"), this);
    (new QVBoxLayout(right))->addWidget(RzCheckTree);
    auto* top = new QHBoxLayout;
    top->addWidget(left, 1);
    top->addWidget(right, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addLayout(buttons);
    resize(640, 560);

    connect(DBGrid1, &QTableView::clicked, this, &Tfrmsetquanxian::DBGrid1CellClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmsetquanxian::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Groups are passed over: their mark derives from their children and carries no column.
QSet<QString> Tfrmsetquanxian::checkedRights() const
{
    QSet<QString> out;
    for (int g = 0; g < RzCheckTree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = RzCheckTree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->checkState(0) == Qt::Checked)
                out.insert(group->child(i)->data(0, kColumnRole).toString());
    }
    return out;
}

// Sets every right's box, so the ticks of the operator shown before are cleared; names in rights
// that have no box here are ignored.
void Tfrmsetquanxian::setCheckedRights(const QSet<QString>& rights)
{
    for (int g = 0; g < RzCheckTree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = RzCheckTree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* item = group->child(i);
            item->setCheckState(0, rights.contains(item->data(0, kColumnRole).toString()) ? Qt::Checked : Qt::Unchecked);
        }
    }
}

QString Tfrmsetquanxian::currentName() const
{
    // With no current row the first one is taken; the callers check beforehand that the list has
    // rows.
    const QModelIndex cur = DBGrid1->currentIndex();
    return list_->value(cur.isValid() ? cur.row() : 0, QStringLiteral("czy")).toString();
}

void Tfrmsetquanxian::loadTree()
{
    try {
        setCheckedRights(grantedRights(DM->FDCon1, currentName()));
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
    }
}

void Tfrmsetquanxian::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Shown again (raised, restored), it keeps what the operator ticked.
    if (!firstShow(this))
        return;
    try {
        list_->setQuery(QStringLiteral("select id, czy from pass"), QStringLiteral("id"));
        list_->setCaptions({{QStringLiteral("czy"), QStringLiteral("操作员名称")}});
        // setModel gives the view its selection model, so the connection below has to come after
        // it. The test keeps the connection from being made twice.
        if (DBGrid1->model() != list_) {
            DBGrid1->setModel(list_);
            // However the current row moves (mouse, arrows, Home/End, typing),
            // the tree shows that row's rights, so saving names the right operator.
            connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    &Tfrmsetquanxian::DBGrid1CellClick);
        }
        // Column 0 is the id, which comes first in the select.
        DBGrid1->setColumnHidden(0, true);
        if (list_->rowCount() > 0) {
            DBGrid1->selectRow(0);
            // Called directly as well, so the tree is filled even if row 0 was already current and
            // no change was signalled.
            loadTree();
        }
    } catch (const DbError& ex) {
        error(this, ex.text(), QStringLiteral("出错了"));
    }
}

void Tfrmsetquanxian::DBGrid1CellClick()
{
    // A click on the row that is already current reloads the saved rights, dropping ticks not yet
    // saved.
    if (list_->isActive() && list_->rowCount() > 0)
        loadTree();
}

void Tfrmsetquanxian::BitBtn1Click()
{
    if (!list_->isActive() || list_->rowCount() == 0) {
        info(this, QStringLiteral("表格内没有要授权的操作员！"));
        return;
    }
    const QString name = currentName();
    if (name == kSuperUser) {
        warn(this, QStringLiteral("不能给超级用户——系统管理员授权！"));
        return;
    }
    if (!ask(this, QStringLiteral("确实要给操作员【") + name + QStringLiteral("】授权吗？")))
        return;
    try {
        // The hourglass lasts until the try block ends, before any message. The whole set of
        // ticked columns is passed, not just the changes.
        Hourglass wait;
        saveRights(DM->FDCon1, name, checkedRights());
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    info(this, QStringLiteral("操作员【") + name + QStringLiteral("】授权成功！"), QStringLiteral("提醒"));
}

} // namespace zorvik
