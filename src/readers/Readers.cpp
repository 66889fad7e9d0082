/*
 * Supplies the reader list's SQL and footer totals, counts a number's open loans and fines, and
 * deletes readers with their history. The list statement is shared text: withPhotos() recognises
 * it by its beginning, and keepReaderListTotals() registers totals under it, so its wording must
 * stay the same in all of these. deleteReaders() works in two passes within one transaction, first
 * checking every reader through countOpenLoans() and then deleting, so a refusal comes before
 * anything has been removed.
 */
#include "readers/Readers.h"

#include "shared/DepartedReaders.h"
#include "shared/db/KeptTotals.h"
#include "shared/db/Query.h"
#include "shared/db/Transaction.h"

namespace zorvik {

namespace {
const QString kOpen = QStringLiteral("未还");

int count(Database& db, const QString& sql, const QString& number)
{
    return scalar(db, sql, {{QStringLiteral("n"), number}, {QStringLiteral("s"), kOpen}}).toInt();
}
} // namespace

const QString& readerListSelect()
{
    static const QString s = QStringLiteral("select id,dzbh,dzxm,pyjm,dzxb,dzlb,dzbm,regdate,lxdh,syyj,bcjs,ljjs,cqcs,zt,"
                                            "pic_type,bz,zhjsrq from reader");
    return s;
}

QString withPhotos(const QString& listStatement)
{
    QString s = listStatement;
    // Only the leading select is swapped, so a condition after it survives: "<list select> where
    // zt=:node" becomes "select * from reader where zt=:node". A statement with another beginning
    // is returned unchanged, without the photo column.
    if (s.startsWith(readerListSelect()))
        s.replace(0, readerListSelect().size(), QStringLiteral("select * from reader"));
    return s;
}

QVector<QueryModel::TotalField> readerFooterFields()
{
    return {{QStringLiteral("syyj"), true}, {QStringLiteral("bcjs"), false}, {QStringLiteral("ljjs"), false},
            {QStringLiteral("cqcs"), false}};
}

QStringList readerNodeColumns() { return {QStringLiteral("dzxb"), QStringLiteral("dzlb"), QStringLiteral("zt")}; }

QString readerNodeCondition(const QString& column) { return column + QStringLiteral("=:node"); }

void keepReaderListTotals()
{
    QStringList nodes;
    for (const QString& c : readerNodeColumns())
        nodes << readerNodeCondition(c);
    // The list leaves the photo out; the browse reads every column.
    for (const QString& select : {readerListSelect(), QStringLiteral("select * from reader")})
        keepTotals(select, nodes, readerFooterFields(),
                   QStringLiteral("SELECT sum(n), sum(syyj), sum(bcjs), sum(ljjs), sum(cqcs) FROM readerlist_totals AS reader"));
}

OpenLoanCount countOpenLoans(Database& db, const QString& number)
{
    return {count(db, QStringLiteral("select count(*) from lentbook where dzbh=:n and tszt=:s"), number),
            count(db, QStringLiteral("select count(*) from lentqikan where dzbh=:n and qkzt=:s"), number)};
}

int countFines(Database& db, const QString& number)
{
    return count(db, QStringLiteral("select count(*) from fakuan where dzbh=:n"), number);
}

ReaderCheck deleteReaders(Database& db, const QVector<ListedReader>& readers)
{
    Transaction t(db);
    // Filled in step with readers, so numbers[i] belongs to readers[i]. The numbers come from the
    // database and not from the list, which may show an older one.
    QStringList numbers;
    for (int i = 0; i < readers.size(); ++i) {
        const QVariant number =
            scalar(db, QStringLiteral("select coalesce(dzbh, '') from reader where id=:id"), {{QStringLiteral("id"), readers[i].id}});
        if (!number.isValid())
            return {ReaderRefusal::Missing, i};
        const OpenLoanCount open = countOpenLoans(db, number.toString());
        if (open.books > 0)
            return {ReaderRefusal::OpenBooks, i};
        if (open.qikan > 0)
            return {ReaderRefusal::OpenQikan, i};
        numbers << number.toString();
    }
    for (int i = 0; i < readers.size(); ++i) {
        const QVariantMap key{{QStringLiteral("id"), readers[i].id}, {QStringLiteral("n"), numbers[i]}};
        // The test is repeated for each reader because earlier rounds have already deleted rows.
        // If two chosen readers share a number, the first finds the second still there and leaves
        // the history; the second then finds nobody else and removes it.
        const bool shared =
            scalar(db, QStringLiteral("select count(*) from reader where dzbh=:n and id<>:id"), key).toInt() > 0;
        if (!shared)
            for (const QString& table : readerHistoryTables())
                execSql(db, QStringLiteral("delete from %1 where dzbh=:n").arg(table), {{QStringLiteral("n"), numbers[i]}});
        requireChanged(execSql(db, QStringLiteral("delete from reader where id=:id"), {{QStringLiteral("id"), readers[i].id}}),
                       QStringLiteral("准备删除的这条读者数据不存在，可能已经被其它客户端删除！"));
    }
    t.commit();
    return {};
}

} // namespace zorvik
