/*
 * Checks the deletion of readers with their history, the counts of loans and fines, and the
 * statements behind the reader list. deleteReaders takes the chosen readers as one unit: a refusal
 * names the first reader in the way, and neither a refusal nor an error may leave part of the work
 * done. Further tests look at the query plan of the tree nodes and at the text of the list
 * statement, because speed depends on the indexes and on leaving the photo column out.
 */
#include "readers/Readers.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "support/DbRefusals.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

// The tables emptied of a reader's number on deletion; the reader table is counted separately
// through readers().
const QStringList kHistory = {"chongzhi", "fakuan", "lentbook", "lostbook", "lentqikan", "lostqikan", "readerlent_tj"};

// Readers R1 to R4 with one row of each history table; R1 and R4 carry the
// same number when `shared` is asked for.
class ReaderDelete : public zorvik_test::Fixture {
protected:
    // The loans are 已还 and 遗失, so a reader added here can be deleted until a test adds an open
    // loan.
    void addReader(const QString& number, const QString& name)
    {
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, zt) VALUES (:n, :m, '正常')"),
             {{QStringLiteral("n"), number}, {QStringLiteral("m"), name}});
        exec(QStringLiteral("INSERT INTO chongzhi (dzbh, czje) VALUES (:n, 10)"), {{QStringLiteral("n"), number}});
        exec(QStringLiteral("INSERT INTO fakuan (dzbh, fkje) VALUES (:n, 1)"), {{QStringLiteral("n"), number}});
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, tszt) VALUES (:n, 'B', '已还')"), {{QStringLiteral("n"), number}});
        exec(QStringLiteral("INSERT INTO lostbook (dzbh, tsbh) VALUES (:n, 'B')"), {{QStringLiteral("n"), number}});
        exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkbh, qkzt) VALUES (:n, 'Q', '遗失')"), {{QStringLiteral("n"), number}});
        exec(QStringLiteral("INSERT INTO lostqikan (dzbh, qkbh) VALUES (:n, 'Q')"), {{QStringLiteral("n"), number}});
        exec(QStringLiteral("INSERT INTO readerlent_tj (dzbh, jcsl) VALUES (:n, 1)"), {{QStringLiteral("n"), number}});
    }
    void SetUp() override
    {
        Fixture::SetUp();
        for (int i = 1; i <= 4; ++i)
            addReader(QStringLiteral("R%1").arg(i), QStringLiteral("读者%1").arg(i));
    }
    // Takes the number from the database at the time of the call, so it follows a number changed
    // by the test. Ids 1 to 4 are R1 to R4 after SetUp.
    ListedReader listed(int id) { return {id, scalar(QStringLiteral("select dzbh from reader where id=%1").arg(id)).toString(), {}}; }
    int rows(const QString& table, const QString& number)
    {
        return scalar(QStringLiteral("select count(*) from %1 where dzbh=:n").arg(table), {{QStringLiteral("n"), number}}).toInt();
    }
    int readers() { return scalar(QStringLiteral("select count(*) from reader")).toInt(); }
};

TEST_F(ReaderDelete, OneAndSeveralTakeEveryTableOfTheirNumbers)
{
    // Returned and lost loans do not block.
    ASSERT_TRUE(deleteReaders(dm().FDCon1, {listed(2)}).ok());
    // The ids are given out of order on purpose: the choice need not be sorted.
    ASSERT_TRUE(deleteReaders(dm().FDCon1, {listed(3), listed(1)}).ok());
    EXPECT_EQ(readers(), 1);
    for (const QString& table : kHistory) {
        for (const char* gone : {"R1", "R2", "R3"})
            EXPECT_EQ(rows(table, QString::fromLatin1(gone)), 0) << table.toStdString() << gone;
        EXPECT_EQ(rows(table, QStringLiteral("R4")), 1) << table.toStdString();
    }
}

