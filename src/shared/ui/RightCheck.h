#pragma once

#include <QString>

class QWidget;

namespace zorvik {

// The right check every guarded handler runs at the moment of the click: the
// current operator's column of pass must hold 1. Otherwise it says
// "对不起，您没有这个权限！" and the handler must do nothing more.
bool checkRight(QWidget* parent, const QString& column);

} // namespace zorvik
