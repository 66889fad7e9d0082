#include "queries/RecordUndo.h"

#include "catalogue/ItemOperations.h"
#include "circulation/Fines.h"
#include "shared/db/Query.h"
#include "shared/db/Transaction.h"

namespace zorvik {

namespace {
void requireOne(int changed, const QString& why = kRowGone)
{
    if (changed <= 0)
        throw RowGone(why);
}

QString cannotUndo(const QString& what) { return what + QStringLiteral("，无法撤销遗失！"); }

qint64 cents(double amount) { return qRound64(amount * 100); }
} // namespace

void undoLoss(Database& db, const ItemTables& t, const ListedLoss& loss)
{
    Transaction tr(db);
    Query q(&db);
    q.setSql(QStringLiteral("select %1 as item, dzbh, fkje, fjzf, %2 as lent, yhrq from %3 where id=:id")
                 .arg(t.number, t.loanDate, t.losses));
    q.setParam(QStringLiteral("id"), loss.id);
    q.open();
    if (q.eof())
        throw RowGone();
    const QString item = q.text(QStringLiteral("item"));
    const QString reader = q.text(QStringLiteral("dzbh"));
    const QVariant storedWay = q.value(QStringLiteral("fjzf"));
    const qint64 fine = cents(q.number(QStringLiteral("fkje")));
    const QVariant lent = q.value(QStringLiteral("lent"));
    const QVariant due = q.value(QStringLiteral("yhrq"));
    q.close();
    // A fine collected since the list was read is not what was asked about.
    const QString way = storedWay.toString().trimmed();
    if (way != loss.way || fine != loss.cents)
        throw RowGone();

    // Only a copy that is lost goes back on loan: of copies sharing the
    // number the others keep their status, and with none lost (found, or
    // changed by another program) there is nothing to undo. The copies are
    // found by their number; "+zt" keeps the engine off the status index,
    // which it would walk in id order through every lost copy of the
    // library to spare itself sorting the few copies of one number.
    const QVariantMap copy{{QStringLiteral("lent"), QStringLiteral("借出")},
                           {QStringLiteral("lost"), QStringLiteral("遗失")},
                           {QStringLiteral("n"), item}};
    if (execSql(db,
                QStringLiteral("update %1 set zt=:lent where id=(select id from %1 where %2=:n and +zt=:lost "
                               "order by id desc limit 1)")
                    .arg(t.items, t.number),
                copy)
        != 1) {
        const bool exists = scalar(db, QStringLiteral("select count(*) from %1 where %2=:n").arg(t.items, t.number),
                                   {{QStringLiteral("n"), item}})
                                .toInt()
            > 0;
        throw RowGone(cannotUndo(exists ? QStringLiteral("%1〖%2〗已不是“遗失”状态").arg(t.kindName, item)
                                        : QStringLiteral("%1〖%2〗已不存在").arg(t.kindName, item)));
    }
    // Found by the item and the reader: the index of the way of payment
    // holds a third of all fines under each way.
    execSql(db, QStringLiteral("delete from fakuan where fkyy=:reason and zlid=:n and dzbh=:r and +fjzf=:way"),
            {{QStringLiteral("reason"), t.kindName + QStringLiteral("遗失")},
             {QStringLiteral("n"), item},
             {QStringLiteral("r"), reader},
             {QStringLiteral("way"), storedWay}});
    // The loan this loss wrote off: the one with its dates when the reader
    // lost the number more than once.
    requireOne(execSql(db,
                       QStringLiteral("update %1 set sfzx=0, %3=:open where id=(select id from %1 where %2=:n "
                                      "and dzbh=:r and %3=:lost and sfzx=1 "
                                      "order by (%4 is :lentOn and yhrq is :due) desc, id desc limit 1)")
                           .arg(t.loans, t.number, t.loanStatus, t.loanDate),
                       {{QStringLiteral("open"), QStringLiteral("未还")},
                        {QStringLiteral("lost"), QStringLiteral("遗失")},
                        {QStringLiteral("n"), item},
                        {QStringLiteral("r"), reader},
                        {QStringLiteral("lentOn"), lent},
                        {QStringLiteral("due"), due}}),
               // Returned, renewed away or deleted since: there is no written-off
               // loan to open again.
               cannotUndo(QStringLiteral("读者〖%1〗借阅%2〖%3〗的记录已不是“遗失”状态").arg(reader, t.kindName, item)));
    const bool credit = way == kFineFromDeposit;
    requireOne(execSql(db,
                       credit ? QStringLiteral("update reader set bcjs=coalesce(bcjs,0)+1, "
                                               "syyj=round(coalesce(syyj,0)+:je,2) where dzbh=:r")
                              : QStringLiteral("update reader set bcjs=coalesce(bcjs,0)+1 where dzbh=:r"),
                       credit ? QVariantMap{{QStringLiteral("je"), fine / 100.0}, {QStringLiteral("r"), reader}}
                              : QVariantMap{{QStringLiteral("r"), reader}}),
               cannotUndo(QStringLiteral("读者〖%1〗已不存在").arg(reader)));
    requireOne(execSql(db, QStringLiteral("delete from %1 where id=:id").arg(t.losses), {{QStringLiteral("id"), loss.id}}));
    tr.commit();
}

void deleteDepositMovement(Database& db, qint64 id)
{
    Transaction tr(db);
    Query q(&db);
    q.setSql(QStringLiteral("select dzbh, czje from chongzhi where id=:id"));
    q.setParam(QStringLiteral("id"), id);
    q.open();
    if (q.eof())
        throw RowGone();
    const QString reader = q.text(QStringLiteral("dzbh"));
    const qint64 amount = cents(q.number(QStringLiteral("czje")));
    q.close();
    execSql(db, QStringLiteral("update reader set syyj=round(coalesce(syyj,0)-:je,2) where dzbh=:r"),
            {{QStringLiteral("je"), amount / 100.0}, {QStringLiteral("r"), reader}});
    requireOne(execSql(db, QStringLiteral("delete from chongzhi where id=:id"), {{QStringLiteral("id"), id}}));
    tr.commit();
}

} // namespace zorvik
