#pragma once

#include <QString>
#include <QVector>
#include <functional>

namespace zorvik {

class Database;

// The item kind counted per top-level category.
struct StatisticsKind {
    QString window;     // "Tfrmviewbooklb_tongji"
    QString noun;       // "图书"
    QString items;      // "book"
    QString loans;      // "lentbook"
    QString number;     // "tsbh"
    QString price;      // "tsjg"
    QString countField; // "tszsl"
    QString valueField; // "tszje"
    QString templateName;
};
const StatisticsKind& bookStatistics();
const StatisticsKind& qikanStatistics();

struct CategoryFigures {
    QString flmc;
    qint64 items = 0;       // tszsl / qkzsl
    qint64 valueCents = 0;  // tszje / qkzje
    qint64 timesLent = 0;   // jczcs
    double turnover = 0;    // ltl, a percentage
    qint64 loans = 0;       // jczsl
    qint64 inLibrary = 0;   // gczsl
};

struct StatisticsRange {
    bool on = false; // false: all items
    QString from, to; // registration dates, both included
};

// One row per top-level category (booklb rows with pid 0, one per flh) when
// the item table holds any row; an item counts in the category whose flh is
// its class number's first character, else nowhere. One grouped pass over the
// items and one over the loans. Errors are thrown (DbError).
// itemsWalked hears how many items the pass over all items has walked, now
// and then (of categoryStatisticsSteps()); the pass over a range is one
// grouped statement with nothing to tell.
QVector<CategoryFigures> categoryStatistics(Database& db, const StatisticsKind& kind, const StatisticsRange& range,
                                            const std::function<void(int items)>& itemsWalked = {});
// The items the pass will walk, from the kept totals; 0 for a range.
int categoryStatisticsSteps(Database& db, const StatisticsKind& kind, const StatisticsRange& range);

// The turnover of the listed rows as a whole: total times lent × 100 / total
// items with two decimals and "%", "0.00%" without items.
QString overallTurnover(const QVector<CategoryFigures>& rows);

// Writes the rows into the scratch table the grid shows (statisticsGridSql()).
void fillStatisticsTable(Database& db, const StatisticsKind& kind, const QVector<CategoryFigures>& rows);
QString statisticsGridSql();
void dropStatisticsTable(Database& db);

// Meo_Date of a print.
QString statisticsDateLine(const StatisticsKind& kind, bool range, const QString& from, const QString& to);

} // namespace zorvik
