/*
 * Lets a bulk insert run without its per-row totals triggers and adds their effect afterwards with
 * grouped statements. The highest id is noted first, the known triggers are dropped, the caller's
 * write runs, and the rows above that id are summed into the totals tables before the triggers
 * return. The list of replays restates in SQL what the triggers do and is tied to them by name
 * alone, so a change to such a trigger must be made in the list too.
 */
#include "shared/db/TotalsAside.h"

#include "shared/db/Database.h"
#include "shared/db/Query.h"

namespace zorvik {

// Drops the table's triggers whose names match the LIKE pattern and returns their names and CREATE
// texts, which putTriggersBack needs to make them again. An empty `which` accepts every match.
QList<HeldTrigger> setTriggersAside(Database& db, const QString& table, const QString& pattern,
                                    const std::function<bool(const QString&)>& which)
{
    Query triggers(&db);
    triggers.setSql(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = :t "
                                   "AND name LIKE :p ESCAPE '\\'"));
    triggers.setParam(QStringLiteral("t"), table);
    triggers.setParam(QStringLiteral("p"), pattern);
    triggers.open();
    QList<HeldTrigger> held;
    for (; !triggers.eof(); triggers.next())
        if (!which || which(triggers.text(QStringLiteral("name"))))
            held.append({triggers.text(QStringLiteral("name")), triggers.text(QStringLiteral("sql"))});
    // The names are collected and the cursor closed before the first DROP, because SQLite refuses
    // to drop a trigger while a read of the schema is still running.
    triggers.close();
    for (const HeldTrigger& t : held)
        db.execScript(QStringLiteral("DROP TRIGGER \"%1\"").arg(t.name));
    return held;
}

// Creating a trigger does not fire it for rows already present, so nothing is counted a second
// time here.
void putTriggersBack(Database& db, const QList<HeldTrigger>& held)
{
    for (const HeldTrigger& t : held)
        db.execScript(t.sql);
}

