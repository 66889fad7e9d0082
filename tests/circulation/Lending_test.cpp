/*
 * Runs the lending functions against rows seeded by SQL and compares their results, their texts
 * and the tables they write with literal expected values. Whether books or periodicals are meant
 * is passed in as a LendingKind, and most checks are made for bookLending() and qikanLending()
 * alike, so that one kind reaching into the other's tables shows up. The fixture seeds the rows
 * before each test, and the expected numbers are those seeds plus what the call adds. For a
 * refused lending, a text snapshot of the written tables is taken before the call and must be the
 * same afterwards. The LendingRules tests use a plain TEST, because due dates and limit texts
 * depend on their arguments alone.
 */
#include "circulation/Lending.h"
#include "shared/SearchCondition.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"
#include "support/PickerGrid.h"

#include <tuple>

using namespace zorvik;

namespace {

class LendingTest : public zorvik_test::Fixture {
protected:
    // The expected values in the tests are worked out from these seeds, so changing a row here
    // means recalculating the tests that name it.
    void SetUp() override
    {
        Fixture::SetUp();
        // The category 学生 allows 3 books for 30 days and 2 periodicals for 7 days, four different
        // numbers so that a mixed-up column is noticed. 无限 has its day counts but NULL limits, so
        // a rule that is not found there is due to the limit alone.
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, qk_limit_bs, qk_limit_ts)"
                            " VALUES ('学生', 3, 30, 2, 7), ('无限', NULL, 30, NULL, 7)"));
        // The counters of R1 start at 1 and 5 rather than 0, so a lending that overwrites them
        // instead of adding to them gives a wrong result.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzlb, zt, bcjs, ljjs) VALUES"
                            " ('R1', '赵一', 'ZY', '学生', '正常', 1, 5), ('R2', '钱二', 'QE', '学生', '挂失', 0, 0)"));
        // Several values are edge cases: the jccs of B2 is NULL and must count as 0 when raised,
        // the initials of B3 hold both LIKE wildcards, and the number 978-1X begins with the ISBN
        // of B1.
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, pyjm, isbn, yzz, tsjg, cfsj, zt, jccs) VALUES"
                            " ('B1', '数据库', 'SJK', '978-1', '甲', 12.5, 'A1', '在馆', 2),"
                            " ('B2', '数据结构', 'SJJG', '978-2', '乙', 30, 'A2', '在馆', NULL),"
                            " ('B3', '百分_号', 'BF%_H', '978-3', '丙', 8, 'A3', '借出', 0),"
                            " ('978-1X', '编号像ISBN', 'BHX', '978-9', '丁', 1, 'A4', '在馆', 0)"));
        // Q1 and Q3 share the initials DZ, Q3 also holds an underscore, and the jccs of Q2 is
        // NULL, as with the books.
        exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, pyjm, issn, zhubian, qkjg, cfsj, flmc, zt, jccs) VALUES"
                            " ('Q1', '读者文摘', 'DZWZ', '1000-01', '丁', 6.5, 'Q-A', '综合', '在馆', 4),"
                            " ('Q2', '读书', 'DS', '1000-02', '戊', 10, 'Q-B', '文化', '在馆', NULL),"
                            " ('Q3', '大众_电影', 'DZ_DY', '1000-03', '己', 5, 'Q-C', '电影', '借出', 1)"));
        // A row left in lenttemp makes both outcomes visible: a completed lending must empty the
        // table, while a refused one must leave the row, which is part of the snapshot.
        exec(QStringLiteral("INSERT INTO lenttemp (tsbh) VALUES ('X')"));
    }

    QVector<QVariantList> rows(const QString& sql)
    {
        Query q(&dm().FDCon1);
        q.setSql(sql);
        q.open();
        return q.rows();
    }
    // Everything a lending writes, to compare before and after a refusal.
    QString snapshot()
    {
        // Each query is ordered by id, so two snapshots differ only when the data does. From book,
        // qikan and reader just the number, status, counters and last lending date are taken; the
        // other tables are taken whole.
        QString s;
        for (const char* sql : {"select tsbh, zt, jccs from book order by id", "select * from lentbook order by id",
                                "select qkbh, zt, jccs from qikan order by id", "select * from lentqikan order by id",
                                "select dzbh, bcjs, ljjs, zhjsrq, zt from reader order by id",
                                "select * from readerlent_tj order by id", "select * from lenttemp order by id"})
            for (const QVariantList& r : rows(QString::fromLatin1(sql))) {
                // The bar after each value keeps neighbours apart: 1 and 23 give "1|23|", while 12
                // and 3 give "12|3|".
                for (const QVariant& v : r)
                    s += v.toString() + u'|';
                s += u'\n';
            }
        return s;
    }
    // The numbers the search grid lists under the condition.
    QStringList gridNumbers(const LendingKind& k, const SearchCondition& cond)
    {
        // A condition is judged by the rows the grid lists for it, not by its SQL text, so the
        // text may change as long as the rows stay the same.
        return zorvik_test::pickerGridNumbers(dm().FDCon1, k, cond);
    }
    // The order of the items is kept, so comparing with an expected list checks the order of the
    // result as well as its members.
    QStringList numbers(const QVector<LendItem>& items)
    {
        QStringList out;
        for (const LendItem& i : items)
            out << i.number;
        return out;
    }
};

