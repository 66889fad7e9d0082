#pragma once

#include "shared/ui/BackgroundWork.h"

#include <QString>

class QWidget;

namespace zorvik {

// Work of many rows that a window starts and that lasts seconds on a large
// library (a reader's loans renumbered, a category renamed in every book,
// the items counted per category), run on BackgroundWork under a small
// window-modal dialog: its bar moves with the steps done, of `steps` (a
// busy bar when steps is 0, or while one step runs long), and reaches the
// end only when the work has. The work's exception is thrown again here,
// after the dialog has gone.
void runWithBar(QWidget* parent, const QString& title, const QString& label, int steps,
                const std::function<void(const WorkStep&)>& work);

} // namespace zorvik
