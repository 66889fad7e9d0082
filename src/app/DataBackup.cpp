#include "app/DataBackup.h"

#include "app/Backup.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/SchemaUpgrade.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <sys/stat.h>

namespace zorvik {

QString defaultBackupFolder() { return programPath(QStringLiteral("backup/")); }

QString backupWindowFolder(const QString& storedBackpath)
{
    return storedBackpath == kNoBackupFolderMarker ? defaultBackupFolder() : storedBackpath;
}

QString exitBackupFolder(const QString& storedBackpath)
{
    return storedBackpath.isEmpty() || storedBackpath == kNoBackupFolderMarker ? defaultBackupFolder()
                                                                                : storedBackpath;
}

void prepareProgramBackupFolder(const QString& folder)
{
    if (QDir::cleanPath(folder) == QDir::cleanPath(defaultBackupFolder()))
        QDir().mkpath(folder);
}

QString dailyBackupPath(const QString& folder, const QDate& date)
{
    QString f = folder;
    if (!f.endsWith(u'/'))
        f += u'/';
    return f + dailyBackupName(date);
}

QString backupIntoFolder(TDM& dm, const QString& folder, const QDate& date, const CopyProgress& progress)
{
    if (!dm.connected())
        throw DbError(QStringLiteral("数据库没有打开！"));
    // A copy taken inside a transaction would hold changes that may still be
    // rolled back.
    if (dm.FDCon1.inTransaction())
        throw DbError(QStringLiteral("数据库正在处理未完成的事务，请稍后再备份！"));
    prepareProgramBackupFolder(folder);
    const QString file = dailyBackupPath(folder, date);
    backupDatabaseTo(dm.FDCon1, file, progress);
    return file;
}

const QStringList& systemTables()
{
    static const QStringList tables = {
        QStringLiteral("book"),      QStringLiteral("qikan"),         QStringLiteral("zxbook"),
        QStringLiteral("zxqikan"),   QStringLiteral("booklb"),        QStringLiteral("publish"),
        QStringLiteral("place"),     QStringLiteral("tskb"),          QStringLiteral("tsyz"),
        QStringLiteral("zhouqi"),    QStringLiteral("reader"),        QStringLiteral("dzlb"),
        QStringLiteral("dzbm"),      QStringLiteral("chongzhi"),      QStringLiteral("lentbook"),
        QStringLiteral("lentqikan"), QStringLiteral("readerlent_tj"), QStringLiteral("fakuan"),
        QStringLiteral("lostbook"),  QStringLiteral("lostqikan"),     QStringLiteral("pass"),
        QStringLiteral("zvset"),     QStringLiteral("fieldshow"),     QStringLiteral("lenttemp"),
    };
    return tables;
}

bool isSameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// The tables and the version, without reading every page: quick enough for
// the window's first check.
bool holdsSystemTables(const QString& path, const QString& key)
{
    try {
        return Database::verifyFile(path, key, systemTables(), Database::Check::Structure) <= programSchemaVersion();
    } catch (const DbError&) {
        return false;
    }
}

// Every page as well: what may replace the live database.
void verifyWholeBackup(const QString& path, const QString& key)
{
    int version = 0;
    try {
        version = Database::verifyFile(path, key, systemTables());
    } catch (const DbError& e) {
        throw DbError(kInvalidBackupMessage + QStringLiteral("\r\r") + e.text(), e.code());
    }
    if (version > programSchemaVersion())
        throw DbError(kInvalidBackupMessage + QStringLiteral("\r\r")
                      + QStringLiteral("备份文件来自较新版本的程序（数据库版本 %1）。").arg(version));
}

void reopen(TDM& dm, const QString& failure)
{
    QString err;
    if (dm.open(&err) != TDM::OpenResult::Ok)
        throw DatabaseLost(failure + QStringLiteral("\r\r") + QStringLiteral("原数据库也无法重新打开：") + err
                           + QStringLiteral("\r\r") + QStringLiteral("程序将结束。"));
}

} // namespace

bool isRestorableBackup(const QString& path, const QString& key)
{
    if (isSameFile(path, programPath(QStringLiteral("zorvik.mdb"))))
        return false;
    return holdsSystemTables(path, key);
}

QString freeSafetyCopyPath(const QDate& date)
{
    const QString stem = defaultBackupFolder() + QStringLiteral("Zv") + date.toString(QStringLiteral("MMdd"))
        + QStringLiteral("_bak");
    QString path = stem + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("_%1.mdb").arg(n);
    return path;
}