TEST_F(LendingTest, LookupFindsByNumberIsbnOrInitialsTakenLiterally)
{
    // The seeds make each way of matching tell: "SJ" is in both SJK and SJJG, "jg" only in SJJG.
    // Read as a wildcard, "%" or "_" would match the initials of all four books instead of those
    // of B3 alone.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"B1", {"B1"}},                  // number
        {"978-2", {"B2"}},               // ISBN
        {"SJ", {"B1", "B2"}},            // initials contained
        {"jg", {"B2"}},                  // ASCII case ignored
        {"%", {"B3"}},                   // no wildcard
        {"_", {"B3"}},
        {"978-1X", {"978-1X"}},          // a number is not read as a pattern
        {"978", {}},                     // ISBN only by equality
        {"'", {}},                       // a quote finds nothing and raises nothing
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(numbers(lookupLendItems(dm().FDCon1, bookLending(), key)), expected) << key.toStdString();
    // The periodicals by qkbh, ISSN and initials, from their own table.
    const std::vector<std::pair<QString, QStringList>> periodicals = {
        {"Q2", {"Q2"}}, {"1000-01", {"Q1"}}, {"DZ", {"Q1", "Q3"}}, {"_", {"Q3"}}, {"B1", {}}, {"978-1", {}}};
    // B1 and 978-1 are the number and ISBN of a book, so their empty results show that the
    // periodical lookup does not search the book table.
    for (const auto& [key, expected] : periodicals)
        EXPECT_EQ(numbers(lookupLendItems(dm().FDCon1, qikanLending(), key)), expected) << key.toStdString();
    // value(0) returns a default LendItem when the lookup finds nothing, so the checks below then
    // fail instead of reading past the end of the list.
    const LendItem q1 = lookupLendItems(dm().FDCon1, qikanLending(), QStringLiteral("Q1")).value(0);
    // A periodical uses the same item fields as a book: isbn carries its issn and author its
    // zhubian.
    EXPECT_EQ(q1.title + q1.isbn + q1.author + q1.shelf + q1.status, QStringLiteral("读者文摘1000-01丁Q-A在馆"));
    // Prices are compared as whole cents, 6.5 becoming 650, which avoids comparing floating-point
    // values.
    EXPECT_EQ(q1.priceCents, 650);
    const LendItem b1 = lookupLendItems(dm().FDCon1, bookLending(), QStringLiteral("B1")).value(0);
    EXPECT_EQ(b1.title, QStringLiteral("数据库"));
    EXPECT_EQ(b1.isbn, QStringLiteral("978-1"));
    EXPECT_EQ(b1.author, QStringLiteral("甲"));
    EXPECT_EQ(b1.priceCents, 1250);
    EXPECT_EQ(b1.shelf, QStringLiteral("A1"));
    EXPECT_EQ(b1.status, QStringLiteral("在馆"));
}

