/*
 * Wraps one encrypted SQLite connection and the jobs done on whole database files: opening,
 * keying, copying, verifying and playing back a leftover journal. Openings by an instance go
 * through openRaw(), which keys the connection and proves the key with a read of the schema before
 * the object takes the handle over. Engine failures are turned into DbError, a Chinese sentence
 * followed by the engine's text. close() and vacuum() first go through finishStatements(), which
 * also stops the background reader, so that neither meets a statement still stepping. The static
 * helpers work on short-lived connections of their own and judge a file by whether its schema can
 * be read.
 */
#include "shared/db/Database.h"

#include "shared/db/BackgroundReader.h"
#include "shared/db/DatabaseCopy.h"
#include "shared/db/KeyDerivation.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sqlcipher/sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zorvik {

namespace {

// Shared by all Database objects and atomic because the background reader opens its own Database
// in another thread. Each successful opening takes a new number, so a reopened file differs from
// its earlier opening even when path and key are the same; 0 is left for an object never opened.
std::atomic<quint64> openings{0};

} // namespace

void Database::keyConnection(sqlite3* db, const QString& key, int cipherPageSize)
{
    keyConnectionWith(db, key.toUtf8(), cipherPageSize);
}

// The order is fixed: the key first, then the page size, and both before anything is read or
// written, because the engine sets up its cipher at the first page access.
void Database::keyConnectionWith(sqlite3* db, const QByteArray& k, int cipherPageSize)
{
    // SQLITE_OK here does not mean the key is right, only that the engine took it. Whoever opens
    // an existing file must follow with a read, as openRaw() and opensWithKey() do.
    const int rc = sqlite3_key(db, k.constData(), k.size());
    if (rc != SQLITE_OK)
        throw engineError(rc, QString::fromUtf8(sqlite3_errmsg(db)));
    // Larger pages read several times faster than the 1 KB default; every
    // connection must name the size of the file it reads or writes.
    const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(cipherPageSize);
    const int prc = sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    if (prc != SQLITE_OK)
        throw engineError(prc, QString::fromUtf8(sqlite3_errmsg(db)));
}

QString engineErrorMessage(int code, const QString& engineText)
{
    QString sentence;
    // Extended codes carry the primary code in their low byte: 266, a read error, is 10 | 1 << 8,
    // and the mask brings it back to 10, SQLITE_IOERR.
    int primary = code & 0xff;
    // An error inside a function (sqlcipher_export) reaches the statement as
    // SQLITE_ERROR with the engine's own text for what really failed.
    if (primary == SQLITE_ERROR)
        for (const int real : {SQLITE_NOTADB, SQLITE_CORRUPT, SQLITE_FULL, SQLITE_BUSY, SQLITE_LOCKED, SQLITE_READONLY,
                               SQLITE_PERM, SQLITE_AUTH, SQLITE_CANTOPEN, SQLITE_IOERR, SQLITE_NOMEM,
                               SQLITE_CONSTRAINT, SQLITE_INTERRUPT})
            if (engineText == QLatin1String(sqlite3_errstr(real)))
                primary = real;
    switch (primary) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        sentence = QStringLiteral("数据库文件已损坏或密码不符");
        break;
    case SQLITE_FULL:
        sentence = QStringLiteral("磁盘已满");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        sentence = QStringLiteral("数据库正被其他程序占用，请稍后再试");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        sentence = QStringLiteral("数据库文件不能写入");
        break;
    case SQLITE_CANTOPEN:
        sentence = QStringLiteral("无法打开数据库文件");
        break;
    case SQLITE_IOERR:
        sentence = QStringLiteral("读写数据库文件时出错");
        break;
    case SQLITE_NOMEM:
        sentence = QStringLiteral("内存不足");
        break;
    case SQLITE_CONSTRAINT:
        sentence = QStringLiteral("数据不符合数据库的约束");
        break;
    case SQLITE_INTERRUPT:
        sentence = QStringLiteral("数据库操作已中断");
        break;
    default:
        sentence = QStringLiteral("数据库操作失败");
    }
    // Without engine text the sentence ends in an exclamation mark; with it, a colon joins the
    // two, as in "磁盘已满：database or disk is full".
    return engineText.isEmpty() ? sentence + QStringLiteral("！") : sentence + QStringLiteral("：") + engineText;
}

