/*
 * Maps the exact text of a statement to the statement that reads its kept totals. keepTotals fills
 * the map and both public lookups go through kept(), which returns a copy of the text. One mutex
 * guards the map on every path, so registration and lookup may run on different threads.
 */
#include "shared/db/KeptTotals.h"

#include <QHash>
#include <QMutex>

namespace zorvik {

namespace {

struct Kept {
    QVector<QueryModel::TotalField> fields;
    QString sql;
};

QMutex& lock()
{
    static QMutex m;
    return m;
}

QHash<QString, Kept>& registry()
{
    static QHash<QString, Kept> r;
    return r;
}

} // namespace

void keepTotals(const QString& select, const QStringList& conditions, const QVector<QueryModel::TotalField>& fields,
                const QString& keptSelect)
{
    QMutexLocker hold(&lock());
    registry().insert(select, {fields, keptSelect});
    // Lookup compares the text exactly: condition "a = 1" is found only as select + " where a =
    // 1", with lower-case "where" and single spaces.
    for (const QString& c : conditions)
        registry().insert(select + QStringLiteral(" where ") + c, {fields, keptSelect + QStringLiteral(" WHERE ") + c});
}

namespace {
// The registered entry of a statement; fields: only when kept for exactly these.
std::optional<QString> kept(const QString& statement, const QVector<QueryModel::TotalField>* fields)
{
    QMutexLocker hold(&lock());
    const auto it = registry().constFind(statement);
    if (it == registry().constEnd() || (fields && it->fields != *fields))
        return std::nullopt;
    return it->sql;
}
} // namespace

std::optional<QString> keptTotals(const QString& statement, const QVector<QueryModel::TotalField>& fields)
{
    return kept(statement, &fields);
}

std::optional<QString> keptCount(const QString& statement) { return kept(statement, nullptr); }

} // namespace zorvik