TEST_F(LendingTest, InitialsLookupScansTheNarrowIndexNotTheTable)
{
    Query q(&dm().FDCon1);
    // A pattern that starts with % cannot seek in an index, so a scan is unavoidable. With a
    // covering index SQLite reads only the index entries and never the wider table rows.
    q.setSql(QStringLiteral("explain query plan select id from book where pyjm like :p escape '\\'"));
    q.setParam(QStringLiteral("p"), QStringLiteral("%S%"));
    q.open();
    // The plan may come in several rows, so their details are joined before the search for the
    // index name.
    QString plan;
    for (; !q.eof(); q.next())
        plan += q.text(QStringLiteral("detail"));
    EXPECT_TRUE(plan.contains(QStringLiteral("COVERING INDEX book_pyjm"))) << plan.toStdString();
}

TEST_F(LendingTest, OpenLoansCountOnlyTheReadersOpenLoansOfTheKind)
{
    // Only a and b count for R1: both are 未还, with sfzx 0 or NULL. The others each fail on one
    // point: c is returned, d is lost, e has sfzx 1 although it is 未还, and f belongs to R2.
    exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, tszt, sfzx) VALUES ('R1', 'a', '未还', 0), ('R1', 'b', '未还', NULL),"
                        " ('R1', 'c', '已还', 0), ('R1', 'd', '遗失', 1), ('R1', 'e', '未还', 1), ('R2', 'f', '未还', 0)"));
    exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkbh, qkzt, sfzx) VALUES ('R1', 'q', '未还', 0)"));
    EXPECT_EQ(openItemLoans(dm().FDCon1, bookLending(), QStringLiteral("R1")), 2);
    // Each kind counts its own loans only: the two limits are separate.
    EXPECT_EQ(openItemLoans(dm().FDCon1, qikanLending(), QStringLiteral("R1")), 1);
}

TEST_F(LendingTest, LoanRuleOfAMissingCategoryOrLimitIsNotFound)
{
    const LoanRule student = loanRule(dm().FDCon1, bookLending(), QStringLiteral("学生"));
    EXPECT_TRUE(student.found);
    EXPECT_EQ(student.limit, 3);
    EXPECT_EQ(student.days, 30);
    const LoanRule periodicals = loanRule(dm().FDCon1, qikanLending(), QStringLiteral("学生"));
    EXPECT_TRUE(periodicals.found);
    EXPECT_EQ(periodicals.limit, 2);
    EXPECT_EQ(periodicals.days, 7);
    // Two different causes give the same answer: 无限 exists but has no limit, and 教师 has no row at
    // all. A NULL limit therefore does not mean unlimited lending.
    EXPECT_FALSE(loanRule(dm().FDCon1, qikanLending(), QStringLiteral("无限")).found);
    EXPECT_FALSE(loanRule(dm().FDCon1, bookLending(), QStringLiteral("无限")).found);
    EXPECT_FALSE(loanRule(dm().FDCon1, bookLending(), QStringLiteral("教师")).found);
    EXPECT_EQ(missingCategoryText(QStringLiteral("教师")), QStringLiteral("读者类别“教师”不存在，请检查读者类别设置！"));
}

TEST(LendingRules, DueDateCrossesTheMonthEnd)
{
    // February 2024 has 29 days, so 30 days after 31 January is 1 March; in a common year it would
    // be 2 March. With 0 days the due date is the lending day itself.
    EXPECT_EQ(dueDate(QDate(2024, 1, 31), LoanRule{true, 3, 30}), QStringLiteral("2024-03-01"));
    EXPECT_EQ(dueDate(QDate(2026, 12, 17), LoanRule{true, 3, 0}), QStringLiteral("2026-12-17"));
}

