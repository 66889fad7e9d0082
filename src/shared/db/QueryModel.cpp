/*
 * Serves the rows of an SQL select to Qt views as a read-only table, holding only some pages of
 * them in memory. Setting a query reads the first page at once, which also yields the column
 * names. Later pages are read when a cell in them is asked for, by the cheapest route through the
 * known keys, and the least recently used ones are dropped. The number of rows may be unknown at
 * first; whichever count or totals statement finishes first supplies it and the table grows or
 * shrinks to match. Values changed in place lie over the pages and are worked into the totals
 * until the next query drops them.
 */
#include "shared/db/QueryModel.h"

#include "shared/Environment.h"
#include "shared/db/BackgroundReader.h"
#include "shared/db/Database.h"
#include "shared/db/KeptTotals.h"
#include "shared/db/Query.h"

#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zorvik {

QueryModel::QueryModel(Database* db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

void QueryModel::setQuery(const QString& base, const QString& orderBy, const QVariantMap& params)
{
    // Asking again for the statement already shown, with equal order and parameters, only
    // refreshes it. Other calls start over from the first page, without the aboutToReload() and
    // reloaded() signals.
    if (active_ && base == base_ && orderBy == wantedOrder() && params == params_) {
        refresh();
        return;
    }
    base_ = base;
    order_ = orderBy;
    params_ = params;
    startQuery();
}

// Another order shows the same records.
void QueryModel::setOrderBy(const QString& orderBy)
{
    if (sortsAside(orderBy)) {
        askSort(orderBy);
        return;
    }
    cancelSort();
    order_ = orderBy;
    // A model already showing rows goes through reload(), so listeners hear that the same records
    // come back in another order. One without rows simply starts.
    if (active_)
        reload();
    else
        startQuery();
}

void QueryModel::refresh()
{
    if (base_.isEmpty())
        return;
    // Sorted aside, the order is read anew; meanwhile the rows shown are
    // read again from their keys.
    if (isSorting() || (keyed_ && sortsAside(order_))) {
        askSort(wantedOrder());
        // Only the pages go. The row count, the sorted keys and the rows changed in place stay, so
        // the view keeps its shape and asks again for the cells it paints.
        if (keyed_ && rowCount_ > 0) {
            pages_.clear();
            passed_.clear();
            lastUse_.clear();
            emit dataChanged(index(0, 0), index(rowCount_ - 1, std::max(0, int(fields_.size()) - 1)));
        }
        return;
    }
    reload();
}

void QueryModel::reload()
{
    // Sent while the old rows can still be read, so a listener can note its current record before
    // the reset drops them.
    emit aboutToReload();
    reloading_ = true;
    try {
        startQuery();
    } catch (...) {
        // The flag must not outlast a failed query. In that case reloaded() is not sent and the
        // error goes on to the caller.
        reloading_ = false;
        throw;
    }
    reloading_ = false;
    emit reloaded();
}

// Builds a select over the records of the query that also meet the condition. The parameters of
// base_ still have to be bound by the caller.
QString QueryModel::whereSql(const QString& exprs, const QString& condition) const
{
    QString table, where;
    if (!singleTable(&table, &where))
        return QStringLiteral("SELECT %1 FROM (%2) WHERE %3").arg(exprs, base_, condition);
    // The query's own condition goes in parentheses, or an OR in it would bypass the added one: "a
    // = 1 or b = 2" with "id = :zv_key" becomes "(a = 1 or b = 2) AND id = :zv_key".
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
        .arg(exprs, table, where.isEmpty() ? QString() : QStringLiteral("(%1) AND ").arg(where), condition);
}

// Finds the zero-based row of a record, or -1 when it is not in the list. The pages in memory are
// tried first, then the database. It may settle the row count on the way and so insert or remove
// rows in the model.
int QueryModel::rowOfKey(const QVariant& key)
{
    if (!active_ || keyIndex_ < 0 || !key.isValid() || key.isNull())
        return -1;
    // The pages are not walked in row order, so the lowest matching row is kept rather than the
    // first one met. Entry 5 of page 2 is row 2 * pageSize + 5.
    int found = -1;
    for (auto it = pages_.cbegin(); it != pages_.cend(); ++it)
        for (int r = 0; r < it->size(); ++r)
            if (it->at(r).at(keyIndex_) == key && (found < 0 || it.key() * pageSize + r < found))
                found = it.key() * pageSize + r;
    if (found >= 0)
        return found;
    if (countKnown_ && rowCount_ <= pageSize)
        return -1; // every row is in memory
    const QString keyColumn = QStringLiteral("\"%1\"").arg(key_);
    const auto bound = [&](Query& q) {
        bindParams(q);
        q.setParam(QStringLiteral("zv_key"), key);
    };
    bool desc = false;
    qint64 row = -1;
    if (orderIsKey(&desc)) {
        // In key order the rows before it are those with a smaller key.
        Query there(db_);
        there.setSql(whereSql(QStringLiteral("count(*)"), keyColumn + QStringLiteral(" = :zv_key")));
        bound(there);
        there.open();
        // Without this check a key outside the list would still get a row, namely the place where
        // it would have stood.
        if (there.value(0).toLongLong() == 0)
            return -1;
        Query before(db_);
        // With 7 records before it the record stands at row 7, as rows count from zero. In
        // descending order the records before it are those with larger keys.
        before.setSql(whereSql(QStringLiteral("count(*)"), keyColumn + (desc ? QStringLiteral(" > :zv_key") : QStringLiteral(" < :zv_key"))));
        bound(before);
        before.open();
        row = before.value(0).toLongLong();
    } else {
        // Any other order: the keys in that order, up to the one looked for.
        if (keyed_) {
            // The sorted keys are whole numbers and the position of a key among them is its row. A
            // key that does not convert to a number cannot be there.
            bool ok = false;
            const qint64 k = key.toLongLong(&ok);
            const auto at = ok ? std::find(sortedKeys_.cbegin(), sortedKeys_.cend(), k) : sortedKeys_.cend();
            return at == sortedKeys_.cend() ? -1 : int(at - sortedKeys_.cbegin());
        }
        Query q(db_);
        q.setSql(QStringLiteral("SELECT %1 FROM (%2) ORDER BY %3").arg(keyColumn, base_, order_));
        bindParams(q);
        q.open();
        // The walk stops at the record, so its cost grows with how far down the list it stands.
        for (qint64 r = 0; !q.eof(); ++r, q.next()) {
            if (q.value(0) == key) {
                row = r;
                break;
            }
        }
        if (row < 0)
            return -1;
    }
    // Before the count is known rowCount_ covers just the first page, and a row beyond it would be
    // refused. Counting now extends the model so that the row can be returned.
    if (row >= rowCount_)
        ensureCount();
    return row < rowCount_ ? static_cast<int>(row) : -1;
}

int QueryModel::rowWithText(const QString& field, const QString& text)
{
    // The name is resolved to a column of the result first, so the SQL text is built from the
    // result's own field name, while the text looked for is bound as a parameter.
    const int column = fieldIndex(field);
    if (!active_ || column < 0 || keyIndex_ < 0)
        return -1;
    // The keys of the records holding it, then where each stands: a number
    // is the key of its record, so there is at most a handful.
    Query q(db_);
    q.setSql(whereSql(QStringLiteral("\"%1\"").arg(key_), QStringLiteral("\"%1\" = :zv_text").arg(fields_[column])));
    bindParams(q);
    q.setParam(QStringLiteral("zv_text"), text);
    q.open();
    QVariantList keys;
    for (; !q.eof(); q.next())
        keys << q.value(0);
    int found = -1;
    // Several records may hold the text; the topmost in the current order wins. Keys that
    // rowOfKey() cannot place are passed over.
    for (const QVariant& key : keys) {
        const int row = rowOfKey(key);
        if (row >= 0 && (found < 0 || row < found))
            found = row;
    }
    return found;
}

// Empties the list but keeps the statement, its parameters and the field names. As active_ is
// false afterwards, setting the same query again runs it afresh instead of refreshing.
void QueryModel::clear()
{
    beginResetModel();
    ++generation_;
    cancelTotals();
    cancelRowWithText();
    cancelSort();
    dropSortedKeys();
    giveCacheBack();
    active_ = false;
    countKnown_ = false;
    rowCount_ = 0;
    dropRows();
    endResetModel();
}

// Everything here is filed under a page or row number, which has a meaning only within one result
// in one order. It has to go as a whole whenever either changes.
void QueryModel::dropRows()
{
    pages_.clear();
    passed_.clear();
    lastUse_.clear();
    anchors_.clear();
    points_.clear();
    rowEdits_.clear();
}

// Runs the statement from the beginning within one model reset. The first page is read in the
// calling thread, and a failure is thrown on to the caller once the reset has been closed.
void QueryModel::startQuery()
{
    beginResetModel();
    ++generation_;
    cancelTotals();
    cancelRowWithText();
    cancelSort();
    dropSortedKeys();
    dropRows();
    active_ = false;
    countKnown_ = false;
    rowCount_ = 0;
    try {
        Query q(db_);
        bool desc = false;
        // In key order the first page uses the same form of statement as the later ones, which
        // fetchPage() continues from the keys found here.
        q.setSql(orderIsKey(&desc) ? keyedPageSql(QString(), desc ? QStringLiteral("DESC") : QStringLiteral("ASC"), pageSize, 0)
                                   : QStringLiteral("SELECT * FROM (%1) ORDER BY %2 LIMIT %3").arg(base_, order_).arg(pageSize));
        for (auto it = params_.begin(); it != params_.end(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        ++fetches_;
        fields_ = q.fieldNames();
        fieldIndex_.clear();
        // Names are looked up in lower case, and where two columns share a name the first one
        // keeps it.
        for (int i = 0; i < fields_.size(); ++i)
            if (!fieldIndex_.contains(fields_[i].toLower()))
                fieldIndex_.insert(fields_[i].toLower(), i);
        keyIndex_ = fieldIndex(key_);
        mapColumns();
        QVector<Row> rows = q.rows();
        active_ = true;
        // Until the count is known the list is as long as the page just read.
        rowCount_ = rows.size();
        if (!rows.isEmpty()) {
            // The first and last key of a page let fetchPage() read its neighbours from those keys
            // instead of counting rows from the start.
            if (keyIndex_ >= 0)
                anchors_.insert(0, {rows.first().at(keyIndex_), rows.last().at(keyIndex_)});
            pages_.insert(0, rows);
            lastUse_.insert(0, ++useClock_);
        }
        // A page that is not full proves that the result ends there, so its size is the count. A
        // full page leaves open whether more rows follow.
        countKnown_ = rows.size() < pageSize || readKeptCount();
        // A full page: the count and sums are read on the background
        // connection while the rows are laid out and painted. Not started
        // before the page is read: beside a search that finds a handful,
        // a second scan of the table only slows the first. Totals the
        // database keeps are read when the footer asks for them.
        if (!countKnown_ && !keptTotals(base_, footerFields_))
            readTotalsAhead();
    } catch (...) {
        cancelTotals();
        // Views have been told that a reset began, so it must be ended before the error leaves, or
        // they would stay in the middle of it.
        endResetModel();
        throw;
    }
    endResetModel();
    // Sent after the reset, when the model can be read again. With the count still open,
    // adoptCount() sends it later.
    if (countKnown_)
        emit countChanged(rowCount_);
}

// Takes the row count from a statement keptCount() offers for this query, if it has one. On false
// the count stays unknown and has to come from elsewhere.
bool QueryModel::readKeptCount()
{
    const auto sql = keptCount(base_);
    if (!sql)
        return false;
    try {
        Query q(db_);
        q.setSql(*sql);
        bindParams(q);
        q.open();
        // A kept figure may not take away rows already read: with 200 rows in memory and 190
        // reported, the list stays at 200.
        rowCount_ = static_cast<int>(std::max<qint64>(rowCount_, q.value(0).toLongLong()));
        return true;
    } catch (const DbError&) {
        // Counted the long way, as a statement the database does not keep.
        return false;
    }
}

// The count comes first and the sums follow in the order of the fields, which totalsFromValues()
// relies on. A money field "fee" and a plain field "days" give "count(*),sum(round(fee *
// 100)),sum(days)".
QString QueryModel::totalsExprs(const QVector<TotalField>& fields)
{
    QStringList exprs{QStringLiteral("count(*)")};
    // Money is summed in whole cents, row by row, as the rows in memory are.
    for (const TotalField& f : fields)
        exprs << (f.money ? QStringLiteral("sum(round(%1 * 100))") : QStringLiteral("sum(%1)")).arg(f.field);
    return exprs.join(u',');
}

QueryModel::Totals QueryModel::totalsFromValues(const QVector<TotalField>& fields, const QVariantList& values) const
{
    Totals t;
    t.rows = values.isEmpty() ? 0 : static_cast<int>(values.first().toLongLong());
    // The sum of field i stands one place further on, behind the count. Values 3, 1250 and 7.5
    // give 3 rows and the sums 1250 and 8. A sum that is null, as SQL gives over no rows, becomes
    // 0.
    for (int i = 0; i < fields.size(); ++i)
        t.sums << (i + 1 < values.size() ? qint64(std::llround(values[i + 1].toDouble())) : 0);
    return t;
}

namespace {
// A footer's sums over rows, as the database takes them: money in whole
// cents row by row, the rest summed and rounded once.
class RowSums {
public:
    explicit RowSums(const QVector<QueryModel::TotalField>& fields)
        : fields_(fields), cents_(fields.size(), 0), plain_(fields.size(), 0)
    {
    }
    void add(int i, const QVariant& v)
    {
        // Nulls are left out, as SQL's sum() leaves them out.
        if (v.isNull())
            return;
        if (fields_[i].money)
            cents_[i] += toCents(v.toDouble());
        else
            plain_[i] += v.toDouble();
    }
    // Plain values are rounded once at the end: three times 0.4 makes 1.2 and so 1, where rounding
    // each value first would give 0.
    qint64 sum(int i) const { return fields_[i].money ? cents_[i] : std::llround(plain_[i]); }
    QVector<qint64> sums() const
    {
        QVector<qint64> out;
        for (int i = 0; i < fields_.size(); ++i)
            out << sum(i);
        return out;
    }

private:
    // Held by reference, so the caller's list of fields must outlive this object.
    const QVector<QueryModel::TotalField>& fields_;
    QVector<qint64> cents_;
    QVector<double> plain_;
};
} // namespace

// Adds the totals up without the database, which works only when page 0 holds the whole list. An
// empty result means the caller has to ask the database.
std::optional<QueryModel::Totals> QueryModel::totalsFromMemory(const QVector<TotalField>& fields) const
{
    if (!active_ || !countKnown_)
        return std::nullopt;
    Totals t;
    t.rows = rowCount_;
    t.sums.fill(0, fields.size());
    // No page is stored for an empty list, so it is answered before page 0 is looked for.
    if (rowCount_ == 0)
        return t;
    auto it = pages_.constFind(0);
    // Fails for a list longer than one page, and also when page 0 has been dropped and not read
    // again yet.
    if (it == pages_.constEnd() || it->size() < rowCount_)
        return std::nullopt;
    RowSums sums(fields);
    for (int i = 0; i < fields.size(); ++i) {
        const int c = fieldIndex(fields[i].field);
        if (c < 0)
            return std::nullopt;
        for (int row = 0; row < it->size(); ++row) {
            // A row the window changed in place counts as it is shown.
            const auto edited = rowEdits_.constFind(row);
            sums.add(i, edited != rowEdits_.constEnd() && edited->contains(c) ? edited->value(c) : it->at(row).at(c));
        }
    }
    t.sums = sums.sums();
    return t;
}

// Turns totals read from the database into those of the list as displayed. It has to run before
// adoptCount(), since it also corrects the number of rows.
void QueryModel::countEditsAsShown(Totals& t, const QVector<TotalField>& fields)
{
    if (!rowEdits_.isEmpty() && keyIndex_ >= 0) {
        // The database's figures hold the changed records as they are stored
        // now, within the statement or no longer: they are taken out and the
        // rows put back as the list shows them.
        RowSums shown(fields);
        QVariantList keys;
        for (auto row = rowEdits_.cbegin(); row != rowEdits_.cend(); ++row) {
            // setRowValues() holds a changed row with all its columns, so the key and the summed
            // fields are at hand without reading its page.
            keys << row->value(keyIndex_);
            for (int i = 0; i < fields.size(); ++i)
                shown.add(i, row->value(fieldIndex(fields[i].field)));
        }
        // In slices: a statement takes at most 999 parameters, the statement's
        // own among them, and a librarian may change more rows than that
        // between two reloads.
        constexpr int kSlice = 500;
        Totals stored;
        stored.sums.fill(0, fields.size());
        // With 1200 changed rows the slices hold 500, 500 and 200 keys. The parameter names start
        // again at 0 in each slice, since each is a statement of its own.
        for (int from = 0; from < keys.size(); from += kSlice) {
            QStringList marks;
            const int to = std::min<int>(int(keys.size()), from + kSlice);
            for (int k = from; k < to; ++k)
                marks << QStringLiteral(":zv_shown%1").arg(k - from);
            Query q(db_);
            // The query's own condition applies here too, so a changed record that no longer meets
            // it is not taken out of totals that never included it.
            q.setSql(whereSql(totalsExprs(fields), QStringLiteral("\"%1\" IN (%2)").arg(key_, marks.join(u','))));
            bindParams(q);
            for (int k = from; k < to; ++k)
                q.setParam(marks[k - from], keys[k]);
            q.open();
            QVariantList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << q.value(i);
            const Totals slice = totalsFromValues(fields, values);
            stored.rows += slice.rows;
            for (int i = 0; i < fields.size() && i < slice.sums.size(); ++i)
                stored.sums[i] += slice.sums[i];
        }
        // With two changed rows of which one has left the statement, one stored row is taken out
        // and two are put back, so the count rises by one.
        t.rows += int(keys.size()) - stored.rows;
        // A total of 10000 with a changed row stored as 2000 and shown as 3000 becomes 11000.
        for (int i = 0; i < fields.size() && i < t.sums.size(); ++i)
            t.sums[i] += shown.sum(i) - stored.sums.value(i);
    }
    // A row changed in place never changes how many rows the list holds.
    if (!rowEdits_.isEmpty() && countKnown_)
        t.rows = rowCount_;
}

// Returns the totals if they are in memory or kept by the database. An empty result means that
// they are still being read, or that there is no active query.
std::optional<QueryModel::Totals> QueryModel::requestTotals(const QVector<TotalField>& fields)
{
    // A read started along with the query for the same fields is left to finish rather than
    // cancelled and begun again. The mark is cleared in either case, so this happens once for each
    // such read.
    const bool takeOver = totalsFromQuery_ && totalsTicket_ != 0 && fields == totalsFields_;
    totalsFromQuery_ = false;
    if (takeOver)
        return std::nullopt;
    cancelTotals();
    if (!active_)
        return std::nullopt;
    if (auto t = totalsFromMemory(fields))
        return t;
    if (const auto kept = keptTotals(base_, fields)) {
        try {
            return readTotalsWith(*kept, fields);
        } catch (const DbError&) {
            // Read the long way instead, which reports a failure to the footer.
        }
    }
    readTotals(fields);
    return std::nullopt;
}

// Reads the totals in the calling thread and settles the row count with them. The statement must
// yield the count first and then one sum per field, in order.
QueryModel::Totals QueryModel::readTotalsWith(const QString& sql, const QVector<TotalField>& fields)
{
    Query q(db_);
    q.setSql(sql);
    bindParams(q);
    q.open();
    QVariantList values;
    for (int i = 0; i < q.fieldCount(); ++i)
        values << q.value(i);
    Totals t = totalsFromValues(fields, values);
    countEditsAsShown(t, fields);
    adoptCount(t.rows);
    return t;
}

bool QueryModel::totalsKept(const QVector<TotalField>& fields) const { return keptTotals(base_, fields).has_value(); }

QString QueryModel::totalsSql(const QVector<TotalField>& fields) const
{
    if (const auto kept = keptTotals(base_, fields))
        return *kept;
    return aggregateSql(totalsExprs(fields));
}

// For callers that cannot wait for a background read. Unlike requestTotals() it lets a failing
// statement's error through.
QueryModel::Totals QueryModel::totalsNow(const QVector<TotalField>& fields)
{
    if (auto t = totalsFromMemory(fields))
        return *t;
    return readTotalsWith(totalsSql(fields), fields);
}

void QueryModel::ensureCount()
{
    if (!active_ || countKnown_)
        return;
    Query q(db_);
    q.setSql(keptCount(base_).value_or(aggregateSql(QStringLiteral("count(*)"))));
    bindParams(q);
    q.open();
    Totals t;
    t.rows = static_cast<int>(q.value(0).toLongLong());
    // With no fields given, only the number of rows is corrected for the changed ones.
    countEditsAsShown(t, {});
    adoptCount(t.rows);
}

void QueryModel::adoptCount(int n)
{
    // Set before the signals below, so a listener that asks for the count in turn does not start
    // another one.
    countKnown_ = true;
    // Sorted aside, the rows are the keys read (a record added since shows
    // once the list is read again).
    if (keyed_)
        n = rowCount_;
    // The rows already there keep their places and only the tail changes: from 200 to 1450, rows
    // 200 to 1449 are inserted; from 200 to 180, rows 180 to 199 are removed.
    if (n > rowCount_) {
        beginInsertRows({}, rowCount_, n - 1);
        rowCount_ = n;
        endInsertRows();
    } else if (n < rowCount_) {
        beginRemoveRows({}, n, rowCount_ - 1);
        rowCount_ = n;
        endRemoveRows();
    }
    emit countChanged(rowCount_);
}

QVariantList QueryModel::aggregate(const QStringList& exprs)
{
    QVariantList out;
    if (!active_ || exprs.isEmpty())
        return out;
    // While the count is unknown it is fetched in the same statement, which saves another pass
    // over the table. It then stands first and shifts the wanted values by one.
    const bool withCount = !countKnown_;
    Query q(db_);
    q.setSql(aggregateSql((withCount ? QStringLiteral("count(*),") : QString()) + exprs.join(u',')));
    bindParams(q);
    q.open();
    const int first = withCount ? 1 : 0;
    for (int i = 0; i < exprs.size(); ++i)
        out << q.value(first + i);
    // Done after the values have been copied out, because the signals it sends may make listeners
    // run code of their own.
    if (withCount)
        adoptCount(static_cast<int>(q.value(0).toLongLong()));
    return out;
}

// Recognises "select * from" one table with an optional condition: "select * from loans where due
// < :d" gives "loans" and "due < :d". A column list or a join does not match, and the outputs are
// then left untouched.
bool QueryModel::singleTable(QString* table, QString* where) const
{
    static const QRegularExpression single(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(?:where\\s+(.+))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = single.match(base_);
    if (!m.hasMatch())
        return false;
    *table = m.captured(1);
    *where = m.captured(2).trimmed();
    return true;
}

// Registers a narrower select to stand in for the given one when totals are taken. It must yield
// the same records, with the columns that conditions and sums refer to. An empty one removes the
// entry.
void QueryModel::setTotalsSelect(const QString& select, const QString& narrow)
{
    if (narrow.isEmpty())
        totalsSelects_.remove(select);
    else
        totalsSelects_.insert(select, narrow);
}

QString QueryModel::aggregateSql(const QString& exprs) const
{
    for (auto it = totalsSelects_.begin(); it != totalsSelects_.end(); ++it) {
        const QString rest = base_.mid(it.key().size());
        // What follows the select must be nothing or a condition. Otherwise "select * from loan"
        // would also match the start of "select * from loans where ...", leaving "s where ..."
        // behind.
        if (base_.startsWith(it.key()) && (rest.isEmpty() || rest.startsWith(QStringLiteral(" where "))))
            return QStringLiteral("SELECT %1 FROM (%2%3)").arg(exprs, it.value(), rest);
    }
    // Over all columns of one table the totals are taken from the table
    // itself with the condition as it stands, so that a covering index on
    // the condition's and the summed columns serves them without a row
    // lookup, rather than a scan of every row through a subquery.
    QString table, where;
    if (!singleTable(&table, &where))
        return QStringLiteral("SELECT %1 FROM (%2)").arg(exprs, base_);
    if (where.isEmpty())
        return QStringLiteral("SELECT %1 FROM %2").arg(exprs, table);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(exprs, table, where);
}

// Builds the statement for one page in key order, optionally starting from a key. With the
// direction reversed the rows arrive last first, and the caller has to turn them round.
QString QueryModel::keyedPageSql(const QString& keyCondition, const QString& direction, int limit, qint64 offset) const
{
    QString table, where;
    if (!singleTable(&table, &where)) {
        return QStringLiteral("SELECT * FROM (%1)%2 ORDER BY %3 %4 LIMIT %5 OFFSET %6")
            .arg(base_, keyCondition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + keyCondition, key_, direction)
            .arg(limit)
            .arg(offset);
    }
    // The keys of the page first, from an index where the condition has one,
    // then only those rows: a filter over a large table never sorts whole rows.
    QStringList conditions;
    // The parentheses keep an OR in the query's condition from reaching past the key condition
    // joined to it.
    if (!where.isEmpty())
        conditions << QStringLiteral("(%1)").arg(where);
    if (!keyCondition.isEmpty())
        conditions << keyCondition;
    // The order is given twice: inside it decides which keys make up the page, outside it sorts
    // the rows, since IN promises no order.
    return QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT %2 FROM %1%3 ORDER BY %2 %4 LIMIT %5 OFFSET %6)"
                          " ORDER BY %2 %4")
        .arg(table, key_,
             conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
             direction)
        .arg(limit)
        .arg(offset);
}

void QueryModel::bindParams(Query& q) const
{
    for (auto it = params_.begin(); it != params_.end(); ++it)
        q.setParam(it.key(), it.value());
}

// True only for an order by the key alone, whatever its letter case. With the key "id", "ID desc"
// qualifies and "id, name" does not. The direction is written only when the answer is true.
bool QueryModel::orderIsKey(const QString& order, bool* descending) const
{
    const QString o = order.trimmed().toLower();
    if (o == key_.toLower() || o == key_.toLower() + QStringLiteral(" asc")) {
        *descending = false;
        return true;
    }
    if (o == key_.toLower() + QStringLiteral(" desc")) {
        *descending = true;
        return true;
    }
    return false;
}

QVector<QueryModel::Row> QueryModel::runPage(const QString& sql, const QVariantMap& extra) const
{
    Query q(db_);
    q.setSql(sql);
    for (auto it = params_.begin(); it != params_.end(); ++it)
        q.setParam(it.key(), it.value());
    for (auto it = extra.begin(); it != extra.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    ++fetches_;
    return q.rows();
}

QVector<QueryModel::Row> QueryModel::fetchPage(int p) const
{
    const int first = p * pageSize;
    // The last page may be short: with pages of 100 and 250 rows, page 2 wants 50.
    const int want = std::min(pageSize, rowCount_ - first);
    if (want <= 0)
        return {};
    if (keyed_)
        return sortedPage(first, want);
    bool desc = false;
    if (keyIndex_ >= 0 && orderIsKey(&desc)) {
        // Start from the nearest page whose keys are known, or from the end.
        const QString key = key_;
        const QString fwd = desc ? QStringLiteral("<") : QStringLiteral(">");
        const QString bwd = desc ? QStringLiteral(">") : QStringLiteral("<");
        const QString ascWord = desc ? QStringLiteral("DESC") : QStringLiteral("ASC");
        const QString revWord = desc ? QStringLiteral("ASC") : QStringLiteral("DESC");
        // A cost is the number of rows the statement has to step over before the page begins. The
        // route with the lowest cost is taken.
        qint64 bestCost = first; // plain offset from the start
        enum { FromStart, AfterAnchor, BeforeAnchor, FromEnd } how = FromStart;
        int anchorPage = -1;
        auto below = anchors_.upperBound(p);
        if (below != anchors_.begin()) {
            --below;
            // With pages of 100, page 10 after known page 7 costs 1000 - 800 = 200, the rows of
            // pages 8 and 9. A page's own entry gives a negative cost and is ruled out below.
            const qint64 cost = first - (below.key() + 1) * qint64(pageSize);
            if (cost >= 0 && cost < bestCost) {
                bestCost = cost;
                how = AfterAnchor;
                anchorPage = below.key();
            }
        }
        auto above = anchors_.upperBound(p);
        if (above != anchors_.end()) {
            // Counted backwards from the first key of the page above: for page 10 and known page
            // 12 that is 1200 - 1100 = 100, the rows of page 11.
            const qint64 cost = above.key() * qint64(pageSize) - (first + want);
            if (cost >= 0 && cost < bestCost) {
                bestCost = cost;
                how = BeforeAnchor;
                anchorPage = above.key();
            }
        }
        if (countKnown_) {
            // Stepping back from the end needs the true number of rows. The last page costs
            // nothing this way.
            const qint64 cost = rowCount_ - (first + want);
            if (cost >= 0 && cost < bestCost) {
                bestCost = cost;
                how = FromEnd;
            }
        }
        // A row whose key a lookup found: its page is read from its key.
        const auto point = points_.lowerBound(first);
        // Looks at the nearest known row at or after the start of the page and the one before it.
        // The first that beats the best cost so far is used at once.
        for (auto pt : {point, point == points_.begin() ? points_.end() : std::prev(point)}) {
            if (pt == points_.end())
                continue;
            const qint64 r = pt.key();
            // For rows 1000 to 1099, a known row 990 costs 10 and a known row 1105 costs 6. One
            // within the page costs nothing.
            const qint64 cost = r < first ? first - r : r >= first + want ? r - (first + want - 1) : 0;
            if (cost >= bestCost)
                continue;
            const QVariantMap at{{QStringLiteral(":zv_anchor"), pt.value()}};
            QVector<Row> rows;
            if (r < first) {
                // The comparison includes the known row itself, since the cost counts it among the
                // rows stepped over. The routes by page keys below exclude their key, as it
                // belongs to another page.
                rows = runPage(keyedPageSql(QStringLiteral("%1 %2= :zv_anchor").arg(key, fwd), ascWord, want, cost), at);
            } else if (cost > 0) {
                rows = runPage(keyedPageSql(QStringLiteral("%1 %2= :zv_anchor").arg(key, bwd), revWord, want, cost), at);
                std::reverse(rows.begin(), rows.end());
            } else {
                // The known row splits the page: with row 1040 in rows 1000 to 1099, the 40 before
                // it are read backwards and turned round, then 60 are read from it onwards.
                if (r > first) {
                    rows = runPage(keyedPageSql(QStringLiteral("%1 %2 :zv_anchor").arg(key, bwd), revWord, int(r - first), 0), at);
                    std::reverse(rows.begin(), rows.end());
                }
                rows += runPage(keyedPageSql(QStringLiteral("%1 %2= :zv_anchor").arg(key, fwd), ascWord, int(first + want - r), 0), at);
            }
            return rows;
        }
        QVector<Row> rows;
        switch (how) {
        case FromStart:
            rows = runPage(keyedPageSql(QString(), ascWord, want, first), {});
            break;
        case AfterAnchor:
            rows = runPage(keyedPageSql(QStringLiteral("%1 %2 :zv_anchor").arg(key, fwd), ascWord, want, bestCost),
                           {{QStringLiteral(":zv_anchor"), anchors_.value(anchorPage).second}});
            break;
        case BeforeAnchor:
            // Read against the list's direction so that the offset counts from the known key, then
            // turned round into list order.
            rows = runPage(keyedPageSql(QStringLiteral("%1 %2 :zv_anchor").arg(key, bwd), revWord, want, bestCost),
                           {{QStringLiteral(":zv_anchor"), anchors_.value(anchorPage).first}});
            std::reverse(rows.begin(), rows.end());
            break;
        case FromEnd:
            rows = runPage(keyedPageSql(QString(), revWord, want, bestCost), {});
            std::reverse(rows.begin(), rows.end());
            break;
        }
        return rows;
    }
    // In an order other than the key's there is nothing to start from, so the database sorts the
    // result and steps over all earlier rows for each page.
    return runPage(QStringLiteral("SELECT * FROM (%1) ORDER BY %2 LIMIT %3 OFFSET %4").arg(base_, order_).arg(want).arg(first),
                   {});
}

// Returns a page from memory or reads it, or null when the read fails. A failure is not
// remembered, so the next call tries again. Use the pointer before calling this again, as storing
// another page may move the entries.
const QVector<QueryModel::Row>* QueryModel::page(int p) const
{
    auto it = pages_.find(p);
    if (it == pages_.end()) {
        QVector<Row> rows;
        try {
            rows = fetchPage(p);
        } catch (const DbError&) {
            return nullptr;
        }
        // Made room for before the insertion: a removal may move the
        // hash's other entries.
        if (passing_) {
            // While passing, pages read on the way go out first in, first out, so a long drag does
            // not push out the pages held before it.
            passed_ << p;
            while (passed_.size() > passingPages) {
                const int passed = passed_.takeFirst();
                pages_.remove(passed);
                lastUse_.remove(passed);
            }
        }
        if (pages_.size() >= maxPages) {
            auto oldest = std::min_element(lastUse_.begin(), lastUse_.end());
            pages_.remove(oldest.key());
            lastUse_.erase(oldest);
        }
        // These keys stay when the page itself is dropped, so a later read nearby can still start
        // from them.
        if (keyIndex_ >= 0 && !rows.isEmpty())
            anchors_.insert(p, {rows.first().at(keyIndex_), rows.last().at(keyIndex_)});
        it = pages_.insert(p, rows);
    }
    // A counter rather than a time: the page with the lowest number was used longest ago and goes
    // first when room is needed.
    lastUse_[p] = ++useClock_;
    return &it.value();
}

// Switches the sparing mode for a fast walk through a long list on or off. While on, few pages are
// kept and the database cache is held small; switching it off restores the cache.
void QueryModel::setPassing(bool passing)
{
    // Pages still listed stay in memory but from now on count as ordinary ones, dropped only by
    // their last use.
    passed_.clear();
    if (!passing) {
        passing_ = false;
        giveCacheBack();
        return;
    }
    // Only over a list longer than the kept pages, in key order or shown
    // from its sorted keys, where each page is read by keys and the walk goes
    // on through the table; in another order every page is sorted out of
    // the whole result again, which the cache and the kept pages may hold.
    bool desc = false;
    if (passing_ || !active_ || rowCount_ <= maxPages * pageSize || keyIndex_ < 0 || !(keyed_ || orderIsKey(&desc)))
        return;
    passing_ = true;
    try {
        const int kib = db_->cacheKib();
        if (kib > passingCacheKib) {
            db_->setCacheKib(passingCacheKib);
            // Noted only after the cache was really made smaller, so giveCacheBack() restores
            // nothing that was not changed.
            heldCacheKib_ = kib;
        }
    } catch (const DbError&) {
        // The cache keeps its size: the drag only costs memory.
    }
}

void QueryModel::giveCacheBack()
{
    // Zero means that the cache was not reduced, so this may be called at any time, as clear()
    // does.
    if (heldCacheKib_ == 0)
        return;
    try {
        db_->setCacheKib(heldCacheKib_);
    } catch (const DbError&) {
    }
    heldCacheKib_ = 0;
#ifdef __GLIBC__
    // The pages the cache dropped lie scattered among live blocks, where
    // the allocator does not give them back by itself.
    malloc_trim(0);
#endif
}

int QueryModel::fieldIndex(const QString& name) const { return fieldIndex_.value(name.toLower(), -1); }

QVariant QueryModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount_ || column < 0 || column >= fields_.size())
        return {};
    // Changed values come before the page, so showing them needs no read and they survive the page
    // being dropped.
    if (const auto edited = rowEdits_.constFind(row); edited != rowEdits_.constEnd() && edited->contains(column))
        return edited->value(column);
    const auto* pg = page(row / pageSize);
    if (!pg)
        return {};
    const int r = row % pageSize;
    // A page can hold fewer rows than the count promises, for instance when records were deleted
    // after the counting. Such cells stay empty.
    if (r >= pg->size())
        return {};
    return pg->at(r).value(column);
}

QVariant QueryModel::value(int row, const QString& field) const { return value(row, fieldIndex(field)); }

// Changes what a row shows, without writing to the database. The values last until dropRows(), and
// names the result does not have are ignored.
void QueryModel::setRowValues(int row, const QVariantMap& values)
{
    if (row < 0 || row >= rowCount_)
        return;
    // From its first change on the row is held whole as shown: it stays the
    // same record with the same figures whatever pages are read again.
    if (!rowEdits_.contains(row)) {
        QHash<int, QVariant> held;
        // The whole row is gathered before it is entered in rowEdits_, so that value() still reads
        // it from its page.
        for (int c = 0; c < fields_.size(); ++c)
            held.insert(c, value(row, c));
        rowEdits_.insert(row, held);
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        if (const int c = fieldIndex(it.key()); c >= 0)
            rowEdits_[row].insert(c, it.value());
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void QueryModel::setCaptions(const QMap<QString, QString>& captions)
{
    captions_.clear();
    // Kept in lower case because headerData() looks captions up that way.
    for (auto it = captions.begin(); it != captions.end(); ++it)
        captions_.insert(it.key().toLower(), it.value());
    if (!fields_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, fields_.size() - 1);
}

// Turns the lists of field names into one entry per column, so painting a cell needs no lookup by
// name. It has to run after each query, as the columns may have moved, and after each change of a
// list. Names not in the result are skipped.
void QueryModel::mapColumns()
{
    moneyColumn_.fill(false, fields_.size());
    for (const QString& m : money_) {
        const int i = fieldIndex(m);
        if (i >= 0)
            moneyColumn_[i] = true;
    }
    percentColumn_.fill(false, fields_.size());
    for (const QString& f : percent_) {
        const int i = fieldIndex(f);
        if (i >= 0)
            percentColumn_[i] = true;
    }
    checkColumn_.fill(false, fields_.size());
    for (const QString& f : check_) {
        const int i = fieldIndex(f);
        if (i >= 0)
            checkColumn_[i] = true;
    }
    // Zero stands for no alignment of its own, and data() then falls back on its default for the
    // column.
    columnAlignment_.fill(0, fields_.size());
    for (auto it = alignments_.begin(); it != alignments_.end(); ++it) {
        const int i = fieldIndex(it.key());
        if (i >= 0)
            columnAlignment_[i] = it.value();
    }
}

void QueryModel::setMoneyFields(const QStringList& fields)
{
    money_ = fields;
    mapColumns();
}

void QueryModel::setPercentFields(const QStringList& fields)
{
    percent_ = fields;
    mapColumns();
}

void QueryModel::setCheckFields(const QStringList& fields)
{
    check_ = fields;
    mapColumns();
}

void QueryModel::setFieldAlignments(const QMap<QString, int>& alignments)
{
    alignments_ = alignments;
    mapColumns();
    if (rowCount_ > 0 && !fields_.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount_ - 1, fields_.size() - 1), {Qt::TextAlignmentRole});
}

void QueryModel::setRowColor(std::function<QColor(const QueryModel&, int)> f) { rowColor_ = std::move(f); }

// A table has no rows below a cell, so a valid parent has none.
int QueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount_; }
int QueryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fields_.size(); }

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = value(index.row(), index.column());
        if (v.isNull())
            return QString();
        if (index.column() < moneyColumn_.size() && moneyColumn_[index.column()]) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // Text in a money column that is not a number is shown as it stands rather than as a
            // zero amount.
            return ok ? centsText(toCents(d)) : v.toString();
        }
        // Such a column shows only its box. The value behind it is still there under the edit
        // role.
        if (isCheckColumn(index.column()))
            return QString();
        if (index.column() < percentColumn_.size() && percentColumn_[index.column()])
            return QString::number(v.toDouble(), 'f', 2) + QLatin1Char('%');
        // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 shows as 0.3.
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        if (v.typeId() == QMetaType::QByteArray)
            return QString();
        return v.toString();
    }
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::CheckStateRole:
        if (!isCheckColumn(index.column()))
            return {};
        // Only the value 1 ticks the box; 0, 2 and null leave it empty.
        return value(index.row(), index.column()).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole:
        if (rowColor_) {
            const QColor c = rowColor_(*this, index.row());
            // An invalid colour means no choice, and the view then uses its own.
            if (c.isValid())
                return c;
        }
        return {};
    case Qt::TextAlignmentRole: {
        // An alignment set for the field goes before the right alignment that money columns get.
        if (index.column() < columnAlignment_.size() && columnAlignment_[index.column()] != 0)
            return columnAlignment_[index.column()];
        if (index.column() < moneyColumn_.size() && moneyColumn_[index.column()])
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 for the reader.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= fields_.size())
        return {};
    // A field without a caption is headed by its own name.
    return captions_.value(fields_[section].toLower(), fields_[section]);
}

} // namespace zorvik
