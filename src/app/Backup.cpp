/*
 * Puts finished files under their final names, so that a crash or a failed copy does not leave a
 * partial backup there. A database backup is written to a temporary file in the target's folder,
 * synced to disk and renamed over the target. A file to be kept gets a second name by hard link
 * or, where the file system refuses that, a copy whose hash is checked by reading it back.
 * Failures are thrown as DbError, and temporary files are removed on the way out.
 */
#include "app/Backup.h"

#include "shared/InstallSettings.h"
#include "shared/db/Database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cryptopp/sha.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace zorvik {

namespace {
// Takes a file or a folder. Syncing the folder is what makes a new name in it, from a rename or a
// link, last through a power cut.
void syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

// 17 December 2026 gives Bak20261217.mdb; a second backup on that day gets the same name.
QString dailyBackupName(const QDate& date)
{
    return QStringLiteral("Bak%1.mdb").arg(date.toString(QStringLiteral("yyyyMMdd")));
}

// The same folder means the same file system, which a later rename needs. For a.mdb and the random
// number 48879 the name is .a.mdb.0000beef.tmp.
QString temporaryPathBeside(const QString& target)
{
    const QFileInfo t(target);
    return QDir(t.absolutePath())
        .filePath(QStringLiteral(".%1.%2.tmp")
                      .arg(t.fileName())
                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

// SQLite keeps its rollback journal beside the database under this suffix, and an interrupted copy
// can leave one.
void removeTemporaryCopy(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

namespace {

// Empty unless setCopyWriteFault sets it. The copy calls it after a chunk is hashed and before it
// is written.
CopyWriteFault& writeFault()
{
    static CopyWriteFault f;
    return f;
}

// The change time is included because a program can set the modification time back but not, by the
// same call, the change time. Times are in nanoseconds: 2 s and 5 ns give 2000000005.
FileIdentity identityOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileIdentity identityOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? identityOf(st) : FileIdentity{};
}

// 4 MiB, the most of a file held in memory at once: a 10 MiB file is read as 4, 4 and 2.
constexpr qint64 kChunk = 4 << 20;

} // namespace

void setCopyWriteFault(CopyWriteFault fault) { writeFault() = std::move(fault); }

FileIdentity fileIdentity(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? identityOf(st) : FileIdentity{};
}

// Hashes the source while copying, then reads the target back and compares the hashes. The target
// must not exist yet; on failure it is removed.
void copyFileProven(const QString& source, const QString& target, const CopyProgress& progress, FileIdentity* opened)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw DbError(QStringLiteral("无法读取文件“%1”：%2").arg(source, in.errorString()));
    // Taken from the open file, not its path, so it describes the bytes being read even if another
    // file takes over the name meanwhile.
    const FileIdentity before = identityOf(in.handle());
    if (opened)
        *opened = before;
    QFile out(target);
    // NewOnly refuses an existing file, so the removal in fail can only hit a file created by this
    // call.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throw DbError(QStringLiteral("无法创建文件“%1”：%2").arg(target, out.errorString()));
    auto fail = [&](const QString& why) {
        out.close();
        QFile::remove(target);
        throw DbError(QStringLiteral("复制文件“%1”失败：%2").arg(source, why));
    };
    // Progress counts both passes: a file of 10 MB stands at 10 of 20 once written and 20 of 20
    // once read back. The cap holds if the source grows meanwhile.
    const qint64 total = std::max<qint64>(before.size, 0);
    const auto report = [&](qint64 done) {
        if (progress)
            progress(std::min(done, 2 * total), 2 * total);
    };
    CryptoPP::SHA256 read;
    qint64 done = 0;
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            fail(in.errorString());
        read.Update(reinterpret_cast<const CryptoPP::byte*>(chunk.constData()), size_t(chunk.size()));
        if (writeFault())
            writeFault()(done, chunk);
        if (out.write(chunk) != chunk.size())
            fail(out.errorString());
        done += chunk.size();
        report(done);
    }
    if (!(identityOf(in.handle()) == before) || done != before.size)
        fail(QStringLiteral("文件在复制过程中被改动。"));
    in.close();
    // The sync has to come before the cache is dropped, since pages not yet written to disk would
    // stay in memory and be read back from there.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        fail(out.errorString());
    // Read back from the disk, not from what the system still holds of the
    // writes: what is proven is what a later opening will find.
    ::posix_fadvise(out.handle(), 0, 0, POSIX_FADV_DONTNEED);
    out.close();

    QFile back(target);
    if (!back.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail(back.errorString());
    CryptoPP::SHA256 written;
    qint64 readBack = 0;
    while (!back.atEnd()) {
        chunk = back.read(kChunk);
        if (chunk.isEmpty() && back.error() != QFileDevice::NoError)
            fail(back.errorString());
        written.Update(reinterpret_cast<const CryptoPP::byte*>(chunk.constData()), size_t(chunk.size()));
        readBack += chunk.size();
        report(total + readBack);
    }
    back.close();
    CryptoPP::byte a[CryptoPP::SHA256::DIGESTSIZE], b[CryptoPP::SHA256::DIGESTSIZE];
    read.Final(a);
    written.Final(b);
    if (readBack != done || std::memcmp(a, b, sizeof a) != 0)
        fail(QStringLiteral("复制出的文件与原文件不一致。"));
}

// The rename swaps the target in one step, so a reader finds the old file or the new one. Both
// must be on one file system. The finished file is used up either way: renamed, or deleted on
// failure.
void replaceFileWith(const QString& finished, const QString& target)
{
    const QFileInfo t(target);
    if (::rename(QFile::encodeName(finished).constData(), QFile::encodeName(t.absoluteFilePath()).constData()) != 0) {
        QFile::remove(finished);
        throw DbError(QStringLiteral("无法写入文件“%1”！").arg(t.absoluteFilePath()));
    }
    syncPath(t.absolutePath());
}

// Asks freeName again whenever another process took the name first, so freeName must look afresh
// at each call or the loop does not end. A linked name shares its content with the source: a later
// write into the source in place shows in both.
QString keepUnderFreeName(const QString& source, const std::function<QString()>& freeName)
{
    const QByteArray from = QFile::encodeName(source);
    int why = 0;
    for (;;) {
        const QString name = freeName();
        if (::link(from.constData(), QFile::encodeName(name).constData()) == 0) {
            syncPath(QFileInfo(name).absolutePath());
            return name;
        }
        why = errno;
        if (why != EEXIST)
            break;
    }
    // A folder on another disk, or one that takes no second name.
    if (why != EXDEV && why != EPERM && why != EOPNOTSUPP && why != EMLINK)
        throw DbError(QStringLiteral("无法在“%1”中保存文件“%2”：%3")
                          .arg(QFileInfo(freeName()).absolutePath(), source, QString::fromLocal8Bit(std::strerror(why))));
    const QString temp = temporaryPathBeside(freeName());
    try {
        copyFileProven(source, temp);
    } catch (...) {
        removeTemporaryCopy(temp);
        throw;
    }
    const QByteArray t = QFile::encodeName(temp);
    for (;;) {
        const QString name = freeName();
        const QByteArray n = QFile::encodeName(name);
        // The flag makes the rename fail with EEXIST instead of replacing a file that appeared
        // under the name; the loop then tries the next one.
        int rc = ::renameat2(AT_FDCWD, t.constData(), AT_FDCWD, n.constData(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL && !QFileInfo::exists(name))
            rc = ::rename(t.constData(), n.constData()); // a file system without the flag
        if (rc == 0) {
            syncPath(QFileInfo(name).absolutePath());
            return name;
        }
        if (errno != EEXIST) {
            why = errno;
            removeTemporaryCopy(temp);
            throw DbError(QStringLiteral("无法写入文件“%1”：%2").arg(name, QString::fromLocal8Bit(std::strerror(why))));
        }
    }
}

// An earlier backup under the target name stays untouched until the new copy is complete.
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
    // The content must be on disk before the rename, or a power cut could leave the final name on
    // an incomplete file.
    syncPath(temp);
    replaceFileWith(temp, targetPath);
}

} // namespace zorvik
