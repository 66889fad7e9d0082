#pragma once

#include <QString>

class QWidget;

namespace zorvik {

class DataGrid;

// The export button of a list window: the grid's visible columns in their
// order, every row of the grid's statement (run on its own, so the grid stays
// where it is and a large list is never loaded into the grid). Money fields
// keep two decimals, integer fields are numbers, everything else text.
qint64 exportDataGrid(QWidget* window, const QString& emptyMessage, DataGrid* grid, const QString& title = QString());

// A grid printed directly (no template): the title over its visible columns
// and every row of the grid, in a print preview.
void printDataGrid(QWidget* window, const QString& title, DataGrid* grid);

} // namespace zorvik
