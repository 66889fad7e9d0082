#include "shared/report/ReportDataset.h"

#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"

#include <QAbstractItemModel>

namespace zorvik {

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
    if (c < 0 || row < 0 || row >= rows.size() || c >= rows.at(row).size())
        return QVariant();
    return rows.at(row).at(c);
}

ReportDataset ReportDataset::fromQuery(Query& query)
{
    ReportDataset d;
    d.columns = query.fieldNames();
    d.rows = query.rows();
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

ReportDataset ReportDataset::fromModel(QAbstractItemModel& model, const QStringList& fields)
{
    // A grid on a query prints every column of the query, shown or hidden,
    // read in one pass in the grid's order rather than page by page.
    if (auto* qm = qobject_cast<QueryModel*>(&model)) {
        if (!qm->isActive())
            return ReportDataset();
        Database* db = qm->database();
        Query q(db);
        q.setSql(qm->orderBy().isEmpty() ? qm->baseSql()
                                         : qm->baseSql() + QStringLiteral(" order by ") + qm->orderBy());
        // One copy: params() returns by value.
        const QVariantMap params = qm->params();
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        ReportDataset d = fromQuery(q);
        q.close();
        return d;
    }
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