QString fileErrorMessage(int error)
{
    QString sentence;
    switch (error) {
    // A used-up quota is told as a full disk: for the user both mean that room must be made.
    case ENOSPC:
    case EDQUOT:
        sentence = QStringLiteral("磁盘已满");
        break;
    case EFBIG:
        sentence = QStringLiteral("文件超过了系统允许的大小");
        break;
    case EROFS:
        sentence = QStringLiteral("磁盘是只读的，不能写入");
        break;
    case EACCES:
    case EPERM:
        sentence = QStringLiteral("没有读写权限");
        break;
    case ENOENT:
        sentence = QStringLiteral("文件或文件夹不存在");
        break;
    case EIO:
        sentence = QStringLiteral("读写磁盘时出错");
        break;
    default:
        sentence = QStringLiteral("文件操作失败");
    }
    return sentence + QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral("）");
}

// Builds the error without throwing it. The code is kept whole, extended bits included; only the
// choice of the sentence reduces it to the primary code.
DbError engineError(int code, const QString& engineText)
{
    return DbError(engineErrorMessage(code, engineText), code);
}

Database::Database() = default;

Database::~Database()
{
    // The reader goes first: its destructor joins the thread, and it holds a reference to this
    // object, which must still be whole until then.
    reader_.reset();
    close();
}

// The common path of open(), openReadOnly(), create() and verifyFile(). The flags decide more than
// access: READWRITE without CREATE plays back a journal of another page size first, and CREATE
// skips the early key derivation, since there is no existing file to derive for.
void Database::openRaw(const QString& path, const QString& key, int flags, int cipherPageSize)
{
    // The previous connection is given up before the new one is tried, so a failed opening leaves
    // the object closed, not on its old file.
    close();
    // Only a writing connection plays a journal back.
    if ((flags & SQLITE_OPEN_READWRITE) && !(flags & SQLITE_OPEN_CREATE))
        rollBackForeignJournal(path, key, cipherPageSize);
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The engine usually hands back a handle even when opening fails, and its message lives
        // there; it must be copied before the close. Closing a null handle does nothing.
        QString err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unable to open database file");
        sqlite3_close(db);
        throw engineError(rc, err);
    }
    try {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // An existing file's key is derived here, its two halves at once,
        // and given to the engine ready: the engine would derive it on one
        // thread, the greater part of the time to open.
        QByteArray raw = (flags & SQLITE_OPEN_CREATE) ? QByteArray() : rawKeyForFile(path, key.toUtf8());
        // Empty means no ready key, either because the file is being created or because none was
        // derived; the engine then gets the pass phrase and derives the key itself.
        if (raw.isEmpty()) {
            keyConnection(db, key, cipherPageSize);
        } else {
            keyConnectionWith(db, raw, cipherPageSize);
            raw.fill('\0');
        }
        // A wrong key shows only at the first read.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw engineError(rc, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_exec(db, QByteArray("PRAGMA cache_size = -" + QByteArray::number(kDefaultCacheKib)).constData(), nullptr,
                     nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
    } catch (...) {
        // The handle is still a local here, so the destructor would not close it; every exception,
        // not just DbError, has to pass through this close.
        sqlite3_close(db);
        throw;
    }
    // Set only once the schema has been read, so isOpen() is never true for a connection with a
    // wrong key. The new serial is what makes the background reader reopen its own connection at
    // its next request.
    db_ = db;
    path_ = path;
    key_ = key;
    serial_ = ++openings;
}

