#include "shared/db/QueryModel.h"

#include "shared/db/BackgroundReader.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"

#include <QRegularExpression>
#include <algorithm>

// The reads of a list that run on the background connection: its totals,
// the row of a scanned number, and the keys of every row in another order.

namespace zorvik {

void QueryModel::readTotalsAhead()
{
    readTotals(footerFields_);
    // Taken over by the footer's own request for the same sums.
    totalsFromQuery_ = true;
}

void QueryModel::readTotals(const QVector<TotalField>& fields)
{
    BackgroundReader& reader = db_->backgroundReader();
    if (!readerConnection_)
        readerConnection_ = connect(&reader, &BackgroundReader::finished, this, &QueryModel::totalsArrived);
    totalsFields_ = fields;
    totalsTicket_ = reader.read(this, totalsSql(fields), params_);
}

void QueryModel::cancelTotals()
{
    totalsFromQuery_ = false;
    if (totalsTicket_ == 0)
        return;
    totalsTicket_ = 0;
    db_->backgroundReader().cancel(this);
}

void QueryModel::totalsArrived(quint64 ticket, const QVariantList& values, const QString& error)
{
    if (ticket != totalsTicket_ || ticket == 0)
        return;
    totalsTicket_ = 0;
    if (!error.isEmpty() || values.isEmpty()) {
        emit totalsFailed();
        return;
    }
    Totals t = totalsFromValues(totalsFields_, values);
    try {
        countEditsAsShown(t, totalsFields_);
    } catch (const DbError&) {
        emit totalsFailed();
        return;
    }
    adoptCount(t.rows);
    emit totalsReady(t);
}

QString QueryModel::rowWithTextSql(const QString& field) const
{
    // The rows before a record are those that sort before it, term by term:
    // equal on the terms ahead, then before on this one, NULL first going
    // up and last going down, as the engine sorts. The key ends the order,
    // so no two rows tie and the count is the row the list shows it in.
    static const QRegularExpression term(QStringLiteral(R"re(^"?([A-Za-z_][A-Za-z0-9_]*)"?(?:\s+(asc|desc))?$)re"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList columns, before, equalAhead;
    bool reachesKey = false;
    for (const QString& part : order_.split(u',')) {
        const auto m = term.match(part.trimmed());
        if (!m.hasMatch() || fieldIndex(m.captured(1)) < 0)
            return QString();
        const QString c = QStringLiteral("\"%1\"").arg(fields_[fieldIndex(m.captured(1))]);
        const QString outer = QStringLiteral("zv_m.") + c;
        const bool desc = m.captured(2).compare(QStringLiteral("desc"), Qt::CaseInsensitive) == 0;
        const QString earlier = desc ? QStringLiteral("(%1 > %2 OR (%1 IS NOT NULL AND %2 IS NULL))")
                                     : QStringLiteral("(%1 < %2 OR (%1 IS NULL AND %2 IS NOT NULL))");
        before << QStringList(equalAhead + QStringList{earlier.arg(c, outer)}).join(QStringLiteral(" AND "));
        equalAhead << QStringLiteral("%1 IS %2").arg(c, outer);
        columns << c;
        if (m.captured(1).compare(key_, Qt::CaseInsensitive) == 0) {
            reachesKey = true;
            break;
        }
    }
    if (!reachesKey)
        return QString();
    columns.removeDuplicates();
    const QString count = whereSql(QStringLiteral("count(*)"), QStringLiteral("(%1)").arg(before.join(QStringLiteral(" OR "))));
    const QString matches = whereSql(columns.join(u','), QStringLiteral("\"%1\" = :zv_text").arg(field));
    // The row with its key, which then finds the page around it (no row: none).
    return QStringLiteral("SELECT (%1) AS zv_row, zv_m.\"%3\" FROM (%2) zv_m ORDER BY zv_row LIMIT 1").arg(count, matches, key_);
}

std::optional<int> QueryModel::requestRowWithText(const QStringList& fields, const QString& text)
{
    cancelRowWithText();
    QStringList present;
    for (const QString& f : fields)
        if (fieldIndex(f) >= 0)
            present << fields_[fieldIndex(f)];
    if (!active_ || keyIndex_ < 0 || present.isEmpty())
        return -1;
    const auto atOnce = [&] {
        for (const QString& f : present)
            if (const int row = rowWithText(f, text); row >= 0)
                return row;
        return -1;
    };
    // Every row in memory, or an order only the rows themselves can tell.
    if ((countKnown_ && rowCount_ <= pageSize) || (!keyed_ && rowWithTextSql(present.first()).isEmpty()))
        return atOnce();
    lookupFields_ = present;
    lookupAllFields_ = present;
    lookupText_ = text;
    askRowWithText();
    return std::nullopt;
}

void QueryModel::connectReader()
{
    BackgroundReader& reader = db_->backgroundReader();
    if (!lookupConnection_)
        lookupConnection_ = connect(&reader, &BackgroundReader::finished, this, &QueryModel::rowWithTextArrived);
    if (!keysConnection_)
        keysConnection_ = connect(&reader, &BackgroundReader::keysFinished, this, &QueryModel::keysArrived);
}

void QueryModel::askRowWithText()
{
    connectReader();
    BackgroundReader& reader = db_->backgroundReader();
    QVariantMap params = params_;
    params.insert(QStringLiteral("zv_text"), lookupText_);
    // A requester of its own: the totals read beside it go on. Over sorted
    // keys the records holding the number are enough: where each stands is
    // in the keys.
    const QString field = lookupFields_.first();
    lookupTicket_ = keyed_
        ? reader.readKeys(&lookupTicket_, whereSql(QStringLiteral("\"%1\"").arg(key_), QStringLiteral("\"%1\" = :zv_text").arg(field)), params)
        : reader.read(&lookupTicket_, rowWithTextSql(field), params);
}

void QueryModel::cancelRowWithText()
{
    if (lookupTicket_ == 0)
        return;
    lookupTicket_ = 0;
    db_->backgroundReader().cancel(&lookupTicket_);
}

std::optional<QString> QueryModel::lookupAnswered(quint64 ticket, const QString& error)
{
    if (ticket != lookupTicket_ || ticket == 0)
        return std::nullopt;
    lookupTicket_ = 0;
    if (!error.isEmpty()) {
        emit rowWithTextFailed(lookupText_, error);
        return std::nullopt;
    }
    return lookupText_;
}

bool QueryModel::askNextField(qint64 row)
{
    if (row >= 0 || lookupFields_.size() < 2)
        return false;
    lookupFields_.removeFirst();
    askRowWithText();
    return true;
}

void QueryModel::rowWithTextArrived(quint64 ticket, const QVariantList& values, const QString& error)
{
    const auto answered = lookupAnswered(ticket, error);
    if (!answered)
        return;
    const QString text = *answered;
    qint64 row = values.value(0).isValid() ? values.first().toLongLong() : -1;
    if (row >= 0 && values.value(1).isValid())
        points_.insert(row, values.value(1));
    if (askNextField(row))
        return;
    if (row >= rowCount_ && !countKnown_) {
        try {
            ensureCount();
        } catch (const DbError& e) {
            emit rowWithTextFailed(text, e.text());
            return;
        }
    }
    emit rowWithTextFound(text, row < rowCount_ ? static_cast<int>(row) : -1);
}


void QueryModel::keysArrived(quint64 ticket, const QVector<qint64>& keys, const QString& error)
{
    if (ticket == 0)
        return;
    if (ticket == sortTicket_) {
        sortTicket_ = 0;
        if (error.isEmpty())
            sortArrived(keys);
        emit sortingChanged(false);
        if (!error.isEmpty())
            emit sortFailed(error);
        return;
    }
    const auto answered = lookupAnswered(ticket, error);
    if (!answered)
        return;
    const qint64 row = firstRowOfKeys(keys);
    if (!askNextField(row))
        emit rowWithTextFound(*answered, row < rowCount_ ? static_cast<int>(row) : -1);
}

qint64 QueryModel::firstRowOfKeys(const QVector<qint64>& keys) const
{
    // A number names one record, or a handful: one pass over the keys.
    if (keys.isEmpty())
        return -1;
    for (qint64 r = 0; r < sortedKeys_.size(); ++r)
        if (std::find(keys.begin(), keys.end(), sortedKeys_[r]) != keys.end())
            return r;
    return -1;
}

bool QueryModel::sortsAside(const QString& order) const
{
    bool desc = false;
    return active_ && keyIndex_ >= 0 && !orderIsKey(order, &desc) && !(countKnown_ && rowCount_ <= pageSize);
}

QString QueryModel::sortedKeysSql(const QString& order) const
{
    // From the table itself where the statement is one table's, so that an
    // index on the sorted column serves the order without a sort.
    // A column without an index is sorted whole, in memory (no sorted value
    // may reach the disk in the clear). Without a limit the engine keeps
    // one allocation per row in its sort list, 64 MB on a million short
    // values; with a limit, even none (-1), it builds a b-tree of full
    // pages instead, 35 MB, at twice the time.
    QString table, where;
    if (!singleTable(&table, &where))
        return QStringLiteral("SELECT \"%1\" FROM (%2) ORDER BY %3 LIMIT -1").arg(key_, base_, order);
    return QStringLiteral("SELECT \"%1\" FROM %2%3 ORDER BY %4 LIMIT -1")
        .arg(key_, table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, order);
}

void QueryModel::askSort(const QString& order)
{
    connectReader();
    const bool started = sortTicket_ == 0;
    sortOrder_ = order;
    // The pages shown in the new order are read again by their keys anyway:
    // the writer's cache gives its room to the sort rather than add to it.
    db_->releaseMemory();
    // A requester of its own: this drops the older order, the totals and a
    // lookup go on.
    sortTicket_ = db_->backgroundReader().readKeys(&sortTicket_, sortedKeysSql(order), params_,
                                                   countKnown_ ? rowCount_ + pageSize : 0, true);
    if (started)
        emit sortingChanged(true);
}

void QueryModel::cancelSort()
{
    if (sortTicket_ == 0)
        return;
    sortTicket_ = 0;
    db_->backgroundReader().cancel(&sortTicket_);
    emit sortingChanged(false);
}

void QueryModel::sortArrived(const QVector<qint64>& keys)
{
    // A number asked for in the order shown until now is asked again in
    // this one (the reads run in turn: its answer would come after).
    const bool relookup = lookupTicket_ != 0;
    cancelRowWithText();
    emit aboutToReload();
    reloading_ = true;
    beginResetModel();
    ++generation_;
    dropRows();
    order_ = sortOrder_;
    sortedKeys_ = keys;
    keyed_ = true;
    rowCount_ = int(keys.size());
    countKnown_ = true;
    endResetModel();
    reloading_ = false;
    emit reloaded();
    emit countChanged(rowCount_);
    if (relookup && !lookupAllFields_.isEmpty()) {
        lookupFields_ = lookupAllFields_;
        askRowWithText();
    }
}

void QueryModel::dropSortedKeys()
{
    keyed_ = false;
    sortedKeys_ = QVector<qint64>();
}

QVector<QueryModel::Row> QueryModel::sortedPage(int first, int count) const
{
    // The page's records by their keys (integers of the list's own, written
    // into the statement), put in the order of the keys. A record removed
    // since the sort leaves its row empty until the list is read again.
    const int n = std::max(0, std::min<int>(count, int(sortedKeys_.size()) - first));
    QHash<qint64, int> at;
    QStringList keys;
    for (int i = 0; i < n; ++i) {
        at.insert(sortedKeys_[first + i], i);
        keys << QString::number(sortedKeys_[first + i]);
    }
    if (n == 0)
        return {};
    QString table, where;
    const QString sql = singleTable(&table, &where)
        ? QStringLiteral("SELECT * FROM %1 WHERE \"%2\" IN (%3)").arg(table, key_, keys.join(u','))
        : QStringLiteral("SELECT * FROM (%1) WHERE \"%2\" IN (%3)").arg(base_, key_, keys.join(u','));
    const QVector<Row> read = runPage(sql, {});
    QVector<Row> rows(n, Row(fields_.size()));
    for (const Row& r : read) {
        const auto it = at.constFind(r.value(keyIndex_).toLongLong());
        if (it != at.constEnd())
            rows[*it] = r;
    }
    return rows;
}

} // namespace zorvik
