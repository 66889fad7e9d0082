#pragma once

#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"

#include <QItemSelectionModel>
#include <QTableView>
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

} // namespace zorvik_test
