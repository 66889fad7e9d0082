/*
 * Checks the rankings of books, periodicals, readers and reader groups, along with the parsing of
 * the typed limit and the title and date-line texts. A test inserts items, loans, readers or
 * borrowing rows, calls runRanking() for a RankingMember, and reads the result back through
 * rankingGridSql(). The result lives in temp.zv_ranking and each run replaces the one before, so a
 * test has to read its rows before ranking again. Without a range the figures come from the
 * running counters jccs and ljjs; with one they come from the dated loan or borrowing rows. Many
 * tests therefore give the two sources different numbers, so that a mix-up would show.
 */
#include "queries/Rankings.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

#include <limits>

using namespace zorvik;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

class RankingsTest : public zorvik_test::Fixture {
protected:
    // Clears the tables that the rankings take their items, readers and group names from, so that
    // the expected lists hold just what a test inserts.
    void SetUp() override
    {
        Fixture::SetUp();
        for (const char* t : {"dzlb", "dzbm", "booklb", "book", "qikan", "reader"})
            exec(QStringLiteral("DELETE FROM %1").arg(u8(t)));
    }
    // The defaults are for books; a periodical passes its own table and key column.
    void book(const char* number, int jccs, const char* table = "book", const char* key = "tsbh")
    {
        exec(QStringLiteral("INSERT INTO %1 (%2, jccs) VALUES (:n, :j)").arg(u8(table), u8(key)),
             {{QStringLiteral("n"), u8(number)}, {QStringLiteral("j"), jccs}});
    }
    void loan(const char* number, const char* date, const char* table = "lentbook", const char* key = "tsbh",
              const char* dateColumn = "jsrq")
    {
        exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, %3) VALUES ('R1', :n, :d)").arg(u8(table), u8(key), u8(dateColumn)),
             {{QStringLiteral("n"), u8(number)}, {QStringLiteral("d"), u8(date)}});
    }
    // The number is stored as the name too, so a list of dzxm must read the same as a list of
    // dzbh.
    void reader(const char* number, const char* sex, const char* category, const char* department, int ljjs)
    {
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, dzbm, ljjs) VALUES (:n, :n, :x, :c, :d, :l)"),
             {{QStringLiteral("n"), u8(number)}, {QStringLiteral("x"), u8(sex)}, {QStringLiteral("c"), u8(category)},
              {QStringLiteral("d"), u8(department)}, {QStringLiteral("l"), ljjs}});
    }
    // Adds one dated borrowing row of a reader. Several rows may exist for the same reader, and a
    // range ranking has to add up their jcsl.
    void lent(const char* number, const char* date, int items)
    {
        exec(QStringLiteral("INSERT INTO readerlent_tj (jcrq, jcjsr, dzbh, jcsl) VALUES (:d, '管理员', :n, :s)"),
             {{QStringLiteral("n"), u8(number)}, {QStringLiteral("d"), u8(date)}, {QStringLiteral("s"), items}});
    }
    // A null from means all time; otherwise both dates are passed on with the range switched on.
    void rank(const RankingMember& m, qint64 n, const char* from = nullptr, const char* to = nullptr)
    {
        runRanking(dm().FDCon1, m, {n, from != nullptr, from ? u8(from) : QString(), to ? u8(to) : QString()});
    }
    // The figure column of the rows, in order.
    QStringList figures(const QString& field)
    {
        Query q(&dm().FDCon1);
        q.setSql(QStringLiteral("select %1 from (%2) order by id").arg(field, rankingGridSql()));
        QStringList out;
        // Ordering by id gives the rows in rank order, so the lists compared in the tests check
        // the sequence as well as the values.
        for (q.open(); !q.eof(); q.next())
            out << q.value(0).toString();
        return out;
    }
    // Reads a column just as figures() does; the second name marks the calls that ask who is
    // listed rather than with what figure.
    QStringList keys(const QString& field) { return figures(field); }
};

