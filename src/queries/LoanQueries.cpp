#include "queries/LoanQueries.h"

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

ItemFilter LoanTables::openLoansOf(const QString& itemNumber) const
{
    return {QStringLiteral("%1.%2 = :zv_item and %1.%3 = '未还'").arg(loans, number, status),
            {{QStringLiteral("zv_item"), itemNumber}}};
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