// N open, S ticked, L limit: adding needs N + S < L, confirming N + S <= L.
// Book and periodical texts side by side; with S = 0 the periodical pick list
// words the refusal apart from the desk and the search grid.
TEST(LendingRules, LimitRuleAtItsBoundaries)
{
    // An empty text means that the step is allowed. A null pickAdd means that the pick list uses
    // the same words as the desk.
    struct Case {
        int n, s, l;
        const char* add[2];      // book, periodical (desk and search grid)
        const char* pickAdd;     // periodical pick list, when it differs
        const char* confirm[2];
    };
    // At N + S = L the two rules part: with 1 open, 2 ticked and a limit of 3, nothing more can be
    // added, yet the three can be confirmed. The wording depends on which of N and S is zero. With
    // N, S and L all 0, adding is refused in the words for S = 0, while confirming passes because
    // 0 <= 0.
    const Case cases[] = {
        {0, 2, 3, {"", ""}, nullptr, {"", ""}}, // L - 1
        {1, 1, 3, {"", ""}, nullptr, {"", ""}},
        {0, 3, 3, {"该读者只能限借“3”本书，再已欲借“3”本。", "该读者只能限借“3”本期刊，再已欲借“3”本。"}, nullptr, {"", ""}}, // L
        {1, 2, 3, {"该读者只能限借“3”本书！现欲借“2”本，还有“1”本书未还。", "该读者只能限借“3”本期刊！现欲借“2”本，还有“1”本期刊未还。"},
         nullptr, {"", ""}},
        {3, 0, 3, {"该读者还借有3本书未还，只能限借“3”本书！", "该读者还借有3本期刊未还，只能限借“3”本！"},
         "该读者还借有3本期刊未还，只能限借“3”本期刊！", {"", ""}},
        {0, 4, 3, {"该读者只能限借“3”本书，再已欲借“4”本。", "该读者只能限借“3”本期刊，再已欲借“4”本。"}, nullptr, // L + 1
         {"该读者欲借书“4”本，已超出其限借书数！", "该读者欲借期刊“4”本，已超出其限借期刊数！"}},
        {2, 2, 3, {"该读者只能限借“3”本书！现欲借“2”本，还有“2”本书未还。", "该读者只能限借“3”本期刊！现欲借“2”本，还有“2”本期刊未还。"},
         nullptr,
         {"该读者还借有“2”本图书未还，现借书“2”本，已超出限借“3”本图书的限制！",
          "该读者还借有“2”本期刊未还，现借“2”本，已超出限借“3”本期刊的限制！"}},
        {4, 0, 3, {"该读者还借有4本书未还，只能限借“3”本书！", "该读者还借有4本期刊未还，只能限借“3”本！"},
         "该读者还借有4本期刊未还，只能限借“3”本期刊！",
         {"该读者还借有“4”本图书未还，现借书“0”本，已超出限借“3”本图书的限制！",
          "该读者还借有“4”本期刊未还，现借“0”本，已超出限借“3”本期刊的限制！"}},
        {0, 0, 0, {"该读者还借有0本书未还，只能限借“0”本书！", "该读者还借有0本期刊未还，只能限借“0”本！"}, // L 0
         "该读者还借有0本期刊未还，只能限借“0”本期刊！", {"", ""}},
        {0, 1, 0, {"该读者只能限借“0”本书，再已欲借“1”本。", "该读者只能限借“0”本期刊，再已欲借“1”本。"}, nullptr,
         {"该读者欲借书“1”本，已超出其限借书数！", "该读者欲借期刊“1”本，已超出其限借期刊数！"}},
    };
    // The order must match the text pairs in Case, where index 0 is the book and index 1 the
    // periodical.
    const LendingKind* kinds[] = {&bookLending(), &qikanLending()};
    for (const Case& c : cases)
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(testing::Message() << "kind " << k << " N " << c.n << " S " << c.s << " L " << c.l);
            const QString add = QString::fromUtf8(c.add[k]);
            // Only the periodical has pick list wording of its own, so for books the same text is
            // expected at either place.
            const QString pick = k == 1 && c.pickAdd ? QString::fromUtf8(c.pickAdd) : add;
            // Called without a place, the function must give the words of the desk and the search
            // grid.
            EXPECT_EQ(addLimitRefusal(*kinds[k], c.n, c.s, c.l), add);
            EXPECT_EQ(addLimitRefusal(*kinds[k], c.n, c.s, c.l, LimitPlace::PickList), pick);
            EXPECT_EQ(confirmLimitRefusal(*kinds[k], c.n, c.s, c.l), QString::fromUtf8(c.confirm[k]));
        }
}

