/*
 * Runs the renewal of open loans against a seeded database, each test once for books and once for
 * periodicals. A test lends items with a chosen due date, reads the reader's open loans as the
 * desk would, puts the checked ones into a RenewalRequest and passes it to renewLoans. It then
 * reads back the loan, the item, the reader's counters and the statistics. The request holds
 * copies of the loans, so the tests can change the tables between reading and renewing to show
 * which stored values the renewal checks again. Where nothing may be written, snapshots before and
 * after must be equal.
 */
#include "circulation/DeskSeeds.h"
#include "circulation/LoanRenewal.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"

using namespace zorvik;

namespace {

// The bool parameter is true for books and false for periodicals. The helpers take table and
// column names from the kind's ItemTables, so one test body serves both.
class LoanRenewalTest : public DeskSeeds<zorvik_test::Fixture>, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DeskSeeds::SetUp();
        addCategory(QStringLiteral("教师"), 30);
        // The two kinds keep their renewal days in separate columns. With 9 in the other one,
        // reading the wrong column would give a due date 9 days ahead instead of 30.
        exec(QStringLiteral("UPDATE dzlb SET %1 = 9").arg(tablesOf(!book()).renewDays)); // the other kind's days
        addReader(QStringLiteral("R1"), QStringLiteral("赵一"), QStringLiteral("ZY"));
        addReader(QStringLiteral("R2"), QStringLiteral("钱二"), QStringLiteral("QE"));
    }
    bool book() const { return GetParam(); }
    const RenewalKind& kind() const { return book() ? bookRenewal() : qikanRenewal(); }
    const ItemTables& t() const { return *kind().tables; }
    // The loans are read afresh on each call. A test that needs the list as it was before a change
    // must keep the result in a variable.
    QVector<DeskLoan> listed() { return readerOpenLoans(dm().FDCon1, t(), QStringLiteral("R1"), today()); }
    // Without listedCount the checked loans count as the whole list; pass it when some listed
    // loans are left unchecked.
    RenewalRequest request(const QVector<DeskLoan>& checked, int listedCount = -1)
    {
        RenewalRequest r;
        r.dzbh = QStringLiteral("R1");
        r.category = QStringLiteral("教师");
        r.listed = listedCount < 0 ? checked.size() : listedCount;
        r.checked = checked;
        r.day = today();
        r.operatorName = QStringLiteral("王员");
        return r;
    }
    RenewalOutcome renew(const RenewalRequest& r) { return renewLoans(dm().FDCon1, kind(), r); }
    QString loan(const QString& number, const QString& column)
    {
        // Table and column names cannot be bound as parameters, so they are put in with arg() and
        // only the number is bound. NULL is returned as the word NULL, which keeps it apart from
        // an empty value.
        return text(QStringLiteral("SELECT coalesce(%1, 'NULL') FROM %2 WHERE %3 = :n").arg(column, t().loans, t().number),
                    {{QStringLiteral("n"), number}});
    }
    QString item(const QString& number, const QString& column)
    {
        return text(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n").arg(column, t().items, t().number),
                    {{QStringLiteral("n"), number}});
    }
    QString reader(const QString& column) { return text(QStringLiteral("SELECT %1 FROM reader WHERE dzbh = 'R1'").arg(column)); }
};

