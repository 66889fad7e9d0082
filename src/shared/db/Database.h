#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

#include <memory>

struct sqlite3;

namespace zorvik {

class BackgroundReader;

// An error of the database layer; text() is what the user is shown, what()
// the same in UTF-8. code() is the engine's result code, 0 for the program's
// own refusals.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, int code = 0)
        : std::runtime_error(text.toStdString()), text_(text), code_(code) {}
    QString text() const { return text_; }
    int code() const { return code_; }

private:
    QString text_;
    int code_ = 0;
};

// The one form in which an engine error reaches the user: a Chinese sentence
// for the kind of error, then the engine's own text ("磁盘已满：database or
// disk is full").
QString engineErrorMessage(int code, const QString& engineText);
// An engine error as thrown by the database layer.
DbError engineError(int code, const QString& engineText);
// The form of a file-system error (an errno value): a Chinese sentence for
// the kind of error, then the system's own text in brackets ("磁盘是只读的
// （Read-only file system）"). Callers put what they were doing before it.
QString fileErrorMessage(int error);

// One page-encrypted SQLite connection. Used from one thread only.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file with its key; never creates one. Throws DbError
    // for a missing file, a wrong key or a damaged file.
    void open(const QString& path, const QString& key);
    // Opens an existing file for reading only (a second connection).
    void openReadOnly(const QString& path, const QString& key);
    // Long reads on a second connection in a thread of their own.
    BackgroundReader& backgroundReader();
    // Makes a new, empty encrypted file (only the installation tools do this).
    void create(const QString& path, const QString& key);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }

    // The page cache's limit. The default is big enough to keep a large
    // catalogue's pages decrypted in memory: scans of an encrypted table are
    // several times slower with SQLite's own default.
    static constexpr int kDefaultCacheKib = 65536; // 64 MB: the lists' working set, under 200 MB after a full scroll
    void setCacheKib(int kib);
    // The limit now in force; 0 when it cannot be read.
    int cacheKib() const;
    // Drops the cached pages no statement holds and gives the freed memory
    // back to the system, before work that needs room more than the pages.
    void releaseMemory();

    // Runs statements without parameters (schema scripts, pragmas, fixed text).
    void execScript(const QString& sql);

    bool inTransaction() const;
    void begin();
    void commit();
    void rollback();

    qint64 lastInsertId() const;
    int changes() const;

    // Copies the whole database into a new file keyed with the same password
    // and verifies the copy (verifyFile); a failed copy leaves no file.
    void backupTo(const QString& targetPath) const;
    void vacuum();

    // Finishes every statement still stepping on this connection (grids,
    // desks) so that VACUUM or a close can run.
    void finishStatements();

    sqlite3* handle() const { return db_; }
    QString lastError() const;
    // The connection's last engine error, for throwing.
    DbError lastEngineError(int code) const;

    // How long a statement waits for a lock another connection or process
    // holds before it fails with "database is locked".
    static constexpr int kBusyTimeoutMs = 5000;
    void setBusyTimeout(int ms);

    // The cipher page size of every file written; files of older
    // installations have the engine's old default, 1 KB.
    static constexpr int pageSize = 4096;
    static constexpr int legacyPageSize = 1024;
    // Keys a fresh connection for the given cipher page size.
    static void keyConnection(sqlite3* db, const QString& key, int cipherPageSize = pageSize);
    // The same with the key's bytes as the engine takes them (a pass phrase or a raw key).
    static void keyConnectionWith(sqlite3* db, const QByteArray& key, int cipherPageSize = pageSize);
    // The cipher page size the file opens with under the key (pageSize or
    // legacyPageSize), 0 when it opens with neither.
    static int filePageSize(const QString& path, const QString& key);
    // The page size recorded in the rollback journal beside the file (what a
    // writer killed in the middle of a transaction leaves), 0 when there is
    // no journal the engine would play back. The engine rolls a journal back
    // at this size whatever size the connection names, and decrypts its
    // pages with the connection's: the two must be the same.
    static int journalPageSize(const QString& path);
    // Plays back the journal a killed writer left beside the file at the
    // journal's own page size, when that is not cipherPageSize, so that the
    // file can then be opened at any size. Throws DbError when the journal
    // cannot be played back.
    static void rollBackForeignJournal(const QString& path, const QString& key, int cipherPageSize);
    // Counts every opening, so that a reader can tell the file was reopened.
    quint64 openSerial() const { return serial_; }

    // True when the file opens with the key and holds a readable schema.
    static bool opensWithKey(const QString& path, const QString& key, int cipherPageSize = pageSize);
    // True when the file can be read without any key (it is not encrypted).
    static bool opensWithoutKey(const QString& path);
    // Checks a file before it is trusted, without changing it: it opens with
    // the key and not without it, holds the given tables and, with Whole,
    // every page passes the engine's integrity checks. Returns the file's
    // PRAGMA user_version. Throws DbError.
    enum class Check { Structure, Whole };
    static int verifyFile(const QString& path, const QString& key, const QStringList& tables = {},
                          Check check = Check::Whole);
    // Runs the engine's integrity checks over the open database. Throws DbError.
    void checkIntegrity();

private:
    void openRaw(const QString& path, const QString& key, int flags, int cipherPageSize = pageSize);
    void check(int rc, const char* what) const;

    sqlite3* db_ = nullptr;
    QString path_;
    QString key_;
    quint64 serial_ = 0;
    std::unique_ptr<BackgroundReader> reader_;
    friend class BackgroundReader;
};

} // namespace zorvik
