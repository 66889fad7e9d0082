#pragma once

#include <vector>

namespace zorvik {

class Database;

// One numbered step of the schema upgrade.
struct SchemaStep {
    int version;     // the database's version once the step has run
    const char* sql; // idempotent (CREATE INDEX IF NOT EXISTS ...)
};

// The program's steps, numbered 1, 2, ... in order.
const std::vector<SchemaStep>& schemaSteps();
// The version of this program's schema: the last step's number, 0 with none.
int programSchemaVersion();
// PRAGMA user_version of an open database.
int schemaVersionOf(Database& db);
// Builds the footers' kept totals anew from the tables as they stand, for a
// writer that went around their triggers.
const char* keptTotalsBuild();

// Brings an open database to the program's schema: runs every step above its
// PRAGMA user_version in one transaction and stores the new version. A
// database of a newer program is refused; a failing step rolls everything
// back, so the file stays as it was. Throws DbError with a Chinese message.
void upgradeSchema(Database& db);
void upgradeSchema(Database& db, const std::vector<SchemaStep>& steps);

} // namespace zorvik
