#pragma once

#include <QIcon>
#include <QString>

namespace zorvik {

// The pictures of the toolbar, the menus and the side bar, drawn in code
// (one set shared by all three). Unknown names give a plain tile.
QIcon taskIcon(const QString& name);
// The picture of a task by its handler.
QIcon taskIconForHandler(const QString& handler);

} // namespace zorvik