// B has a counter of 0 and still takes the last place while the limit leaves room. With a limit of
// 2 it is cut off, and the second run leaves no row of the first behind.
TEST_F(RankingsTest, ItemsAllTimeListTheHighestCountersIncludingNeverLent)
{
    for (auto* m : {&bookRanking(), &qikanRanking()}) {
        const bool qikan = m == &qikanRanking();
        const char* table = qikan ? "qikan" : "book";
        const char* key = qikan ? "qkbh" : "tsbh";
        book("A", 5, table, key);
        book("B", 0, table, key);
        book("C", 9, table, key);
        rank(*m, 10);
        EXPECT_EQ(keys(u8(key)), (QStringList{"C", "A", "B"}));
        EXPECT_EQ(figures(QStringLiteral("jccs")), (QStringList{"9", "5", "0"}));
        rank(*m, 2);
        EXPECT_EQ(keys(u8(key)), (QStringList{"C", "A"}));
    }
}

// A range counts loan rows only: a book lent once and renewed twice shows 1
// there, while its counter grew by 3. Loans of numbers that name no item
// drop out before the cut.
TEST_F(RankingsTest, ItemRangeCountsLoanRowsOfKnownItems)
{
    struct Case {
        const RankingMember* member;
        const char *table, *key, *loans, *date;
    } cases[] = {{&bookRanking(), "book", "tsbh", "lentbook", "jsrq"},
                 {&qikanRanking(), "qikan", "qkbh", "lentqikan", "jcrq"}};
    for (const Case& c : cases) {
        book("A", 3, c.table, c.key);
        book("B", 1, c.table, c.key);
        loan("A", "2026-12-01", c.loans, c.key, c.date);
        loan("B", "2026-12-02", c.loans, c.key, c.date);
        loan("B", "2026-12-10", c.loans, c.key, c.date);
        loan("B", "2026-11-30", c.loans, c.key, c.date); // before the range
        // Three loans in the range would put this number first. If the limit of 1 were applied
        // before unknown numbers are dropped, the list would come out empty.
        for (int i = 0; i < 3; ++i)
            loan("GONE", "2026-12-05", c.loans, c.key, c.date);
        rank(*c.member, 1, "2026-12-01", "2026-12-10");
        EXPECT_EQ(keys(u8(c.key)), QStringList{"B"}) << c.table;
        // B's loans of 2 and 10 December count and that of 30 November does not, so the end date
        // is included. The counters, 3 for A and 1 for B, would have put A first.
        EXPECT_EQ(figures(QStringLiteral("jccs")), QStringList{"2"});
        // A range of a single day is valid. B has no loan on that day and is not listed, although
        // the limit of 10 has room: in a range, items without loans are left out.
        rank(*c.member, 10, "2026-12-01", "2026-12-01");
        EXPECT_EQ(keys(u8(c.key)), QStringList{"A"});
        EXPECT_EQ(figures(QStringLiteral("jccs")), QStringList{"1"});
    }
}

TEST_F(RankingsTest, RangeEndingBeforeItStartsListsNothing)
{
    book("A", 3);
    loan("A", "2026-12-05");
    reader("R1", "男", "学生", "一班", 4);
    exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生')"));
    exec(QStringLiteral("INSERT INTO dzbm (bmmc) VALUES ('一班')"));
    lent("R1", "2026-12-05", 2);
    // Items and readers appear in a range through their loans or borrowing, so a range that can
    // hold no day leaves both lists empty.
    for (const RankingMember* m : {&bookRanking(), &readerRanking()}) {
        runRanking(dm().FDCon1, *m, {10, true, u8("2026-12-10"), u8("2026-12-01")});
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from temp.zv_ranking")).toInt(), 0) << m->window.toStdString();
    }
    // The groups keep their rows, each at 0.
    for (const RankingMember* m : {&readerCategoryRanking(), &readerDepartmentRanking(), &readerSexRanking()}) {
        runRanking(dm().FDCon1, *m, {10, true, u8("2026-12-10"), u8("2026-12-01")});
        // Each group ranking has one row here: one category, one department, and the sex of the
        // only reader.
        EXPECT_EQ(figures(QStringLiteral("ljjy")), QStringList{"0"}) << m->window.toStdString();
    }
}

TEST_F(RankingsTest, LimitCutsInsideATie)
{
    for (const char* b : {"A", "B", "C", "D"})
        book(b, 7);
    book("E", 2);
    rank(bookRanking(), 3);
    // Four books share the counter 7, and the limit of 3 still gives exactly three rows. Which of
    // the four drops out is left open, since the figures alone are compared.
    EXPECT_EQ(figures(QStringLiteral("jccs")), (QStringList{"7", "7", "7"}));
}

