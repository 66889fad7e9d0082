/*
 * Checks three ways of taking a record back: undoing a loss, cancelling a withdrawal and deleting
 * a deposit movement. The loss and withdrawal tests run for books and for periodicals, with their
 * SQL and expected texts translated by kindSql(). For a loss, seedLoss() builds the rows,
 * undoLoss() is called with the id, way and cents that the user saw listed, and state() gives a
 * picture of the affected tables to compare. A refused undo must leave that picture unchanged. The
 * deposit tests have no kinds and follow the readers' balances as movements are deleted one after
 * another.
 */
#include "catalogue/ItemOperations.h"
#include "queries/RecordUndo.h"
#include "shared/TDM.h"
#include "support/DbRefusals.h"
#include "support/Fixture.h"
#include "support/KindSql.h"

#include <sqlcipher/sqlite3.h>

using namespace zorvik;

namespace {

// Statements are written with the book names; the periodical run translates them.
class RecordUndoTest : public zorvik_test::Fixture, public ::testing::WithParamInterface<bool> {
protected:
    const ItemTables& t() const { return GetParam() ? qikanTables() : bookTables(); }
    QString sql(const QString& s) const { return zorvik_test::kindSql(s, GetParam()); }
    // Hides the fixture's exec() so that each statement of these tests is translated first. Bound
    // values are passed on as they are, so a word that differs between the kinds has to stand in
    // the SQL text.
    int exec(const QString& s, const QVariantMap& p = {}) { return Fixture::exec(sql(s), p); }
    QString text(const QString& s) { return Fixture::scalar(sql(s)).toString(); }
    Database& db() { return dm().FDCon1; }
    // A test that runs several cases keeps one database, so each case starts by clearing what the
    // last one left.
    void wipe()
    {
        for (const char* table : {"reader", "book", "lentbook", "fakuan", "lostbook"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }

    // A reader who has lost X1 as the loss form leaves it: the loss row, the
    // fine when there is one, the copy "遗失", the loan written off, one loan
    // less and the deposit paid. An earlier overdue return of X1 has its fine;
    // an old copy of the number was withdrawn long ago.
    qint64 seedLoss(const QString& way, const QString& fine, bool deferredFineRow = false)
    {
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, bcjs, ljjs, cqcs, syyj) VALUES ('R1', '甲', 0, 5, 2, 30)"));
        // The withdrawn copy shares the number X1 with the lost one. An undo that went by the
        // number alone would change this row as well.
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, zt, tsjg, jccs) VALUES ('X1', '旧', '注销', 9, 1)"));
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, isbn, yzz, zt, tsjg, jccs) VALUES ('X1', '书', 'I', 'A', '遗失', :p, 3)"),
             {{"p", fine}});
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, ghrq, tszt, sfzx) VALUES"
                            " ('R1', 'X1', '2025-11-01', '甲员', '2025-12-01', '2025-12-03', '已还', 0),"
                            " ('R1', 'X1', '2026-01-02', '乙员', '2026-02-01', NULL, '遗失', 1)"));
        exec(QStringLiteral("INSERT INTO fakuan (fkyy, fjzf, fkje, dzbh, zlid, zllb) VALUES"
                            " ('图书逾期归还', '从押金里扣', 1.5, 'R1', 'X1', '图书')"));
        exec(QStringLiteral("INSERT INTO lostbook (dzbh, tsbh, clrq, cljsr, fkje, fjzf, jsrq, jsjsr, yhrq) VALUES"
                            " ('R1', 'X1', '2026-02-10', '系统管理员', :f, :w, '2026-01-02', '乙员', '2026-02-01')"),
             {{"f", fine}, {"w", way}});
        // Taken before the fine is inserted, since that insert would replace the last id.
        const qint64 loss = db().lastInsertId();
        // A loss without a fine, passed as "0", gets no row in fakuan. With deferredFineRow the
        // fine is stored as 以后再罚 while the loss row keeps its own way, so the two disagree. A
        // deferred loss leaves the fine without a date or an operator, as nothing has been paid.
        if (fine != QStringLiteral("0"))
            exec(QStringLiteral("INSERT INTO fakuan (fkyy, fjzf, fkje, fkrq, fkjsr, dzbh, zlid, zllb, jcrq, jcjsr, yhrq) VALUES"
                                " ('图书遗失', :w, :f, :d, :o, 'R1', 'X1', '图书', '2026-01-02', '乙员', '2026-02-01')"),
                 {{"w", deferredFineRow ? QStringLiteral("以后再罚") : way},
                  {"f", fine},
                  {"d", way == QStringLiteral("以后再罚") ? QString() : QStringLiteral("2026-02-10")},
                  {"o", way == QStringLiteral("以后再罚") ? QString() : QStringLiteral("系统管理员")}});
        return loss;
    }
    // What the undo may touch, in one line per table.
    QStringList state()
    {
        return {text("SELECT group_concat(zt, ',') FROM (SELECT zt FROM book ORDER BY id)"),
                text("SELECT group_concat(tszt || sfzx, ',') FROM (SELECT tszt, sfzx FROM lentbook ORDER BY id)"),
                text("SELECT bcjs || '/' || ljjs || '/' || cqcs || '/' || syyj FROM reader"),
                text("SELECT group_concat(fkyy || fjzf || fkje, ',') FROM (SELECT * FROM fakuan ORDER BY id)"),
                text("SELECT count(*) FROM lostbook"),
                text("SELECT group_concat(jccs, ',') FROM (SELECT jccs FROM book ORDER BY id)")};
    }
};

