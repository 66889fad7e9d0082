#pragma once

#include "shared/db/QueryModel.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace zorvik {

// Statements whose row count and footer sums the database keeps current
// itself, in small tables its triggers change with every write to the
// tables listed. A footer over such a statement reads a handful of rows
// instead of walking a table of a million; every other statement (a search
// with its own conditions) is still totalled by walking it.
//
// keptSelect returns the count and then each field's sum (money in whole
// cents) over the kept table, aliased as the listed table, so that each of
// `conditions`, written against the listed table's columns, reads the kept
// rows the same way. `select` alone and `select where <condition>` are kept.
// Registering the same statement again replaces it; thread-safe.
void keepTotals(const QString& select, const QStringList& conditions, const QVector<QueryModel::TotalField>& fields,
                const QString& keptSelect);

// The statement reading a statement's kept count and sums, if it is kept for
// exactly these fields; its first column is the count.
std::optional<QString> keptTotals(const QString& statement, const QVector<QueryModel::TotalField>& fields);
// The statement reading a statement's kept count (first column), for any fields.
std::optional<QString> keptCount(const QString& statement);

} // namespace zorvik
