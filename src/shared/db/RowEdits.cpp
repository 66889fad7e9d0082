/*
 * Builds UPDATE statements at run time: table and column names are checked and written into the
 * text, since SQL cannot bind them, while values go in as parameters.
 */
#include "shared/db/RowEdits.h"

#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"

#include <QStringList>

namespace zorvik {

namespace {
void requireIdentifier(const QString& name)
{
    if (!isIdentifier(name))
        throw DbError(QStringLiteral("invalid name: %1").arg(name));
}
} // namespace

void renameCopies(Database& db, const QList<ColumnRef>& copies, const QString& oldValue, const QString& newValue)
{
    // Each pair is checked just before its own update, so an invalid name later in the list throws
    // after earlier copies were updated.
    for (const ColumnRef& c : copies) {
        requireIdentifier(c.table);
        requireIdentifier(c.column);
        execSql(db, QStringLiteral("UPDATE %1 SET %2 = :new WHERE %2 = :old").arg(c.table, c.column),
                {{QStringLiteral("new"), newValue}, {QStringLiteral("old"), oldValue}});
    }
}

int updateRowById(Database& db, const QString& table, qint64 id, const QVariantMap& fields)
{
    requireIdentifier(table);
    QStringList sets;
    QVariantMap bound{{QStringLiteral("row_id"), id}};
    int i = 0;
    // Numbered placeholders cannot clash with row_id: fields a and b give "a = :p0, b = :p1".
    for (auto it = fields.begin(); it != fields.end(); ++it, ++i) {
        requireIdentifier(it.key());
        sets << QStringLiteral("%1 = :p%2").arg(it.key()).arg(i);
        bound.insert(QStringLiteral("p%1").arg(i), it.value());
    }
    // An UPDATE with an empty SET list is invalid SQL, so nothing is run.
    if (sets.isEmpty())
        return 0;
    return execSql(db, QStringLiteral("UPDATE %1 SET %2 WHERE id = :row_id").arg(table, sets.join(QStringLiteral(", "))),
                   bound);
}

} // namespace zorvik
