/*
 * Checks the return of library loans, from the fine arithmetic to the rows a return writes. The
 * parameterised tests run once for books and once for qikan, taking table names, column names and
 * wording from kind() and t() so that one body serves both. Their usual path is to seed loans with
 * lend(), read them back through listed(), wrap them with request(), hand that to returnLoans()
 * and then query the tables. The order matters: listed() fixes the days and fines, and later
 * changes to the clock, the rate or the loans are made between the listing and the return on
 * purpose.
 */
#include "circulation/DeskSeeds.h"
#include "circulation/LoanReturn.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"

using namespace zorvik;

namespace {

// Rates are in ten-thousandths, so the result is units × days / 100, rounded to whole cents: 2900
// × 7 / 100 = 203. Rounding comes once, at the end, and negative rates mirror positive ones.
TEST(OverdueFine, RateTimesDaysRoundedToCents)
{
    struct Case {
        qint64 rateUnits;
        int days;
        qint64 cents;
    } cases[] = {
        {2900, 7, 203},  // 0.29 × 7 = 2.03
        {1000, 12, 120}, // 0.10 × 12
        {5000, 0, 0},
        {0, 30, 0},
        {2905, 1, 29},   // 0.2905 → 0.29
        {2950, 1, 30},   // half a cent rounds away from zero
        {-2950, 1, -30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(overdueFineCents(c.rateUnits, c.days), c.cents) << c.rateUnits << " " << c.days;
}

// Days are counted from the due date text to the given day and never go below zero: due today or
// later is 0, due yesterday is 1.
TEST(OverdueDays, WholeDaysPastTheDueDate)
{
    const QDate day(2026, 12, 17);
    EXPECT_EQ(overdueDays(QStringLiteral("2026-12-17"), day), 0);
    EXPECT_EQ(overdueDays(QStringLiteral("2026-12-16"), day), 1);
    EXPECT_EQ(overdueDays(QStringLiteral("2026-12-30"), day), 0);
    // No 29 February lies between the two dates, so a full year is 365.
    EXPECT_EQ(overdueDays(QStringLiteral("2025-12-17"), day), 365);
    // A loan without a due date counts as not overdue.
    EXPECT_EQ(overdueDays(QString(), day), 0);
}

// Fixture for both kinds. The bool parameter picks the kind under test, and lend(!book(), ...) or
// setRate(!book(), ...) reaches the other one, to show that it stays out of the result.
class LoanReturnTest : public DeskSeeds<zorvik_test::Fixture>, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DeskSeeds::SetUp();
        // The deposit of 1.00 is smaller than the 2.03 fine used below, so a deduction has to go
        // negative.
        addReader(QStringLiteral("R1"), QStringLiteral("赵一"), QStringLiteral("ZY"), QStringLiteral("1.00"));
        addReader(QStringLiteral("R2"), QStringLiteral("钱二"), QStringLiteral("QE"));
        // The two kinds get different rates so that reading the wrong one shows: seven days cost
        // 2.03 for books but 1.40 for qikan.
        setRate(true, QStringLiteral("0.29"));
        setRate(false, QStringLiteral("0.20"));
    }
    bool book() const { return GetParam(); }
    const ReturnKind& kind() const { return book() ? bookReturn() : qikanReturn(); }
    const ItemTables& t() const { return *kind().tables; }
    QVector<DeskLoan> listed(const QString& reader = QStringLiteral("R1"))
    {
        return loansWithFines(dm().FDCon1, kind(), reader, today());
    }
    // Builds a request for R1. With listedCount left at -1 the list counts as being as long as the
    // checked loans. The day is read from today() at the moment of this call, not when the loans
    // were listed.
    ReturnRequest request(const QVector<DeskLoan>& checked, const QString& way, int listedCount = -1)
    {
        ReturnRequest r;
        r.dzbh = QStringLiteral("R1");
        r.listed = listedCount < 0 ? checked.size() : listedCount;
        r.checked = checked;
        r.way = way;
        r.day = today();
        r.operatorName = QStringLiteral("王员");
        return r;
    }
    // Reads one column of a loan of the current kind. A database NULL comes back as the text NULL,
    // so a test can tell an unset column from a stored 0 or an empty string.
    QString loanColumn(const QString& number, const QString& column)
    {
        return text(QStringLiteral("SELECT coalesce(%1, 'NULL') FROM %2 WHERE %3 = :n").arg(column, t().loans, t().number),
                    {{QStringLiteral("n"), number}});
    }
    QString readerColumn(const QString& column)
    {
        return text(QStringLiteral("SELECT %1 FROM reader WHERE dzbh = 'R1'").arg(column));
    }
};

// Of the six loans seeded, three must be listed: X1, X2 and X5. X3 is lost, X4 belongs to another
// reader and Y1 is of the other kind. A loan that is not yet overdue is listed too, with 0 days
// and no fine.
TEST_P(LoanReturnTest, ListsOpenLoansWithDaysAndFinesAtTheKindsRate)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -1);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X3"), -7);
    lend(book(), QStringLiteral("R2"), QStringLiteral("X4"), -7);
    lend(!book(), QStringLiteral("R1"), QStringLiteral("Y1"), -7);
    exec(QStringLiteral("UPDATE %1 SET %2 = '遗失', sfzx = 1 WHERE %3 = 'X3'").arg(t().loans, t().loanStatus, t().number));
    lend(book(), QStringLiteral("R1"), QStringLiteral("X5"), -7);
    const auto loans = listed();
    ASSERT_EQ(loans.size(), 3);
    // Cents per day, from the rates in SetUp: 0.29 for books, 0.20 for qikan.
    const qint64 rate = book() ? 29 : 20;
    EXPECT_EQ(loans[0].number, QStringLiteral("X1"));
    EXPECT_EQ(loans[0].overdueDays, 0);
    EXPECT_EQ(loans[0].fineCents, 0);
    EXPECT_EQ(loans[1].overdueDays, 1);
    EXPECT_EQ(loans[1].fineCents, rate);
    EXPECT_EQ(loans[2].number, QStringLiteral("X5"));
    EXPECT_EQ(loans[2].overdueDays, 7);
    EXPECT_EQ(loans[2].fineCents, rate * 7);
    EXPECT_EQ(loans[2].isbn, QStringLiteral("I-X5"));
    EXPECT_EQ(loans[2].title, QStringLiteral("名X5"));
    EXPECT_EQ(loans[2].shelf, QStringLiteral("A架"));
    EXPECT_EQ(loans[2].dueDate, date(-7));
    // The loan date lies 30 days before the due date, hence -37 for a loan due at -7.
    EXPECT_EQ(loans[2].loanDate, date(-37));
    EXPECT_EQ(loans[2].loanOperator, QStringLiteral("张管"));
}

