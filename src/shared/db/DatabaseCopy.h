#pragma once

#include <QString>
#include <functional>

struct sqlite3;

namespace zorvik {

// How far a copy of a database has come: done of total pages (or bytes), or
// total 0 while a step with nothing to count (the check of every page) goes on.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

// Copies the whole database open on source into a new file keyed with key, a
// few megabytes at a time, and verifies the copy (Database::verifyFile); a
// failed copy leaves no file. copied hears the pages copied after every
// step, and once more with total 0 when the check begins. What
// Database::backupTo does, for a caller that shows how far it has come (on a
// thread of its own: the engine serializes the calls on the connection).
// Throws DbError.
void copyDatabaseInSteps(sqlite3* source, const QString& key, const QString& targetPath,
                         const CopyProgress& copied = {});

} // namespace zorvik
