#include "app/ui/CompactionTask.h"

#include "app/DataMaintenance.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/ui/BackgroundWork.h"
#include "shared/ui/Messages.h"

#include <QProgressDialog>
#include <memory>

namespace zorvik {

void runCompactionTask(QWidget* mainWindow)
{
    if (!ask(mainWindow, QStringLiteral("确实要压缩和修复数据库文件吗？")))
        return;
    QString failure;
    try {
        prepareCompaction(*DM);
        // The engine cannot say how far a vacuum has come: a compaction
        // that lasts shows a dialog that only says it is still working, the
        // windows painting behind it.
        std::unique_ptr<QProgressDialog> busy;
        runOffInterfaceThread([](const WorkStep&) { DM->FDCon1.vacuum(); }, {}, [&busy, mainWindow] {
            busy = std::make_unique<QProgressDialog>(QStringLiteral("正在压缩和修复数据库文件，请稍候……"), QString(), 0,
                                                     0, mainWindow);
            busy->setWindowTitle(QStringLiteral("数据压缩和修复"));
            busy->setWindowModality(Qt::WindowModal);
            busy->show();
        });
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