TEST_P(RecordUndoTest, LossUndoRestoresItemLoanReaderAndFineForEachWay)
{
    struct Case {
        const char* way;
        const char* fine;
        qint64 cents;
        bool deferredFineRow; // the fine row still deferred: the undo looks for the loss's way only
        const char* deposit;
        const char* finesLeft;
    };
    // The deposit starts at 30. A fine taken from it is given back, 30 + 12.5 = 42.5, while a fine
    // paid in cash or deferred leaves it at 30. In the last case 0.05 is given back, yet the fine
    // row stays, because its way is not that of the loss. The overdue fine of 1.5 survives each
    // case, although it has the same reader and number.
    const QList<Case> cases = {
        {"从押金里扣", "12.5", 1250, false, "42.5", "图书逾期归还从押金里扣1.5"},
        {"现金支付", "12.5", 1250, false, "30", "图书逾期归还从押金里扣1.5"},
        {"以后再罚", "12.5", 1250, false, "30", "图书逾期归还从押金里扣1.5"},
        {"", "0", 0, false, "30", "图书逾期归还从押金里扣1.5"},
        {"从押金里扣", "0.05", 5, true, "30.05", "图书逾期归还从押金里扣1.5,图书遗失以后再罚0.05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.way) + " " + c.fine);
        wipe();
        const QString way = QString::fromUtf8(c.way);
        const qint64 id = seedLoss(way, QString::fromLatin1(c.fine), c.deferredFineRow);
        undoLoss(db(), t(), {id, way, c.cents});
        // The lost copy is lent again, its loan is open with the flag back at 0, and the reader
        // has one loan more; the loss row is gone. The withdrawn copy and the returned loan stay
        // as they were.
        EXPECT_EQ(state(), QStringList({"注销,借出", "已还0,未还0", QStringLiteral("1/5/2/") + c.deposit,
                                        sql(QString::fromUtf8(c.finesLeft)), "0", "1,3"}));
    }
}

TEST_P(RecordUndoTest, LossUndoOfARowGoneOrChangedOrFailingWritesNothing)
{
    // Each entry changes one thing between listing and undo. The amount counts like the way does:
    // 12 against the 1250 cents asked for is a mismatch. In the last entry the loan still says 遗失,
    // but its flag no longer fits.
    const QList<std::function<void(qint64 id)>> afterListing = {
        [this](qint64 id) { exec(QStringLiteral("DELETE FROM lostbook WHERE id = :id"), {{"id", id}}); },
        // Collected since: another way than the one asked about.
        [this](qint64) { exec(QStringLiteral("UPDATE lostbook SET fjzf = '现金支付'")); },
        [this](qint64) { exec(QStringLiteral("UPDATE lostbook SET fkje = 12")); },
        [this](qint64) { exec(QStringLiteral("DELETE FROM reader")); },
        [this](qint64) { exec(QStringLiteral("DELETE FROM book")); },
        [this](qint64) { exec(QStringLiteral("UPDATE lentbook SET sfzx = 0 WHERE tszt = '遗失'")); },
    };
    for (int i = 0; i < afterListing.size(); ++i) {
        SCOPED_TRACE(i);
        wipe();
        const qint64 id = seedLoss(QStringLiteral("从押金里扣"), QStringLiteral("12.5"));
        afterListing[i](id);
        // Taken after the change, so that the comparison shows what the undo itself wrote.
        const QStringList before = state();
        EXPECT_THROW(undoLoss(db(), t(), {id, QStringLiteral("从押金里扣"), 1250}), RowGone);
        EXPECT_EQ(state(), before);
    }
    wipe();
    const qint64 id = seedLoss(QStringLiteral("现金支付"), QStringLiteral("12.5"));
    const QStringList before = state();
    // The trigger makes the delete from lostbook fail in the middle of the undo, and whatever was
    // written before it must be taken back. It stays in the database, and wipe() deletes from that
    // table too, so this part has to come last.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON lostbook BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    // A failing write must reach the caller as a DbError with the engine's message, not as
    // RowGone, which would tell the user that the record had changed.
    try {
        undoLoss(db(), t(), {id, QStringLiteral("现金支付"), 1250});
        ADD_FAILURE() << "no error";
    } catch (const RowGone&) {
        ADD_FAILURE() << "not a gone row";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("磁盘已满")));
    }
    EXPECT_EQ(state(), before);
}

