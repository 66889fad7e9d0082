/*
 * Checks compacting the live database and clearing its tables, by date range for the history and
 * completely for the base data. Each clearing test starts from the same seeded rows and compares
 * the row counts of all system tables with a copy of the starting counts in which only the
 * expected entries differ, so a deletion in a wrong table is noticed too. The progress callback
 * serves two purposes: it records the steps, and by throwing at the last one it forces a rollback
 * after work has been done.
 */
#include "app/DataBackup.h"
#include "app/DataMaintenance.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

#include <QFileInfo>
#include <QMap>

using namespace zorvik;

namespace {

class MaintenanceTest : public zorvik_test::Fixture {
protected:
    // A table name cannot be bound as a parameter, so it is put into the SQL text; pass only names
    // fixed in the code.
    int count(const QString& table) { return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(); }
    // One map for all system tables lets a test check the whole database with a single comparison.
    QMap<QString, int> counts()
    {
        QMap<QString, int> m;
        for (const QString& t : systemTables())
            m.insert(t, count(t));
        return m;
    }
};

// Compaction ----------------------------------------------------------------

TEST_F(MaintenanceTest, CompactionFinishesOpenStatementsAndShrinksTheFile)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, nrty) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 3000) SELECT 'T' || i, hex(randomblob(400)) FROM n"));
    exec(QStringLiteral("DELETE FROM book WHERE tsbh <> 'T1'"));
    // Measured after the DELETE: SQLite by default keeps freed pages in the file, so it is still
    // large here. The 3000 rows had 800 hex digits each, about 2.4 million characters, of which
    // only the row T1 is left.
    const qint64 before = QFileInfo(dbPath()).size();
    const int columns = count(QStringLiteral("fieldshow"));

    // A shared query and a window's own query, both in the middle of their rows.
    dm().FDQuery9.setSql(QStringLiteral("SELECT * FROM fieldshow"));
    dm().FDQuery9.open();
    // SQLite refuses to VACUUM while a statement is in the middle of its rows, so the compaction
    // has to end this query too, although it is not one of the TDM's own.
    Query desk(&dm().FDCon1);
    desk.setSql(QStringLiteral("SELECT * FROM fieldshow"));
    desk.open();
    desk.next();
    // Makes sure the query still stands on a row; a finished one would not be in the way and the
    // test would prove nothing.
    ASSERT_FALSE(desk.eof());

    ASSERT_NO_THROW(compactDatabase(dm()));
    EXPECT_LT(QFileInfo(dbPath()).size(), before / 2);
    EXPECT_FALSE(dm().FDQuery9.active());
    EXPECT_EQ(count(QStringLiteral("fieldshow")), columns);
    // The one row that was not deleted must come through the rewriting, and the connection must
    // accept writes afterwards.
    EXPECT_EQ(scalar(QStringLiteral("SELECT tsbh FROM book")).toString(), QStringLiteral("T1"));
    exec(QStringLiteral("INSERT INTO book (tsbh) VALUES ('T2')"));
    EXPECT_EQ(count(QStringLiteral("book")), 2);
}

struct CompactionFailure {
    const char* name;
    std::function<void(Database& live, Database& other, const QString& path, const QString& key)> cause;
};
void PrintTo(const CompactionFailure& c, std::ostream* os) { *os << c.name; }

class CompactionFailureTest : public MaintenanceTest, public ::testing::WithParamInterface<CompactionFailure> {};

