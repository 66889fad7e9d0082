#pragma once

#include "shared/db/DatabaseCopy.h"

#include <QDate>
#include <QByteArray>
#include <QString>
#include <functional>

namespace zorvik {

class Database;

// Writes a complete copy of the open database, encrypted with the
// installation's key, to targetPath. The copy goes to a temporary file in the
// same folder, is verified to open with the key and not without it, and only
// then replaces targetPath, so a failed backup never destroys an earlier file
// of that name; progress hears the pages copied. Throws DbError.
void backupDatabaseTo(Database& db, const QString& targetPath, const CopyProgress& progress = {});

// "Bak<yyyymmdd>.mdb" for a date.
QString dailyBackupName(const QDate& date);

// A fresh name for a temporary file in the folder of target.
QString temporaryPathBeside(const QString& target);
// Removes a temporary file and the journal the engine may have left beside it.
void removeTemporaryCopy(const QString& path);
// Copies source into a new file, flushes it to disk and reads it back from
// there once: the copy is proven to hold the bytes read from source (a digest
// of each), or it is removed and DbError thrown. progress hears the bytes
// copied and read back, of twice the source's size. The copy keeps the
// source's identity (device, inode, size, change time) as it was opened in
// *opened, when given, so that a caller can tell whether the source was
// replaced or changed since it checked it.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 changedNs = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at path (size -1 when it cannot be read).
FileIdentity fileIdentity(const QString& path);
void copyFileProven(const QString& source, const QString& target, const CopyProgress& progress = {},
                    FileIdentity* opened = nullptr);
// Seam for tests: runs on every chunk the copy is about to write, after its
// digest was taken, so that a test can make a copy come out different from its
// source. Empty (the default): the chunk is written as read.
using CopyWriteFault = std::function<void(qint64 offset, QByteArray& chunk)>;
void setCopyWriteFault(CopyWriteFault fault);
// Keeps the closed file at source under a new name, the first free one that
// freeName gives (asked again while the names it gives are taken), never
// replacing a file: as a second link to the same bytes where the new name is
// on the same disk (nothing is copied), else as a proven copy written under a
// temporary name. The name is durable on return. Throws DbError.
QString keepUnderFreeName(const QString& source, const std::function<QString()>& freeName);
// Renames a finished file over target in one step and makes the rename
// durable: at every moment target holds its old or its new content. The
// finished file is removed on failure. Throws DbError.
void replaceFileWith(const QString& finished, const QString& target);

} // namespace zorvik