// Returns one loan on time and one seven days late for each way of paying, then checks the loan,
// the item, the reader and the fine row. The way decides two things: whether the deposit pays, and
// whether the fine is marked as paid at once.
TEST_P(LoanReturnTest, EachWayWritesLoanReaderFineAndItem)
{
    struct Case {
        QString way;
        // R1's deposit after the return, starting from 1.00 on each pass.
        const char* deposit;
        bool paidNow;
    } cases[] = {
        {QStringLiteral("从押金里扣"), "-1.03", true}, // 1.00 − 2.03, below zero without a check
        {QStringLiteral("现金支付"), "1.00", true},
        {QStringLiteral("以后再罚"), "1.00", false},
    };
    // Gives qikan the book rate as well, so the expected 7 × 0.29 = 2.03 holds for both kinds.
    setRate(book(), QStringLiteral("0.29"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way.toStdString());
        // The passes share one database, so the reader's figures go back to the same start:
        // deposit 1, three items out, one overdue return.
        exec(QStringLiteral("UPDATE reader SET syyj = 1, bcjs = 3, cqcs = 1 WHERE dzbh = 'R1'"));
        // Fresh numbers on each pass let the fine queries by zlid find this pass's rows alone.
        // Loans of earlier passes are already returned, so the list holds exactly two.
        const QString onTime = QStringLiteral("T%1").arg(n), late = QStringLiteral("L%1").arg(n);
        ++n;
        lend(book(), QStringLiteral("R1"), onTime, 0);
        lend(book(), QStringLiteral("R1"), late, -7);
        const auto loans = listed();
        ASSERT_EQ(loans.size(), 2);
        const ReturnOutcome done = returnLoans(dm().FDCon1, kind(), request(loans, c.way));
        ASSERT_TRUE(done.ok()) << done.message.toStdString();

        EXPECT_EQ(loanColumn(onTime, t().loanStatus), QStringLiteral("已还"));
        EXPECT_EQ(loanColumn(onTime, QStringLiteral("ghrq")), date(0));
        EXPECT_EQ(loanColumn(onTime, QStringLiteral("ghjsr")), QStringLiteral("王员"));
        // The punctual loan gets a stored 0, not NULL, which loanColumn would show as the word
        // NULL.
        EXPECT_EQ(loanColumn(onTime, QStringLiteral("cqts")), QStringLiteral("0"));
        EXPECT_EQ(money(QStringLiteral("SELECT cqfk FROM %1 WHERE %2 = :n").arg(t().loans, t().number),
                        {{QStringLiteral("n"), onTime}}),
                  QStringLiteral("0.00"));
        EXPECT_EQ(loanColumn(late, QStringLiteral("cqts")), QStringLiteral("7"));
        EXPECT_EQ(money(QStringLiteral("SELECT cqfk FROM %1 WHERE %2 = :n").arg(t().loans, t().number),
                        {{QStringLiteral("n"), late}}),
                  QStringLiteral("2.03"));
        for (const QString& item : {onTime, late})
            EXPECT_EQ(text(QStringLiteral("SELECT zt FROM %1 WHERE %2 = :n").arg(t().items, t().number),
                           {{QStringLiteral("n"), item}}),
                      QStringLiteral("在馆"));

        // Both items leave the reader's count, 3 − 2 = 1, while the single late one takes the
        // overdue count from 1 to 2.
        EXPECT_EQ(readerColumn(QStringLiteral("bcjs")), QStringLiteral("1"));
        EXPECT_EQ(readerColumn(QStringLiteral("cqcs")), QStringLiteral("2"));
        EXPECT_EQ(money(QStringLiteral("SELECT syyj FROM reader WHERE dzbh = 'R1'")), QLatin1String(c.deposit));
        // The loop does not reset these two columns, yet expects the same values on every pass, so
        // a return must leave them alone.
        EXPECT_EQ(readerColumn(QStringLiteral("ljjs")), QStringLiteral("20"));
        EXPECT_EQ(readerColumn(QStringLiteral("zhjsrq")), QStringLiteral("2026-11-01"));
        // The deposit update must be limited to the returning reader.
        EXPECT_EQ(money(QStringLiteral("SELECT syyj FROM reader WHERE dzbh = 'R2'")), QStringLiteral("10.00"));

        // Only the late loan produces a fine row; the punctual one must not leave a row with
        // amount zero.
        ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM fakuan WHERE zlid = :n"), {{QStringLiteral("n"), onTime}}), 0);
        ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM fakuan WHERE zlid = :n"), {{QStringLiteral("n"), late}}), 1);
        Query f(&dm().FDCon1);
        f.setSql(QStringLiteral("SELECT * FROM fakuan WHERE zlid = :n"));
        f.setParam(QStringLiteral("n"), late);
        f.open();
        EXPECT_EQ(f.text(QStringLiteral("fkyy")), kind().fineReason);
        EXPECT_EQ(f.text(QStringLiteral("fjzf")), c.way);
        EXPECT_EQ(QString::number(f.number(QStringLiteral("fkje")), 'f', 2), QStringLiteral("2.03"));
        // A deferred fine has neither payment date nor receiving operator. Both columns must be
        // NULL, not empty text, until the fine is paid.
        EXPECT_EQ(f.isNull(QStringLiteral("fkrq")), !c.paidNow);
        EXPECT_EQ(f.isNull(QStringLiteral("fkjsr")), !c.paidNow);
        if (c.paidNow) {
            EXPECT_EQ(f.text(QStringLiteral("fkrq")), date(0));
            EXPECT_EQ(f.text(QStringLiteral("fkjsr")), QStringLiteral("王员"));
        }
        // The fine row carries its own copy of the reader number, the item data and the loan's
        // dates and operators.
        EXPECT_EQ(f.text(QStringLiteral("dzbh")), QStringLiteral("R1"));
        EXPECT_EQ(f.text(QStringLiteral("zlmc")), QStringLiteral("名") + late);
        EXPECT_EQ(f.text(QStringLiteral("isbn_issn")), QStringLiteral("I-") + late);
        EXPECT_EQ(f.text(QStringLiteral("yzz")), QStringLiteral("作者") + late);
        EXPECT_EQ(QString::number(f.number(QStringLiteral("price")), 'f', 2), QStringLiteral("35.50"));
        EXPECT_EQ(f.text(QStringLiteral("zllb")), t().kindName);
        EXPECT_EQ(f.text(QStringLiteral("jcrq")), date(-37));
        EXPECT_EQ(f.text(QStringLiteral("jcjsr")), QStringLiteral("张管"));
        EXPECT_EQ(f.text(QStringLiteral("yhrq")), date(-7));
        EXPECT_EQ(f.text(QStringLiteral("shrq")), date(0));
        EXPECT_EQ(f.text(QStringLiteral("ghjsr")), QStringLiteral("王员"));
    }
}

