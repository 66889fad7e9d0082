/*
 * Reads, collects and deletes rows of the fine table fakuan. The list functions supply the select,
 * order and grouping conditions of the ledger, and keepFineListTotals registers totals for that
 * same select and those same conditions. collectFine and deleteFines each work in one transaction,
 * where a row that is no longer there or no longer deferred stops the whole change.
 */
#include "circulation/Fines.h"

#include "shared/db/KeptTotals.h"
#include "shared/db/Query.h"
#include "shared/db/Transaction.h"

namespace zorvik {

QString fineListSelect()
{
    // It ends without a where clause, so a condition and the order can be appended.
    return QStringLiteral("select fakuan.*, reader.dzxm, reader.dzxb, reader.dzlb, reader.dzbm from fakuan "
                          "inner join reader on fakuan.dzbh = reader.dzbh");
}

QString fineListOrder() { return QStringLiteral("fakuan.id desc"); }

QStringList fineGroupColumns()
{
    return {QStringLiteral("fakuan.zllb"), QStringLiteral("fakuan.fkyy"), QStringLiteral("fakuan.fjzf")};
}

QString fineLeafCondition(const QString& column) { return column + QStringLiteral("=:leaf"); }

void keepFineListTotals()
{
    QStringList leaves;
    for (const QString& c : fineGroupColumns())
        leaves << fineLeafCondition(c);
    // The alias fakuan lets a leaf condition such as fakuan.zllb=:leaf apply unchanged to the
    // totals table.
    keepTotals(fineListSelect(), leaves, {{QStringLiteral("fkje"), true}, {QStringLiteral("price"), true}},
               QStringLiteral("SELECT sum(n), sum(fkje), sum(price) FROM fakuan_totals AS fakuan"));
}

void collectFine(Database& db, const FineCollection& c, const QString& operatorName, const QDate& day)
{
    const double received = c.receivedCents / 100.0;
    Transaction t(db);
    // This comes first because its test on the deferred way decides whether the fine may still be
    // collected; if no row matches, neither deposit nor loss row is touched. The recorded amount
    // is replaced by the amount received.
    requireChanged(execSql(db,
                           QStringLiteral("update fakuan set fkje=round(:je, 2), fjzf=:way, fkrq=:day, fkjsr=:op "
                                          "where id=:id and fjzf=:deferred"),
                           {{QStringLiteral("je"), received},
                            {QStringLiteral("way"), c.way},
                            {QStringLiteral("day"), day.toString(Qt::ISODate)},
                            {QStringLiteral("op"), operatorName},
                            {QStringLiteral("id"), c.id},
                            {QStringLiteral("deferred"), kFineDeferred}}),
                   QStringLiteral("该罚款记录已经支付过罚金了！"));
    if (c.way == kFineFromDeposit)
        requireChanged(execSql(db, QStringLiteral("update reader set syyj=round(coalesce(syyj, 0) - :je, 2) where dzbh=:dzbh"),
                               {{QStringLiteral("je"), received}, {QStringLiteral("dzbh"), c.reader}}),
                       QStringLiteral("读者〖") + c.reader + QStringLiteral("〗不存在，可能已被其它客户端删除！"));
    // The reason picks the loss table; for other reasons the name stays empty and the step is
    // skipped. The loss row is found by the amount due before collection, compared in cents: 0.29
    // * 100 falls just under 29 in floating point, so it is rounded before the cast.
    QString table, itemColumn;
    if (c.reason == QStringLiteral("图书遗失")) {
        table = QStringLiteral("lostbook");
        itemColumn = QStringLiteral("tsbh");
    } else if (c.reason == QStringLiteral("期刊遗失")) {
        table = QStringLiteral("lostqikan");
        itemColumn = QStringLiteral("qkbh");
    }
    // A loss row that no longer matches is left alone.
    if (!table.isEmpty())
        execSql(db,
                QStringLiteral("update %1 set fkje=round(:je, 2), fjzf=:way where %2=:item and dzbh=:dzbh "
                               "and fjzf=:deferred and cast(round(fkje * 100) as integer)=:due")
                    .arg(table, itemColumn),
                {{QStringLiteral("je"), received},
                 {QStringLiteral("way"), c.way},
                 {QStringLiteral("item"), c.item},
                 {QStringLiteral("dzbh"), c.reader},
                 {QStringLiteral("deferred"), kFineDeferred},
                 {QStringLiteral("due"), c.dueCents}});
    t.commit();
}

void deleteFines(Database& db, const QVector<qint64>& ids)
{
    Transaction t(db);
    // The same id twice fails on its second delete and undoes the first. Only fakuan is touched:
    // deposits and loss rows keep what collectFine wrote.
    for (qint64 id : ids)
        requireChanged(execSql(db, QStringLiteral("delete from fakuan where id=:id"), {{QStringLiteral("id"), id}}),
                       QStringLiteral("准备删除的罚款记录不存在，可能已被其它客户端删除！"));
    t.commit();
}

} // namespace zorvik
