#include "circulation/Lending.h"
#include "shared/SearchCondition.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

#include <tuple>

using namespace zorvik;

namespace {

class LendingTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, qk_limit_bs, qk_limit_ts)"
                            " VALUES ('学生', 3, 30, 2, 7), ('无限', NULL, 30, NULL, 7)"));
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzlb, zt, bcjs, ljjs) VALUES"
                            " ('R1', '赵一', 'ZY', '学生', '正常', 1, 5), ('R2', '钱二', 'QE', '学生', '挂失', 0, 0)"));
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, pyjm, isbn, yzz, tsjg, cfsj, zt, jccs) VALUES"
                            " ('B1', '数据库', 'SJK', '978-1', '甲', 12.5, 'A1', '在馆', 2),"
                            " ('B2', '数据结构', 'SJJG', '978-2', '乙', 30, 'A2', '在馆', NULL),"
                            " ('B3', '百分_号', 'BF%_H', '978-3', '丙', 8, 'A3', '借出', 0),"
                            " ('978-1X', '编号像ISBN', 'BHX', '978-9', '丁', 1, 'A4', '在馆', 0)"));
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
        QString s;
        for (const char* sql : {"select tsbh, zt, jccs from book order by id", "select * from lentbook order by id",
                                "select dzbh, bcjs, ljjs, zhjsrq, zt from reader order by id",
                                "select * from readerlent_tj order by id", "select * from lenttemp order by id"})
            for (const QVariantList& r : rows(QString::fromLatin1(sql))) {
                for (const QVariant& v : r)
                    s += v.toString() + u'|';
                s += u'\n';
            }
        return s;
    }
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
    q.setSql(QStringLiteral("explain query plan select id from book where pyjm like :p escape '\\'"));
    q.setParam(QStringLiteral("p"), QStringLiteral("%S%"));
    q.open();
    QString plan;
    for (; !q.eof(); q.next())
        plan += q.text(QStringLiteral("detail"));
    EXPECT_TRUE(plan.contains(QStringLiteral("COVERING INDEX book_pyjm"))) << plan.toStdString();
}

TEST_F(LendingTest, OpenLoansCountOnlyTheReadersOpenLoansOfTheKind)
{
    exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, tszt, sfzx) VALUES ('R1', 'a', '未还', 0), ('R1', 'b', '未还', NULL),"
                        " ('R1', 'c', '已还', 0), ('R1', 'd', '遗失', 1), ('R1', 'e', '未还', 1), ('R2', 'f', '未还', 0)"));
    exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkbh, qkzt, sfzx) VALUES ('R1', 'q', '未还', 0)"));
    EXPECT_EQ(openItemLoans(dm().FDCon1, bookLending(), QStringLiteral("R1")), 2);
}

TEST_F(LendingTest, LoanRuleOfAMissingCategoryOrLimitIsNotFound)
{
    const LoanRule student = loanRule(dm().FDCon1, bookLending(), QStringLiteral("学生"));
    EXPECT_TRUE(student.found);
    EXPECT_EQ(student.limit, 3);
    EXPECT_EQ(student.days, 30);
    EXPECT_FALSE(loanRule(dm().FDCon1, bookLending(), QStringLiteral("无限")).found);
    EXPECT_FALSE(loanRule(dm().FDCon1, bookLending(), QStringLiteral("教师")).found);
    EXPECT_EQ(missingCategoryText(QStringLiteral("教师")), QStringLiteral("读者类别“教师”不存在，请检查读者类别设置！"));
}

TEST(LendingRules, DueDateCrossesTheMonthEnd)
{
    EXPECT_EQ(dueDate(QDate(2024, 1, 31), LoanRule{true, 3, 30}), QStringLiteral("2024-03-01"));
    EXPECT_EQ(dueDate(QDate(2026, 12, 17), LoanRule{true, 3, 0}), QStringLiteral("2026-12-17"));
}

// N open, S ticked, L limit: adding needs N + S < L, confirming N + S <= L.
TEST(LendingRules, LimitRuleAtItsBoundaries)
{
    struct Case {
        int n, s, l;
        const char* add;
        const char* confirm;
    };
    const Case cases[] = {
        {0, 2, 3, "", ""},                                                         // L - 1
        {1, 1, 3, "", ""},
        {0, 3, 3, "该读者只能限借“3”本书，再已欲借“3”本。", ""},                     // L
        {1, 2, 3, "该读者只能限借“3”本书！现欲借“2”本，还有“1”本书未还。", ""},
        {3, 0, 3, "该读者还借有3本书未还，只能限借“3”本书！", ""},
        {0, 4, 3, "该读者只能限借“3”本书，再已欲借“4”本。", "该读者欲借书“4”本，已超出其限借书数！"}, // L + 1
        {2, 2, 3, "该读者只能限借“3”本书！现欲借“2”本，还有“2”本书未还。",
         "该读者还借有“2”本图书未还，现借书“2”本，已超出限借“3”本图书的限制！"},
        {4, 0, 3, "该读者还借有4本书未还，只能限借“3”本书！",
         "该读者还借有“4”本图书未还，现借书“0”本，已超出限借“3”本图书的限制！"},
        {0, 0, 0, "该读者还借有0本书未还，只能限借“0”本书！", ""},                   // L 0
        {0, 1, 0, "该读者只能限借“0”本书，再已欲借“1”本。", "该读者欲借书“1”本，已超出其限借书数！"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addLimitRefusal(bookLending(), c.n, c.s, c.l), QString::fromUtf8(c.add)) << c.n << c.s << c.l;
        EXPECT_EQ(confirmLimitRefusal(bookLending(), c.n, c.s, c.l), QString::fromUtf8(c.confirm)) << c.n << c.s << c.l;
    }
}