// With a rate of 0 there is nothing to pay, so an empty way is accepted and no fine row is
// written. The return still counts as overdue and the loan keeps its 3 days.
TEST_P(LoanReturnTest, RateZeroCountsTheOverdueReturnWithoutFineOrWay)
{
    setRate(book(), QStringLiteral("0"));
    setRate(!book(), QStringLiteral("5")); // the other kind's rate is not read
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), -3);
    const auto loans = listed();
    ASSERT_EQ(loans.size(), 1);
    EXPECT_EQ(loans[0].overdueDays, 3);
    EXPECT_EQ(loans[0].fineCents, 0);
    const ReturnRequest r = request(loans, QString());
    EXPECT_TRUE(checkReturn(kind(), r).ok());
    // Without a fine the question ends right after the number of items, with no amount and no way
    // of payment.
    EXPECT_EQ(returnQuestion(kind(), r), kind().questionStart + QStringLiteral("1】本，确定吗？"));
    ASSERT_TRUE(returnLoans(dm().FDCon1, kind(), r).ok());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM fakuan")), 0);
    EXPECT_EQ(readerColumn(QStringLiteral("cqcs")), QStringLiteral("2"));
    EXPECT_EQ(readerColumn(QStringLiteral("bcjs")), QStringLiteral("2"));
    EXPECT_EQ(loanColumn(QStringLiteral("X1"), QStringLiteral("cqts")), QStringLiteral("3"));
}

