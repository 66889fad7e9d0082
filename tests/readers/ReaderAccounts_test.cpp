/*
 * Checks the changes to a reader's account against a database: deposits, status changes, a new
 * reader number and the return of a card. SetUp gives R1 rows in eight tables and puts R2 beside
 * it; the tests then call an operation on the shared connection and read the tables back through
 * rows, balance and movements. Late failures are forced with a trigger, and whatever was written
 * before them must be gone again. The base SetUp has to run before the inserts, which use the
 * database it prepares.
 */
#include "readers/ReaderAccounts.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

// The order counts: the card return test skips the first two with mid(2), because reader is
// checked by itself and chongzhi keeps its rows.
const QStringList kTables = {"reader",    "chongzhi",  "fakuan",   "lentbook",
                             "lentqikan", "lostbook",  "lostqikan", "readerlent_tj"};
const QDate kDay(2026, 12, 17);

// R1 with a balance of 12.50 and one row in every table that carries its
// number (a returned loan and a loan lost, an unpaid fine, an earlier
// movement); R2 beside it.
class ReaderAccounts : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, dzbm, zt, syyj) VALUES"
                            " ('R1', '赵一', '男', '教师', '三年级', '正常', 12.5), ('R2', '钱二', '女', '学生', '一年级', '停用', 0)"));
        // The name differs from the one in reader, so a rewrite of old movements would show.
        exec(QStringLiteral("INSERT INTO chongzhi (dzbh, dzxm, czje, czrq) VALUES ('R1', '旧名', 12.5, '2026-01-01')"));
        exec(QStringLiteral("INSERT INTO fakuan (dzbh, fjzf, fkje) VALUES ('R1', '以后再罚', 3)"));
        // Neither loan has the status 未还, so they do not stop a card return.
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, tszt, sfzx) VALUES ('R1', 'B1', '已还', 0), ('R1', 'B2', '遗失', 1)"));
        exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkbh, qkzt, sfzx) VALUES ('R1', 'Q1', '已还', 0)"));
        exec(QStringLiteral("INSERT INTO lostbook (dzbh, tsbh) VALUES ('R1', 'B2')"));
        exec(QStringLiteral("INSERT INTO lostqikan (dzbh, qkbh) VALUES ('R1', 'Q9')"));
        exec(QStringLiteral("INSERT INTO readerlent_tj (dzbh, jcsl) VALUES ('R1', 2)"));
        // Here R1 is a tsbh value that merely equals the reader's number; a number change must
        // leave it alone.
        exec(QStringLiteral("INSERT INTO lenttemp (tsbh) VALUES ('R1')"));
    }
    int rows(const QString& table, const QString& number)
    {
        // A table name cannot be bound as a parameter, so it goes into the text; the number is
        // bound.
        return scalar(QStringLiteral("select count(*) from %1 where dzbh=:n").arg(table), {{QStringLiteral("n"), number}}).toInt();
    }
    QString balance(const QString& number)
    {
        // Two decimals as text, so that a sum of floating-point amounts is compared to the cent.
        return scalar(QStringLiteral("select printf('%.2f', syyj) from reader where dzbh=:n"), {{QStringLiteral("n"), number}})
            .toString();
    }
    // The rows a statement writes in that table fail from now on.
    void failWrites(const char* table, const char* event)
    {
        // RAISE(ABORT) undoes the failing statement but leaves the surrounding transaction open,
        // so earlier statements are undone only if the tested code rolls back. The trigger fires
        // per row: a statement that touches no row still succeeds. Its name is fixed, so drop it
        // before setting another.
        exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, '磁盘已满'); END")
                 .arg(QLatin1String(event), QLatin1String(table)));
    }
    // One line per movement in id order, fields joined by bars. Tests compare the whole list, so
    // an extra, missing or altered movement fails them.
    QStringList movements()
    {
        QStringList out;
        Query q(&dm().FDCon1);
        q.setSql(QStringLiteral("select * from chongzhi order by id"));
        q.open();
        for (; !q.eof(); q.next())
            out << QStringList{q.text("czrq"), q.text("dzbh"), q.text("dzxm"), q.text("dzxb"), q.text("dzlb"), q.text("dzbm"),
                               QString::asprintf("%.2f", q.number("czje")), q.text("czjsr"), q.text("shuming")}
                       .join(u'|');
        return out;
    }
    // Same details as the R1 row in SetUp; the expected movement lines repeat them.
    AccountReader r1{QStringLiteral("R1"), QStringLiteral("赵一"), QStringLiteral("男"), QStringLiteral("教师"),
                     QStringLiteral("三年级")};
};

