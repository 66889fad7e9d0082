/*
 * Builds the tree that narrows a reader list and turns a chosen node into an SQL condition. fill()
 * rebuilds the nodes in silence; later selections go out through nodeChanged, whose item filterFor
 * can translate. A leaf's meaning rests on its depth and its parent's text, so the captions used
 * for building and for filtering must be the same constants.
 */
#include "readers/ui/ReaderTree.h"

#include "readers/Readers.h"
#include "shared/db/Query.h"

#include <QHeaderView>

namespace zorvik {

namespace {
const QString kSex = QStringLiteral("性别");
const QString kCategory = QStringLiteral("读者类别");
const QString kStatus = QStringLiteral("读者状态");

QTreeWidgetItem* group(QTreeWidgetItem* root, const QString& text, const QStringList& children)
{
    auto* g = new QTreeWidgetItem(root, {text});
    for (const QString& c : children)
        new QTreeWidgetItem(g, {c});
    return g;
}
} // namespace

ReaderTree::ReaderTree(bool withStatus, QWidget* parent) : QTreeWidget(parent), withStatus_(withStatus)
{
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // clear() can leave no current item, and fill() selects a node itself; neither may reach
    // listeners as an operator's choice.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!filling_ && item)
            emit nodeChanged(item);
    });
}

int ReaderTree::level(const QTreeWidgetItem* item)
{
    int n = 0;
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++n;
    return n;
}

void ReaderTree::fill(Database& db)
{
    // Read before the old nodes are touched, so a failing query leaves the tree and filling_ as
    // they were.
    QStringList categories;
    Query q(&db);
    q.setSql(QStringLiteral("select lbmc from dzlb order by id"));
    q.open();
    for (; !q.eof(); q.next())
        categories << q.text(QStringLiteral("lbmc"));

    filling_ = true;
    setUpdatesEnabled(false);
    clear();
    auto* root = new QTreeWidgetItem(this, {QStringLiteral("所有读者")});
    group(root, kSex, {QStringLiteral("男"), QStringLiteral("女")});
    group(root, kCategory, categories);
    if (withStatus_)
        group(root, kStatus, {QStringLiteral("正常"), QStringLiteral("挂失"), QStringLiteral("停用")});
    root->setExpanded(true);
    QTreeWidgetItem* first = root->child(0);
    first->setExpanded(true);
    setCurrentItem(first);
    setUpdatesEnabled(true);
    filling_ = false;
}

bool ReaderTree::filterFor(const QTreeWidgetItem* item, ItemFilter* filter)
{
    *filter = {};
    // A null item also counts as level 0 and so gets no condition, like the root.
    const int l = level(item);
    if (l == 0)
        return true;
    if (l != 2)
        return false;
    const QString parent = item->parent()->text(0).trimmed();
    const QStringList columns = readerNodeColumns();
    // The order of readerNodeColumns() matters: 0 is sex, 1 category, 2 status.
    const QString column = columns.at(parent == kSex ? 0 : parent == kCategory ? 1 : 2);
    filter->where = readerNodeCondition(column);
    filter->params.insert(QStringLiteral("node"), item->text(0).trimmed());
    return true;
}

} // namespace zorvik
