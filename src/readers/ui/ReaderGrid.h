#pragma once

#include "shared/ui/DataGrid.h"

#include <QString>
#include <QVariantMap>

class QTreeWidgetItem;
class QWidget;

namespace zorvik {

// The reader grid of every reader list: deposit as money, the footer with
// "合计：", the row count and the sums of deposit and the three loan counters,
// and rows of readers not "正常" in red.
void setUpReaderGrid(DataGrid* grid);
// The footer's sums of every reader list, whose totals the database keeps
// for all readers and each node of the reader tree.
QVector<DataGrid::FooterSum> readerFooterSums();

// Opens the grid on the readers meeting where (empty: all) in id order; a
// closed grid lays its columns out anew. Errors are shown over window.
void openReaderGrid(QWidget* window, DataGrid* grid, const QString& where, const QVariantMap& params);
// The reader tree's filter: the node's readers, an empty grid for a group;
// SearchWhere keeps the condition.
void filterReaderGrid(QWidget* window, DataGrid* grid, QTreeWidgetItem* node);

} // namespace zorvik