// What the undo needs is no longer there: it says what, which refreshing
// the list would not cure.
TEST_P(RecordUndoTest, LossUndoSaysWhyItCannotBeDone)
{
    const struct {
        const char* change;
        const char* why;
    } cases[] = {
        {"UPDATE lentbook SET tszt = '已还', sfzx = 0 WHERE tszt = '遗失'",
         "读者〖R1〗借阅图书〖X1〗的记录已不是“遗失”状态，无法撤销遗失！"},
        {"DELETE FROM lentbook WHERE tszt = '遗失'", "读者〖R1〗借阅图书〖X1〗的记录已不是“遗失”状态，无法撤销遗失！"},
        {"DELETE FROM reader", "读者〖R1〗已不存在，无法撤销遗失！"},
        {"DELETE FROM book", "图书〖X1〗已不存在，无法撤销遗失！"},
        // Found and put back by another program: no copy of the number is lost.
        {"UPDATE book SET zt = '在馆' WHERE zt = '遗失'", "图书〖X1〗已不是“遗失”状态，无法撤销遗失！"},
        {"UPDATE book SET zt = '借出' WHERE zt = '遗失'", "图书〖X1〗已不是“遗失”状态，无法撤销遗失！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        wipe();
        const qint64 id = seedLoss(QStringLiteral("从押金里扣"), QStringLiteral("12.5"));
        exec(QString::fromUtf8(c.change));
        const QStringList before = state();
        try {
            undoLoss(db(), t(), {id, QStringLiteral("从押金里扣"), 1250});
            ADD_FAILURE() << "undone";
        } catch (const RowGone& e) {
            // The reasons are written for books; sql() turns them into the wording for
            // periodicals, as it does with the statements.
            EXPECT_EQ(e.text(), sql(QString::fromUtf8(c.why)));
        }
        EXPECT_EQ(state(), before);
    }
}

TEST_P(RecordUndoTest, LossUndoReopensOnlyTheLoanItWroteOff)
{
    const qint64 id = seedLoss(QStringLiteral("现金支付"), QStringLiteral("12.5"));
    // The same reader lost the number once before (its loss undone by hand).
    exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, jsrq, yhrq, tszt, sfzx) VALUES"
                        " ('R1', 'X1', '2026-03-01', '2026-04-01', '遗失', 1)"));
    // Both lost loans have the same reader, number, state and flag. They differ in their dates,
    // and the loss row carries those of the loan from January, so that one is reopened.
    undoLoss(db(), t(), {id, QStringLiteral("现金支付"), 1250});
    EXPECT_EQ(text("SELECT group_concat(tszt || sfzx, ',') FROM (SELECT tszt, sfzx FROM lentbook ORDER BY id)"),
              QStringLiteral("已还0,未还0,遗失1"));
}

