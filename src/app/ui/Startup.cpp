#include "app/Startup.h"

#include "app/DataBackup.h"
#include "app/InstanceGuard.h"
#include "shared/TDM.h"
#include "app/TfrmMain.h"
#include "app/ui/MainTasks.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/QtTexts.h"
#include "shared/db/BackgroundReader.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

namespace zorvik {

namespace {
// A backup or restore killed half-way leaves its temporary files behind.
void removeLeftoversOfKilledCopies(TDM& dm)
{
    QString backpath;
    try {
        backpath = scalar(dm.FDCon1, QStringLiteral("SELECT backpath FROM zvset")).toString();
    } catch (const DbError&) {
    }
    removeLeftoverFiles(backpath);
}
} // namespace

int runProgram(QApplication& app)
{
    // The guard is named after the program file, before the title is set.
    InstanceGuard guard(guardNameFromFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    if (!guard.acquire())
        return 0;

    InstallSettings settings;
    QString err;
    QString exposed;
    if (!InstallSettings::load(programPath(InstallSettings::fileName()), &settings, &err, &exposed)) {
        error(nullptr, err, QStringLiteral("错误"));
        return 1;
    }
    InstallSettings::setCurrent(settings);

    // Chinese texts for Qt's own buttons and dialogs.
    if (!loadQtTexts(app, &err))
        warn(nullptr, err);
    installButtonEnter(app);
    if (!exposed.isEmpty())
        warn(nullptr, exposed, QStringLiteral("警告"));

    // The title of the taskbar button; kept out of the window captions.
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("岚舟图书管理系统 V2.0 "));
    // The program ends by the login, the lock screen or the main window's
    // close, never because its last visible window went away.
    app.setQuitOnLastWindowClosed(false);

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
    removeLeftoversOfKilledCopies(dm);
    // The lists' totals connection is keyed while the operator logs in.
    dm.FDCon1.backgroundReader().openAhead();

    registerInstalledWindows();
    int rc = 0;
    {
        TfrmMain main;
        frmMain = &main;
        QObject::connect(&guard, &InstanceGuard::activationRequested, &main, &TfrmMain::bringToFront);
        // The login runs inside the loop, so that ending the program from it
        // ends the loop.
        QTimer::singleShot(0, &main, [&main] { main.startSession(); });
        rc = app.exec();
        frmMain = nullptr;
    }
    clearSharedTexts();
    dm.disconnect();
    DM = nullptr;
    return rc;
}

} // namespace zorvik
