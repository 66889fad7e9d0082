#pragma once

#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>

class QAbstractItemModel;

namespace zorvik {

class Query;
class Database;
class RowSpill;

// Told how many rows a long print has read or laid out, now and then, from
// the thread doing it; false stops the work, which throws ReportCancelled.
using ReportProgress = std::function<bool(int rows)>;
struct ReportCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// The statement a grid's query model reads its rows with, in the grid's
// order: taken from the model on its thread, run on any.
struct RowsStatement {
    Database* db = nullptr; // none: the model holds no rows
    QString sql;
    QVariantMap params;
};

// The rows a report prints, in order: column names and values. Field names
// are matched without regard to case, as the database does; where a name
// occurs twice the first column counts. A long query's rows go to a private
// temporary file and are read back a block at a time, so a print of a long
// list does not hold them all (a copy of the dataset shares them).
struct ReportDataset {
    QStringList columns;
    QVector<QVariantList> rows; // the rows held in memory

    int columnIndex(const QString& name) const;
    QVariant value(int row, const QString& name) const;
    int rowCount() const;
    const QVariantList& row(int r) const;

    // Rows read from a query beyond this many go to the temporary file.
    static int spillRows;

    // Every row of an open query from its current row on; with only given,
    // just those of its columns (the fields a template prints).
    static ReportDataset fromQuery(Query& query, const QStringList& only = {}, const ReportProgress& progress = {});
    // Runs a fixed statement and reads its rows.
    static ReportDataset fromSql(Database& db, const QString& sql);
    // The rows of a grid's model in the model's order; fields names the
    // dataset field of each model column (an empty name leaves the column
    // out). The model's raw value (EditRole) is taken, else what it shows.
    // A QueryModel gives every column of its query, whatever fields says, or
    // only the columns named in only when that is given.
    static ReportDataset fromModel(QAbstractItemModel& model, const QStringList& fields, const QStringList& only = {});
    // False when the model is no QueryModel.
    static bool modelStatement(QAbstractItemModel& model, RowsStatement* out);
    // The rows of a model's statement, as fromModel reads them.
    static ReportDataset fromStatement(const RowsStatement& s, const QStringList& only = {},
                                       const ReportProgress& progress = {});

private:
    std::shared_ptr<RowSpill> spill_;
};

} // namespace zorvik