// Of copies sharing the number only the lost one goes back on loan, whatever
// the order they were added in.
TEST_P(RecordUndoTest, LossUndoChangesOnlyTheLostCopyOfTheNumber)
{
    const qint64 id = seedLoss(QStringLiteral("现金支付"), QStringLiteral("12.5"));
    // Added after the lost copy, while the withdrawn one was added before it; taking the first or
    // the last copy of the number would hit the wrong row.
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, zt, jccs) VALUES ('X1', '新', '在馆', 0)"));
    undoLoss(db(), t(), {id, QStringLiteral("现金支付"), 1250});
    EXPECT_EQ(text("SELECT group_concat(zt, ',') FROM (SELECT zt FROM book ORDER BY id)"), QStringLiteral("注销,借出,在馆"));
}

// The undo finds the copy and the fine by the item's number and the reader:
// the other lost copies and the fines of the same way of payment in the
// library, which share its status and its way, add nothing to its work
// (counted in the engine's steps, not in time).
TEST_P(RecordUndoTest, LossUndoWorkDoesNotGrowWithTheOtherLossesAndFines)
{
    QList<qint64> steps;
    for (const int others : {0, 2000}) {
        wipe();
        const qint64 id = seedLoss(QStringLiteral("从押金里扣"), QStringLiteral("12.5"));
        // The recursive query yields its first row even for a count of 0, so the condition :n > 0
        // keeps the first round free of extra rows.
        const QVariantMap n{{"n", others}};
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, zt) WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL"
                            " SELECT i + 1 FROM k WHERE i < :n) SELECT 'Y' || i, '书', '遗失' FROM k WHERE :n > 0"),
             n);
        exec(QStringLiteral("INSERT INTO fakuan (fkyy, fjzf, fkje, dzbh, zlid, zllb) WITH RECURSIVE k(i) AS (SELECT 1"
                            " UNION ALL SELECT i + 1 FROM k WHERE i < :n) SELECT '图书遗失', '从押金里扣', 1, 'S' || i,"
                            " 'Y' || i, '图书' FROM k WHERE :n > 0"),
             n);
        qint64 count = 0;
        // With an interval of 1 the engine calls the handler at each step of its virtual machine.
        // Returning 0 lets the statement go on; any other value would interrupt it. The lambda has
        // no captures, as a C callback needs, and gets the counter through the pointer.
        sqlite3_progress_handler(
            db().handle(), 1,
            [](void* c) {
                ++*static_cast<qint64*>(c);
                return 0;
            },
            &count);
        undoLoss(db(), t(), {id, QStringLiteral("从押金里扣"), 1250});
        // Removed at once, so that the checks below are not counted and no pointer to the local
        // counter outlives this round.
        sqlite3_progress_handler(db().handle(), 0, nullptr, nullptr);
        // Only the listed loss was undone.
        EXPECT_EQ(text("SELECT group_concat(zt, ',') FROM (SELECT zt FROM book WHERE tsbh = 'X1' ORDER BY id)"),
                  QStringLiteral("注销,借出"));
        EXPECT_EQ(text("SELECT count(*) FROM book WHERE zt = '遗失'").toInt(), others);
        EXPECT_EQ(text("SELECT count(*) FROM fakuan WHERE fkyy = '图书遗失'").toInt(), others);
        EXPECT_EQ(text("SELECT count(*) FROM fakuan WHERE dzbh = 'R1'").toInt(), 1);
        steps << count;
    }
    // The margin is half as much again: 400 steps alone would allow up to 599. Reading through
    // 2000 more copies or fines would cost at least a step for each and go far past it.
    EXPECT_LT(steps[1], steps[0] * 3 / 2) << steps[0] << " steps alone, " << steps[1] << " among 2000 others";
}

