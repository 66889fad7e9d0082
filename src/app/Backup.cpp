#include "app/Backup.h"

#include "shared/db/Database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zorvik {

namespace {
void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

QString dailyBackupName(const QDate& date)
{
    return QStringLiteral("Bak%1.mdb").arg(date.toString(QStringLiteral("yyyyMMdd")));
}

void backupDatabaseTo(Database& db, const QString& targetPath)
{
    const QFileInfo target(targetPath);
    const QString dir = target.absolutePath();
    if (!QFileInfo(dir).isDir())
        throw DbError(QStringLiteral("备份文件夹“%1”不存在！").arg(dir));
    const QString temp = QDir(dir).filePath(QStringLiteral(".%1.%2.tmp")
                                                .arg(target.fileName())
                                                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    try {
        db.backupTo(temp); // verifies the copy
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    syncFile(temp);
    // rename() replaces the old file in one step: either the old or the new
    // copy is there under the name, never neither.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("无法写入备份文件“%1”！").arg(target.absoluteFilePath()));
    }
    syncFile(dir);
}

} // namespace zorvik