TEST_P(LoanReturnTest, TheDaysAndFinesListedAreWhatIsStored)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), -1);
    const auto loans = listed();
    setToday(today().addDays(1)); // the desk stayed open past midnight
    setRate(book(), QStringLiteral("9"));
    ASSERT_TRUE(returnLoans(dm().FDCon1, kind(), request(loans, QStringLiteral("现金支付"))).ok());
    const QString rate = book() ? QStringLiteral("0.29") : QStringLiteral("0.20");
    EXPECT_EQ(loanColumn(QStringLiteral("X1"), QStringLiteral("cqts")), QStringLiteral("1"));
    EXPECT_EQ(money(QStringLiteral("SELECT fkje FROM fakuan")), rate);
    // The request is built after the clock moved, so the return is dated on the new day even
    // though the overdue days stay at 1.
    EXPECT_EQ(text(QStringLiteral("SELECT shrq FROM fakuan")), date(0));
}

// The request starts out breaking every rule at once. Each step repairs one point, and the next
// message shows which check follows: reader, list, checked loans, way of payment.
TEST_P(LoanReturnTest, RefusalsInTheirOrder)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), -2);
    const auto loans = listed();
    ReturnRequest r = request(loans, QString());
    r.dzbh.clear();
    r.listed = 0;
    r.checked.clear();
    EXPECT_EQ(checkReturn(kind(), r).message, kind().noReader);
    r.dzbh = QStringLiteral("R1");
    EXPECT_EQ(checkReturn(kind(), r).message, kind().emptyList);
    r.listed = 1;
    EXPECT_EQ(checkReturn(kind(), r).message, kind().noneChecked);
    r.checked = loans;
    EXPECT_EQ(checkReturn(kind(), r).refusal, ReturnRefusal::NoWay);
    EXPECT_EQ(checkReturn(kind(), r).message, QStringLiteral("请选择超期罚金支付方式！"));
    const QString before = snapshot();
    // returnLoans repeats the check itself, so a caller that skipped checkReturn gets the same
    // refusal and nothing is written.
    EXPECT_EQ(returnLoans(dm().FDCon1, kind(), r).refusal, ReturnRefusal::NoWay);
    EXPECT_EQ(snapshot(), before);
    r.way = QStringLiteral("现金支付");
    // Two days late: 2 × 0.29 = 0.58 for books, 2 × 0.20 = 0.40 for qikan.
    const QString fine = book() ? QStringLiteral("0.58") : QStringLiteral("0.40");
    EXPECT_EQ(returnQuestion(kind(), r), kind().questionStart + QStringLiteral("1】本，超期罚款〖") + fine +
                                             QStringLiteral("〗元，罚金支付\r\r方式为【现金支付】，确定吗？"));
}

