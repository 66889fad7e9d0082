#include "app/ui/CompactionTask.h"

#include "app/DataMaintenance.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/ui/BackgroundWork.h"
#include "shared/ui/Messages.h"

#include <QProgressDialog>

namespace zorvik {

namespace {
// A compaction over before this shows nothing but the hourglass.
constexpr int kShowBusyAfterMs = 1000;
} // namespace

void runCompactionTask(QWidget* mainWindow)
{
    if (!ask(mainWindow, QStringLiteral("确实要压缩和修复数据库文件吗？")))
        return;
    QString failure;
    try {
        prepareCompaction(*DM);
        // The engine cannot say how far a vacuum has come: the dialog only
        // shows that it is still working, the windows painting behind it.
        QProgressDialog busy(QStringLiteral("正在压缩和修复数据库文件，请稍候……"), QString(), 0, 0, mainWindow);
        busy.setWindowTitle(QStringLiteral("数据压缩和修复"));
        busy.setWindowModality(Qt::WindowModal);
        busy.setMinimumDuration(kShowBusyAfterMs);
        busy.setValue(0);
        runOffInterfaceThread([](const WorkStep&) { DM->FDCon1.vacuum(); });
    } catch (const DbError& e) {
        failure = e.text();
    }
    if (!failure.isEmpty()) {
        error(mainWindow, failure, QStringLiteral("出错了"));
        return;
    }
    info(mainWindow, QStringLiteral("数据库压缩和修复成功！"));
}

} // namespace zorvik
