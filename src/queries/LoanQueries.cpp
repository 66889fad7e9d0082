#include "queries/LoanQueries.h"

#include "catalogue/ItemOperations.h"
#include "shared/OpenLoan.h"
#include "shared/db/KeptTotals.h"

namespace zorvik {

QString LoanTables::select() const
{
    QStringList columns;
    for (const QString& f : itemFields)
        columns << items + QLatin1Char('.') + f;
    columns << loans + QStringLiteral(".*");
    for (const char* f : {"dzxm", "dzxb", "dzlb", "dzbm"})
        columns << QStringLiteral("reader.") + QLatin1String(f);
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) + tables();
}

QString LoanTables::tables() const { return QStringLiteral(" from ") + items + QLatin1Char(',') + loans + QStringLiteral(",reader"); }

QString LoanTables::totalsSelect() const
{
    return QStringLiteral("select %1.%2,%3.cqts,%3.cqfk").arg(items, price(), loans) + tables();
}

QString LoanTables::joins() const
{
    return QStringLiteral("%1.%2=%3.%2 and %1.dzbh=reader.dzbh").arg(loans, number, items);
}

void LoanTables::keepTotals() const
{
    zorvik::keepTotals(select() + QStringLiteral(" where ") + joins(), {},
                       {{price(), true}, {QStringLiteral("cqts"), false}, {QStringLiteral("cqfk"), true}},
                       QStringLiteral("SELECT sum(n), sum(%1), sum(cqts), sum(cqfk) FROM %2_totals").arg(price(), loans));
}

ItemFilter LoanTables::openLoansOf(const QString& itemNumber) const
{
    return {QStringLiteral("%1.%2 = :zv_item and %1.%3 = '未还'").arg(loans, number, status),
            {{QStringLiteral("zv_item"), itemNumber}}};
}

QString LoanTables::overdueDays() const
{
    return QStringLiteral("cast(julianday(:zv_today) - julianday(%1.yhrq) as integer)").arg(loans);
}

QString LoanTables::overdueFineCents() const
{
    // As the return desk charges it: the rate in ten-thousandths times the
    // days, rounded half away from zero to whole cents, in integers.
    const QString units = overdueDays() + QStringLiteral(" * :zv_rate");
    return QStringLiteral("(case when %1 >= 0 then (%1 + 50) / 100 else -((50 - %1) / 100) end)").arg(units);
}

QString LoanTables::overdueSelect() const
{
    QStringList columns;
    for (const QString& f : itemFields)
        columns << items + QLatin1Char('.') + f;
    for (const QString& f : {lentDate, lentOperator, QStringLiteral("xjrq"), QStringLiteral("xjjsr"),
                             QStringLiteral("yhrq"), status, QStringLiteral("sfzx"), number, QStringLiteral("dzbh")})
        columns << loans + QLatin1Char('.') + f;
    for (const char* f : {"dzxm", "dzxb", "dzlb", "dzbm"})
        columns << QStringLiteral("reader.") + QLatin1String(f);
    columns << overdueDays() + QStringLiteral(" as cqts") << overdueFineCents() + QStringLiteral(" / 100.0 as cqfk");
    // The key the list is paged and ordered by.
    columns << loans + QStringLiteral(".id as id");
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) + overdueTables();
}

QString LoanTables::overdueTotalsSelect() const
{
    return QStringLiteral("select %1.%2,%3 as cqts,%4 / 100.0 as cqfk")
               .arg(items, price(), overdueDays(), overdueFineCents())
        + overdueTables();
}

QString LoanTables::overdueTables() const
{
    // The footer's prices come from the item's covering index; left to
    // itself the planner takes the narrower number index and reads every
    // item row (3x slower over all open loans).
    return QStringLiteral(" from ") + items + QStringLiteral(" indexed by ") + items + QStringLiteral("_figures,") + loans
        + QStringLiteral(",reader");
}

QString LoanTables::overdueConditions() const
{
    // Without statistics the planner takes the open-loan state for as narrow
    // as a reader's name and walks every open loan; the hints leave a
    // search's own condition to lead while the list and its footer keep the
    // open-loan indexes.
    return openLoanClause(loans, status, OpenLoanHint::Likely)
        + QStringLiteral(" and julianday(:zv_today) - julianday(%1.yhrq) > 0 and %2").arg(loans, joins());
}

QVariantMap LoanTables::overdueParams(const QDate& today, qint64 rateUnits)
{
    return {{QStringLiteral(":zv_today"), today.toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral(":zv_rate"), rateUnits}};
}

const LoanTables& bookLoanTables()
{
    static const LoanTables t{QStringLiteral("book"), QStringLiteral("lentbook"), QStringLiteral("tsbh"),
                              QStringLiteral("tszt"), QStringLiteral("jsrq"), QStringLiteral("jsjsr"),
                              {QStringLiteral("tsmc"), QStringLiteral("isbn"), QStringLiteral("yzz"),
                               QStringLiteral("tsjg"), QStringLiteral("cbs"), QStringLiteral("fujian")}};
    return t;
}

const LoanTables& qikanLoanTables()
{
    static const LoanTables t{QStringLiteral("qikan"), QStringLiteral("lentqikan"), QStringLiteral("qkbh"),
                              QStringLiteral("qkzt"), QStringLiteral("jcrq"), QStringLiteral("jcjsr"),
                              {QStringLiteral("qkmc"), QStringLiteral("issn"), QStringLiteral("zhubian"),
                               QStringLiteral("qkjg"), QStringLiteral("cbs"), QStringLiteral("fujian")}};
    return t;
}

} // namespace zorvik
