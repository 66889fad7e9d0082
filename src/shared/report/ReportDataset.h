#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>

class QAbstractItemModel;

namespace zorvik {

class Query;
class Database;

// The rows a report prints, in order: column names and values. Field names
// are matched without regard to case, as the database does; where a name
// occurs twice the first column counts.
struct ReportDataset {
    QStringList columns;
    QVector<QVariantList> rows;

    int columnIndex(const QString& name) const;
    QVariant value(int row, const QString& name) const;
    int rowCount() const { return int(rows.size()); }

    // Every row of an open query from its current row on.
    static ReportDataset fromQuery(Query& query);
    // Runs a fixed statement and reads its rows.
    static ReportDataset fromSql(Database& db, const QString& sql);
    // The rows of a grid's model in the model's order; fields names the
    // dataset field of each model column (an empty name leaves the column
    // out). The model's raw value (EditRole) is taken, else what it shows.
    // A QueryModel gives every column of its query, whatever fields says.
    static ReportDataset fromModel(QAbstractItemModel& model, const QStringList& fields);
};

} // namespace zorvik
