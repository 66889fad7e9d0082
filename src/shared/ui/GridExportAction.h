#pragma once

#include "shared/GridExport.h"

#include <QString>
#include <QVector>
#include <functional>

class QAbstractItemModel;
class QHeaderView;
class QTableView;
class QWidget;

namespace zorvik {

// Opens a written workbook with the desktop's spreadsheet program; false when
// none is registered. Tests replace it; an empty opener restores the desktop's.
using ExportOpener = std::function<bool(const QString& path)>;
void setExportOpener(ExportOpener opener);

// The export button of a list window: writes what the grid shows into a new
// workbook in the user's private temporary folder, with the hourglass and a
// progress dialog, and opens it. emptyMessage is the window's text for an
// empty grid (see listExport()); title names the workbook (the window's
// title when empty). Returns the records exported, 0 when nothing was.
qint64 exportGrid(QWidget* window, const QString& emptyMessage, const QVector<ExportColumn>& columns,
                  ExportRowSource& rows, const QString& title = QString());

// The model's columns visibleColumns (model columns, in the grid's visual
// order), described by columnsFromModel(), rows as the model displays them.
qint64 exportGrid(QWidget* window, const QString& emptyMessage, QAbstractItemModel* model,
                  const QVector<int>& visibleColumns, const QVector<int>& widthsPixels = {},
                  const QString& title = QString());

// What a table view shows: its visible columns in visual order with their widths.
qint64 exportGrid(QWidget* window, const QString& emptyMessage, QTableView* grid,
                  const QString& title = QString());

// The logical indexes of the header's visible sections in visual order.
QVector<int> visibleColumnsInVisualOrder(const QHeaderView* header);

} // namespace zorvik
