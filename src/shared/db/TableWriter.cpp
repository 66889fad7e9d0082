/*
 * Builds INSERT and UPDATE text from the keys of a field map. SQL cannot bind a table or column
 * name, so names pass a check before they enter the text, while values go in through numbered
 * marks. One pass over the map numbers columns and marks together, which keeps each value with its
 * own column.
 */
#include "shared/db/TableWriter.h"

#include "shared/db/Database.h"
#include "shared/db/Query.h"

#include <QRegularExpression>
#include <QStringList>

namespace zorvik {

bool isIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

namespace {
void requireIdentifier(const QString& name)
{
    if (!isIdentifier(name))
        throw DbError(QStringLiteral("invalid name: %1").arg(name));
}
} // namespace

qint64 TableWriter::append(const QString& table, const QVariantMap& fields)
{
    requireIdentifier(table);
    QStringList cols, marks;
    int i = 0;
    Query q(&db_);
    QVariantMap bound;
    for (auto it = fields.begin(); it != fields.end(); ++it, ++i) {
        requireIdentifier(it.key());
        cols << it.key();
        marks << QStringLiteral(":p%1").arg(i);
        bound.insert(QStringLiteral(":p%1").arg(i), it.value());
    }
    // The fields a and b for table t give INSERT INTO t (a,b) VALUES (:p0,:p1). SQLite takes no
    // empty column list, so an empty map needs the DEFAULT VALUES form.
    QString sql = cols.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u','));
    q.setSql(sql);
    for (auto it = bound.begin(); it != bound.end(); ++it)
        q.setParam(it.key(), it.value());
    q.exec();
    return db_.lastInsertId();
}

QVariantMap TableWriter::readSettings()
{
    Query q(&db_);
    q.setSql(QStringLiteral("SELECT * FROM zvset LIMIT 1"));
    q.open();
    QVariantMap out;
    if (q.eof())
        throw DbError(QStringLiteral("the settings row is missing"));
    const QStringList names = q.fieldNames();
    for (int i = 0; i < names.size(); ++i)
        out.insert(names[i], q.value(i));
    return out;
}

void TableWriter::updateSettings(const QVariantMap& fields)
{
    // SET with no assignments would be a syntax error, so an empty map returns early, without
    // checking that the row exists.
    if (fields.isEmpty())
        return;
    QStringList sets;
    QVariantMap bound;
    int i = 0;
    for (auto it = fields.begin(); it != fields.end(); ++it, ++i) {
        requireIdentifier(it.key());
        sets << QStringLiteral("%1 = :p%2").arg(it.key()).arg(i);
        bound.insert(QStringLiteral(":p%1").arg(i), it.value());
    }
    Query q(&db_);
    // On an empty table min(rowid) is NULL, which equals nothing, so no row changes and the count
    // check below throws.
    q.setSql(QStringLiteral("UPDATE zvset SET %1 WHERE rowid = (SELECT min(rowid) FROM zvset)").arg(sets.join(u',')));
    for (auto it = bound.begin(); it != bound.end(); ++it)
        q.setParam(it.key(), it.value());
    if (q.exec() != 1)
        throw DbError(QStringLiteral("the settings row is missing"));
}

} // namespace zorvik