TEST_P(LoanRenewalTest, RenewsTheCheckedLoansRowByRow)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);  // due today: renewable
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), 10); // due before the renewal's date
    lend(book(), QStringLiteral("R1"), QStringLiteral("X3"), 3);  // not checked
    const auto loans = listed();
    ASSERT_EQ(loans.size(), 3);
    const RenewalRequest r = request({loans[0], loans[1]}, 3);
    // The question counts the 2 checked loans, not the 3 listed, and with 0 loans that would not
    // move it leaves out the extra sentence.
    EXPECT_EQ(renewalQuestion(kind(), r, today().addDays(30), 0),
              kind().question + QStringLiteral("2本）？\r\r续借后应还日期为") + date(30) + QStringLiteral("。"));
    const QString lent = loan(QStringLiteral("X1"), t().loanDate);
    ASSERT_TRUE(renew(r).ok());
    for (const QString& n : {QStringLiteral("X1"), QStringLiteral("X2")}) {
        SCOPED_TRACE(n.toStdString());
        // The new date counts from today and not from the old due date: X2, due in 10 days, gets
        // day 30 and not day 40.
        EXPECT_EQ(loan(n, QStringLiteral("yhrq")), date(30));
        EXPECT_EQ(loan(n, QStringLiteral("xjrq")), date(0));
        EXPECT_EQ(loan(n, QStringLiteral("xjjsr")), QStringLiteral("王员"));
        EXPECT_EQ(loan(n, t().loanStatus), QStringLiteral("未还"));
        EXPECT_EQ(item(n, QStringLiteral("jccs")), QStringLiteral("5"));
        EXPECT_EQ(item(n, QStringLiteral("zt")), QStringLiteral("借出"));
    }
    EXPECT_EQ(loan(QStringLiteral("X1"), t().loanDate), lent);
    EXPECT_EQ(loan(QStringLiteral("X3"), QStringLiteral("yhrq")), date(3));
    EXPECT_EQ(loan(QStringLiteral("X3"), QStringLiteral("xjrq")), QStringLiteral("NULL"));
    EXPECT_EQ(item(QStringLiteral("X3"), QStringLiteral("jccs")), QStringLiteral("4"));
    // Each renewed loan adds one to ljjs, so two loans take it from 20 to 22.
    EXPECT_EQ(reader(QStringLiteral("ljjs")), QStringLiteral("22"));
    EXPECT_EQ(reader(QStringLiteral("bcjs")), QStringLiteral("3"));
    EXPECT_EQ(reader(QStringLiteral("zhjsrq")), QStringLiteral("2026-11-01"));
    // Each renewed loan gets its own statistics row with a jcsl of 1, unlike a lending, which
    // writes one row for all its items.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(jcrq || '/' || jcjsr || '/' || dzbh || '/' || jcsl, ',') "
                                  "FROM readerlent_tj")),
              date(0) + QStringLiteral("/王员/R1/1,") + date(0) + QStringLiteral("/王员/R1/1"));
}