namespace {

// What one insert trigger adds to one totals table, as one grouped statement
// over the rows added: `source` joins them (their ids above %1) as the
// trigger's own subqueries do, `sums` are summed per row of the join.
struct Replay {
    // Several entries may name the same trigger, one for each totals table it feeds.
    const char* trigger;
    const char* totals;
    // With no keys the totals are one overall sum: the query has no GROUP BY and the update no
    // WHERE.
    QStringList keys;     // the totals' key columns
    QStringList keyExprs; // their values in the source
    QString source;
    QStringList columns;  // summed into, after the count n
    QStringList sums;
    bool create;          // a missing key row is made, as the trigger makes it
};

// The loans an added item or reader brings back into its loan table's
// totals: once per item and reader of the loan's numbers.
Replay loansBroughtBack(const char* trigger, bool byReader, const QString& items, const QString& number,
                        const QString& price)
{
    const QString loans = QStringLiteral("lent") + items;
    // For book and tsbh with byReader false this becomes "book, lentbook, reader WHERE book.id >
    // %1 AND lentbook.tsbh = book.tsbh AND reader.dzbh = lentbook.dzbh". A loan counts only if
    // both its item and its reader exist. The id limit sits on whichever table received the new
    // rows.
    const QString source = byReader
        ? QStringLiteral("reader, %1, %2 WHERE reader.id > %4 AND %1.dzbh = reader.dzbh AND %2.%3 = %1.%3")
        : QStringLiteral("%2, %1, reader WHERE %2.id > %4 AND %1.%3 = %2.%3 AND reader.dzbh = %1.dzbh");
    // The four-argument arg() replaces all places in one pass, so the "%1" put in for %4 survives
    // for replay() to fill with the id. Amounts are summed as hundredths: a price of 12.50 adds
    // 1250.
    return {trigger,
            items == QLatin1String("book") ? "lentbook_totals" : "lentqikan_totals",
            {},
            {},
            source.arg(loans, items, number, QStringLiteral("%1")),
            {price, QStringLiteral("cqts"), QStringLiteral("cqfk")},
            {QStringLiteral("ifnull(round(%1.%2 * 100), 0)").arg(items, price), loans + QStringLiteral(".cqts"),
             QStringLiteral("round(%1.cqfk * 100)").arg(loans)},
            false};
}

// An added item's count, price and loans in its category's row.
Replay itemsByCategory(const char* trigger, const char* totals, const QString& items, const QString& price)
{
    return {trigger,
            totals,
            {QStringLiteral("flh")},
            {items + QStringLiteral(".flh")},
            QStringLiteral("%1 WHERE %1.id > %2").arg(items, QStringLiteral("%1")),
            {price, QStringLiteral("jccs")},
            {QStringLiteral("ifnull(round(%1.%2 * 100), 0)").arg(items, price), QStringLiteral("ifnull(%1.jccs, 0)").arg(items)},
            true};
}

// Built once, on the first call. Entries sharing a trigger name write to different totals tables,
// so their order among themselves does not matter.
const QList<Replay>& replays()
{
    static const QList<Replay> r = [] {
        const QString book = QStringLiteral("book"), qikan = QStringLiteral("qikan"), tsbh = QStringLiteral("tsbh"),
                      qkbh = QStringLiteral("qkbh"), tsjg = QStringLiteral("tsjg"), qkjg = QStringLiteral("qkjg");
        QList<Replay> out;
        out.append(itemsByCategory("book_totals_insert", "book_totals", book, tsjg));
        out.append(loansBroughtBack("book_totals_insert", false, book, tsbh, tsjg));
        out.append(itemsByCategory("qikan_totals_insert", "qikan_totals", qikan, qkjg));
        out.append(loansBroughtBack("qikan_totals_insert", false, qikan, qkbh, qkjg));
        out.append(loansBroughtBack("reader_totals_insert", true, book, tsbh, tsjg));
        out.append(loansBroughtBack("reader_totals_insert", true, qikan, qkbh, qkjg));
        // Only the fine groups that exist take the fines: the trigger makes none.
        out.append({"reader_totals_insert", "fakuan_totals", {QStringLiteral("zllb"), QStringLiteral("fkyy"), QStringLiteral("fjzf")},
                    {QStringLiteral("fakuan.zllb"), QStringLiteral("fakuan.fkyy"), QStringLiteral("fakuan.fjzf")},
                    QStringLiteral("reader, fakuan WHERE reader.id > %1 AND fakuan.dzbh = reader.dzbh"),
                    {QStringLiteral("fkje"), QStringLiteral("price")},
                    {QStringLiteral("round(fakuan.fkje * 100)"), QStringLiteral("round(fakuan.price * 100)")}, false});
        out.append({"readerlist_totals_insert", "readerlist_totals",
                    {QStringLiteral("dzxb"), QStringLiteral("dzlb"), QStringLiteral("zt")},
                    {QStringLiteral("reader.dzxb"), QStringLiteral("reader.dzlb"), QStringLiteral("reader.zt")},
                    QStringLiteral("reader WHERE reader.id > %1"),
                    {QStringLiteral("syyj"), QStringLiteral("bcjs"), QStringLiteral("ljjs"), QStringLiteral("cqcs")},
                    {QStringLiteral("ifnull(round(reader.syyj * 100), 0)"), QStringLiteral("ifnull(reader.bcjs, 0)"),
                     QStringLiteral("ifnull(reader.ljjs, 0)"), QStringLiteral("ifnull(reader.cqcs, 0)")},
                    true});
        return out;
    }();
    return r;
}

// Each result row holds the keys, then the count, then the sums. Two added books in category A,
// priced 10.00 and 12.50 with jccs 3 and NULL, give (A, 2, 2250, 3), which adds 2 to n, 2250 to
// tsjg and 3 to jccs.
void replay(Database& db, const Replay& r, qint64 above)
{
    QStringList select = r.keyExprs;
    select << QStringLiteral("count(*)");
    // sum() over nothing but NULLs is NULL, and adding that would turn the stored total into NULL.
    for (const QString& s : r.sums)
        select << QStringLiteral("ifnull(sum(%1), 0)").arg(s);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")),
                                                           QString(r.source).arg(above));
    if (!r.keys.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + r.keyExprs.join(QStringLiteral(", "));
    Query groups(&db);
    groups.setSql(sql);
    groups.open();
    const QVector<QVariantList> rows = groups.rows();
    groups.close();

    const QString totals = QString::fromLatin1(r.totals);
    QStringList match, keyMarks, zeros, add{QStringLiteral("n = n + :s0")};
    for (int k = 0; k < r.keys.size(); ++k) {
        // GROUP BY gathers NULL keys into one group, and IS finds their row again. With = a NULL
        // key would match nothing, so its totals would never be updated.
        match << QStringLiteral("%1 IS :k%2").arg(r.keys[k]).arg(k);
        keyMarks << QStringLiteral(":k%1").arg(k);
    }
    zeros << QStringLiteral("0");
    for (int c = 0; c < r.columns.size(); ++c) {
        add << QStringLiteral("%1 = %1 + :s%2").arg(r.columns[c]).arg(c + 1);
        zeros << QStringLiteral("0");
    }
    const QString where = match.isEmpty() ? QString() : QStringLiteral(" WHERE ") + match.join(QStringLiteral(" AND "));
    Query create(&db), update(&db);
    create.setKeepPrepared(true);
    update.setKeepPrepared(true);
    // A missing key row starts with zeros and the update then adds the sums, so new and existing
    // rows take the same path. This form needs at least one key, or the column list would be
    // malformed.
    if (r.create)
        create.setSql(QStringLiteral("INSERT INTO %1 (%2, n, %3) SELECT %4, %5 WHERE NOT EXISTS (SELECT 1 FROM %1%6)")
                          .arg(totals, r.keys.join(u','), r.columns.join(u','), keyMarks.join(u','), zeros.join(u','), where));
    update.setSql(QStringLiteral("UPDATE %1 SET %2%3").arg(totals, add.join(QStringLiteral(", ")), where));
    for (const QVariantList& row : rows) {
        const int keys = int(r.keys.size());
        // A grouped query over no rows returns nothing, but one without keys still returns a
        // single row with count 0.
        if (row.value(keys).toLongLong() == 0) // no row joined: the triggers changed nothing
            continue;
        for (int k = 0; k < keys; ++k) {
            create.setParam(QStringLiteral("k%1").arg(k), row[k]);
            update.setParam(QStringLiteral("k%1").arg(k), row[k]);
        }
        // The loop runs to columns.size() inclusive because :s0 is the count and the summed
        // columns start at :s1.
        for (int s = 0; s <= r.columns.size(); ++s)
            update.setParam(QStringLiteral("s%1").arg(s), row[keys + s]);
        if (r.create)
            create.exec();
        // Where no key row exists and none is made, this changes nothing.
        update.exec();
    }
}

} // namespace

