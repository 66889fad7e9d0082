#pragma once

#include "shared/db/DatabaseCopy.h"

#include <QDate>
#include <QString>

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
// Copies source into a new file and flushes it to disk; progress hears the
// bytes copied. Throws DbError.
void copyFileSynced(const QString& source, const QString& target, const CopyProgress& progress = {});
// Renames a finished file over target in one step and makes the rename
// durable: at every moment target holds its old or its new content. The
// finished file is removed on failure. Throws DbError.
void replaceFileWith(const QString& finished, const QString& target);

} // namespace zorvik
