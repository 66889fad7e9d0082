#pragma once

#include <QString>
#include <QVector>

namespace zorvik {

// The export button of a list window: where it is, what it is called, which
// grid it exports and what it says when that grid is empty.
struct ListExport {
    QString window;       // the window class
    QString handler;      // the button's click handler
    QString button;       // the button's caption
    QString dataSet;      // the query behind the grid
    QString grid;         // the grid's name
    QString emptyMessage; // shown with the title "提示" when there is nothing to export
};

// Every list window's export button, in the order of the window names.
const QVector<ListExport>& listExports();
// The button of window (the first when handler is empty); an empty entry
// when there is none.
ListExport listExport(const QString& window, const QString& handler = QString());

} // namespace zorvik