TEST_F(RankingsTest, ReadersSumTheirBorrowingInTheRange)
{
    reader("R1", "男", "学生", "一班", 10);
    reader("R2", "女", "教师", "二班", 3);
    lent("R1", "2026-12-01", 2);
    lent("R2", "2026-12-02", 4);
    lent("R2", "2026-12-03", 1);
    lent("R1", "2026-11-01", 9);  // outside
    lent("NOBODY", "2026-12-02", 50); // no such reader
    rank(readerRanking(), 10);
    EXPECT_EQ(keys(QStringLiteral("dzbh")), (QStringList{"R1", "R2"}));
    // All time uses the counters 10 and 3 from the reader rows, not the sums of the borrowing
    // rows.
    EXPECT_EQ(figures(QStringLiteral("ljjs")), (QStringList{"10", "3"}));
    rank(readerRanking(), 10, "2026-12-01", "2026-12-31");
    EXPECT_EQ(keys(QStringLiteral("dzbh")), (QStringList{"R2", "R1"}));
    // R2 has 4 + 1 = 5 and R1 has 2, which turns the order round. The 9 from November would have
    // lifted R1 to 11, and the 50 of the unknown reader must not appear.
    EXPECT_EQ(figures(QStringLiteral("ljjs")), (QStringList{"5", "2"}));
    EXPECT_EQ(figures(QStringLiteral("dzxm")), (QStringList{"R2", "R1"}));
}

// One row per distinct group name, an unused one at 0, readers of an unknown
// group counted nowhere; over all time and over a range.
TEST_F(RankingsTest, GroupRankings)
{
    struct Case {
        const RankingMember* member;
        const char *table, *column, *field;
    } cases[] = {{&readerCategoryRanking(), "dzlb", "lbmc", "lbmc"}, {&readerDepartmentRanking(), "dzbm", "bmmc", "bmmc"}};
    for (const Case& c : cases) {
        // No reader at all: no rows.
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('甲'), ('乙'), ('乙'), ('丙')").arg(u8(c.table), u8(c.column)));
        // The groups exist already, with 乙 entered twice, but there is no reader yet, and the
        // ranking stays empty.
        rank(*c.member, 10);
        EXPECT_EQ(keys(u8(c.field)), QStringList{}) << c.table;

        // Each reader has the same name as category and as department, so the same rows and
        // expectations serve both cases.
        reader("R1", "男", "甲", "甲", 5);
        reader("R2", "女", "乙", "乙", 2);
        reader("R3", "女", "甲", "甲", 1);
        reader("R4", "男", "无", "无", 100);
        lent("R2", "2026-12-01", 6);
        lent("R3", "2026-12-02", 1);
        lent("R4", "2026-12-02", 9);
        rank(*c.member, 10);
        EXPECT_EQ(keys(u8(c.field)), (QStringList{"甲", "乙", "丙"})) << c.table;
        // 甲 has 5 + 1 = 6, 乙 has 2 and appears once despite its two rows, and 丙 has no readers.
        // The 100 of R4 belongs to the unlisted group 无.
        EXPECT_EQ(figures(QStringLiteral("ljjy")), (QStringList{"6", "2", "0"}));
        rank(*c.member, 10, "2026-12-01", "2026-12-31");
        EXPECT_EQ(keys(u8(c.field)), (QStringList{"乙", "甲", "丙"}));
        // In the range 乙 has the 6 of R2 and 甲 the 1 of R3, so the order changes; the 9 of R4 is
        // left out again.
        EXPECT_EQ(figures(QStringLiteral("ljjy")), (QStringList{"6", "1", "0"}));
        rank(*c.member, 2);
        EXPECT_EQ(keys(u8(c.field)).size(), 2);
        // The next case starts by expecting an empty ranking, which holds only while there are no
        // readers.
        exec(QStringLiteral("DELETE FROM reader"));
        exec(QStringLiteral("DELETE FROM readerlent_tj"));
    }
}