// Either kind raises the same reader counters and writes one statistics row.
TEST_F(LendingTest, LendingWritesEveryTableRowByRow)
{
    struct Case {
        const LendingKind* kind;
        QVector<LoanLine> lines;
        const char* items;
        QVector<QVariantList> itemRows;
        const char* loans;
        const char* untouched; // the other kind's loans
    };
    // The loan tables name their columns differently, for example jsrq and jcrq, but both queries
    // select them in the same order, so one expected row fits either kind. The jccs values rise
    // from 2 to 3 and from 4 to 5, and NULL becomes 1.
    const Case cases[] = {
        {&bookLending(), {{"B1", "数据库", "2027-01-16"}, {"B2", "数据结构", "2027-01-16"}},
         "select tsbh, zt, jccs from book where tsbh in ('B1', 'B2') order by id", {{"B1", "借出", 3}, {"B2", "借出", 1}},
         "select dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx, xjrq, ghrq from lentbook order by id", "lentqikan"},
        {&qikanLending(), {{"Q1", "读者文摘", "2027-01-16"}, {"Q2", "读书", "2027-01-16"}},
         "select qkbh, zt, jccs from qikan where qkbh in ('Q1', 'Q2') order by id", {{"Q1", "借出", 5}, {"Q2", "借出", 1}},
         "select dzbh, qkbh, jcrq, jcjsr, yhrq, qkzt, sfzx, xjrq, ghrq from lentqikan order by id", "lentbook"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind->deskName.toStdString());
        // Both kinds lend to the same reader, so the counters are put back before each pass;
        // otherwise the second pass would start from 3 and 7. The statistics are cleared and
        // lenttemp is filled again for the same reason.
        exec(QStringLiteral("update reader set bcjs = 1, ljjs = 5, zhjsrq = NULL where dzbh = 'R1'"));
        exec(QStringLiteral("delete from readerlent_tj"));
        exec(QStringLiteral("insert into lenttemp (tsbh) values ('X')"));
        const LendOutcome out = lendItems(dm().FDCon1, *c.kind, QStringLiteral("R1"), c.lines, QDate(2026, 12, 17),
                                          QStringLiteral("张三"));
        ASSERT_TRUE(out.ok()) << out.message.toStdString();
        EXPECT_EQ(rows(QString::fromLatin1(c.items)), c.itemRows);
        // The due date stored is the one carried by the line. The periodicals show this: their
        // category allows 7 days, yet 2027-01-16, 30 days after the lending, is what must be
        // written.
        EXPECT_EQ(rows(QString::fromLatin1(c.loans)),
                  (QVector<QVariantList>{{"R1", c.lines[0].number, "2026-12-17", "张三", "2027-01-16", "未还", 0, QVariant(), QVariant()},
                                         {"R1", c.lines[1].number, "2026-12-17", "张三", "2027-01-16", "未还", 0, QVariant(), QVariant()}}));
        // Two items raise both counters by two, 1 to 3 and 5 to 7, and the last lending date
        // becomes the day passed in.
        EXPECT_EQ(rows(QStringLiteral("select bcjs, ljjs, zhjsrq from reader where dzbh = 'R1'")),
                  (QVector<QVariantList>{{3, 7, "2026-12-17"}}));
        // The statistics get one row for the whole lending, with the number of items in jcsl, not
        // one row per item.
        EXPECT_EQ(rows(QStringLiteral("select jcrq, jcjsr, dzbh, jcsl from readerlent_tj")),
                  (QVector<QVariantList>{{"2026-12-17", "张三", "R1", 2}}));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from lenttemp")).toInt(), 0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(c.untouched)).toInt(), 0);
        // The next pass expects this table to be empty as the other kind's loans, so the rows just
        // written have to go.
        exec(QStringLiteral("delete from ") + c.kind->tables->loans);
    }
}