TEST_P(CompactionFailureTest, LeavesTheDatabaseUsable)
{
    // Written before the cause starts a transaction, so the rollback below leaves it in place.
    exec(QStringLiteral("INSERT INTO book (tsbh) VALUES ('T1')"));
    Database other;
    GetParam().cause(dm().FDCon1, other, dbPath(), settings().databasePassword);
    EXPECT_THROW(compactDatabase(dm()), DbError);
    // Both obstacles are removed before the checks, since the second connection's read lock or the
    // open transaction would otherwise disturb the writing that follows.
    other.close();
    dm().FDCon1.rollback();
    EXPECT_EQ(count(QStringLiteral("book")), 1);
    exec(QStringLiteral("INSERT INTO book (tsbh) VALUES ('T2')"));
    EXPECT_EQ(count(QStringLiteral("book")), 2);
    EXPECT_TRUE(Database::opensWithKey(dbPath(), settings().databasePassword));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, CompactionFailureTest,
    ::testing::Values(
        // Another program reading the file keeps it from being rewritten.
        CompactionFailure{"AnotherReader",
                          [](Database&, Database& other, const QString& path, const QString& key) {
                              other.open(path, key);
                              // BEGIN alone takes no lock. The SELECT takes the read lock, and the
                              // open transaction then holds it until the connection is closed.
                              other.execScript(QStringLiteral("BEGIN; SELECT count(*) FROM book;"));
                          }},
        CompactionFailure{"OpenTransaction",
                          [](Database& live, Database&, const QString&, const QString&) { live.begin(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Clearing by date ------------------------------------------------------------

// The range of every case: 2026-11-17 to 2026-12-17.
struct HistoryCase {
    const char* box;
    const char* table;
    // The columns filled by each tuple in rows, in the same order, with the date the range applies
    // to in first place.
    const char* columns;
    QStringList rows; // VALUES tuples
    // Counts the table's rows after clearing, so it is right only if the table held nothing before
    // the seeding.
    int remaining;
};
void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.box; }

// The list serves twice, as the parameters of the tests and as the rows every clearing test seeds.
// A new case therefore changes the starting data of all of them.
const std::vector<HistoryCase>& historyCases()
{
    // Seven rows, of which two go and five stay. Both ends of the range belong to it, and inside
    // it only returned loans are cleared.
    static const QStringList loans = {
        QStringLiteral("('2026-11-17', '已还')"), // first day: cleared
        QStringLiteral("('2026-12-17', '已还')"), // last day: cleared
        QStringLiteral("('2026-11-16', '已还')"), QStringLiteral("('2026-12-18', '已还')"),
        QStringLiteral("('2026-12-01', '未还')"), // not returned
        QStringLiteral("('2026-12-01', '遗失')"), // lost
        QStringLiteral("(NULL, '未还')"),
    };
    // Two rows on the ends of the range and one just outside on either side, so two of the four
    // stay.
    static const QStringList dated = {QStringLiteral("('2026-11-17')"), QStringLiteral("('2026-12-17')"),
                                      QStringLiteral("('2026-11-16')"), QStringLiteral("('2026-12-18')")};
    // For fines, the two paid inside the range go, while the one without a date and the October
    // one stay. Of the two chongzhi rows, 10 goes and -5, dated one day before the range, stays.
    static const std::vector<HistoryCase> cases = {
        {"Chk_ghts", "lentbook", "ghrq, tszt", loans, 5},
        {"Chk_ghqk", "lentqikan", "ghrq, qkzt", loans, 5},
        {"Chk_zxts", "zxbook", "zxrq", dated, 2},
        {"Chk_zxqk", "zxqikan", "zxrq", dated, 2},
        {"Chk_ysts", "lostbook", "clrq", dated, 2},
        {"Chk_ysqk", "lostqikan", "clrq", dated, 2},
        // A fine to be paid later has no payment date and stays.
        {"Chk_fk", "fakuan", "fkrq, fjzf",
         {QStringLiteral("('2026-12-01', '现金支付')"), QStringLiteral("('2026-12-17', '从押金里扣')"),
          QStringLiteral("(NULL, '以后再罚')"), QStringLiteral("('2026-10-01', '现金支付')")},
         2},
        {"Chk_chongzhi", "chongzhi", "czrq, czje", {QStringLiteral("('2026-12-01', 10)"), QStringLiteral("('2026-11-16', -5)")}, 1},
    };
    return cases;
}

class ClearingTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        // The base class comes first, as the statements below need its database.
        MaintenanceTest::SetUp();
        // The rows of all cases are seeded each time, not only those of the case under test, so
        // that clearing a neighbouring table shows in the counts.
        for (const HistoryCase& c : historyCases())
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(QString::fromUtf8(c.table), QString::fromUtf8(c.columns), c.rows.join(u',')));
        // One more row for each base table. The booklb row takes the highest id plus one, or 1 if
        // the table is empty, so it does not collide with classes already there.
        for (const char* sql : {
                 "INSERT INTO book (tsbh) VALUES ('T1')", "INSERT INTO qikan (qkbh) VALUES ('Q1')",
                 "INSERT INTO reader (dzbh) VALUES ('D1')", "INSERT INTO readerlent_tj (dzbh, jcsl) VALUES ('D1', 2)",
                 "INSERT INTO publish (cbs) VALUES ('出版社')", "INSERT INTO place (placename) VALUES ('A架')",
                 "INSERT INTO dzbm (bmmc) VALUES ('一部')", "INSERT INTO tskb (kaiben) VALUES ('8开')",
                 "INSERT INTO tsyz (yuzhong) VALUES ('德文')", "INSERT INTO zhouqi (cbzq) VALUES ('年刊')",
                 "INSERT INTO dzlb (lbmc) VALUES ('访客')",
                 "INSERT INTO booklb (id, flh, flmc, pid) SELECT ifnull(max(id), 0) + 1, 'Z', '综合', 0 FROM booklb"})
            exec(QString::fromUtf8(sql));
        seeded = counts();
        // An empty table could be cleared by mistake without changing its count, so each must hold
        // a row. Only lenttemp may be empty: its bound of -1 lets zero pass.
        for (const QString& t : systemTables())
            ASSERT_GT(seeded.value(t), t == QStringLiteral("lenttemp") ? -1 : 0) << t.toStdString();
    }
    // The counts after seeding, from which each test derives what it expects.
    QMap<QString, int> seeded;
};

const QDate kFrom(2026, 11, 17);
const QDate kTo(2026, 12, 17);

class HistoryClearingTest : public ClearingTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(HistoryClearingTest, DeletesTheRangeOfItsTableOnly)
{
    const HistoryCase& c = GetParam();
    QVector<int> steps;
    const int deleted = clearHistory(dm().FDCon1, {QString::fromUtf8(c.box)}, kFrom, kTo, [&](int n) { steps << n; });
    // All eight steps are reported although one box is chosen, so the progress runs to its end
    // whatever was ticked.
    EXPECT_EQ(steps, (QVector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    QMap<QString, int> expected = seeded;
    expected[QString::fromUtf8(c.table)] = c.remaining;
    EXPECT_EQ(counts(), expected);
    // The return value counts deleted rows; for lentbook that is 7 - 5 = 2.
    EXPECT_EQ(deleted, seeded.value(QString::fromUtf8(c.table)) - c.remaining);
}

TEST_P(HistoryClearingTest, AFailureLaterInTheClickRollsItBack)
{
    const HistoryCase& c = GetParam();
    EXPECT_THROW(clearHistory(dm().FDCon1, {QString::fromUtf8(c.box)}, kFrom, kTo,
                              [](int n) {
                                  // Step 8 is the last, so the error comes as late in the
                                  // transaction as a step can bring it.
                                  if (n == 8)
                                      throw DbError(QStringLiteral("disk I/O error"));
                              }),
                 DbError);
    // The transaction must be ended, not just abandoned, or later writes on this connection would
    // fall into it.
    EXPECT_FALSE(dm().FDCon1.inTransaction());
    EXPECT_EQ(counts(), seeded);
}

INSTANTIATE_TEST_SUITE_P(Boxes, HistoryClearingTest, ::testing::ValuesIn(historyCases()),
                         [](const auto& info) { return std::string(info.param.box); });

QSet<QString> allBoxes(const std::vector<ClearItem>& items)
{
    QSet<QString> s;
    for (const ClearItem& i : items)
        s.insert(i.box);
    return s;
}

TEST_F(ClearingTest, StartAfterEndDeletesNothing)
{
    // The dates are swapped and every box is chosen, so the zero comes from the range alone.
    EXPECT_EQ(clearHistory(dm().FDCon1, allBoxes(historyClearItems()), kTo, kFrom), 0);
    EXPECT_EQ(counts(), seeded);
}

TEST_F(ClearingTest, ADatabaseErrorRollsBackEveryDeletionOfTheClickOnly)
{
    // The last item of each page is refused by the database.
    exec(QStringLiteral("CREATE TEMP TRIGGER no_chongzhi BEFORE DELETE ON main.chongzhi BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Temporary triggers belong to this connection and do not change the file's schema. They fire
    // per row, so the refusal needs a row that is really about to be deleted; the seeding provides
    // one for both tables.
    exec(QStringLiteral("CREATE TEMP TRIGGER no_dzbm BEFORE DELETE ON main.dzbm BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(clearHistory(dm().FDCon1, allBoxes(historyClearItems()), kFrom, kTo), DbError);
    EXPECT_EQ(counts(), seeded);

    // Each page is its own transaction: the first click stays done when the second fails.
    QSet<QString> history = allBoxes(historyClearItems());
    // Without this box the history trigger is not reached and the first click can commit.
    history.remove(QStringLiteral("Chk_chongzhi"));
    clearHistory(dm().FDCon1, history, kFrom, kTo);
    const QMap<QString, int> afterFirst = counts();
    // Proves that the first click did delete something; otherwise the last comparison could not
    // tell a kept click from one rolled back.
    EXPECT_EQ(afterFirst.value(QStringLiteral("lentbook")), 5);
    EXPECT_THROW(clearBaseTables(dm().FDCon1, allBoxes(baseClearItems())), DbError);
    EXPECT_EQ(counts(), afterFirst);
}

// Clearing base tables ----------------------------------------------------------

struct BaseCase {
    const char* box;
    // The tables expected at zero rows; all others must keep their seeded count.
    QStringList emptied;
};
void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.box; }

class BaseClearingTest : public ClearingTest, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(BaseClearingTest, EmptiesItsTablesOnly)
{
    const BaseCase& c = GetParam();
    QVector<int> steps;
    clearBaseTables(dm().FDCon1, {QString::fromUtf8(c.box)}, [&](int n) { steps << n; });
    // Twelve steps come even with a single box chosen.
    EXPECT_EQ(steps.size(), 12);
    QMap<QString, int> expected = seeded;
    for (const QString& t : c.emptied)
        expected[t] = 0;
    EXPECT_EQ(counts(), expected);
}

TEST_P(BaseClearingTest, AFailureLaterInTheClickRollsItBack)
{
    EXPECT_THROW(clearBaseTables(dm().FDCon1, {QString::fromUtf8(GetParam().box)},
                                 [](int n) {
                                     // Thrown at the final step, when the tables of the chosen box
                                     // have been emptied, so the rollback has rows to bring back.
                                     if (n == 12)
                                         throw DbError(QStringLiteral("disk I/O error"));
                                 }),
                 DbError);
    EXPECT_EQ(counts(), seeded);
}

// The count reaches the end only once the kept totals are built again after
// the emptied tables: a full bar means the work is done.
TEST_F(ClearingTest, TheLastCountComesOnceTheKeptTotalsAreBuiltAgain)
{
    QVector<int> steps;
    QVector<int> bookTotals; // the books the kept totals count at each step
    clearBaseTables(dm().FDCon1, {QStringLiteral("Chk_book")}, [&](int n) {
        steps << n;
        // Asked from within the callback, so it sees the state in the middle of the clearing,
        // before the commit.
        bookTotals << scalar(QStringLiteral("SELECT coalesce(sum(n), 0) FROM book_totals")).toInt();
    });
    ASSERT_EQ(steps.size(), 12);
    EXPECT_EQ(steps.last(), 12);
    // At the first step the totals must still count the seeded book. A zero here would mean they
    // were changed row by row along with the table rather than built again at the end.
    EXPECT_GT(bookTotals.first(), 0) << "the totals stepped aside while the table was emptied";
    EXPECT_EQ(bookTotals.last(), 0);
    EXPECT_EQ(count(QStringLiteral("book")), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BaseClearingTest,
    ::testing::Values(BaseCase{"Chk_book", {QStringLiteral("book")}}, BaseCase{"Chk_qikan", {QStringLiteral("qikan")}},
                      // Readers take their lending statistics, but not their loans or deposits.
                      BaseCase{"Chk_reader", {QStringLiteral("reader"), QStringLiteral("readerlent_tj")}},
                      BaseCase{"Chk_fakuan", {QStringLiteral("fakuan")}}, BaseCase{"Chk_kaiben", {QStringLiteral("tskb")}},
                      BaseCase{"Chk_yuzhong", {QStringLiteral("tsyz")}}, BaseCase{"Chk_place", {QStringLiteral("place")}},
                      BaseCase{"Chk_cbs", {QStringLiteral("publish")}},
                      // The shipped top-level classes go too.
                      BaseCase{"Chk_booklb", {QStringLiteral("booklb")}},
                      BaseCase{"Chk_zhouqi", {QStringLiteral("zhouqi")}}, BaseCase{"Chk_dzlb", {QStringLiteral("dzlb")}},
                      BaseCase{"Chk_dept", {QStringLiteral("dzbm")}}),
    [](const auto& info) { return std::string(info.param.box); });

} // namespace