TEST_F(ReaderAccounts, DepositAddsTheSignedAmountAndOneMovement)
{
    // The cases build on one another from 12.50: +10.00 gives 22.50, -30.00 gives -7.50, 0 leaves
    // it there, +7.50 ends at 0.00. A balance may go below zero, and an amount of 0 still writes a
    // movement.
    const struct {
        qint64 cents;
        const char* balance;
    } cases[] = {{1000, "22.50"}, {-3000, "-7.50"}, {0, "-7.50"}, {750, "0.00"}};
    QStringList expected = movements();
    for (const auto& c : cases) {
        EXPECT_EQ(centsText(changeDeposit(dm().FDCon1, r1, c.cents, QStringLiteral("张三"), kDay)), c.balance);
        EXPECT_EQ(balance("R1"), c.balance);
        // The last field, shuming, is empty for a deposit, hence the closing bar.
        expected << QStringLiteral("2026-12-17|R1|赵一|男|教师|三年级|%1|张三|").arg(QString::asprintf("%.2f", c.cents / 100.0));
    }
    EXPECT_EQ(movements(), expected);
    EXPECT_EQ(balance("R2"), "0.00");
}

TEST_F(ReaderAccounts, DepositOfAGoneReaderOrAFailedMovementWritesNothing)
{
    const QStringList before = movements();
    AccountReader gone = r1;
    gone.dzbh = QStringLiteral("R9");
    try {
        changeDeposit(dm().FDCon1, gone, 100, QStringLiteral("张三"), kDay);
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("读者〖R9〗不存在，可能已被其它客户端删除！"));
    }
    failWrites("chongzhi", "INSERT");
    EXPECT_THROW(changeDeposit(dm().FDCon1, r1, 100, QStringLiteral("张三"), kDay), DbError);
    // The balance and its movement stand or fall together: with the insert refused, the balance
    // must still be 12.50.
    EXPECT_EQ(balance("R1"), "12.50");
    EXPECT_EQ(movements(), before);
    // The connection is shared, so a transaction left open would take in later statements.
    EXPECT_FALSE(dm().FDCon1.inTransaction());
}

// Every status against every action, as the window offers them.
TEST_F(ReaderAccounts, StatusTransitionTable)
{
    const QString already = QStringLiteral("该读者状态已经是“%1”状态下");
    const struct {
        const char* current;
        // The text after the mark is appended to the common opening: 正常 with 解除挂失 expects
        // 该读者状态已经是“正常”状态下，不能解除挂失！
        const char* results[4]; // 挂失, 解除挂失, 停用, 启用; "!" + refusal tail
    } table[] = {
        {"正常", {"挂失", "!，不能解除挂失！", "停用", "!，不能进行启用！"}},
        {"挂失", {"!！", "正常", "停用", "正常"}},
        {"停用", {"挂失", "!，不能解除挂失！", "!！", "正常"}},
    };
    for (const auto& row : table) {
        for (int a = 0; a < 4; ++a) {
            const QString current = QString::fromUtf8(row.current);
            const QString want = QString::fromUtf8(row.results[a]);
            // The order of statusActions must agree with the columns of the table above.
            const StatusTransition t = statusTransition(current, statusActions()[a]);
            SCOPED_TRACE((current + u'/' + statusActions()[a]).toStdString());
            if (want.startsWith(u'!')) {
                EXPECT_TRUE(t.status.isEmpty());
                EXPECT_EQ(t.refusal, already.arg(current) + want.mid(1));
                continue;
            }
            EXPECT_TRUE(t.refusal.isEmpty());
            EXPECT_EQ(t.status, want);
            // R1 is put into the row's status again, since an earlier pass may have changed it.
            exec(QStringLiteral("UPDATE reader SET zt=:z WHERE dzbh='R1'"), {{QStringLiteral("z"), current}});
            setReaderStatus(dm().FDCon1, QStringLiteral("R1"), t.status);
            EXPECT_EQ(scalar(QStringLiteral("select zt from reader where dzbh='R1'")).toString(), want);
            EXPECT_EQ(scalar(QStringLiteral("select zt from reader where dzbh='R2'")).toString(), QStringLiteral("停用"));
        }
    }
    // A status change that finds no reader is an error, not a silent success.
    EXPECT_THROW(setReaderStatus(dm().FDCon1, QStringLiteral("R9"), QStringLiteral("停用")), DbError);
}

