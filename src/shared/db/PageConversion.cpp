#include "shared/db/PageConversion.h"

#include "shared/db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

namespace zorvik {

namespace {

QString temporaryPath(const QString& path) { return path + QStringLiteral(".convert"); }

class Connection {
public:
    Connection(const QString& path, const QString& key, int pageSize, int flags)
    {
        try {
            if (const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr); rc != SQLITE_OK)
                fail(rc);
            Database::keyConnection(db_, key, pageSize);
        } catch (...) {
            sqlite3_close_v2(db_);
            throw;
        }
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A full disk or a read-only folder reaches the user in the engine errors' one form.
    [[noreturn]] void fail(int rc) const
    {
        throw engineError(db_ ? sqlite3_extended_errcode(db_) : rc,
                          db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc)));
    }
    void exec(const QByteArray& sql)
    {
        if (const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            fail(rc);
    }
    // Runs a statement with text parameters and returns its rows as text.
    QList<QStringList> rows(const QByteArray& sql, const QStringList& params = {})
    {
        sqlite3_stmt* st = nullptr;
        if (const int rc = sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr); rc != SQLITE_OK)
            fail(rc);
        QList<QByteArray> texts;
        for (const QString& p : params)
            texts << p.toUtf8();
        for (int i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(st, i + 1, texts[i].constData(), texts[i].size(), SQLITE_STATIC);
        QList<QStringList> out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            out << row;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            fail(rc);
        return out;
    }
    QString scalar(const QByteArray& sql)
    {
        const QList<QStringList> r = rows(sql);
        return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
    }

private:
    sqlite3* db_ = nullptr;
};

// What must be equal in the original and its copy: every object of the
// schema and the rows of every table.
QStringList contents(Connection& c)
{
    QStringList out;
    for (const QStringList& r : c.rows("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
        out << r.join(u'|');
        // Only names read from the file's own schema are put into the count.
        if (r[0] == QLatin1String("table") && !r[1].startsWith(QLatin1String("sqlite_"))) {
            QString name = r[1];
            name.replace(u'"', QStringLiteral("\"\""));
            out << c.scalar("SELECT count(*) FROM \"" + name.toUtf8() + '"');
        }
    }
    out << c.scalar("PRAGMA user_version");
    return out;
}

void exportCopy(const QString& path, const QString& temp, const QString& key)
{
    // Attached files open as the main one does: the copy must exist, and
    // the connection must be able to write (it only reads the original).
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("无法创建文件“%1”：%2").arg(temp, fileErrorMessage(errno)));
    ::close(fd);
    Connection old(path, key, Database::legacyPageSize, SQLITE_OPEN_READWRITE);
    const QString version = old.scalar("PRAGMA user_version");
    // The key is bound, never pasted into the statement.
    old.rows("ATTACH DATABASE ?1 AS converted KEY ?2", {temp, key});
    old.exec("PRAGMA converted.cipher_page_size = " + QByteArray::number(Database::pageSize));
    old.rows("SELECT sqlcipher_export('converted')");
    old.exec("PRAGMA converted.user_version = " + QByteArray::number(version.toLongLong()));
    old.exec("DETACH DATABASE converted");
}

void verifyCopy(const QString& path, const QString& temp, const QString& key)
{
    Connection old(path, key, Database::legacyPageSize, SQLITE_OPEN_READONLY);
    Connection copy(temp, key, Database::pageSize, SQLITE_OPEN_READONLY);
    if (copy.scalar("PRAGMA quick_check") != QLatin1String("ok") || contents(old) != contents(copy))
        throw DbError(QStringLiteral("转换后的数据库与原数据库不一致"));
}

void syncFile(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        ::fsync(f.handle());
}

} // namespace

QString pageConversionSafetyPath(const QString& path) { return path + QStringLiteral(".1k"); }

void convertLegacyPages(const QString& path, const QString& key)
{
    // A killed older program's journal must be played back at its own size
    // before the file is looked at (until then no reading connection opens it).
    Database::rollBackForeignJournal(path, key, Database::pageSize);
    if (Database::opensWithKey(path, key) || !Database::opensWithKey(path, key, Database::legacyPageSize))
        return;
    const QString temp = temporaryPath(path);
    const QString safety = pageConversionSafetyPath(path);
    // What an interrupted conversion left is begun again.
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    try {
        exportCopy(path, temp, key);
        verifyCopy(path, temp, key);
        syncFile(temp);
        // The original keeps its name until the copy is renamed over it in one
        // step, so the file is never missing; its second name is the safety copy.
        QFile::remove(safety);
        const QByteArray from = QFile::encodeName(path);
        if (::link(from.constData(), QFile::encodeName(safety).constData()) != 0) {
            const int linkError = errno;
            if (!QFile::copy(path, safety))
                throw DbError(QStringLiteral("无法创建文件“%1”：%2").arg(safety, fileErrorMessage(linkError)));
        }
        if (std::rename(QFile::encodeName(temp).constData(), from.constData()) != 0)
            throw DbError(QStringLiteral("无法替换文件“%1”：%2").arg(path, fileErrorMessage(errno)));
    } catch (...) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        throw;
    }
}

void dropPageConversionSafetyCopy(const QString& path)
{
    const QString safety = pageConversionSafetyPath(path);
    if (QFileInfo::exists(safety))
        QFile::remove(safety);
}

} // namespace zorvik
