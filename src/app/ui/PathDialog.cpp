/*
 * Creates the controls of a path dialog and runs long steps while a progress bar follows them. The
 * controls are children of the dialog but are not laid out or connected here. A step reports done
 * and total counts, which are turned into a percentage or a busy mark and handed on to the bar.
 */
#include "app/ui/PathDialog.h"

#include "shared/ui/BackgroundWork.h"
#include "shared/ui/FileDialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace zorvik {

PathDialogControls makePathDialogControls(QDialog* dialog, const QString& pathName, const QString& okText)
{
    PathDialogControls c;
    c.path = new QLineEdit(dialog);
    c.path->setObjectName(pathName);
    makeChosenPathField(c.path);
    c.path->setMinimumWidth(320);
    c.pick = new QToolButton(dialog);
    c.pick->setObjectName(QStringLiteral("PathSearchBtn"));
    c.pick->setText(QStringLiteral("..."));
    c.ok = new QPushButton(okText, dialog);
    c.ok->setObjectName(QStringLiteral("BackBtn"));
    c.cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    c.cancel->setObjectName(QStringLiteral("CancelBtn"));
    c.progress = new QProgressBar(dialog);
    c.progress->setObjectName(QStringLiteral("ProgressBar1"));
    c.progress->setRange(0, 100);
    return c;
}

void runShowingProgress(QProgressBar* bar, const LongStep& step)
{
    constexpr int kBusy = -1;
    const auto show = [bar](int percent) {
        if (percent == kBusy) {
            // A range of 0 to 0 is how QProgressBar shows a busy bar.
            bar->setRange(0, 0);
        } else {
            bar->setRange(0, 100);
            bar->setValue(percent);
        }
    };
    // A bar already shown goes on from where an earlier step of the same work left it.
    if (bar->isHidden()) {
        show(0);
        bar->show();
    }
    runOffInterfaceThread(
        [&step](const WorkStep& report) {
            // Neither a percentage nor kBusy, so the first report always goes through; later ones
            // pass only when the value changes.
            int last = -2;
            step([&report, &last](qint64 done, qint64 total) {
                // For example 50 of 200 gives 25, and 200 of 200 gives 99, not 100; a total of 0
                // gives kBusy.
                const int percent = total > 0 ? int(std::min<qint64>(99, done * 100 / total)) : kBusy;
                if (percent != last)
                    report(percent);
                last = percent;
            });
        },
        show, [bar] { bar->setRange(0, 0); });
}

} // namespace zorvik