TEST_F(ReaderAccounts, NumberChangeRewritesTheEightTablesOnly)
{
    EXPECT_EQ(changeReaderNumber(dm().FDCon1, QStringLiteral("R1"), QStringLiteral("N1")), NumberChange::Done);
    for (const QString& table : kTables) {
        EXPECT_EQ(rows(table, QStringLiteral("R1")), 0) << table.toStdString();
        // At least one, as lentbook holds two rows for the reader.
        EXPECT_GE(rows(table, QStringLiteral("N1")), 1) << table.toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("lentbook"), QStringLiteral("N1")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select tsbh from lenttemp")).toString(), QStringLiteral("R1"));
    // Movements take the new number but keep the name they were written with.
    EXPECT_EQ(scalar(QStringLiteral("select dzxm from chongzhi")).toString(), QStringLiteral("旧名"));
    EXPECT_EQ(rows(QStringLiteral("reader"), QStringLiteral("R2")), 1);
}

TEST_F(ReaderAccounts, NumberChangeRefusals)
{
    // Taken includes the reader's own number: changing R1 to R1 is refused like changing it to R2.
    const struct {
        const char* number;
        NumberChange refusal;
        const char* text;
        const char* title;
    } cases[] = {
        {"", NumberChange::Empty, "请填写要更换的新读者编号！", "提醒"},
        {"N'1", NumberChange::Quote, "读者编号中不能出现引号！", "提醒"},
        {"R1", NumberChange::Taken, "新读者编号【R1】已经在读者库中启用，请重新填写！", "此读者编号已启用！"},
        {"R2", NumberChange::Taken, "新读者编号【R2】已经在读者库中启用，请重新填写！", "此读者编号已启用！"},
        // A card returned under G1 left its deposit movement.
        {"G1", NumberChange::Departed,
         "读者编号【G1】仍留有已退卡或已删除读者的押金充退等历史记录，不能再给其他读者使用，请换一个编号！",
         "此读者编号不能使用！"},
    };
    // G1 has a movement but no reader row, which makes it Departed and not Taken.
    exec(QStringLiteral("INSERT INTO chongzhi (dzbh, dzxm, czje, czrq) VALUES ('G1', '孙三', -5, '2026-02-01')"));
    const QStringList movementsBefore = movements();
    for (const auto& c : cases) {
        const QString number = QString::fromUtf8(c.number);
        EXPECT_EQ(checkNewReaderNumber(dm().FDCon1, number), c.refusal) << c.number;
        // Checked again inside the change itself.
        EXPECT_EQ(changeReaderNumber(dm().FDCon1, QStringLiteral("R1"), number), c.refusal) << c.number;
        EXPECT_EQ(numberChangeText(c.refusal, number), QString::fromUtf8(c.text));
        EXPECT_EQ(numberChangeTitle(c.refusal), QString::fromUtf8(c.title));
    }
    EXPECT_EQ(rows(QStringLiteral("reader"), QStringLiteral("R1")), 1);
    EXPECT_EQ(rows(QStringLiteral("fakuan"), QStringLiteral("R1")), 1);
    EXPECT_EQ(movements(), movementsBefore);
    EXPECT_FALSE(dm().FDCon1.inTransaction());
    // N9 is free, so the error comes from the missing reader R9.
    EXPECT_THROW(changeReaderNumber(dm().FDCon1, QStringLiteral("R9"), QStringLiteral("N9")), DbError);
}

TEST_F(ReaderAccounts, NumberChangeFailingLateRollsBackEveryTable)
{
    // Tables rewritten before the refused update must be restored, so a single row under N1 would
    // reveal a partial change.
    failWrites("readerlent_tj", "UPDATE");
    EXPECT_THROW(changeReaderNumber(dm().FDCon1, QStringLiteral("R1"), QStringLiteral("N1")), DbError);
    for (const QString& table : kTables)
        EXPECT_EQ(rows(table, QStringLiteral("N1")), 0) << table.toStdString();
    EXPECT_EQ(rows(QStringLiteral("reader"), QStringLiteral("R1")), 1);
}

struct Settlement {
    // Positive is paid out to the reader, negative is paid in by the reader; the movement carries
    // the opposite sign.
    qint64 cents;
    // Goes into the remark with its own sign, so arrears read 【-12.50】 there while the movement
    // amount is 12.50.
    const char* text;
    const char* movement; // empty: none written
};
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const Settlement& c, std::ostream* os) { *os << c.text; }

