#include "app/ui/CompactionTask.h"

#include "app/DataMaintenance.h"
#include "shared/TDM.h"
#include "shared/Hourglass.h"
#include "shared/db/Database.h"
#include "shared/ui/Messages.h"

namespace zorvik {

void runCompactionTask(QWidget* mainWindow)
{
    if (!ask(mainWindow, QStringLiteral("确实要压缩和修复数据库文件吗？")))
        return;
    QString failure;
    {
        Hourglass wait;
        try {
            compactDatabase(*DM);
        } catch (const DbError& e) {
            failure = e.text();
        }
    }
    if (!failure.isEmpty()) {
        error(mainWindow, failure, QStringLiteral("出错了"));
        return;
    }
    info(mainWindow, QStringLiteral("数据库压缩和修复成功！"));
}

} // namespace zorvik