TEST_F(LendingTest, LendingWritesEveryTableRowByRow)
{
    const QVector<LoanLine> lines = {{"B1", "数据库", "2027-01-16"}, {"B2", "数据结构", "2027-01-16"}};
    const LendOutcome out = lendItems(dm().FDCon1, bookLending(), QStringLiteral("R1"), lines, QDate(2026, 12, 17),
                                      QStringLiteral("张三"));
    ASSERT_TRUE(out.ok()) << out.message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select tsbh, zt, jccs from book where tsbh in ('B1', 'B2') order by id")),
              (QVector<QVariantList>{{"B1", "借出", 3}, {"B2", "借出", 1}}));
    EXPECT_EQ(rows(QStringLiteral("select dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx, xjrq, ghrq from lentbook order by id")),
              (QVector<QVariantList>{{"R1", "B1", "2026-12-17", "张三", "2027-01-16", "未还", 0, QVariant(), QVariant()},
                                     {"R1", "B2", "2026-12-17", "张三", "2027-01-16", "未还", 0, QVariant(), QVariant()}}));
    EXPECT_EQ(rows(QStringLiteral("select bcjs, ljjs, zhjsrq from reader where dzbh = 'R1'")),
              (QVector<QVariantList>{{3, 7, "2026-12-17"}}));
    EXPECT_EQ(rows(QStringLiteral("select jcrq, jcjsr, dzbh, jcsl from readerlent_tj")),
              (QVector<QVariantList>{{"2026-12-17", "张三", "R1", 2}}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lenttemp")).toInt(), 0);
}

TEST_F(LendingTest, ARefusalInsideTheTransactionLeavesEveryTableAndARetrySucceeds)
{
    const QVector<LoanLine> lines = {{"B1", "数据库", "2027-01-16"}, {"B2", "数据结构", "2027-01-16"}};
    struct Case {
        const char* change;
        const char* undo;
        LendOutcome::Refusal refusal;
        const char* message;
        int index;
    };
    const Case cases[] = {
        {"update book set zt = '注销' where tsbh = 'B2'", "update book set zt = '在馆' where tsbh = 'B2'",
         LendOutcome::ItemGone, "图书《数据结构》已被其它读者借走，不在馆！", 1},
        {"delete from book where tsbh = 'B2'",
         "insert into book (tsbh, tsmc, zt) values ('B2', '数据结构', '在馆')", LendOutcome::ItemGone,
         "图书《数据结构》已被其它读者借走，不在馆！", 1},
        {"update reader set dzbh = 'gone' where dzbh = 'R1'", "update reader set dzbh = 'R1' where dzbh = 'gone'",
         LendOutcome::ReaderGone, "没有该编号的读者资料，请仔细核对！", -1},
        {"update reader set zt = '停用' where dzbh = 'R1'", "update reader set zt = '正常' where dzbh = 'R1'",
         LendOutcome::ReaderNotNormal, "读者〖赵一〗处于“停用”状态，暂时不能借书！", -1},
    };
    for (const Case& c : cases) {
        exec(QString::fromUtf8(c.change));
        const QString before = snapshot();
        const LendOutcome out = lendItems(dm().FDCon1, bookLending(), QStringLiteral("R1"), lines, QDate(2026, 12, 17),
                                          QStringLiteral("张三"));
        EXPECT_EQ(out.refusal, c.refusal) << c.change;
        EXPECT_EQ(out.message, QString::fromUtf8(c.message));
        EXPECT_EQ(out.index, c.index);
        EXPECT_EQ(snapshot(), before) << c.change;
        EXPECT_FALSE(dm().FDCon1.inTransaction());
        exec(QString::fromUtf8(c.undo));
    }
    EXPECT_TRUE(lendItems(dm().FDCon1, bookLending(), QStringLiteral("R1"), lines, QDate(2026, 12, 17),
                          QStringLiteral("张三"))
                    .ok());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lentbook")).toInt(), 2);
}

TEST_F(LendingTest, AReaderNumberHeldTwiceRollsBack)
{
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
    exec(QStringLiteral("update book set djrq = '2026-11-01', cbs = '' where tsbh = 'B2'"));
    const auto index = [](const char* caption) {
        const auto& c = bookLending().conditions;
        for (int i = 0; i < c.size(); ++i)
            if (c[i].caption == QString::fromUtf8(caption))
                return i;
        return -1;
    };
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
        if (!prompt.isEmpty())
            continue;
        Query q(&dm().FDCon1);
        q.setSql(cond.statement(pickerGridBase(bookLending())) + QStringLiteral(" order by id"));
        const QVariantMap params = cond.params();
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        QStringList found;
        for (q.open(); !q.eof(); q.next())
            found << q.text(QStringLiteral("tsbh"));
        EXPECT_EQ(found, c.found) << c.condition << " " << c.text << " " << c.number;
    }
    EXPECT_EQ(bookLending().conditions.size(), 19);
}

} // namespace
