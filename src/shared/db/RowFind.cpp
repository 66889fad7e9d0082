/*
 * Searches a grid's query for a text by running the query again in the grid's order and testing
 * the cells row by row. first() and last() both go to find(), which turns the range [from, to)
 * into OFFSET and LIMIT and hands scan() the statement that selectSql() builds. scan() makes each
 * cell's shown text with cellText(), tests it with matches() and passes a matching row's index
 * back to find(). stopped() tells about the latest search alone, since each search resets the
 * flag.
 */
#include "shared/db/RowFind.h"

#include "shared/Environment.h"
#include "shared/db/Query.h"

#include <QVector>

namespace zorvik {

namespace {
constexpr int kProgressEvery = 4096;
}

QString RowFind::cellText(const QVariant& v, bool money)
{
    // Null and binary cells become empty text, which cannot match, because scan() returns early on
    // an empty search text.
    if (v.isNull() || v.typeId() == QMetaType::QByteArray)
        return QString();
    if (money) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? centsText(toCents(d)) : v.toString();
    }
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads 0.3, not
    // 0.30000000000000004.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

bool RowFind::matches(const QString& cell) const
{
    return whole ? cell.trimmed().compare(text, Qt::CaseInsensitive) == 0 : cell.contains(text, Qt::CaseInsensitive);
}

QString RowFind::selectSql() const
{
    QStringList cols;
    for (const QString& f : fields)
        cols << QLatin1Char('"') + QString(f).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    // Column c of the result is fields[c], as scan() expects. One arg() call fills both places, so
    // a %1 inside base stays as it is.
    QString sql = QStringLiteral("SELECT %1 FROM (%2)").arg(cols.join(QStringLiteral(", ")), base);
    if (!orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

namespace {

// Steps through rows [offset, offset + limit) (limit -1: to the end) and
// calls hit() with the index of each matching row; hit() returning false stops.
void scan(Database* db, const QString& sql, const QVariantMap& params, qint64 offset, qint64 limit,
          const RowFind& f, bool* stopped, const std::function<bool(qint64)>& hit)
{
    *stopped = false;
    if (f.fields.isEmpty() || f.text.isEmpty() || limit == 0)
        return;
    Query q(db);
    q.setSql(sql + QStringLiteral(" LIMIT :zv_limit OFFSET :zv_offset"));
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.setParam(QStringLiteral("zv_limit"), limit);
    q.setParam(QStringLiteral("zv_offset"), offset);
    q.open();
    QVector<bool> money(f.fields.size());
    for (int c = 0; c < f.fields.size(); ++c)
        money[c] = f.moneyFields.contains(f.fields[c]);
    for (qint64 row = offset; !q.eof(); ++row, q.next()) {
        // First true at row - offset = 4095, which reports 4096; the next report is 8192.
        if (f.progress && (row - offset) % kProgressEvery == kProgressEvery - 1 && !f.progress(row - offset + 1)) {
            *stopped = true;
            return;
        }
        for (int c = 0; c < money.size(); ++c) {
            if (f.matches(RowFind::cellText(q.value(c), money[c]))) {
                if (!hit(row))
                    return;
                break;
            }
        }
    }
}

} // namespace

qint64 RowFind::find(Database* db, qint64 from, qint64 to, bool lastHit) const
{
    qint64 found = -1;
    from = std::max<qint64>(from, 0);
    // From 10 to 25 gives a limit of 15; from 30 to 25 gives 0, so nothing is read and the result
    // is -1.
    scan(db, selectSql(), params, from, to < 0 ? -1 : std::max<qint64>(to - from, 0), *this, &stopped_, [&](qint64 row) {
        // For last() each later hit replaces found, so a search stopped by progress() still
        // returns the latest hit so far: ask stopped() as well.
        found = row;
        return lastHit;
    });
    return found;
}

qint64 RowFind::first(Database* db, qint64 from, qint64 to) const { return find(db, from, to, false); }

// The order cannot be reversed in general: the last hit in the range wins.
qint64 RowFind::last(Database* db, qint64 from, qint64 to) const { return find(db, from, to, true); }

} // namespace zorvik