// The second renewal on one day would move no date: it is no renewal, and
// nothing of it is written or counted.
TEST_P(LoanRenewalTest, TwiceOnOneDayRenewsOnce)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 2);
    ASSERT_TRUE(renew(request(listed())).ok());
    const QString before = snapshot();
    // The list is read again, so this request already carries the due date set by the first
    // renewal, and the second arrives at the same day.
    const RenewalOutcome again = renew(request(listed()));
    EXPECT_EQ(again.refusal, RenewalRefusal::NothingExtended);
    EXPECT_EQ(again.message, QStringLiteral("所选") + kind().itemWord +
                                 QStringLiteral("续借不会推后应还日期，未办理续借！\r\r《名X1》应还日期为") + date(30));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(loan(QStringLiteral("X1"), QStringLiteral("yhrq")), date(30));
    EXPECT_EQ(reader(QStringLiteral("ljjs")), QStringLiteral("21"));
    EXPECT_EQ(item(QStringLiteral("X1"), QStringLiteral("jccs")), QStringLiteral("5"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM readerlent_tj")), 1);
}

// The renewal's date is today + the renewal days; a renewal never moves a
// due date earlier, and one that would leave it where it is (a loan made for
// a longer term, or renewed already) is not done: nothing is written.
TEST_P(LoanRenewalTest, ALoanWhoseDueDateWouldNotMoveIsNotRenewed)
{
    struct Case {
        int dueIn;
        int renewDays;
        bool moves;
    };
    // A loan moves only if today plus the renewal days is later than its due date: due in 29 days
    // with 30 renewal days moves by one day, due in 30 does not. Equal dates count as not moved,
    // also when both are today.
    const Case cases[] = {
        {30, 14, false}, // lent today for 30 days, renewed at once
        {50, 30, false},
        {10, 30, true},
        {29, 30, true},
        {30, 30, false},
        {0, 0, false}, // due today, no renewal days: today
        {4, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString number = QStringLiteral("X%1").arg(++n);
        SCOPED_TRACE(number.toStdString());
        exec(QStringLiteral("UPDATE dzlb SET %1 = :d").arg(t().renewDays), {{QStringLiteral("d"), c.renewDays}});
        lend(book(), QStringLiteral("R1"), number, c.dueIn);
        // The loans of earlier cases stay open for the same reader, so the one just lent has to be
        // picked out of the list by its number.
        QVector<DeskLoan> mine;
        for (const DeskLoan& l : listed())
            if (l.number == number)
                mine << l;
        // loansNotMoved must agree with what renewLoans then does, since its count is the kind of
        // figure the question shows beforehand.
        EXPECT_EQ(loansNotMoved(mine, today().addDays(c.renewDays)).size(), c.moves ? 0 : 1);
        const QString before = snapshot();
        const RenewalOutcome o = renew(request(mine));
        if (c.moves) {
            ASSERT_TRUE(o.ok());
            EXPECT_EQ(o.message, kind().success);
            EXPECT_EQ(loan(number, QStringLiteral("yhrq")), date(c.renewDays));
            EXPECT_EQ(loan(number, QStringLiteral("xjrq")), date(0));
        } else {
            EXPECT_EQ(o.refusal, RenewalRefusal::NothingExtended);
            EXPECT_TRUE(o.message.endsWith(QStringLiteral("应还日期为") + date(c.dueIn))) << o.message.toStdString();
            EXPECT_EQ(snapshot(), before);
        }
    }
}

// Several loans at once: each is decided on its stored due date; only those
// that move are renewed and counted, and the message names the others.
TEST_P(LoanRenewalTest, AMixedBatchRenewsOnlyTheLoansThatMove)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 2);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), 45);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X3"), 5);
    const auto loans = listed();
    ASSERT_EQ(loans.size(), 3);
    // Moved by another program after the list was read.
    exec(QStringLiteral("UPDATE %1 SET yhrq = :d WHERE %2 = 'X3'").arg(t().loans, t().number),
         {{QStringLiteral("d"), date(60)}});
    // The list still shows X3 due in 5 days, so the question speaks of one loan that would not
    // move, X2. The renewal reads the stored date of day 60 and leaves out both.
    const RenewalRequest r = request(loans);
    EXPECT_EQ(renewalQuestion(kind(), r, today().addDays(30), 1),
              kind().question + QStringLiteral("3本）？\r\r续借后应还日期为") + date(30) +
                  QStringLiteral("。\r其中1本的应还日期不早于此，不续借。"));
    const RenewalOutcome o = renew(r);
    // Leaving out loans that would not move is no refusal: as long as one is renewed the outcome
    // is ok, and the others are named after the success text.
    ASSERT_TRUE(o.ok()) << o.message.toStdString();
    EXPECT_EQ(o.message, kind().success + QStringLiteral("\r\r以下") + kind().itemWord +
                             QStringLiteral("续借不会推后应还日期，未续借：\r《名X2》应还日期为") + date(45) +
                             QStringLiteral("\r《名X3》应还日期为") + date(60));
    EXPECT_EQ(loan(QStringLiteral("X1"), QStringLiteral("yhrq")), date(30));
    EXPECT_EQ(item(QStringLiteral("X1"), QStringLiteral("jccs")), QStringLiteral("5"));
    for (const auto& [n, due] : {std::pair{QStringLiteral("X2"), 45}, std::pair{QStringLiteral("X3"), 60}}) {
        SCOPED_TRACE(n.toStdString());
        EXPECT_EQ(loan(n, QStringLiteral("yhrq")), date(due));
        EXPECT_EQ(loan(n, QStringLiteral("xjrq")), QStringLiteral("NULL"));
        EXPECT_EQ(loan(n, QStringLiteral("xjjsr")), QStringLiteral("NULL"));
        EXPECT_EQ(item(n, QStringLiteral("jccs")), QStringLiteral("4"));
    }
    EXPECT_EQ(reader(QStringLiteral("ljjs")), QStringLiteral("21"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM readerlent_tj")), 1);
}

TEST_P(LoanRenewalTest, RefusalsInTheirOrderWriteNothing)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -1); // due yesterday
    const auto loans = listed();
    const QString before = snapshot();
    // A checked overdue row comes before every other check.
    RenewalRequest r = request(loans);
    // The request starts with several faults at once, and they are put right one by one. Each
    // message therefore shows which check comes first: overdue, no reader, empty list, none
    // checked, category.
    r.dzbh.clear();
    r.listed = 0;
    RenewalOutcome o = renew(r);
    EXPECT_EQ(o.refusal, RenewalRefusal::Overdue);
    EXPECT_EQ(o.message, kind().itemWord + QStringLiteral("《名X2》已经超期了，不能再续借！请去除选择。"));
    // X1 is due today and passes the overdue check that stopped X2, due yesterday.
    r.checked = {loans[0]};
    EXPECT_EQ(renew(r).message, kind().noReader);
    r.dzbh = QStringLiteral("R1");
    EXPECT_EQ(renew(r).message, kind().emptyList);
    r.listed = 2;
    r.checked.clear();
    EXPECT_EQ(renew(r).message, kind().noneChecked);
    // A category without its row, or without renewal days.
    r.checked = {loans[0]};
    // The reader's row is not touched here, so the category that counts is the one in the request.
    r.category = QStringLiteral("临时");
    o = renew(r);
    EXPECT_EQ(o.refusal, RenewalRefusal::NoCategory);
    EXPECT_EQ(o.message, QStringLiteral("读者类别“临时”不存在，请检查读者类别设置！"));
    // The category exists again but has no renewal days, which is refused in the same way as a
    // missing row.
    exec(QStringLiteral("UPDATE dzlb SET %1 = NULL").arg(t().renewDays));
    r.category = QStringLiteral("教师");
    EXPECT_EQ(renew(r).refusal, RenewalRefusal::NoCategory);
    EXPECT_EQ(snapshot(), before);
}

