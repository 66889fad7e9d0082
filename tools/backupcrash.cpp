// Runs one backup or restore of a program folder's database and nothing else,
// so that a test can kill it at any moment and inspect what is left.
//
//   backupcrash backup  <program-folder> <target-folder> <yyyy-mm-dd>
//   backupcrash restore <program-folder> <backup-file>   <yyyy-mm-dd>
//
// Prints "ready" once the database is open, "done" when the work is finished.

#include "app/DataBackup.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/db/Database.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <cstdio>

using namespace zorvik;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QDate date = args.size() == 5 ? QDate::fromString(args[4], QStringLiteral("yyyy-MM-dd")) : QDate();
    if (args.size() != 5 || (args[1] != QLatin1String("backup") && args[1] != QLatin1String("restore")) || !date.isValid()) {
        std::fprintf(stderr, "usage: backupcrash backup|restore PROGRAM-FOLDER TARGET yyyy-mm-dd\n");
        return 2;
    }
    setProgramFolder(args[2]);
    InstallSettings settings;
    QString error;
    if (!InstallSettings::load(QDir(args[2]).filePath(InstallSettings::fileName()), &settings, &error)) {
        std::fprintf(stderr, "backupcrash: %s\n", qPrintable(error));
        return 1;
    }
    InstallSettings::setCurrent(settings);
    TDM dm;
    if (dm.open(&error) != TDM::OpenResult::Ok) {
        std::fprintf(stderr, "backupcrash: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    try {
        if (args[1] == QLatin1String("backup"))
            backupIntoFolder(dm, args[3], date);
        else
            restoreDatabase(dm, args[3], date);
    } catch (const DbError& e) {
        std::fprintf(stderr, "backupcrash: %s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
