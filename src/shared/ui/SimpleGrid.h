#pragma once

#include <QString>

class QTableView;
class QWidget;

namespace zorvik {

// A read-only grid of whole rows with one current row, as the small lists of
// the dialogs show them (operators, code values).
QTableView* makeSimpleGrid(QWidget* parent, const QString& objectName);

} // namespace zorvik