QString restoreDatabase(TDM& dm, const QString& chosen, const QDate& date, const std::function<void()>& afterClose,
                        const LongStepRunner& runLong)
{
    const QString key = InstallSettings::current().databasePassword;
    const QString live = dm.databasePath();
    if (!isRestorableBackup(chosen, key))
        throw DbError(kInvalidBackupMessage);
    if (!dm.connected())
        throw DbError(QStringLiteral("数据库没有打开！"));
    if (dm.FDCon1.inTransaction())
        throw DbError(QStringLiteral("数据库正在处理未完成的事务，请稍后再恢复！"));
    const auto run = [&runLong](const LongStep& step) {
        if (runLong)
            runLong(step);
        else
            step({});
    };

    // The one check of every page: of the chosen file, before anything is
    // copied or closed. What was checked is known by its identity, so that
    // the copy can tell it copied the same file, unchanged.
    FileIdentity checked;
    run([&](const CopyProgress& progress) {
        if (progress)
            progress(0, 0);
        checked = fileIdentity(chosen);
        verifyWholeBackup(chosen, key);
        prepareProgramBackupFolder(defaultBackupFolder());
        if (!QFileInfo(defaultBackupFolder()).isDir())
            throw DbError(QStringLiteral("无法创建文件夹“%1”！").arg(defaultBackupFolder()));
    });

    dm.disconnect();
    const QString temp = temporaryPathBeside(live);
    QString safety;
    const auto undo = [&] {
        removeTemporaryCopy(temp);
        // A safety copy kept as a second name of the live file would follow
        // every later change of it: it is no copy while the old file stays live.
        if (!safety.isEmpty() && isSameFile(safety, live))
            QFile::remove(safety);
    };
    try {
        if (afterClose)
            afterClose();
        run([&](const CopyProgress& progress) {
            // Proven by its bytes as it is written: no second check of every page.
            FileIdentity copied;
            copyFileProven(chosen, temp, progress, &copied);
            if (!(copied == checked))
                throw DbError(kInvalidBackupMessage + QStringLiteral("\r\r")
                              + QStringLiteral("备份文件在检查之后被替换或改动了。"));
            if (progress)
                progress(0, 0);
            // The live file, closed and whole, is the safety copy: kept under a
            // name of the backup folder before the copy takes its place.
            safety = keepUnderFreeName(live, [&date] { return freeSafetyCopyPath(date); });
            replaceFileWith(temp, live);
        });
    } catch (const DbError& e) {
        undo();
        reopen(dm, e.text());
        throw;
    } catch (const std::exception& e) {
        undo();
        reopen(dm, QString::fromUtf8(e.what()));
        throw;
    }
    QString err;
    dm.open(&err); // the program ends next; its windows still find a connection
    return safety;
}

QStringList removeLeftoverFiles(const QString& storedBackpath)
{
    // temporaryPathBeside() names of the live database, the daily backups and
    // the safety copies, with the journal the engine may leave beside them.
    static const QRegularExpression temporary(QStringLiteral(
        R"(^\.(zorvik\.mdb|Bak\d{8}\.mdb|Zv\d{4}_bak(_\d+)?\.mdb)\.[0-9a-f]{8}\.tmp(-journal)?$)"));
    static const QRegularExpression claimedSafetyCopy(QStringLiteral(R"(^Zv\d{4}_bak(_\d+)?\.mdb$)"));
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-10 * 60);
    const QString live = programPath(QStringLiteral("zorvik.mdb"));

    QStringList folders = {programFolder(), defaultBackupFolder()};
    if (!storedBackpath.trimmed().isEmpty() && storedBackpath != kNoBackupFolderMarker)
        folders << storedBackpath.trimmed();
    QSet<QString> seen;
    QStringList removed;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists() || seen.contains(dir.canonicalPath()))
            continue;
        seen.insert(dir.canonicalPath());
        const bool ownBackupFolder = QDir::cleanPath(folder) == QDir::cleanPath(defaultBackupFolder());
        for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (f.isSymLink())
                continue;
            if (ownBackupFolder && claimedSafetyCopy.match(f.fileName()).hasMatch() && isSameFile(f.absoluteFilePath(), live)) {
                if (QFile::remove(f.absoluteFilePath()))
                    removed << f.absoluteFilePath();
                continue;
            }
            if (f.lastModified() > settled)
                continue;
            const bool leftover = temporary.match(f.fileName()).hasMatch()
                || (ownBackupFolder && f.size() == 0 && claimedSafetyCopy.match(f.fileName()).hasMatch());
            if (leftover && QFile::remove(f.absoluteFilePath()))
                removed << f.absoluteFilePath();
        }
    }
    return removed;
}

} // namespace zorvik