// The fixture already brings in the test base class, so the parameter is added through
// WithParamInterface; TestWithParam would bring that base in a second time.
class CardReturnSettlement : public ReaderAccounts, public ::testing::WithParamInterface<Settlement> {};

// A balance paid out, arrears paid in, nothing to settle: the movement and
// what is left of the reader.
TEST_P(CardReturnSettlement, SettlesTheBalanceAndRemovesTheReader)
{
    const Settlement c = GetParam();
    QStringList expected = movements();
    // The amount comes from the argument and not from the stored balance: 5000 yields -50.00
    // although R1 holds 12.50.
    const OpenLoans open = returnCard(dm().FDCon1, {r1, c.cents, QString::fromUtf8(c.text)}, QStringLiteral("张三"), kDay);
    EXPECT_EQ(open.books + open.qikan, 0);
    if (*c.movement)
        expected << QString::fromUtf8(c.movement);
    // The older movement stays as well, since a card return keeps the deposit history.
    EXPECT_EQ(movements(), expected);
    for (const QString& table : kTables.mid(2))
        EXPECT_EQ(rows(table, QStringLiteral("R1")), 0) << table.toStdString();
    EXPECT_EQ(rows(QStringLiteral("reader"), QStringLiteral("R1")), 0);
    EXPECT_EQ(rows(QStringLiteral("reader"), QStringLiteral("R2")), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Balances, CardReturnSettlement,
    ::testing::Values(
        Settlement{5000, "50.00",
                   "2026-12-17|R1|赵一|男|教师|三年级|-50.00|张三|读者〖R1〗，【赵一】退卡，退还押金【50.00】元，退卡后该读者所有相关资料被删除"},
        Settlement{-1250, "-12.50",
                   "2026-12-17|R1|赵一|男|教师|三年级|12.50|张三|读者〖R1〗，【赵一】退卡，因欠押金，故补交押金【-12.50】元，退卡后该读者所有相关资料被删除"},
        Settlement{0, "0.00", ""}));

TEST_F(ReaderAccounts, CardReturnRefusedForOpenLoansFoundInTheDatabase)
{
    const struct {
        const char* loans;
        int books, qikan;
        const char* refusal;
    } cases[] = {
        {"INSERT INTO lentbook (dzbh, tszt, sfzx) VALUES ('R1', '未还', 0)", 1, 0,
         "读者〖R1〗，【赵一】还有：1本图书未还，\r\r请先归还图书再退卡！"},
        {"INSERT INTO lentqikan (dzbh, qkzt, sfzx) VALUES ('R1', '未还', 0), ('R1', '未还', 0)", 1, 2,
         "读者〖R1〗，【赵一】还有：1本图书、2本期刊 未还，\r\r请先归还再退卡！"},
        {"DELETE FROM lentbook WHERE tszt='未还'", 0, 2, "读者〖R1〗，【赵一】还有：2本期刊未还，\r\r请先归还期刊再退卡！"},
    };
    const QStringList before = movements();
    // The loans add up over the cases: one book, then two periodicals beside it, then the book is
    // deleted and the periodicals remain. The wording of the refusal differs for books,
    // periodicals and both.
    for (const auto& c : cases) {
        exec(QString::fromUtf8(c.loans));
        const OpenLoans open = returnCard(dm().FDCon1, {r1, 1250, QStringLiteral("12.50")}, QStringLiteral("张三"), kDay);
        EXPECT_EQ(open.books, c.books);
        EXPECT_EQ(open.qikan, c.qikan);
        EXPECT_EQ(openLoanRefusal(QStringLiteral("R1"), QStringLiteral("赵一"), open), QString::fromUtf8(c.refusal));
        EXPECT_EQ(rows(QStringLiteral("reader"), QStringLiteral("R1")), 1);
        EXPECT_EQ(rows(QStringLiteral("fakuan"), QStringLiteral("R1")), 1);
        EXPECT_EQ(movements(), before);
    }
    EXPECT_TRUE(openLoanRefusal(QStringLiteral("R1"), QStringLiteral("赵一"), {}).isEmpty());
    EXPECT_FALSE(dm().FDCon1.inTransaction());
}

// Loans from elsewhere may carry no write-off flag: still open.
TEST_F(ReaderAccounts, CardReturnRefusedForAnOpenLoanWithoutAWriteOffFlag)
{
    // In SQL a comparison with NULL is neither true nor false, so a plain test such as sfzx = 0
    // would drop this loan from the count and let the card be returned.
    for (const char* loans : {"lentbook (dzbh, tszt, sfzx) VALUES ('R1', '未还', NULL)",
                              "lentqikan (dzbh, qkzt, sfzx) VALUES ('R1', '未还', NULL)"}) {
        // Clears the loan of the previous pass, so that exactly one is open; rows with other
        // statuses stay.
        exec(QStringLiteral("DELETE FROM lentbook WHERE tszt = '未还'"));
        exec(QStringLiteral("DELETE FROM lentqikan WHERE qkzt = '未还'"));
        exec(QStringLiteral("INSERT INTO ") + QString::fromUtf8(loans));
        const OpenLoans open = returnCard(dm().FDCon1, {r1, 1250, QStringLiteral("12.50")}, QStringLiteral("张三"), kDay);
        EXPECT_EQ(open.books + open.qikan, 1) << loans;
        EXPECT_EQ(rows(QStringLiteral("reader"), QStringLiteral("R1")), 1) << loans;
    }
}

TEST_F(ReaderAccounts, CardReturnFailingLateOrOfAGoneReaderRollsBackWhole)
{
    const QStringList before = movements();
    failWrites("reader", "DELETE");
    EXPECT_THROW(returnCard(dm().FDCon1, {r1, 1250, QStringLiteral("12.50")}, QStringLiteral("张三"), kDay), DbError);
    // Dropped first, so that the next error comes from the missing reader and not from the
    // trigger.
    exec(QStringLiteral("DROP TRIGGER temp.refuse"));
    AccountReader gone = r1;
    gone.dzbh = QStringLiteral("R9");
    EXPECT_THROW(returnCard(dm().FDCon1, {gone, 100, QStringLiteral("1.00")}, QStringLiteral("张三"), kDay), DbError);
    EXPECT_EQ(movements(), before);
    // SetUp gave R1 two rows in lentbook and one in each of the other tables.
    for (const QString& table : kTables)
        EXPECT_EQ(rows(table, QStringLiteral("R1")), table == QStringLiteral("lentbook") ? 2 : 1) << table.toStdString();
}

} // namespace