TEST_P(LoanRenewalTest, ALoanNoLongerOpenRollsEverythingBack)
{
    const QString changes[] = {
        QStringLiteral("UPDATE %1 SET %2 = '已还' WHERE %3 = 'X2'").arg(t().loans, t().loanStatus, t().number),
        QStringLiteral("UPDATE %1 SET %2 = '遗失', sfzx = 1 WHERE %3 = 'X2'").arg(t().loans, t().loanStatus, t().number),
    };
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 1);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), 1);
    const auto loans = listed();
    for (const QString& change : changes) {
        // Both loans are opened again first, because the change of the previous round is still in
        // the table.
        exec(QStringLiteral("UPDATE %1 SET %2 = '未还', sfzx = 0").arg(t().loans, t().loanStatus));
        exec(change);
        const QString before = snapshot();
        // X1 could be renewed by itself, but X2 is no longer open and the whole request fails.
        // That differs from a loan whose date would not move, which is merely left out.
        const RenewalOutcome o = renew(request(loans));
        EXPECT_EQ(o.refusal, RenewalRefusal::LoanGone);
        EXPECT_EQ(o.message, QStringLiteral("该读者没有借过《名X2》这本") +
                                 (book() ? QStringLiteral("书") : QStringLiteral("期刊")) + QStringLiteral("，请核对！"));
        EXPECT_EQ(snapshot(), before);
    }
}

// The generator turns the parameter into Book or Qikan, so a failing test names its kind instead
// of a bare index.
INSTANTIATE_TEST_SUITE_P(Kinds, LoanRenewalTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Book" : "Qikan"; });

} // namespace
