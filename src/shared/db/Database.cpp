#include "shared/db/Database.h"

#include "shared/db/BackgroundReader.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <sqlcipher/sqlite3.h>

namespace zorvik {

namespace {

// Big enough to keep the lists' working set (covering indexes, the pages
// around the rows on screen) decrypted in memory, small enough to keep the
// program under 200 MB after scrolling a million rows.
constexpr int kCacheKb = 65536;

std::atomic<quint64> openings{0};

} // namespace

void Database::keyConnection(sqlite3* db, const QString& key, int cipherPageSize)
{
    const QByteArray k = key.toUtf8();
    if (sqlite3_key(db, k.constData(), k.size()) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    // Larger pages read several times faster than the 1 KB default; every
    // connection must name the size of the file it reads or writes.
    const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(cipherPageSize);
    if (sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

void Database::setCacheKb(int kb)
{
    if (db_)
        sqlite3_exec(db_, QByteArray("PRAGMA cache_size = -" + QByteArray::number(kb)).constData(), nullptr, nullptr, nullptr);
}

Database::Database() = default;

Database::~Database()
{
    reader_.reset();
    close();
}

void Database::openRaw(const QString& path, const QString& key, int flags)
{
    close();
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unable to open database file");
        sqlite3_close(db);
        throw DbError(err);
    }
    try {
        keyConnection(db, key);
        // A wrong key shows only at the first read.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_exec(db, QByteArray("PRAGMA cache_size = -" + QByteArray::number(kCacheKb)).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    db_ = db;
    path_ = path;
    key_ = key;
    serial_ = ++openings;
}

void Database::open(const QString& path, const QString& key)
{
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        throw DbError(QStringLiteral("unable to open database file: %1").arg(path));
    openRaw(path, key, SQLITE_OPEN_READWRITE);
}

void Database::openReadOnly(const QString& path, const QString& key)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("unable to open database file: %1").arg(path));
    openRaw(path, key, SQLITE_OPEN_READONLY);
    // A commit of the writer is waited for, not failed on.
    sqlite3_busy_timeout(db_, 5000);
}

BackgroundReader& Database::backgroundReader()
{
    if (!reader_)
        reader_ = std::make_unique<BackgroundReader>(*this);
    return *reader_;
}

void Database::create(const QString& path, const QString& key)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("file exists already: %1").arg(path));
    openRaw(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Database::close()
{
    if (!db_)
        return;
    finishStatements();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Database::finishStatements()
{
    if (reader_)
        reader_->stop();
    if (!db_)
        return;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
        sqlite3_reset(s);
}

QString Database::lastError() const
{
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("database not open");
}

void Database::check(int rc, const char* what) const
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        QString err = lastError();
        if (err.isEmpty())
            err = QString::fromUtf8(what);
        throw DbError(err);
    }
}

void Database::execScript(const QString& sql)
{
    if (!db_)
        throw DbError(QStringLiteral("database not open"));
    char* msg = nullptr;
    const QByteArray s = sql.toUtf8();
    int rc = sqlite3_exec(db_, s.constData(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        QString err = msg ? QString::fromUtf8(msg) : lastError();
        sqlite3_free(msg);
        throw DbError(err);
    }
}

bool Database::inTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }
void Database::begin() { execScript(QStringLiteral("BEGIN IMMEDIATE")); }
void Database::commit() { execScript(QStringLiteral("COMMIT")); }

void Database::rollback()
{
    if (inTransaction())
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

qint64 Database::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

void Database::backupTo(const QString& targetPath) const
{
    if (!db_)
        throw DbError(QStringLiteral("database not open"));
    if (QFileInfo::exists(targetPath))
        throw DbError(QStringLiteral("file exists already: %1").arg(targetPath));
    sqlite3* dst = nullptr;
    const QByteArray p = QFile::encodeName(targetPath);
    int rc = sqlite3_open_v2(p.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const QString& err) {
        sqlite3_close(dst);
        QFile::remove(targetPath);
        throw DbError(err);
    };
    if (rc != SQLITE_OK)
        fail(dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QStringLiteral("unable to open %1").arg(targetPath));
    // The target must carry the key before the first page is written, or the
    // copy would be written in the clear.
    try {
        keyConnection(dst, key_);
    } catch (const DbError& e) {
        fail(e.text());
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", db_, "main");
    if (!b)
        fail(QString::fromUtf8(sqlite3_errmsg(dst)));
    rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errstr(rc)));
    rc = sqlite3_close(dst);
    dst = nullptr;
    if (rc != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errstr(rc)));
    if (!opensWithKey(targetPath, key_) || opensWithoutKey(targetPath)) {
        QFile::remove(targetPath);
        throw DbError(QStringLiteral("the backup copy could not be verified: %1").arg(targetPath));
    }
}

void Database::vacuum()
{
    finishStatements();
    execScript(QStringLiteral("VACUUM"));
}

int Database::filePageSize(const QString& path, const QString& key)
{
    for (int size : {pageSize, legacyPageSize})
        if (opensWithKey(path, key, size))
            return size;
    return 0;
}

bool Database::opensWithKey(const QString& path, const QString& key, int cipherPageSize)
{
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = false;
    try {
        keyConnection(db, key, cipherPageSize);
        ok = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    } catch (const DbError&) {
    }
    sqlite3_close(db);
    return ok;
}

bool Database::opensWithoutKey(const QString& path)
{
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace zorvik