// Each case changes the data after the loans were listed, so the request is out of date when it
// arrives. In the first two cases X1 could still be returned and X2 fails, which shows that one
// bad loan undoes the whole batch.
TEST_P(LoanReturnTest, ALoanNoLongerOpenRollsEverythingBack)
{
    struct Case {
        const char* name;
        QString change;
    } cases[] = {
        {"lost", QStringLiteral("UPDATE %1 SET %2 = '遗失', sfzx = 1 WHERE %3 = 'X2'")
                     .arg(t().loans, t().loanStatus, t().number)},
        {"returned", QStringLiteral("UPDATE %1 SET %2 = '已还' WHERE %3 = 'X2'").arg(t().loans, t().loanStatus, t().number)},
        {"renumbered", QStringLiteral("UPDATE reader SET dzbh = 'R9' WHERE dzbh = 'R1'; "
                                      "UPDATE lentbook SET dzbh = 'R9' WHERE dzbh = 'R1'; "
                                      "UPDATE lentqikan SET dzbh = 'R9' WHERE dzbh = 'R1'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears loans and items because every pass lends X1 and X2 again. The reader is found by
        // name, since a case may have changed the number.
        dm().FDCon1.execScript(QStringLiteral("DELETE FROM lentbook; DELETE FROM lentqikan; DELETE FROM book; "
                                              "DELETE FROM qikan; UPDATE reader SET dzbh = 'R1' WHERE dzxm = '赵一'"));
        lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), -3);
        lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -3);
        const auto loans = listed();
        ASSERT_EQ(loans.size(), 2);
        dm().FDCon1.execScript(c.change);
        // Taken after the change, so the comparison covers just what returnLoans does.
        const QString before = snapshot();
        const ReturnOutcome done = returnLoans(dm().FDCon1, kind(), request(loans, QStringLiteral("从押金里扣")));
        EXPECT_EQ(done.refusal, ReturnRefusal::LoanGone);
        // The letters r and n at positions 0 and 2 single out "renumbered", whose message names
        // X1; "returned" and "lost" name X2.
        EXPECT_EQ(done.message, QStringLiteral("该读者没有借过《名X") + (c.name[0] == 'r' && c.name[2] == 'n' ? "1" : "2") +
                                    (book() ? QStringLiteral("》这本书，请核对！") : QStringLiteral("》这本期刊，请核对！")));
        EXPECT_EQ(snapshot(), before);
    }
}

// One text is matched against the item number, the ISBN and the initials, and finds open loans of
// any reader. X3 is returned, so neither its number nor its ISBN finds it.
TEST_P(LoanReturnTest, ItemFirstLookupByNumberIsbnOrInitials)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 3, QStringLiteral("978-1"), QStringLiteral("ZGSX"));
    lend(book(), QStringLiteral("R2"), QStringLiteral("X2"), 3, QStringLiteral("978-1"), QStringLiteral("SXZG"));
    lend(book(), QStringLiteral("R1"), QStringLiteral("X3"), 3, QStringLiteral("978-3"), QStringLiteral("WX"));
    exec(QStringLiteral("UPDATE %1 SET %2 = '已还' WHERE %3 = 'X3'").arg(t().loans, t().loanStatus, t().number));
    // Flattens the matches to number/reader/name, so one comparison covers the rows and their
    // order.
    auto numbers = [&](const QString& text) {
        QStringList out;
        for (const LoanMatch& m : openLoansByItem(dm().FDCon1, kind(), text))
            out << m.number + QStringLiteral("/") + m.dzbh + QStringLiteral("/") + m.readerName;
        return out.join(u',');
    };
    EXPECT_EQ(numbers(QStringLiteral("X1")), QStringLiteral("X1/R1/赵一"));
    EXPECT_EQ(numbers(QStringLiteral("978-1")), QStringLiteral("X1/R1/赵一,X2/R2/钱二"));
    // Initials match in any letter case and at any position: zg finds both ZGSX and SXZG.
    EXPECT_EQ(numbers(QStringLiteral("zg")), QStringLiteral("X1/R1/赵一,X2/R2/钱二"));
    EXPECT_EQ(numbers(QStringLiteral("X3")), QString());
    EXPECT_EQ(numbers(QStringLiteral("978-3")), QString());
    // A typed percent sign is an ordinary character here, not a wildcard that would list every
    // loan.
    EXPECT_EQ(numbers(QStringLiteral("%")), QString());
    const auto one = openLoansByItem(dm().FDCon1, kind(), QStringLiteral("X1"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].attachment, QStringLiteral("光盘"));
    EXPECT_EQ(one[0].department, QStringLiteral("数学系"));
    EXPECT_EQ(one[0].dueDate, date(3));
    EXPECT_EQ(one[0].title, QStringLiteral("名X1"));
}

// The names turn up in the test output in place of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Kinds, LoanReturnTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Book" : "Qikan"; });

} // namespace