// A 未还 periodical blocks the deletion even with sfzx 1, although openLoans in the reader choice
// leaves such a loan out. Keep the two rules apart when changing either.
TEST_F(ReaderDelete, RefusalsDeleteNothing)
{
    struct Case {
        const char* name;
        const char* setup;
        ReaderRefusal refusal;
    } cases[] = {
        {"missing", "DELETE FROM reader WHERE id = 3", ReaderRefusal::Missing},
        {"open book", "INSERT INTO lentbook (dzbh, tszt) VALUES ('R3', '未还')", ReaderRefusal::OpenBooks},
        // The loan status alone counts, written off or not.
        {"open periodical", "INSERT INTO lentqikan (dzbh, qkzt, sfzx) VALUES ('R3', '未还', 1)", ReaderRefusal::OpenQikan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM reader"));
        for (const QString& t : kHistory)
            exec(QStringLiteral("DELETE FROM %1").arg(t));
        // Restarts the automatic ids at 1. Without this the next four readers would get new,
        // higher ids, and listed(1) would find nobody.
        exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'reader'"));
        for (int i = 1; i <= 4; ++i)
            addReader(QStringLiteral("R%1").arg(i), QString());
        // The choice is made before the setup changes the tables, so the refusal has to come from
        // the database and not from what the list showed.
        const QVector<ListedReader> chosen = {listed(1), {3, QStringLiteral("R3"), {}}, listed(4)};
        exec(QString::fromUtf8(c.setup));
        // Counted after the setup: 3 in the missing case, 4 in the others.
        const int before = readers();
        const ReaderCheck r = deleteReaders(dm().FDCon1, chosen);
        EXPECT_EQ(r.refusal, c.refusal);
        // The zero-based place in the choice. R3 stands second, after R1, which has nothing
        // against it; R1 must still be there, so a reader that passes is not deleted before the
        // others are checked.
        EXPECT_EQ(r.index, 1);
        EXPECT_EQ(readers(), before);
        EXPECT_EQ(rows(QStringLiteral("chongzhi"), QStringLiteral("R1")), 1);
    }
}

TEST_F(ReaderDelete, SharedNumberKeepsItsHistoryUntilTheLastReader)
{
    // Readers 1 and 4 now share R1, while the history rows made for R4 keep their old number. The
    // single fine under R1 must outlive reader 1 and go with reader 4.
    exec(QStringLiteral("UPDATE reader SET dzbh = 'R1' WHERE id = 4"));
    ASSERT_TRUE(deleteReaders(dm().FDCon1, {listed(1)}).ok());
    EXPECT_EQ(rows(QStringLiteral("fakuan"), QStringLiteral("R1")), 1);
    EXPECT_EQ(readers(), 3);
    ASSERT_TRUE(deleteReaders(dm().FDCon1, {listed(4)}).ok());
    EXPECT_EQ(rows(QStringLiteral("fakuan"), QStringLiteral("R1")), 0);
}

TEST_F(ReaderDelete, AFailingStatementRollsAllBack)
{
    // Makes a statement that reads this column fail, and with it the deletion from that table,
    // which has to find its rows by number.
    zorvik_test::refuseColumnReads(dm().FDCon1, "readerlent_tj", "dzbh");
    EXPECT_THROW(deleteReaders(dm().FDCon1, {listed(1), listed(2)}), DbError);
    // Lifted before the counts, so that they run on a connection that refuses nothing.
    zorvik_test::refuseNothing(dm().FDCon1);
    EXPECT_EQ(readers(), 4);
    EXPECT_EQ(rows(QStringLiteral("chongzhi"), QStringLiteral("R1")), 1);
}

TEST_F(ReaderDelete, CountsOpenLoansAndFines)
{
    // R2 already has a returned book and a lost periodical from SetUp; neither is counted beside
    // these.
    exec(QStringLiteral("INSERT INTO lentbook (dzbh, tszt) VALUES ('R2', '未还'), ('R2', '未还')"));
    exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkzt) VALUES ('R2', '未还')"));
    const OpenLoanCount open = countOpenLoans(dm().FDCon1, QStringLiteral("R2"));
    EXPECT_EQ(open.books, 2);
    EXPECT_EQ(open.qikan, 1);
    // The one fine comes from SetUp. A number without fines gives 0 and no error.
    EXPECT_EQ(countFines(dm().FDCon1, QStringLiteral("R2")), 1);
    EXPECT_EQ(countFines(dm().FDCon1, QStringLiteral("none")), 0);
}

class ReaderTreePlan : public zorvik_test::Fixture {};

// Every node of the reader tree lists its first screen in id order straight
// from an index, as the whole list does from the table: no sort of all the
// readers of one sex, no walk of the table for a rare state.
TEST_F(ReaderTreePlan, EachNodeReadsItsFirstScreenInIdOrderFromAnIndex)
{
    // Paired by position with readerNodeColumns, so a column added or moved there needs the same
    // change here.
    const QStringList indexes = {QStringLiteral("reader_dzxb"), QStringLiteral("reader_dzlb"), QStringLiteral("reader_zt")};
    const QStringList columns = readerNodeColumns();
    ASSERT_EQ(columns.size(), indexes.size());
    for (int i = 0; i < columns.size(); ++i) {
        // The grid's first page, as the list's model asks for it.
        const QString list = readerListSelect() + QStringLiteral(" where ") + readerNodeCondition(columns.at(i));
        Query q(&dm().FDCon1);
        // SQLite answers with its plan and does not run the query. The inner statement carries the
        // node condition, the outer one the order and the page size.
        q.setSql(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM (%1) ORDER BY id LIMIT 100").arg(list));
        q.setParam(QStringLiteral("node"), QStringLiteral("男"));
        q.open();
        QStringList plan;
        for (; !q.eof(); q.next())
            plan << q.text(QStringLiteral("detail"));
        // A single step means no separate sort, which would appear as a second row. An SQLite
        // index keeps rows of equal value in rowid order, so one lookup by value can deliver them
        // by id.
        ASSERT_EQ(plan.size(), 1) << plan.join(u'\n').toStdString();
        // The wording is SQLite's own and differs between its releases; after a library update,
        // compare the meaning of the plan before changing a query.
        EXPECT_EQ(plan.first(), QStringLiteral("SEARCH TABLE reader USING INDEX %1 (%2=?)").arg(indexes.at(i), columns.at(i)));
    }
}

TEST(ReaderStatements, ListLeavesThePhotoOutAndCardsTakeIt)
{
    // The list would otherwise load a picture for each row it shows. withPhotos swaps the column
    // list for * and keeps the condition, so the same selection can be read with pictures.
    EXPECT_FALSE(readerListSelect().contains(QStringLiteral("photo")));
    EXPECT_EQ(withPhotos(readerListSelect() + QStringLiteral(" where dzlb=:node")),
              QStringLiteral("select * from reader where dzlb=:node"));
}

} // namespace