TEST_F(LendingTest, ARefusalInsideTheTransactionLeavesEveryTableAndARetrySucceeds)
{
    const QVector<LoanLine> lines = {{"B1", "数据库", "2027-01-16"}, {"B2", "数据结构", "2027-01-16"}};
    const QVector<LoanLine> issues = {{"Q1", "读者文摘", "2027-01-16"}, {"Q2", "读书", "2027-01-16"}};
    // The change is made just before the call, as if someone else had got in first, and undo
    // restores the data for the next case. index is the position of the refused line, or -1 when
    // the reader is the cause.
    struct Case {
        const LendingKind* kind;
        const char* change;
        const char* undo;
        LendOutcome::Refusal refusal;
        const char* message;
        int index;
    };
    // Where an item is at fault it is the second line, so anything already written for the first
    // must be gone again after the refusal. A deleted item gets the same message as one that is no
    // longer 在馆.
    const Case cases[] = {
        {&bookLending(), "update book set zt = '注销' where tsbh = 'B2'", "update book set zt = '在馆' where tsbh = 'B2'",
         LendOutcome::ItemGone, "图书《数据结构》已被其它读者借走，不在馆！", 1},
        {&bookLending(), "delete from book where tsbh = 'B2'",
         "insert into book (tsbh, tsmc, zt) values ('B2', '数据结构', '在馆')", LendOutcome::ItemGone,
         "图书《数据结构》已被其它读者借走，不在馆！", 1},
        {&bookLending(), "update reader set dzbh = 'gone' where dzbh = 'R1'", "update reader set dzbh = 'R1' where dzbh = 'gone'",
         LendOutcome::ReaderGone, "没有该编号的读者资料，请仔细核对！", -1},
        {&bookLending(), "update reader set zt = '停用' where dzbh = 'R1'", "update reader set zt = '正常' where dzbh = 'R1'",
         LendOutcome::ReaderNotNormal, "读者〖赵一〗处于“停用”状态，暂时不能借书！", -1},
        {&qikanLending(), "update qikan set zt = '借出' where qkbh = 'Q2'", "update qikan set zt = '在馆' where qkbh = 'Q2'",
         LendOutcome::ItemGone, "期刊《读书》已被其它读者借走，不在馆！", 1},
        {&qikanLending(), "update reader set zt = '停用' where dzbh = 'R1'", "update reader set zt = '正常' where dzbh = 'R1'",
         LendOutcome::ReaderNotNormal, "读者〖赵一〗处于“停用”状态，暂时不能借期刊！", -1},
    };
    for (const Case& c : cases) {
        exec(QString::fromUtf8(c.change));
        // The snapshot is taken after the change, so that only what lendItems itself writes could
        // make a difference.
        const QString before = snapshot();
        const LendOutcome out = lendItems(dm().FDCon1, *c.kind, QStringLiteral("R1"), c.kind == &bookLending() ? lines : issues,
                                          QDate(2026, 12, 17), QStringLiteral("张三"));
        EXPECT_EQ(out.refusal, c.refusal) << c.change;
        EXPECT_EQ(out.message, QString::fromUtf8(c.message));
        EXPECT_EQ(out.index, c.index);
        EXPECT_EQ(snapshot(), before) << c.change;
        // A transaction left open would take in the undo statement and the next case, so the
        // refusal has to end it.
        EXPECT_FALSE(dm().FDCon1.inTransaction());
        exec(QString::fromUtf8(c.undo));
    }
    // With the changes undone, the very same lines must go through. The counts of exactly 2 also
    // show that no refused attempt left a loan behind.
    EXPECT_TRUE(lendItems(dm().FDCon1, bookLending(), QStringLiteral("R1"), lines, QDate(2026, 12, 17),
                          QStringLiteral("张三"))
                    .ok());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lentbook")).toInt(), 2);
    EXPECT_TRUE(lendItems(dm().FDCon1, qikanLending(), QStringLiteral("R1"), issues, QDate(2026, 12, 17),
                          QStringLiteral("张三"))
                    .ok());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lentqikan")).toInt(), 2);
}

