#pragma once

#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"

#include <QItemSelectionModel>
#include <QStringList>
#include <QTableView>
#include <QTreeWidget>
#include <initializer_list>

namespace zorvik_test {

// Selects whole rows of a list grid as Ctrl+click would, the first one current.
inline void selectGridRows(zorvik::DataGrid* grid, std::initializer_list<int> rows)
{
    auto* sm = grid->view()->selectionModel();
    sm->clearSelection();
    for (int r : rows)
        sm->select(grid->model()->index(r, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sm->setCurrentIndex(grid->model()->index(*rows.begin(), 1), QItemSelectionModel::NoUpdate);
}

// A field of every listed row, in list order, as stored or as shown (none
// while the list is closed).
inline QStringList gridColumn(zorvik::DataGrid* grid, const QString& field, bool shown = false)
{
    QStringList out;
    if (!grid->isOpen())
        return out;
    zorvik::QueryModel* m = grid->model();
    m->ensureCount();
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (shown ? m->data(m->index(r, m->fieldIndex(field))).toString() : grid->value(r, field).toString());
    return out;
}

// The node of a tree with that text, at any depth.
inline QTreeWidgetItem* treeNode(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace zorvik_test