TEST_P(RecordUndoTest, WithdrawalUndoTakesTheListedCopyAndRowOnly)
{
    // The ids 1 to 3 used below follow the order of insertion. Copies 1 and 2 share their number,
    // so the id has to choose between them.
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, zt) VALUES ('X1', '旧', '注销'), ('X1', '新', '注销'), ('X2', '另', '注销')"));
    exec(QStringLiteral("INSERT INTO zxbook (tsbh, zxrq, zxjsr, zxyy) VALUES ('X1', '2025-01-01', '甲', '旧损'),"
                        " ('X1', '2026-01-01', '甲', '破损'), ('X2', '2026-01-01', '甲', '破损')"));
    const auto rows = [this] {
        return QStringList{text("SELECT group_concat(zt, ',') FROM (SELECT zt FROM book ORDER BY id)"),
                           text("SELECT group_concat(id, ',') FROM (SELECT id FROM zxbook ORDER BY id)")};
    };
    EXPECT_TRUE(cancelWithdrawal(db(), t(), {2, QStringLiteral("X1"), QStringLiteral("新"), QStringLiteral("注销")}, 2).ok());
    EXPECT_EQ(rows(), QStringList({"注销,在馆,注销", "1,3"}));
    // Gone since the list was read: the row, or the number of the copy.
    EXPECT_EQ(cancelWithdrawal(db(), t(), {2, QStringLiteral("X1"), QString(), QString()}, 2).refusal, ItemRefusal::Missing);
    exec(QStringLiteral("UPDATE book SET tsbh = 'X9' WHERE id = 3"));
    // Copy 3 and its withdrawal row both exist, but the copy's number is now X9. Id and number
    // must agree before anything is written.
    EXPECT_EQ(cancelWithdrawal(db(), t(), {3, QStringLiteral("X2"), QString(), QString()}, 3).refusal, ItemRefusal::Missing);
    EXPECT_EQ(rows(), QStringList({"注销,在馆,注销", "1,3"}));
}

// Only a withdrawn copy goes back to the library: one lent or lost since
// keeps its status and its withdrawal row.
TEST_P(RecordUndoTest, WithdrawalUndoLeavesACopyNoLongerWithdrawn)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, zt) VALUES ('X1', '书', '借出')"));
    exec(QStringLiteral("INSERT INTO zxbook (tsbh, zxrq, zxjsr, zxyy) VALUES ('X1', '2026-01-01', '甲', '破损')"));
    for (const char* status : {"借出", "遗失", "在馆"}) {
        SCOPED_TRACE(status);
        exec(QStringLiteral("UPDATE book SET zt = :z"), {{"z", QString::fromUtf8(status)}});
        // The caller passes the status 注销 as it was listed. The decision rests on the status in
        // the table, and the check reports that one back.
        const ItemCheck check = cancelWithdrawal(db(), t(), {1, QStringLiteral("X1"), QStringLiteral("书"), QStringLiteral("注销")}, 1);
        EXPECT_EQ(check.refusal, ItemRefusal::NotWithdrawn);
        EXPECT_EQ(check.status, QString::fromUtf8(status));
        EXPECT_EQ(text("SELECT zt FROM book"), QString::fromUtf8(status));
        EXPECT_EQ(text("SELECT count(*) FROM zxbook"), QStringLiteral("1"));
    }
}

// Runs each RecordUndoTest twice, with false for books and true for periodicals.
INSTANTIATE_TEST_SUITE_P(BookAndPeriodical, RecordUndoTest, ::testing::Bool());

class DepositDeleteTest : public zorvik_test::Fixture {};

// A deposit was added to the balance, so deleting it subtracts, and a negative movement gives its
// amount back. A balance may fall below zero.
TEST_F(DepositDeleteTest, TakesTheSignedAmountOutOfTheBalance)
{
    exec(QStringLiteral("INSERT INTO reader (dzbh, syyj) VALUES ('R1', 30), ('R2', 0)"));
    exec(QStringLiteral("INSERT INTO chongzhi (id, dzbh, czje) VALUES (1, 'R1', 100), (2, 'R2', -50), (3, 'R9', 20.05),"
                        " (4, 'R1', 0.1)"));
    struct Case {
        qint64 id;
        const char* balances;
    };
    // The balances carry over from case to case: 30 - 100 = -70, then 0 + 50 = 50 for R2. Movement
    // 3 belongs to R9, who has no reader row; it is deleted and no balance changes. The last one
    // takes 0.1 from -70.
    for (const Case& c : {Case{1, "-70,0"}, Case{2, "-70,50"}, Case{3, "-70,50"}, Case{4, "-70.1,50"}}) {
        SCOPED_TRACE(c.id);
        deleteDepositMovement(dm().FDCon1, c.id);
        EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(syyj, ',') FROM (SELECT syyj FROM reader ORDER BY dzbh)")).toString(),
                  QString::fromLatin1(c.balances));
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM chongzhi WHERE id = :id"), {{"id", c.id}}).toInt(), 0);
    }
    // Movement 1 was deleted in the first case, so asking again reports the row as gone.
    EXPECT_THROW(deleteDepositMovement(dm().FDCon1, 1), RowGone);
}

} // namespace
