#pragma once

#include <functional>

class QDialog;
class QKeyEvent;
class QTreeWidget;

namespace zorvik {

// A list in report view as the desks and pick lists show it: read-only,
// whole rows selected, no tree decoration, grid lines.
void makeReportList(QTreeWidget* list);

// The keys of a pick list: Enter chooses, Esc closes. True when used.
bool pickListKey(QDialog* dialog, QKeyEvent* e, const std::function<void()>& choose);

} // namespace zorvik
