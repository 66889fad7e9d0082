#pragma once

#include <QDate>
#include <QString>

namespace zorvik {

class Database;

// Writes a complete encrypted copy of the open database to targetPath. The
// copy goes to a temporary file in the same folder, is verified to open with
// the key and not without it, and only then replaces targetPath, so a failed
// backup never destroys an earlier file of that name. Throws DbError.
void backupDatabaseTo(Database& db, const QString& targetPath);

// "Bak<yyyymmdd>.mdb" for a date.
QString dailyBackupName(const QDate& date);

} // namespace zorvik
