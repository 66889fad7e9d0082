#pragma once

#include "shared/Categories.h"

#include <QTreeWidget>

namespace zorvik {

// The category tree of booklb, filled lazily: the top-level rows when the
// window is shown, the children of a node each time it is expanded. In the
// list windows selecting a node gives the condition for the item grid.
class CategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    CategoryTree(const QString& rootText, QWidget* parent = nullptr);

    QString rootText() const { return rootText_; }
    QTreeWidgetItem* root() const;
    bool isRoot(const QTreeWidgetItem* item) const;
    // 0 the root, 1 a top-level category, ...
    static int level(const QTreeWidgetItem* item);
    // The selected node (the root when nothing else is).
    QTreeWidgetItem* selectedNode() const;
    // Code and name of a node; the root gives its text as code.
    static CategoryPair pairOf(const QTreeWidgetItem* item);
    // A node has children: loaded ones, or an expand button from haschild.
    static bool hasChildren(const QTreeWidgetItem* item);

    // The item condition of the selected node, on the given column.
    ItemFilter filterFor(const QTreeWidgetItem* item, const QString& column = QStringLiteral("flh")) const;

    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const CategoryRow& row);
    QTreeWidgetItem* findNode(const QString& text, QTreeWidgetItem* under = nullptr) const;

public slots:
    // Builds the root and the top-level nodes; selects and expands the root
    // when there is more than the root. Selecting it here sends no change.
    void fill();
    void TreeView1Expanding(QTreeWidgetItem* item);

signals:
    // Another node was selected by the operator (not by the fill).
    void nodeChanged(QTreeWidgetItem* item);

private:
    void loadChildren(QTreeWidgetItem* item);
    QString rootText_;
    bool filling_ = false;
};

} // namespace zorvik