// The minus sign makes the engine take the number as KiB; without it, it would count pages. Throws
// when no database is open.
void Database::setCacheKib(int kib)
{
    execScript(QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
}

void Database::releaseMemory()
{
    if (db_)
        sqlite3_db_release_memory(db_);
#ifdef __GLIBC__
    // The freed pages lie among live blocks, where the allocator keeps them
    // unless asked.
    malloc_trim(0);
#endif
}

int Database::cacheKib() const
{
    auto pragma = [this](const char* sql) {
        sqlite3_stmt* st = nullptr;
        qint64 v = 0;
        if (db_ && sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    };
    // Set in KiB it reads negative, in pages positive.
    const qint64 size = pragma("PRAGMA cache_size");
    // A limit of -65536 gives 65536 KiB; one of 2000 pages at 4096 bytes gives 2000 * 4096 / 1024
    // = 8000 KiB.
    return int(size < 0 ? -size : size * pragma("PRAGMA page_size") / 1024);
}

void Database::open(const QString& path, const QString& key)
{
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        throw engineError(SQLITE_CANTOPEN, QStringLiteral("unable to open database file: %1").arg(path));
    // The engine takes an empty file for a new, empty database.
    if (fi.size() == 0)
        throw DbError(QStringLiteral("数据库文件已损坏：“%1”是空文件（0 字节）。").arg(path), SQLITE_NOTADB);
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

// Made at the first call, which also starts its thread. The test takes no lock, so this must be
// called from the thread that owns the connection.
BackgroundReader& Database::backgroundReader()
{
    if (!reader_)
        reader_ = std::make_unique<BackgroundReader>(*this);
    return *reader_;
}

void Database::create(const QString& path, const QString& key)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("文件“%1”已经存在！").arg(path));
    openRaw(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

// Does nothing when already closed. The path, key and serial are left as they were, so path()
// still names the last file opened.
void Database::close()
{
    if (!db_)
        return;
    finishStatements();
    // The statements were reset but not finalized, as their owners still hold them. Plain
    // sqlite3_close would refuse with SQLITE_BUSY in that case; the v2 form lets the connection go
    // once the last statement is finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Waits until the reader's running query has ended, then resets the statements of this connection.
// They stay prepared and belong to their owners, but a grid halfway through its rows loses its
// place.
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
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("数据库没有打开！");
}

// Prefers the connection's extended code to the one passed in, which counts only when no database
// is open. Call it before another engine call replaces the error.
DbError Database::lastEngineError(int code) const
{
    return engineError(db_ ? sqlite3_extended_errcode(db_) : code, lastError());
}

void Database::setBusyTimeout(int ms)
{
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

void Database::check(int rc, const char* what) const
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        QString err = lastError();
        if (err.isEmpty())
            err = QString::fromUtf8(what);
        throw engineError(rc, err);
    }
}

// Runs the statements in turn and stops at the first that fails; those before it stay done unless
// the caller has a transaction open. Rows they return are thrown away.
void Database::execScript(const QString& sql)
{
    if (!db_)
        throw DbError(QStringLiteral("数据库没有打开！"));
    char* msg = nullptr;
    const QByteArray s = sql.toUtf8();
    int rc = sqlite3_exec(db_, s.constData(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        // The message is the engine's memory: copied first, then released with sqlite3_free.
        QString err = msg ? QString::fromUtf8(msg) : lastError();
        sqlite3_free(msg);
        throw engineError(rc, err);
    }
}

// Autocommit is off only between BEGIN and its end. The engine may roll back by itself, for
// instance on a full disk, and this then turns false, so rollback() has nothing left to do.
bool Database::inTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }
// IMMEDIATE takes the write lock at once, so a lock held elsewhere shows up here and not at the
// first write halfway through the work. Transactions do not nest: a second begin() throws.
void Database::begin() { execScript(QStringLiteral("BEGIN IMMEDIATE")); }
void Database::commit() { execScript(QStringLiteral("COMMIT")); }

// Throws nothing and may be called without a transaction, so it fits in error handling without
// hiding the first error.
void Database::rollback()
{
    if (inTransaction())
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

qint64 Database::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

namespace {
// The files the engine may leave beside a database.
void removeWithCompanions(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}
} // namespace

void Database::backupTo(const QString& targetPath) const
{
    if (!db_)
        throw DbError(QStringLiteral("数据库没有打开！"));
    copyDatabaseInSteps(db_, key_, targetPath);
}

// Copies page by page with the engine's backup interface, from the caller's open connection to a
// newly keyed file, then verifies the result. The progress callback is optional and runs in the
// calling thread between steps.
void copyDatabaseInSteps(sqlite3* source, const QString& key, const QString& targetPath, const CopyProgress& copied)
{
    if (!source)
        throw DbError(QStringLiteral("数据库没有打开！"));
    // Refusing an existing file also protects it: every failure below deletes the target, which
    // must therefore be a file this function made.
    if (QFileInfo::exists(targetPath))
        throw DbError(QStringLiteral("文件“%1”已经存在！").arg(targetPath));
    sqlite3* dst = nullptr;
    const QByteArray p = QFile::encodeName(targetPath);
    int rc = sqlite3_open_v2(p.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Closes the target, deletes it and throws, so it does not return. Callers build the message
    // before the call, while the handle it is read from is still open.
    auto fail = [&](int code, const QString& err) {
        sqlite3_close(dst);
        removeWithCompanions(targetPath);
        throw engineError(code, err);
    };
    if (rc != SQLITE_OK)
        fail(rc, dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QStringLiteral("unable to open %1").arg(targetPath));
    sqlite3_busy_timeout(dst, Database::kBusyTimeoutMs);
    // The target must carry the key before the first page is written, or the
    // copy would be written in the clear.
    try {
        Database::keyConnection(dst, key);
    } catch (const DbError&) {
        sqlite3_close(dst);
        removeWithCompanions(targetPath);
        throw;
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", source, "main");
    if (!b)
        fail(sqlite3_errcode(dst), QString::fromUtf8(sqlite3_errmsg(dst)));
    // A few megabytes a step, so that whoever waits hears how far the copy
    // has come; a write of another connection between two steps starts the
    // copy, and its count, again.
    constexpr int kPagesPerStep = 1024;
    // SQLITE_OK means that pages remain; SQLITE_DONE or an error ends the loop. For a source of
    // 2500 pages that nobody writes to, the callback hears 1024, 2048 and 2500 of 2500.
    do {
        rc = sqlite3_backup_step(b, kPagesPerStep);
        if (copied && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            const qint64 total = sqlite3_backup_pagecount(b);
            copied(total - sqlite3_backup_remaining(b), total);
        }
    } while (rc == SQLITE_OK);
    // The backup must be finished before its target can be closed. The outcome is judged by the
    // last step's code, kept in rc.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        fail(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    rc = sqlite3_close(dst);
    // Cleared so that fail() does not close the same handle a second time.
    dst = nullptr;
    if (rc != SQLITE_OK)
        fail(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    // A total of 0 marks the end of copying and the start of the check, which reports no progress.
    // A callback must not divide by the total without looking at it.
    if (copied)
        copied(0, 0);
    try {
        Database::verifyFile(targetPath, key);
    } catch (const DbError& e) {
        removeWithCompanions(targetPath);
        throw DbError(QStringLiteral("备份文件“%1”校验失败：%2").arg(targetPath, e.text()), e.code());
    }
}

void Database::checkIntegrity()
{
    // cipher_integrity_check checks every page's authentication code where
    // the engine has it; an engine without it answers no row.
    QStringList problems;
    // Both checks are read to their last row, but only the first three findings of the two
    // together are kept, to keep the message short.
    for (const char* pragma : {"PRAGMA cipher_integrity_check", "PRAGMA integrity_check"}) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, pragma, -1, &st, nullptr);
        if (rc == SQLITE_OK && !st)
            continue; // a pragma the engine does not know compiles to nothing
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const QString row = text ? QString::fromUtf8(text) : QString();
            if (row.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0 && problems.size() < 3)
                problems << row;
        }
        if (rc != SQLITE_DONE) {
            // A check that cannot read on has met a page it cannot take: the
            // file is damaged, whatever general code the engine gave.
            const int code = db_ ? sqlite3_errcode(db_) : rc;
            const bool damaged = code != SQLITE_BUSY && code != SQLITE_LOCKED && code != SQLITE_NOMEM
                && code != SQLITE_INTERRUPT;
            // The error is built before the statement is finalized, while the connection still
            // holds its message. A busy or locked file, lack of memory and an interrupt keep their
            // own code, since they say nothing about the file; a read error, for one, is reported
            // as SQLITE_CORRUPT.
            const DbError e = damaged ? engineError(SQLITE_CORRUPT, lastError()) : lastEngineError(rc);
            sqlite3_finalize(st);
            throw e;
        }
        sqlite3_finalize(st);
    }
    if (!problems.isEmpty())
        throw engineError(SQLITE_CORRUPT, problems.join(QStringLiteral("; ")));
}

int Database::verifyFile(const QString& path, const QString& key, const QStringList& tables, Check check)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        throw engineError(SQLITE_CANTOPEN, QStringLiteral("unable to open database file: %1").arg(path));
    if (fi.size() == 0)
        throw DbError(QStringLiteral("数据库文件已损坏：“%1”是空文件（0 字节）。").arg(path), SQLITE_NOTADB);
    int version = 0;
    {
        // Backups of older installations have 1 KB pages; the opening converts them.
        const int size = filePageSize(path, key);
        Database db;
        // When neither page size opened the file, it is tried once more at the current size, so
        // that openRaw() throws the engine's own reason. Opened read-only, it gets no journal
        // playback from openRaw().
        db.openRaw(path, key, SQLITE_OPEN_READONLY, size ? size : pageSize);
        if (check == Check::Whole)
            db.checkIntegrity();
        for (const QString& t : tables) {
            const QByteArray name = t.toUtf8();
            sqlite3_stmt* st = nullptr;
            // Each step runs only if the one before succeeded, so an engine error counts as a
            // missing table too. Names are compared without regard to ASCII case.
            bool found = sqlite3_prepare_v2(db.db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                                                    "COLLATE NOCASE", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_TRANSIENT) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
            if (!found)
                throw DbError(QStringLiteral("数据库文件“%1”缺少数据表“%2”。").arg(path, t));
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db.db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    // Asked after the block above has closed the keyed connection. An empty file would pass for an
    // unencrypted one here, but has been refused already.
    if (opensWithoutKey(path))
        throw DbError(QStringLiteral("数据库文件“%1”没有加密。").arg(path));
    return version;
}

// The engine refuses VACUUM inside a transaction, and finishStatements() does not end one: commit
// or roll back first. The reader's connection is closed as well and comes back with its next
// request.
void Database::vacuum()
{
    finishStatements();
    execScript(QStringLiteral("VACUUM"));
}

// Tries the current size first, then the old one. Each try keys a new connection, so a wrong key
// pays for both before the answer is 0.
int Database::filePageSize(const QString& path, const QString& key)
{
    for (int size : {pageSize, legacyPageSize})
        if (opensWithKey(path, key, size))
            return size;
    return 0;
}

int Database::journalPageSize(const QString& path)
{
    // The journal's header is in the clear: a magic number, then five
    // big-endian words, the last of them the page size.
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    QFile journal(path + QStringLiteral("-journal"));
    if (!journal.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = journal.read(28);
    if (header.size() < 28 || !header.startsWith(magic))
        return 0;
    // The magic number takes 8 bytes and five words 20, 28 in all, so the last word starts at 24.
    // Bytes 00 00 10 00 there give 0x1000, a page size of 4096.
    const auto* b = reinterpret_cast<const uchar*>(header.constData()) + 24;
    const quint32 size = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
    // The engine ignores a journal whose page size it could never have written.
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0)
        return 0;
    return int(size);
}

// Has to run before the real opening, whose first read would play the journal back at the wrong
// size. With a journal of 1024 and a connection of 4096 it opens the file at 1024 first; with
// equal sizes it leaves the work to the normal opening.
void Database::rollBackForeignJournal(const QString& path, const QString& key, int cipherPageSize)
{
    const int size = journalPageSize(path);
    if (size == 0 || size == cipherPageSize)
        return;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw engineError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        keyConnection(db, key, size);
        // The first read finds the journal hot and plays it back.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw engineError(rc, QString::fromUtf8(sqlite3_errmsg(db)));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

// Never throws a DbError: a missing file, a refused key and an unreadable schema all answer false,
// so false alone does not prove the key wrong.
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

// No key is set, so the schema of an encrypted file cannot be read and the answer is false. A
// missing file gives false too, as the read-only flag creates nothing.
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
