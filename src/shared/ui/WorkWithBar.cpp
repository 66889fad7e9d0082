#include "shared/ui/WorkWithBar.h"

#include <QProgressDialog>
#include <algorithm>

namespace zorvik {

void runWithBar(QWidget* parent, const QString& title, const QString& label, int steps,
                const std::function<void(const WorkStep&)>& work)
{
    const int top = std::max(steps, 0);
    QProgressDialog bar(label, QString(), 0, top, parent);
    bar.setObjectName(QStringLiteral("WorkBar"));
    bar.setWindowTitle(title);
    bar.setWindowModality(Qt::WindowModal);
    // Nothing to cancel: the work is one transaction that ends on its own.
    bar.setCancelButton(nullptr);
    bar.setAutoClose(false);
    bar.setAutoReset(false);
    bar.setMinimumDuration(0);
    bar.setValue(0);
    bar.show();
    runOffInterfaceThread(work,
                          [&bar, top](int done) {
                              bar.setRange(0, top);
                              // The last step shows the bar full only once the work has ended.
                              bar.setValue(std::min(done, top > 0 ? top - 1 : 0));
                          },
                          [&bar] { bar.setRange(0, 0); });
}

} // namespace zorvik
