#pragma once

#include "shared/Categories.h"

#include <QTreeWidget>

namespace zorvik {

class Database;

// The tree that filters reader lists: "所有读者", then "性别" with "男" and
// "女", "读者类别" with one node per category in id order, and optionally
// "读者状态" with the three states. Group nodes list nothing.
class ReaderTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ReaderTree(bool withStatus, QWidget* parent = nullptr);

    static int level(const QTreeWidgetItem* item);
    // Rebuilds the tree and selects the node at absolute index 1 ("性别"),
    // expanded, without sending a change. Errors are thrown (DbError).
    void fill(Database& db);

    // What a node lists: no condition for the root, one condition for a leaf.
    // False for a group node (nothing is listed).
    static bool filterFor(const QTreeWidgetItem* item, ItemFilter* filter);

signals:
    // The operator selected another node (not the fill).
    void nodeChanged(QTreeWidgetItem* item);

private:
    bool withStatus_;
    bool filling_ = false;
};

} // namespace zorvik
