/*
 * Gathers report rows from a query, a saved statement or an item model into one dataset.
 * Query-backed models go through modelStatement and fromStatement to fromQuery, the path that can
 * move rows into a RowSpill; other models are read cell by cell into memory. Once spill_ is set,
 * rows is empty, so readers have to use rowCount and row instead of that member.
 */
#include "shared/report/ReportDataset.h"

#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/RowSpill.h"

#include <QAbstractItemModel>

namespace zorvik {

int ReportDataset::spillRows = 20000;

int ReportDataset::rowCount() const { return spill_ ? spill_->rowCount() : int(rows.size()); }

const QVariantList& ReportDataset::row(int r) const { return spill_ ? spill_->row(r) : rows.at(r); }

int ReportDataset::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportDataset::value(int row, const QString& name) const
{
    const int c = columnIndex(name);
    // An unknown name, a row out of range and a row shorter than the column list all give an
    // invalid value.
    if (c < 0 || row < 0 || row >= rowCount() || c >= this->row(row).size())
        return QVariant();
    return this->row(row).at(c);
}

ReportDataset ReportDataset::fromQuery(Query& query, const QStringList& only, const ReportProgress& progress)
{
    constexpr int kReportEvery = 1024;
    int read = 0;
    ReportDataset d;
    const QStringList all = query.fieldNames();
    QVector<int> taken;
    // A name the query lacks: every column, so the print names what is missing.
    bool narrow = !only.isEmpty();
    for (const QString& name : only)
        narrow = narrow && all.contains(name, Qt::CaseInsensitive);
    // A narrowed read keeps the first of several columns with the same name; a full read keeps
    // them all, and columnIndex then finds the first.
    for (int c = 0; c < all.size(); ++c)
        if (!narrow || (only.contains(all.at(c), Qt::CaseInsensitive) && !d.columns.contains(all.at(c), Qt::CaseInsensitive))) {
            d.columns << all.at(c);
            taken << c;
        }
    for (; !query.eof(); query.next()) {
        // Asked before rows 0, 1024, 2048 and so on are read; read - 1 is the number of rows
        // already taken.
        if (progress && read++ % kReportEvery == 0 && !progress(read - 1))
            throw ReportCancelled();
        QVariantList row;
        row.reserve(taken.size());
        for (const int c : taken)
            row << query.value(c);
        // The move happens when one more row arrives than the limit allows: at 20000 a query of
        // exactly 20000 rows stays in memory. The held rows are appended first, which keeps the
        // order.
        if (!d.spill_ && d.rows.size() >= spillRows) {
            d.spill_ = std::make_shared<RowSpill>();
            d.spill_->open();
            for (const QVariantList& r : std::as_const(d.rows))
                d.spill_->append(r);
            d.rows.clear();
            // clear() may keep the allocation; squeeze() gives the memory back.
            d.rows.squeeze();
        }
        if (d.spill_)
            d.spill_->append(row);
        else
            d.rows << row;
    }
    if (d.spill_)
        d.spill_->flush();
    return d;
}

ReportDataset ReportDataset::fromSql(Database& db, const QString& sql)
{
    Query q(&db);
    q.setSql(sql);
    q.open();
    ReportDataset d = fromQuery(q);
    q.close();
    return d;
}

bool ReportDataset::modelStatement(QAbstractItemModel& model, RowsStatement* out)
{
    auto* qm = qobject_cast<QueryModel*>(&model);
    if (!qm)
        return false;
    *out = {};
    // An inactive query still counts as handled: db stays null and fromStatement returns an empty
    // dataset.
    if (!qm->isActive())
        return true;
    out->db = qm->database();
    out->sql = qm->orderBy().isEmpty() ? qm->baseSql() : qm->baseSql() + QStringLiteral(" order by ") + qm->orderBy();
    out->params = qm->params();
    return true;
}

ReportDataset ReportDataset::fromStatement(const RowsStatement& s, const QStringList& only, const ReportProgress& progress)
{
    if (!s.db)
        return ReportDataset();
    Query q(s.db);
    q.setSql(s.sql);
    for (auto it = s.params.begin(); it != s.params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    ReportDataset d = fromQuery(q, only, progress);
    q.close();
    return d;
}

ReportDataset ReportDataset::fromModel(QAbstractItemModel& model, const QStringList& fields, const QStringList& only)
{
    // A grid on a query prints every column of the query, shown or hidden,
    // read in one pass in the grid's order rather than page by page.
    RowsStatement statement;
    if (modelStatement(model, &statement))
        return fromStatement(statement, only);
    // A lazily loading model counts just its fetched rows in rowCount, so the rest must be fetched
    // before the count is taken.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    ReportDataset d;
    QVector<int> sourceColumns;
    for (int c = 0; c < fields.size() && c < model.columnCount(); ++c)
        if (!fields.at(c).isEmpty()) {
            d.columns << fields.at(c);
            sourceColumns << c;
        }
    const int n = model.rowCount();
    d.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVariantList row;
        row.reserve(sourceColumns.size());
        for (int c : sourceColumns) {
            const QModelIndex ix = model.index(r, c);
            QVariant v = model.data(ix, Qt::EditRole);
            if (!v.isValid())
                v = model.data(ix, Qt::DisplayRole);
            row << v;
        }
        d.rows << row;
    }
    return d;
}

} // namespace zorvik