TEST_F(LendingTest, AReaderNumberHeldTwiceRollsBack)
{
    // With two rows for R1, an update by reader number would change both, so the lending has to
    // stop. The refusal code is the one for a missing reader, and only the message tells the two
    // cases apart.
    exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzlb, zt) VALUES ('R1', '赵一', '学生', '正常')"));
    const QString before = snapshot();
    const LendOutcome out = lendItems(dm().FDCon1, bookLending(), QStringLiteral("R1"), {{"B1", "数据库", "2027-01-16"}},
                                      QDate(2026, 12, 17), QStringLiteral("张三"));
    EXPECT_EQ(out.refusal, LendOutcome::ReaderGone);
    EXPECT_EQ(out.message, QStringLiteral("读者编号“R1”重复，请检查读者资料！"));
    EXPECT_EQ(snapshot(), before);
}

// Every kind of condition of the search grid, with the rows it lists.
TEST_F(LendingTest, PickerConditionsFindWhatTheySay)
{
    exec(QStringLiteral("update book set djrq = '2026-12-01' where tsbh = 'B1'"));
    // B2 gets an empty publisher, while the seeds give the other books none. That lets the cases
    // below tell an empty string from a missing value.
    exec(QStringLiteral("update book set djrq = '2026-11-01', cbs = '' where tsbh = 'B2'"));
    // Conditions are looked up by caption, so the cases do not depend on their order in the list.
    const auto index = [](const char* caption) {
        const auto& c = bookLending().conditions;
        for (int i = 0; i < c.size(); ++i)
            if (c[i].caption == QString::fromUtf8(caption))
                return i;
        return -1;
    };
    // Which fields matter depends on the condition: mode and text for text columns, op and number
    // for numeric ones, from and to for dates. The rest are only filled in.
    struct Case {
        const char* condition;
        PickerTextMode mode;
        const char* text;
        int op; // 1 =, 2 <>, 3 >, 4 <, 5 >=, 6 <=
        const char* number;
        QDate from, to;
        const char* prompt;
        QStringList found;
    };
    const QDate d1(2026, 11, 15), d2(2026, 12, 1);
    // The spaces around 数据 are ignored, and a number of one space counts as missing. For 借出次数 <= 0
    // only the rows holding 0 are found, not B2 with its NULL. In the date range B1 lies exactly
    // on the last day, so that end is included; with the dates swapped nothing is found, as they
    // are not put in order.
    const Case cases[] = {
        {"图书名称", PickerTextMode::Contains, " 数据 ", 1, "", {}, {}, "", {"B1", "B2"}},
        {"图书名称", PickerTextMode::Equals, "数据库", 1, "", {}, {}, "", {"B1"}},
        {"图书名称", PickerTextMode::Differs, "数据库", 1, "", {}, {}, "", {"B2", "B3", "978-1X"}},
        {"书名首拼", PickerTextMode::Contains, "%", 1, "", {}, {}, "", {"B3"}},
        {"出版社", PickerTextMode::Contains, "", 1, "", {}, {}, "", {"B2"}},   // only rows with a value
        {"出版社", PickerTextMode::Equals, "", 1, "", {}, {}, "", {"B2"}},
        {"图书名称", PickerTextMode::Contains, "'", 1, "", {}, {}, "", {}},
        {"图书价格", PickerTextMode::Contains, "", 3, "10", {}, {}, "", {"B1", "B2"}},
        {"图书价格", PickerTextMode::Contains, "", 1, "12.5", {}, {}, "", {"B1"}},
        {"借出次数", PickerTextMode::Contains, "", 6, "0", {}, {}, "", {"B3", "978-1X"}},
        {"图书价格", PickerTextMode::Contains, "", 1, " ", {}, {}, "请输入图书价格！", {}},
        {"借出次数", PickerTextMode::Contains, "", 1, "", {}, {}, "请输入借出次数！", {}},
        {"图书价格", PickerTextMode::Contains, "", 1, "1.2.3", {}, {}, "输入的不是数字型数据！请检查。", {}},
        {"登记日期", PickerTextMode::Contains, "", 1, "", d1, d2, "", {"B1"}},
        {"登记日期", PickerTextMode::Contains, "", 1, "", d2, d1, "", {}},
    };
    for (const Case& c : cases) {
        SearchCondition cond;
        const QString prompt = buildPickerCondition(bookLending(), index(c.condition), c.mode, QString::fromUtf8(c.text),
                                                    c.op, QString::fromUtf8(c.number), c.from, c.to, &cond);
        EXPECT_EQ(prompt, QString::fromUtf8(c.prompt)) << c.condition << c.text << c.number;
        // A prompt means that the input was refused, so there is no condition to run.
        if (!prompt.isEmpty())
            continue;
        EXPECT_EQ(gridNumbers(bookLending(), cond), c.found) << c.condition << " " << c.text << " " << c.number;
    }
    EXPECT_EQ(bookLending().conditions.size(), 19);
}

