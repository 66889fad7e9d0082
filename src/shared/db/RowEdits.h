#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace zorvik {

class Database;

// A column that holds a copy of a key or a code value (there are no foreign keys).
struct ColumnRef {
    QString table;
    QString column;
};

// Rewrites every copy of a value, table by table in the given order: the
// column is set to newValue where it equals oldValue. Runs inside the
// caller's transaction.
void renameCopies(Database& db, const QList<ColumnRef>& copies, const QString& oldValue, const QString& newValue);

// Sets the given columns of the row with this id; returns the rows changed.
int updateRowById(Database& db, const QString& table, qint64 id, const QVariantMap& fields);

} // namespace zorvik