// `write` must give its new rows ids above the table's present maximum, since only those are
// replayed. If it or a replay throws, the triggers are not put back here; the caller's rollback
// restores them, as SQLite undoes DROP TRIGGER with the rest.
void insertWithTotalsAside(Database& db, const QString& table, const std::function<void()>& write)
{
    // Outside a transaction a failure would leave the triggers dropped.
    if (!db.inTransaction())
        throw DbError(QStringLiteral("insertWithTotalsAside: no transaction"));
    // Must be read before the write. With a highest id of 40, rows from 41 on count as added; an
    // empty table gives 0, so ids from 1 on count.
    const qint64 above = scalar(db, QStringLiteral("SELECT ifnull(max(id), 0) FROM %1").arg(table)).toLongLong();
    // Only a trigger whose work is known here steps aside.
    const auto known = [](const QString& name) {
        for (const Replay& r : replays())
            if (name == QLatin1String(r.trigger))
                return true;
        return false;
    };
    // The backslashes make the underscores literal, as a bare _ in LIKE matches any character. A
    // matching trigger that is not in the list stays in place and fires for each row as usual.
    const QList<HeldTrigger> held = setTriggersAside(db, table, QStringLiteral("%\\_totals\\_insert"), known);
    write();
    // The joins read the tables as `write` left them, so this has to follow it. A held
    // reader_totals_insert runs three replays: both loan tables and the fines.
    for (const HeldTrigger& t : held)
        for (const Replay& r : replays())
            if (t.name == QLatin1String(r.trigger))
                replay(db, r, above);
    putTriggersBack(db, held);
}

} // namespace zorvik