TEST_F(LendingTest, PeriodicalPickerConditionsSearchTheirOwnColumns)
{
    const auto& c = qikanLending().conditions;
    ASSERT_EQ(c.size(), 21);
    QStringList numbers;
    for (const PickerCondition& p : c)
        if (p.input == PickerCondition::Number)
            numbers << p.caption + u':' + p.column;
    EXPECT_EQ(numbers, (QStringList{"期刊价格:qkjg", "借出次数:jccs"}));
    // The checks below address conditions by bare position, so inserting one into the list shifts
    // them; the size and this position are pinned for that reason.
    EXPECT_EQ(c[18].caption + c[18].column, QStringLiteral("登记日期djrq"));
    EXPECT_EQ(c[18].input, PickerCondition::DateRange);
    SearchCondition missing;
    EXPECT_EQ(buildPickerCondition(qikanLending(), 11, PickerTextMode::Contains, {}, 1, {}, {}, {}, &missing),
              QStringLiteral("请输入期刊价格！"));
    // The empty prompt is checked here too, so a refused input is reported as such and not just as
    // a wrong list.
    const auto found = [&](int condition, PickerTextMode mode, const QString& text, int op, const QString& number) {
        SearchCondition cond;
        EXPECT_EQ(buildPickerCondition(qikanLending(), condition, mode, text, op, number, {}, {}, &cond), QString());
        return gridNumbers(qikanLending(), cond);
    };
    EXPECT_EQ(found(6, PickerTextMode::Equals, QStringLiteral("文化"), 1, {}), QStringList{"Q2"}); // 分类名称
    EXPECT_EQ(found(11, PickerTextMode::Contains, {}, 3, QStringLiteral("6")), (QStringList{"Q1", "Q2"}));
    // The jccs values are 4, NULL and 1, so >= 1 finds Q1 and Q3, and the missing value is left
    // out.
    EXPECT_EQ(found(17, PickerTextMode::Contains, {}, 5, QStringLiteral("1")), (QStringList{"Q1", "Q3"}));
    // All three ISSNs, 1000-01 to 1000-03, contain "-0", and no other seeded value does.
    EXPECT_EQ(found(3, PickerTextMode::Contains, QStringLiteral("-0"), 1, {}), (QStringList{"Q1", "Q2", "Q3"}));
}

} // namespace
