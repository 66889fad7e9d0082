#pragma once

#include "app/DataBackup.h"

#include <QString>

class QDialog;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zorvik {

// The controls the backup and restore windows share: a read-only path with
// its "..." chooser, the action and cancel buttons, and a progress bar.
struct PathDialogControls {
    QLineEdit* path;
    QToolButton* pick;
    QPushButton* ok;
    QPushButton* cancel;
    QProgressBar* progress;
};
PathDialogControls makePathDialogControls(QDialog* dialog, const QString& pathName, const QString& okText);

// Runs a long step of a backup or a restore off the interface thread, the
// windows painting and the operator's input dropped, its count moving the bar
// (a busy bar while it has nothing to count). The bar never shows 100 here:
// the whole work may have more steps; the caller shows it at the end.
// Throws what the step throws.
void runShowingProgress(QProgressBar* bar, const LongStep& step);

} // namespace zorvik
