#pragma once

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

} // namespace zorvik
