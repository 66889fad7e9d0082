#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace zorvik {

class Database;

// A trigger taken out of the schema for a while, with the statement that
// makes it again.
struct HeldTrigger {
    QString name;
    QString sql;
};

// Drops the triggers of `table` whose names match `pattern` (LIKE, '\'
// escapes) and, when given, `which`, and returns them; putTriggersBack makes
// them again as they were. Both in the caller's transaction, so that a
// failure or a kill leaves the schema whole.
QList<HeldTrigger> setTriggersAside(Database& db, const QString& table, const QString& pattern,
                                    const std::function<bool(const QString&)>& which = {});
void putTriggersBack(Database& db, const QList<HeldTrigger>& held);

// Runs `write`, which only adds rows to `table` (book, qikan or reader), with
// the insert triggers that keep the footers' totals set aside, then adds the
// new rows to those totals in a few set statements, with the same arithmetic
// the triggers do row by row, and makes the triggers again. Fired for each of
// 100,000 rows the triggers cost an import a quarter of its time. Call inside
// the writer's transaction.
void insertWithTotalsAside(Database& db, const QString& table, const std::function<void()>& write);

} // namespace zorvik
