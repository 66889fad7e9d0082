#include "app/Startup.h"

#include "app/TDM.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"

#include <QApplication>
#include <QMainWindow>

namespace zorvik {

int runProgram(QApplication& app)
{
    InstallSettings settings;
    QString err;
    if (!InstallSettings::load(programPath(InstallSettings::fileName()), &settings, &err)) {
        error(nullptr, err, QStringLiteral("错误"));
        return 1;
    }
    InstallSettings::setCurrent(settings);

    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("岚舟图书管理系统 V2.0 "));

    TDM dm;
    DM = &dm;
    switch (dm.open(&err)) {
    case TDM::OpenResult::Missing:
        error(nullptr, QStringLiteral("没有找到数据库文件，请重新安装软件！"), QStringLiteral("错误"));
        DM = nullptr;
        return 1;
    case TDM::OpenResult::Failed:
        error(nullptr, err, QStringLiteral("错误"));
        DM = nullptr;
        return 1;
    case TDM::OpenResult::Ok:
        break;
    }

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("岚舟图书管理系统 V2.0 "));
    w.resize(1024, 700);
    w.show();
    const int rc = app.exec();
    clearSharedTexts();
    dm.disconnect();
    DM = nullptr;
    return rc;
}

} // namespace zorvik
