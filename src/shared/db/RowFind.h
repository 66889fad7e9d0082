#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace zorvik {

class Database;

// Finding a text in the rows of a grid's query, in the grid's order, by
// stepping through the statement: no row is kept, so a list of any length
// is searched without loading it.
struct RowFind {
    QString base;            // "select ... from ... [where ...]"
    QString orderBy;         // the grid's order (fixed text of the code)
    QVariantMap params;
    QStringList fields;      // the fields to look in (names of the query's fields)
    QStringList moneyFields; // shown with two decimals
    QString text;
    bool whole = false;      // the whole cell, else a part of it

    // Asked every few thousand rows with the rows looked at so far; false stops the search.
    std::function<bool(qint64)> progress;

    // The first and the last matching row in [from, to) (to -1: the end), or
    // -1. Errors are thrown (DbError).
    qint64 first(Database* db, qint64 from, qint64 to = -1) const;
    qint64 last(Database* db, qint64 from, qint64 to = -1) const;
    // True when the last search was stopped by progress().
    bool stopped() const { return stopped_; }

    // A cell as the grid shows it.
    static QString cellText(const QVariant& v, bool money);
    bool matches(const QString& cell) const;

private:
    QString selectSql() const;
    qint64 find(Database* db, qint64 from, qint64 to, bool lastHit) const;
    mutable bool stopped_ = false;
};

} // namespace zorvik