// Each sex gets only its own readers' borrowing; the total is that of all
// readers of a listed sex.
TEST_F(RankingsTest, SexRanking)
{
    reader("R1", "男", "学生", "一班", 5);
    reader("R2", "女", "学生", "一班", 7);
    reader("R3", "女", "学生", "一班", 1);
    lent("R1", "2026-12-01", 3);
    lent("R2", "2026-12-01", 1);
    lent("R3", "2026-12-05", 1);
    lent("R3", "2027-01-05", 8); // outside
    rank(readerSexRanking(), 10);
    EXPECT_EQ(keys(QStringLiteral("dzxb")), (QStringList{"女", "男"}));
    // 女 has 7 + 1 = 8 from the counters, 男 has 5.
    EXPECT_EQ(figures(QStringLiteral("ljjy")), (QStringList{"8", "5"}));
    rank(readerSexRanking(), 10, "2026-12-01", "2026-12-31");
    EXPECT_EQ(keys(QStringLiteral("dzxb")), (QStringList{"男", "女"}));
    // 男 has 3, and 女 has 1 + 1 = 2; the 8 borrowed in January 2027 would have put 女 first.
    EXPECT_EQ(figures(QStringLiteral("ljjy")), (QStringList{"3", "2"}));
    EXPECT_EQ(scalar(QStringLiteral("select sum(ljjy) from temp.zv_ranking")).toInt(), 5);
}

// A number too long for qint64 is accepted as the largest one, and the ranking must cope with that
// value as its limit.
TEST_F(RankingsTest, HugeLimitListsEveryRow)
{
    for (const char* b : {"A", "B", "C"})
        book(b, 1);
    qint64 n = 0;
    ASSERT_EQ(parseRankingLimit(u8("123456789012345678901234567890"), &n), RankingLimit::Ok);
    rank(bookRanking(), n);
    EXPECT_EQ(keys(QStringLiteral("tsbh")).size(), 3);
}

// Characters other than digits are skipped: "1a2" is 12, and "abc" has no digits left and counts
// as Empty. Zero is told apart from Empty, with "00" as zero too. Eighteen nines still fit and are
// kept exactly; twenty are held at the largest qint64.
TEST(RankingLimitTest, DigitsTyped)
{
    const struct {
        const char* text;
        RankingLimit result;
        qint64 n;
    } cases[] = {{"", RankingLimit::Empty, 0},
                 {"abc", RankingLimit::Empty, 0},
                 {"0", RankingLimit::Zero, 0},
                 {"00", RankingLimit::Zero, 0},
                 {"10", RankingLimit::Ok, 10},
                 {"007", RankingLimit::Ok, 7},
                 {"1a2", RankingLimit::Ok, 12},
                 {"999999999999999999", RankingLimit::Ok, 999999999999999999},
                 {"99999999999999999999", RankingLimit::Ok, std::numeric_limits<qint64>::max()}};
    for (const auto& c : cases) {
        qint64 n = 0;
        EXPECT_EQ(parseRankingLimit(u8(c.text), &n), c.result) << c.text;
        // The number is checked for Ok alone, so nothing is promised about n after Empty or Zero.
        if (c.result == RankingLimit::Ok)
            EXPECT_EQ(n, c.n) << c.text;
    }
}

// The title takes the limit as text. Items, readers and groups each have their own wording, and
// the date line of the sex ranking starts differently from that of the books. With the range off
// the date line is empty.
TEST(RankingTextsTest, TitleAndDateLine)
{
    EXPECT_EQ(rankingTitle(bookRanking(), u8("10")), u8("借出次数在前10名的图书"));
    EXPECT_EQ(rankingTitle(qikanRanking(), u8("3")), u8("借出次数在前3名的期刊"));
    EXPECT_EQ(rankingTitle(readerRanking(), u8("5")), u8("累计借书在前5名的读者"));
    EXPECT_EQ(rankingTitle(readerCategoryRanking(), u8("5")), u8("读者类别累计借阅前5名"));
    EXPECT_EQ(rankingTitle(readerDepartmentRanking(), u8("5")), u8("读者单位或部门累计借阅前5名"));
    EXPECT_EQ(rankingTitle(readerSexRanking(), u8("2")), u8("读者性别累计借阅前2名"));
    EXPECT_EQ(rankingDateLine(bookRanking(), true, u8("2026-11-17"), u8("2026-12-17")),
              u8("统计时间段：从 2026-11-17 到 2026-12-17"));
    EXPECT_EQ(rankingDateLine(readerSexRanking(), true, u8("2026-11-17"), u8("2026-12-17")),
              u8("统计：从 2026-11-17 到 2026-12-17"));
    EXPECT_EQ(rankingDateLine(readerSexRanking(), false, u8("2026-11-17"), u8("2026-12-17")), QString());
}

} // namespace
