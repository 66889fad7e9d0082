/*
 * Makes chosen SQL fail by denying one column read or one function through an SQLite authorizer.
 * The refusal is one record shared by the whole process, so a later call replaces it for every
 * connection that has the authorizer installed.
 */
#include "support/DbRefusals.h"

#include "shared/db/Database.h"

#include <QByteArray>
#include <sqlcipher/sqlite3.h>

namespace zorvik_test {

namespace {
struct Refusal {
    int action = 0;
    QByteArray first;
    QByteArray second;
};
Refusal g_refusal;

int authorize(void*, int action, const char* a, const char* b, const char*, const char*)
{
    if (action != g_refusal.action)
        return SQLITE_OK;
    // For a function, SQLite passes the name in the second string and null in the first; function
    // names ignore case.
    if (action == SQLITE_FUNCTION)
        return qstricmp(b, g_refusal.first.constData()) == 0 ? SQLITE_DENY : SQLITE_OK;
    return qstrcmp(a, g_refusal.first.constData()) == 0 && qstrcmp(b, g_refusal.second.constData()) == 0
        ? SQLITE_DENY
        : SQLITE_OK;
}
} // namespace

void refuseColumnReads(zorvik::Database& db, const char* table, const char* column)
{
    g_refusal = {SQLITE_READ, table, column};
    sqlite3_set_authorizer(db.handle(), authorize, nullptr);
}

void refuseFunction(zorvik::Database& db, const char* function)
{
    g_refusal = {SQLITE_FUNCTION, function, {}};
    sqlite3_set_authorizer(db.handle(), authorize, nullptr);
}

void refuseNothing(zorvik::Database& db) { sqlite3_set_authorizer(db.handle(), nullptr, nullptr); }

} // namespace zorvik_test
