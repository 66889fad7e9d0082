#include "queries/CategoryStatistics.h"

#include "shared/db/Query.h"

#include <QHash>
#include <cmath>

namespace zorvik {

namespace {

QString t(const char16_t* s) { return QString::fromUtf16(s); }

struct KeyFigures {
    qint64 items = 0, cents = 0, timesLent = 0, inLibrary = 0, loans = 0;
};

} // namespace

const StatisticsKind& bookStatistics()
{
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

QVector<CategoryFigures> categoryStatistics(Database& db, const StatisticsKind& k, const StatisticsRange& range)
{
    QVector<CategoryFigures> out;
    if (!scalar(db, QStringLiteral("select exists (select 1 from %1)").arg(k.items)).toBool())
        return out;
    QVariantMap params;
    QString registered;
    if (range.on) {
        params = {{QStringLiteral("d1"), range.from}, {QStringLiteral("d2"), range.to}};
        registered = QStringLiteral(" where i.djrq between :d1 and :d2");
    }
    QHash<QString, KeyFigures> byKey;
    {
        Query q(&db);
        q.setSql(QStringLiteral("select substr(i.flh, 1, 1) as k, count(*) as n, total(round(i.%2 * 100)) as cents,"
                                " total(i.jccs) as jc, total(i.zt = '在馆') as gc from %1 i%3 group by k")
                     .arg(k.items, k.price, registered));
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        for (q.open(); !q.eof(); q.next()) {
            if (q.isNull(QStringLiteral("k")))
                continue;
            KeyFigures& f = byKey[q.text(QStringLiteral("k"))];
            f.items = q.integer(QStringLiteral("n"));
            f.cents = std::llround(q.number(QStringLiteral("cents")));
            f.timesLent = std::llround(q.number(QStringLiteral("jc")));
            f.inLibrary = std::llround(q.number(QStringLiteral("gc")));
        }
    }
    {
        // The loans are counted per item number first, so each item is read once.
        Query q(&db);
        q.setSql(QStringLiteral("select substr(i.flh, 1, 1) as k, sum(l.n) as n from (select %3, count(*) as n from %2"
                                " group by %3) l join %1 i on i.%3 = l.%3%4 group by k")
                     .arg(k.items, k.loans, k.number, registered));
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        for (q.open(); !q.eof(); q.next())
            if (!q.isNull(QStringLiteral("k")))
                byKey[q.text(QStringLiteral("k"))].loans = q.integer(QStringLiteral("n"));
    }
    Query q(&db);
    q.setSql(QStringLiteral("select flh, flmc from booklb where pid = 0 group by flh"));
    for (q.open(); !q.eof(); q.next()) {
        CategoryFigures row;
        row.flmc = q.text(QStringLiteral("flmc"));
        if (!q.isNull(QStringLiteral("flh"))) {
            const KeyFigures f = byKey.value(q.text(QStringLiteral("flh")));
            row.items = f.items;
            row.valueCents = f.cents;
            row.timesLent = f.timesLent;
            row.loans = f.loans;
            row.inLibrary = f.inLibrary;
        }
        row.turnover = row.items > 0 ? row.timesLent * 100.0 / row.items : 0.0;
        out.append(row);
    }
    return out;
}

QString overallTurnover(const QVector<CategoryFigures>& rows)
{
    qint64 lent = 0, items = 0;
    for (const CategoryFigures& r : rows) {
        lent += r.timesLent;
        items += r.items;
    }
    return QString::number(items > 0 ? lent * 100.0 / items : 0.0, 'f', 2) + QLatin1Char('%');
}

QString statisticsGridSql() { return QStringLiteral("select rowid as id, * from temp.zv_category_stats"); }

void dropStatisticsTable(Database& db) { execSql(db, QStringLiteral("drop table if exists temp.zv_category_stats")); }

void fillStatisticsTable(Database& db, const StatisticsKind& k, const QVector<CategoryFigures>& rows)
{
    dropStatisticsTable(db);
    execSql(db, QStringLiteral("create temp table zv_category_stats (flmc text, %1 integer, %2 real, jczcs integer,"
                               " ltl real, jczsl integer, gczsl integer)")
                    .arg(k.countField, k.valueField));
    Query q(&db);
    for (const CategoryFigures& r : rows) {
        q.setSql(QStringLiteral("insert into temp.zv_category_stats values (:flmc, :n, :je, :jc, :ltl, :jz, :gc)"));
        q.setParam(QStringLiteral("flmc"), r.flmc);
        q.setParam(QStringLiteral("n"), r.items);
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
    return range ? QStringLiteral("登记日期在") + from + QStringLiteral("到") + to + QStringLiteral("的") + k.noun
                       + QStringLiteral("分类统计")
                 : QString();
}

} // namespace zorvik
