/*
 * Shows the categories as a tree that is read from the database piece by piece. fill builds the
 * root and the top categories, and expanding a deeper node runs loadChildren, which matches its
 * children against the current rows. A node's text is its only record of code and name, so lookups
 * and filters split that text again. filling_ is shared by both loading paths and silences
 * nodeChanged and the expansion handler while the tree is being changed.
 */
#include "shared/ui/CategoryTree.h"

#include "shared/TDM.h"
#include "shared/Hourglass.h"
#include "shared/ui/Messages.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace zorvik {

namespace {
// The three pictures of the tree: a node, the selected node, the root.
QIcon nodeIcon(bool root)
{
    // The open folder is stored under the Selected mode, so the view switches pictures by itself
    // when the selection moves.
    QStyle* style = QApplication::style();
    QIcon icon;
    const QIcon closed = style->standardIcon(root ? QStyle::SP_DriveHDIcon : QStyle::SP_DirClosedIcon);
    const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
    for (int size : {16, 20}) {
        icon.addPixmap(closed.pixmap(size), QIcon::Normal);
        icon.addPixmap(open.pixmap(size), QIcon::Selected);
    }
    return icon;
}
} // namespace

CategoryTree::CategoryTree(const QString& rootText, QWidget* parent) : QTreeWidget(parent), rootText_(rootText)
{
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    setColumnCount(1);
    // Editing must stay off because pairOf reads the code and name back from the text.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemExpanded, this, &CategoryTree::TreeView1Expanding);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
        if (!filling_ && cur)
            emit nodeChanged(cur);
    });
}

QTreeWidgetItem* CategoryTree::root() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }
// Tests only for a missing parent, so a node made by addNode(nullptr, ...) also counts as root
// until it is attached.
bool CategoryTree::isRoot(const QTreeWidgetItem* item) const { return item && !item->parent(); }

// Counts the ancestors: the root is 0, a top category 1, its child 2. Null gives 0 as well.
int CategoryTree::level(const QTreeWidgetItem* item)
{
    int n = 0;
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++n;
    return n;
}

// Falls back to the root when nothing is current, and is null only in an empty tree.
QTreeWidgetItem* CategoryTree::selectedNode() const { return currentItem() ? currentItem() : root(); }

CategoryPair CategoryTree::pairOf(const QTreeWidgetItem* item)
{
    return item ? splitNodeText(item->text(0)) : CategoryPair{};
}

// Also true for a node whose children are not loaded yet, as its indicator already announces them.
bool CategoryTree::hasChildren(const QTreeWidgetItem* item)
{
    return item && (item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
}

// The root and null give a default filter, with no category condition built for them.
ItemFilter CategoryTree::filterFor(const QTreeWidgetItem* item, const QString& column) const
{
    if (!item || isRoot(item))
        return {};
    return categoryFilter(level(item), pairOf(item).code, column);
}

QTreeWidgetItem* CategoryTree::addNode(QTreeWidgetItem* parent, const CategoryRow& row)
{
    auto* item = parent ? new QTreeWidgetItem(parent, {nodeText(row.code, row.name)})
                        : new QTreeWidgetItem(QStringList{nodeText(row.code, row.name)});
    item->setIcon(0, nodeIcon(false));
    item->setChildIndicatorPolicy(row.hasChild ? QTreeWidgetItem::ShowIndicator
                                               : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

// Searches depth first, starting with the given node itself, and sees only nodes already loaded;
// it does not fetch children.
QTreeWidgetItem* CategoryTree::findNode(const QString& text, QTreeWidgetItem* under) const
{
    QTreeWidgetItem* start = under ? under : root();
    if (!start)
        return nullptr;
    if (start->text(0) == text)
        return start;
    for (int i = 0; i < start->childCount(); ++i)
        if (QTreeWidgetItem* f = findNode(text, start->child(i)))
            return f;
    return nullptr;
}

void CategoryTree::fill()
{
    Hourglass wait;
    filling_ = true;
    setUpdatesEnabled(false);
    clear();
    auto* rootItem = new QTreeWidgetItem(this, {rootText_});
    rootItem->setIcon(0, nodeIcon(true));
    try {
        // A database error here leaves the root alone in the tree, neither selected nor expanded.
        for (const CategoryRow& r : topCategories(DM->FDCon1))
            addNode(rootItem, r);
    } catch (const DbError& e) {
        setUpdatesEnabled(true);
        filling_ = false;
        error(this, e.text());
        return;
    }
    setUpdatesEnabled(true);
    if (rootItem->childCount() > 0) {
        // filling_ is still set, so selecting the root emits no nodeChanged and expanding it loads
        // nothing.
        setCurrentItem(rootItem);
        rootItem->setExpanded(true);
    }
    filling_ = false;
}

void CategoryTree::TreeView1Expanding(QTreeWidgetItem* item)
{
    // The root's children come from fill; its text names no category that could be looked up.
    if (!item || isRoot(item) || filling_)
        return;
    loadChildren(item);
}

void CategoryTree::loadChildren(QTreeWidgetItem* item)
{
    Hourglass wait;
    const bool wasFilling = filling_;
    filling_ = true;
    setUpdatesEnabled(false);
    try {
        const CategoryPair pair = pairOf(item);
        const qint64 id = categoryId(DM->FDCon1, pair.code, pair.name);
        const QVector<CategoryRow> rows = childCategories(DM->FDCon1, id);
        // Nodes whose rows are still there are kept (the selection may rest on
        // one of them); the others go and new rows are added.
        QHash<QString, QTreeWidgetItem*> kept;
        // Keyed by the full node text, so a category whose name changed counts as gone and is
        // added anew.
        for (int i = 0; i < item->childCount(); ++i)
            kept.insert(item->child(i)->text(0), item->child(i));
        QList<QTreeWidgetItem*> added;
        for (const CategoryRow& r : rows) {
            QTreeWidgetItem* node = kept.take(nodeText(r.code, r.name));
            if (node)
                node->setChildIndicatorPolicy(r.hasChild || node->childCount() > 0
                                                  ? QTreeWidgetItem::ShowIndicator
                                                  : QTreeWidgetItem::DontShowIndicatorWhenChildless);
            else
                added << addNode(nullptr, r);
        }
        for (QTreeWidgetItem* gone : std::as_const(kept)) {
            // Climbs from the current node to see whether it lies in the branch about to be
            // deleted. If so, the selection moves to the expanded node first, without a
            // nodeChanged.
            for (QTreeWidgetItem* p = currentItem(); p; p = p->parent())
                if (p == gone) {
                    setCurrentItem(item);
                    break;
                }
            delete gone;
        }
        // The new nodes had no parent until now; the item takes ownership and places them behind
        // the kept ones.
        item->addChildren(added);
        if (rows.isEmpty())
            item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    } catch (const DbError& e) {
        error(this, e.text());
    }
    setUpdatesEnabled(true);
    // Restored, not cleared, so a call made while filling_ was already set leaves it set.
    filling_ = wasFilling;
}

} // namespace zorvik
