/*
 * Counts library items per top-level category and turns the counts into rows for a grid.
 * categoryStatistics gathers the sums by first character of the class number, through a merge walk
 * for all items or one grouped statement for a date range, then joins them in memory to the
 * top-level rows of booklb. fillStatisticsTable copies the finished rows into a temp table, which
 * must exist before the SQL from statisticsGridSql is run. Table and column names come from the
 * StatisticsKind, since SQL cannot bind them as parameters.
 */
#include "queries/CategoryStatistics.h"

#include "shared/db/Query.h"

#include <QHash>
#include <cmath>

namespace zorvik {

namespace {

QString t(const char16_t* s) { return QString::fromUtf16(s); }

// Sums for one category character. Everything starts at zero, so a category missing from the hash
// reads as a row of zeros.
struct KeyFigures {
    qint64 items = 0, cents = 0, timesLent = 0, inLibrary = 0, loans = 0;
};

// All items: the items and their loans counted per number, both in number
// order, walked side by side; one pass over each table, no lookup per item.
// Copies sharing a number (older databases hold them) share its loans: they
// are counted once, with the first copy the walk counts.
QHash<QString, KeyFigures> figuresOfAll(Database& db, const StatisticsKind& k, const std::function<void(int)>& walked)
{
    constexpr int kReportEvery = 4096;
    int rows = 0;
    QHash<QString, KeyFigures> byKey;
    Query items(&db);
    // Both queries must stay ordered by number, as the walk only ever moves forward through the
    // loans.
    items.setSql(QStringLiteral("select %2, substr(flh, 1, 1), %3, jccs, zt from %1 order by %2")
                     .arg(k.items, k.number, k.price));
    Query loans(&db);
    loans.setSql(QStringLiteral("select %2, count(*) from %1 where %2 is not null group by %2 order by %2")
                     .arg(k.loans, k.number));
    loans.open();
    QByteArray loanKey = loans.eof() ? QByteArray() : loans.value(0).toString().toUtf8();
    const QString inLibrary = QStringLiteral("在馆");
    QByteArray counted; // the number whose loans were counted last
    // Tells "nothing counted yet" from an item whose number is empty text, which would equal the
    // initial value of counted.
    bool countedAny = false;
    for (items.open(); !items.eof(); items.next()) {
        // Calls come after 4096, 8192 and so on: 10000 items give two calls, with no final one at
        // the end.
        if (walked && ++rows % kReportEvery == 0)
            walked(rows);
        const QVariant category = items.value(1);
        // Skipped before the number is looked at, so a copy without a category does not use up the
        // loans its other copies share.
        if (category.isNull())
            continue;
        KeyFigures& f = byKey[category.toString()];
        ++f.items;
        // Each price is rounded to cents before adding, so binary fractions cannot pile up: 0.29 *
        // 100 comes out just below 29 and still counts as 29.
        f.cents += std::llround(items.value(2).toDouble() * 100);
        f.timesLent += items.value(3).toLongLong();
        if (items.value(4).toString() == inLibrary)
            ++f.inLibrary;
        const QVariant number = items.value(0);
        if (number.isNull())
            continue;
        // Text keys compare as the engine's binary order does: by UTF-8 bytes.
        const QByteArray key = number.toString().toUtf8();
        // Passes over loans whose number has no counted item. With items A1, A3 and loans A1, A2,
        // A3, reaching A3 steps past A2 and stops on A3.
        while (!loans.eof() && loanKey < key) {
            loans.next();
            loanKey = loans.eof() ? QByteArray() : loans.value(0).toString().toUtf8();
        }
        if (countedAny && key == counted)
            continue;
        countedAny = true;
        counted = key;
        if (!loans.eof() && loanKey == key)
            f.loans += loans.value(1).toLongLong();
    }
    return byKey;
}

// Items registered in a range: those items from the date index, each with a
// count of its loans from the loans' number index; of copies sharing a
// number, only the one of lowest id in the range counts them.
QHash<QString, KeyFigures> figuresInRange(Database& db, const StatisticsKind& k, const StatisticsRange& range)
{
    QHash<QString, KeyFigures> byKey;
    Query q(&db);
    // total() gives 0.0 where sum() would give null, but its result is a real, hence the llround
    // calls below. If copies with ids 3 and 7 share a number lent 4 times and both lie in the
    // range, id 3 adds 4 and id 7 adds 0; with id 3 outside the range, id 7 adds the 4.
    q.setSql(QStringLiteral("select substr(i.flh, 1, 1) as k, count(*), total(round(i.%2 * 100)), total(i.jccs),"
                            " total(i.zt = '在馆'),"
                            " total(case when exists (select 1 from %1 j where j.%4 = i.%4 and j.id < i.id"
                            " and j.djrq between :d1 and :d2 and substr(j.flh, 1, 1) is not null) then 0"
                            " else (select count(*) from %3 l where l.%4 = i.%4) end)"
                            " from %1 i where i.djrq between :d1 and :d2 group by k")
                 .arg(k.items, k.price, k.loans, k.number));
    q.setParam(QStringLiteral("d1"), range.from);
    q.setParam(QStringLiteral("d2"), range.to);
    for (q.open(); !q.eof(); q.next()) {
        if (q.value(0).isNull())
            continue;
        KeyFigures& f = byKey[q.value(0).toString()];
        f.items = q.value(1).toLongLong();
        f.cents = std::llround(q.value(2).toDouble());
        f.timesLent = std::llround(q.value(3).toDouble());
        f.inLibrary = std::llround(q.value(4).toDouble());
        f.loans = std::llround(q.value(5).toDouble());
    }
    return byKey;
}

} // namespace

const StatisticsKind& bookStatistics()
{
    // Built once, on the first call. The values are matched to the struct's fields by position and
    // are all strings, so a swapped pair would still compile.
    static const StatisticsKind k{t(u"Tfrmviewbooklb_tongji"), t(u"图书"), t(u"book"), t(u"lentbook"), t(u"tsbh"),
                                  t(u"tsjg"), t(u"tszsl"), t(u"tszje"), t(u"booklb_tongji")};
    return k;
}

const StatisticsKind& qikanStatistics()
{
    static const StatisticsKind k{t(u"Tfrmviewqikanlb_tongji"), t(u"期刊"), t(u"qikan"), t(u"lentqikan"), t(u"qkbh"),
                                  t(u"qkjg"), t(u"qkzsl"), t(u"qkzje"), t(u"qikanlb_tongji")};
    return k;
}

int categoryStatisticsSteps(Database& db, const StatisticsKind& k, const StatisticsRange& range)
{
    if (range.on)
        return 0;
    // The sum over an empty totals table is null, which ifnull turns into 0.
    return int(scalar(db, QStringLiteral("select ifnull(sum(n), 0) from %1_totals").arg(k.items)).toLongLong());
}

QVector<CategoryFigures> categoryStatistics(Database& db, const StatisticsKind& k, const StatisticsRange& range,
                                            const std::function<void(int)>& itemsWalked)
{
    QVector<CategoryFigures> out;
    // Tests the whole item table, not the range: a range without items still lists every category,
    // with zeros.
    if (!scalar(db, QStringLiteral("select exists (select 1 from %1)").arg(k.items)).toBool())
        return out;
    const QHash<QString, KeyFigures> byKey =
        range.on ? figuresInRange(db, k, range) : figuresOfAll(db, k, itemsWalked);
    Query q(&db);
    q.setSql(QStringLiteral("select flh, flmc from booklb where pid = 0 group by flh"));
    for (q.open(); !q.eof(); q.next()) {
        CategoryFigures row;
        row.flmc = q.text(QStringLiteral("flmc"));
        // A category without a class number keeps its row, but with zero figures.
        if (!q.isNull(QStringLiteral("flh"))) {
            const KeyFigures f = byKey.value(q.text(QStringLiteral("flh")));
            row.items = f.items;
            row.valueCents = f.cents;
            row.timesLent = f.timesLent;
            row.loans = f.loans;
            row.inLibrary = f.inLibrary;
        }
        // A percentage of loans per item, so it can pass 100: 3 items lent 12 times give 400.
        row.turnover = row.items > 0 ? row.timesLent * 100.0 / row.items : 0.0;
        out.append(row);
    }
    return out;
}

QString overallTurnover(const QVector<CategoryFigures>& rows)
{
    // Sums first and divides once, so large categories weigh more: 1 loan on 2 items and 16 on 8
    // give 170.00%, not the 125% mean of the two rates.
    qint64 lent = 0, items = 0;
    for (const CategoryFigures& r : rows) {
        lent += r.timesLent;
        items += r.items;
    }
    return QString::number(items > 0 ? lent * 100.0 / items : 0.0, 'f', 2) + QLatin1Char('%');
}

// The table declares no key of its own, so rowid serves as the id and follows the order of
// insertion.
QString statisticsGridSql() { return QStringLiteral("select rowid as id, * from temp.zv_category_stats"); }

void dropStatisticsTable(Database& db) { execSql(db, QStringLiteral("drop table if exists temp.zv_category_stats")); }

void fillStatisticsTable(Database& db, const StatisticsKind& k, const QVector<CategoryFigures>& rows)
{
    // The column names differ between kinds, so the table is made anew on each fill instead of
    // being emptied.
    dropStatisticsTable(db);
    execSql(db, QStringLiteral("create temp table zv_category_stats (flmc text, %1 integer, %2 real, jczcs integer,"
                               " ltl real, jczsl integer, gczsl integer)")
                    .arg(k.countField, k.valueField));
    Query q(&db);
    for (const CategoryFigures& r : rows) {
        // The values go in by column position, which lets one statement serve both kinds despite
        // their different column names.
        q.setSql(QStringLiteral("insert into temp.zv_category_stats values (:flmc, :n, :je, :jc, :ltl, :jz, :gc)"));
        q.setParam(QStringLiteral("flmc"), r.flmc);
        q.setParam(QStringLiteral("n"), r.items);
        // Back from cents to currency units: 1235 is stored as 12.35.
        q.setParam(QStringLiteral("je"), r.valueCents / 100.0);
        q.setParam(QStringLiteral("jc"), r.timesLent);
        q.setParam(QStringLiteral("ltl"), r.turnover);
        q.setParam(QStringLiteral("jz"), r.loans);
        q.setParam(QStringLiteral("gc"), r.inLibrary);
        q.exec();
    }
}

QString statisticsDateLine(const StatisticsKind& k, bool range, const QString& from, const QString& to)
{
    // Without a range the line is empty; the dates are inserted exactly as passed in.
    return range ? QStringLiteral("登记日期在") + from + QStringLiteral("到") + to + QStringLiteral("的") + k.noun
                       + QStringLiteral("分类统计")
                 : QString();
}

} // namespace zorvik
