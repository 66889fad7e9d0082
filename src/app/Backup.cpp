#include "app/Backup.h"

#include "shared/InstallSettings.h"
#include "shared/db/Database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zorvik {

namespace {
void syncPath(const QString& path)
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

QString temporaryPathBeside(const QString& target)
{
    const QFileInfo t(target);
    return QDir(t.absolutePath())
        .filePath(QStringLiteral(".%1.%2.tmp")
                      .arg(t.fileName())
                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

void removeTemporaryCopy(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

void copyFileSynced(const QString& source, const QString& target, const CopyProgress& progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取文件“%1”：%2").arg(source, in.errorString()));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw DbError(QStringLiteral("无法创建文件“%1”：%2").arg(target, out.errorString()));
    auto fail = [&](const QString& why) {
        out.close();
        QFile::remove(target);
        throw DbError(QStringLiteral("复制文件“%1”失败：%2").arg(source, why));
    };
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(4 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            fail(in.errorString());
        if (out.write(chunk) != chunk.size())
            fail(out.errorString());
        done += chunk.size();
        if (progress)
            progress(done, std::max(total, done));
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        fail(out.errorString());
    out.close();
}

void replaceFileWith(const QString& finished, const QString& target)
{
    const QFileInfo t(target);
    if (::rename(QFile::encodeName(finished).constData(), QFile::encodeName(t.absoluteFilePath()).constData()) != 0) {
        QFile::remove(finished);
        throw DbError(QStringLiteral("无法写入文件“%1”！").arg(t.absoluteFilePath()));
    }
    syncPath(t.absolutePath());
}

void backupDatabaseTo(Database& db, const QString& targetPath, const CopyProgress& progress)
{
    const QFileInfo target(targetPath);
    const QString dir = target.absolutePath();
    if (!QFileInfo(dir).isDir())
        throw DbError(QStringLiteral("备份文件夹“%1”不存在！").arg(dir));
    const QString temp = temporaryPathBeside(targetPath);
    try {
        copyDatabaseInSteps(db.handle(), InstallSettings::current().databasePassword, temp, progress); // verifies it
    } catch (...) {
        removeTemporaryCopy(temp);
        throw;
    }
    syncPath(temp);
    replaceFileWith(temp, targetPath);
}

} // namespace zorvik
