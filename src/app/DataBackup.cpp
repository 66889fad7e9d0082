#include "app/DataBackup.h"

#include "app/Backup.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlcipher/sqlite3.h>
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

QString backupIntoFolder(TDM& dm, const QString& folder, const QDate& date)
{
    if (!dm.connected())
        throw DbError(QStringLiteral("database not open"));
    // A copy taken inside a transaction would hold changes that may still be
    // rolled back.
    if (dm.FDCon1.inTransaction())
        throw DbError(QStringLiteral("数据库正在处理未完成的事务，请稍后再备份！"));
    prepareProgramBackupFolder(folder);
    const QString file = dailyBackupPath(folder, date);
    backupDatabaseTo(dm.FDCon1, file);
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

// Opens read-only, so that checking a file never changes it.
bool holdsSystemTables(const QString& path, const QString& key)
{
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    QSet<QString> found;
    sqlite3_stmt* st = nullptr;
    // Backups of older installations have 1 KB pages; the opening converts them.
    const int pageSize = Database::filePageSize(path, key);
    bool keyed = false;
    try {
        Database::keyConnection(db, key, pageSize ? pageSize : Database::pageSize);
        keyed = pageSize != 0;
    } catch (const DbError&) {
    }
    if (keyed
        && sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            found.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (const QString& t : systemTables())
        if (!found.contains(t))
            return false;
    return true;
}

void reopen(TDM& dm, const QString& failure)
{
    QString err;
    if (dm.open(&err) != TDM::OpenResult::Ok)
        throw DbError(failure + QStringLiteral("\r\r") + QStringLiteral("数据库无法重新打开：") + err);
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

QString restoreDatabase(TDM& dm, const QString& chosen, const QDate& date, const std::function<void()>& afterClose)
{
    const QString key = InstallSettings::current().databasePassword;
    const QString live = dm.databasePath();
    if (!isRestorableBackup(chosen, key))
        throw DbError(kInvalidBackupMessage);
    if (!dm.connected())
        throw DbError(QStringLiteral("database not open"));
    if (dm.FDCon1.inTransaction())
        throw DbError(QStringLiteral("数据库正在处理未完成的事务，请稍后再恢复！"));

    prepareProgramBackupFolder(defaultBackupFolder());
    if (!QFileInfo(defaultBackupFolder()).isDir())
        throw DbError(QStringLiteral("无法创建文件夹“%1”！").arg(defaultBackupFolder()));
    // The name is claimed before the copy is written, so that no existing
    // file (the chosen backup among them) is ever replaced by it.
    QString safety;
    for (;;) {
        safety = freeSafetyCopyPath(date);
        QFile claim(safety);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!QFileInfo::exists(safety))
            throw DbError(QStringLiteral("无法创建文件“%1”：%2").arg(safety, claim.errorString()));
    }
    try {
        backupDatabaseTo(dm.FDCon1, safety);
    } catch (...) {
        QFile::remove(safety);
        throw;
    }

    dm.disconnect();
    const QString temp = temporaryPathBeside(live);
    try {
        if (afterClose)
            afterClose();
        copyFileSynced(chosen, temp);
        // The copy is what goes live: check it, not only the file it came from.
        if (!holdsSystemTables(temp, key))
            throw DbError(kInvalidBackupMessage);
        replaceFileWith(temp, live);
    } catch (const DbError& e) {
        QFile::remove(temp);
        reopen(dm, e.text());
        throw;
    } catch (const std::exception& e) {
        QFile::remove(temp);
        reopen(dm, QString::fromUtf8(e.what()));
        throw;
    }
    QString err;
    dm.open(&err); // the program ends next; its windows still find a connection
    return safety;
}

} // namespace zorvik
