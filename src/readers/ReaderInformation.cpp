/*
 * Builds the SQL that lists a reader's open loans and fines, and runs matching queries for their
 * totals. A ReaderLoanKind holds table and column names, so one set of functions serves both books
 * and periodicals. The loan list and its totals append the same from/where text from loansFrom(),
 * so the count and sum cover exactly the listed rows. The list functions return text with :dzbh
 * still to be bound by the caller, while the totals functions bind it themselves.
 */
#include "readers/ReaderInformation.h"

#include "shared/db/Query.h"

#include <cmath>

namespace zorvik {

const ReaderLoanKind& readerBookLoans()
{
    static const ReaderLoanKind k{QStringLiteral("lentbook"), QStringLiteral("book"), QStringLiteral("tsbh"),
                                  QStringLiteral("tszt"), QStringLiteral("tsjg"),
                                  {QStringLiteral("tsmc"), QStringLiteral("isbn"), QStringLiteral("tsjg"),
                                   QStringLiteral("yzz"), QStringLiteral("fujian"), QStringLiteral("cbs")}};
    return k;
}

const ReaderLoanKind& readerQikanLoans()
{
    static const ReaderLoanKind k{QStringLiteral("lentqikan"), QStringLiteral("qikan"), QStringLiteral("qkbh"),
                                  QStringLiteral("qkzt"), QStringLiteral("qkjg"),
                                  {QStringLiteral("qkmc"), QStringLiteral("issn"), QStringLiteral("qkjg"),
                                   QStringLiteral("zhubian"), QStringLiteral("fujian"), QStringLiteral("cbs")}};
    return k;
}

namespace {

const QString kReaderFields = QStringLiteral("reader.dzxm, reader.dzxb, reader.dzlb, reader.dzbm");

QString loansFrom(const ReaderLoanKind& k)
{
    // %1 and %2 come back several times and are filled everywhere by one arg() call. These are
    // identifiers, which cannot be bound, so they must come from the fixed kinds above; the reader
    // number stays a parameter.
    return QStringLiteral(" from %1 join reader on %1.dzbh = reader.dzbh join %2 on %1.%3 = %2.%3"
                          " where %1.dzbh = :dzbh and %1.%4 = '未还'")
        .arg(k.loans, k.items, k.number, k.status);
}

// A sum of money in whole cents; NULL (no rows) is 0.
qint64 cents(const QVariant& v) { return v.isNull() ? 0 : std::llround(v.toDouble()); }

} // namespace

QString readerLoansSql(const ReaderLoanKind& k)
{
    QStringList items;
    for (const QString& f : k.itemFields)
        items << k.items + QLatin1Char('.') + f;
    return QStringLiteral("select %1.*, %2, %3").arg(k.loans, kReaderFields, items.join(QStringLiteral(", ")))
           + loansFrom(k);
}

LoanTotals readerLoanTotals(Database& db, const ReaderLoanKind& k, const QString& dzbh)
{
    Query q(&db);
    // Each price is rounded to cents before summing, so fractions cannot pile up: 12.30 and 7.55
    // give 1230 + 755 = 1985.
    q.setSql(QStringLiteral("select count(*), sum(round(%1.%2 * 100))").arg(k.items, k.price) + loansFrom(k));
    q.setParam(QStringLiteral("dzbh"), dzbh);
    q.open();
    // An aggregate without group by yields one row even when no loan matches: count 0 and a NULL
    // sum, which cents() turns into 0.
    return {int(q.value(0).toLongLong()), cents(q.value(1))};
}

QString readerFinesSql()
{
    return QStringLiteral("select fakuan.*, %1 from fakuan join reader on fakuan.dzbh = reader.dzbh"
                          " where fakuan.dzbh = :dzbh")
        .arg(kReaderFields);
}

FineTotals readerFineTotals(Database& db, const QString& dzbh)
{
    Query q(&db);
    // A case without else gives NULL, which sum skips. A fine whose fjzf is none of the three
    // texts therefore counts in the first sum alone, and the three parts may add up to less than
    // it.
    q.setSql(QStringLiteral("select sum(round(fkje * 100)),"
                            " sum(case when fjzf = '从押金里扣' then round(fkje * 100) end),"
                            " sum(case when fjzf = '现金支付' then round(fkje * 100) end),"
                            " sum(case when fjzf = '以后再罚' then round(fkje * 100) end)"
                            " from fakuan where dzbh = :dzbh"));
    q.setParam(QStringLiteral("dzbh"), dzbh);
    q.open();
    return {cents(q.value(0)), cents(q.value(1)), cents(q.value(2)), cents(q.value(3))};
}

} // namespace zorvik
