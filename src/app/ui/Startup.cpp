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
#include "shared/ui/ScanKeys.h"
#include "shared/db/BackgroundReader.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <sys/prctl.h>
#include <sys/resource.h>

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

bool turnOffCoreDumps()
{
    const rlimit none{0, 0};
    const bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
    // Not dumpable also keeps other processes of the user from reading its memory.
    const bool notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
}

int runProgram(QApplication& app)
{
    // Before anything reads the program folder's files: one copy per
    // database, and a start that gives way opens nothing, loads nothing.
    InstanceGuard guard(TDM::databasePath());
    QString err;
    const InstanceGuard::Start start = guard.acquire(&err);
    if (start == InstanceGuard::Start::GaveWay)
        return 0;

    // Qt's own Chinese texts and the keys of every window before the first
    // box: the guard's, the settings file's and every later one shows Chinese
    // buttons and refuses a scan.
    QString textsMissing;
    const bool texts = loadQtTexts(app, &textsMissing);
    installWindowKeys(app);
    if (start == InstanceGuard::Start::NoLock) {
        error(nullptr, err, QStringLiteral("错误"));
        return 1;
    }
    if (!texts)
        warn(nullptr, textsMissing);

    InstallSettings settings;
    QString exposed;
    if (!InstallSettings::load(programPath(InstallSettings::fileName()), &settings, &err, &exposed)) {
        error(nullptr, err, QStringLiteral("错误"));
        return 1;
    }
    InstallSettings::setCurrent(settings);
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
    if (!QFileInfo(dm.databasePath()).isFile()) {
        error(nullptr, QStringLiteral("没有找到数据库文件，请重新安装软件！"), QStringLiteral("错误"));
        DM = nullptr;
        return 1;
    }
    // The key derivation and the schema check run while the windows are
    // built and the login is shown; the login's button waits for them.
    bool openFailed = false;
    QObject::connect(&dm.opening, &OpeningSignal::ended, &dm.opening, [&dm, &openFailed] {
        QString err;
        switch (dm.openResult(&err)) {
        case TDM::OpenResult::Missing:
            err = QStringLiteral("没有找到数据库文件，请重新安装软件！");
            [[fallthrough]];
        case TDM::OpenResult::Failed:
            openFailed = true;
            error(nullptr, err, QStringLiteral("错误"));
            // Ends the login's loop as well as the main one.
            QCoreApplication::exit(1);
            return;
        case TDM::OpenResult::Ok:
            removeLeftoversOfKilledCopies(dm);
            // The lists' totals connection is keyed while the operator logs in.
            dm.FDCon1.backgroundReader().openAhead();
        }
    });
    dm.openInBackground();

    registerInstalledWindows();
    int rc = 0;
    {
        TfrmMain main(nullptr, TfrmMain::Build::AfterLoginShown);
        frmMain = &main;
        QObject::connect(&guard, &InstanceGuard::activationRequested, &main, &TfrmMain::bringToFront);
        // The login runs inside the loop, so that ending the program from it
        // ends the loop.
        QTimer::singleShot(0, &main, [&main, &openFailed] {
            if (!openFailed)
                main.startSession();
        });
        rc = app.exec();
        frmMain = nullptr;
    }
    clearSharedTexts();
    dm.disconnect();
    DM = nullptr;
    return openFailed ? 1 : rc;
}

} // namespace zorvik
