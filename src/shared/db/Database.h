#pragma once

#include <QString>
#include <stdexcept>

#include <memory>

struct sqlite3;

namespace zorvik {

class BackgroundReader;

// An error of the database layer; what() holds the engine's text in UTF-8.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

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

    // Runs statements without parameters (schema scripts, pragmas, fixed text).
    void execScript(const QString& sql);

    bool inTransaction() const;
    void begin();
    void commit();
    void rollback();

    qint64 lastInsertId() const;
    int changes() const;

    // Copies the whole database into a new file keyed with the same password
    // and checks that the copy opens with the key and not without it.
    void backupTo(const QString& targetPath) const;
    void vacuum();

    // Finishes every statement still stepping on this connection (grids,
    // desks) so that VACUUM or a close can run.
    void finishStatements();

    sqlite3* handle() const { return db_; }
    QString lastError() const;

    // The cipher page size of every file written; files of older
    // installations have the engine's old default, 1 KB.
    static constexpr int pageSize = 4096;
    static constexpr int legacyPageSize = 1024;
    // Keys a fresh connection for the given cipher page size.
    static void keyConnection(sqlite3* db, const QString& key, int cipherPageSize = pageSize);
    // The cipher page size the file opens with under the key (pageSize or
    // legacyPageSize), 0 when it opens with neither.
    static int filePageSize(const QString& path, const QString& key);
    // Counts every opening, so that a reader can tell the file was reopened.
    quint64 openSerial() const { return serial_; }
    // The cache of a reader connection, smaller than the writer's.
    void setCacheKb(int kb);

    // True when the file opens with the key and holds a readable schema.
    static bool opensWithKey(const QString& path, const QString& key, int cipherPageSize = pageSize);
    // True when the file can be read without any key (it is not encrypted).
    static bool opensWithoutKey(const QString& path);

private:
    void openRaw(const QString& path, const QString& key, int flags);
    void check(int rc, const char* what) const;

    sqlite3* db_ = nullptr;
    QString path_;
    QString key_;
    quint64 serial_ = 0;
    std::unique_ptr<BackgroundReader> reader_;
    friend class BackgroundReader;
};

} // namespace zorvik
