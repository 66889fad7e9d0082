/*
 * Tests how collecting and deleting fines change the fine, the loss row behind it and the reader's
 * deposit. Each test seeds rows through FineRows, calls collectFine or deleteFines, and reads the
 * tables back with SQL. Amounts go in as whole hundredths and come back as text with two decimals,
 * so 3500 is "35.00". The failure tests also check that a refused call leaves the tables as they
 * were.
 */
#include "circulation/Fines.h"
#include "circulation/FineRows.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"

using namespace zorvik;

namespace {

// Starts each test with two readers: R1, whose fines are collected, with a deposit of 10, and R2
// with 5, who serves to show that other readers are left alone.
class FineCollect : public FineFixture {
protected:
    void SetUp() override
    {
        FineFixture::SetUp();
        addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("10"));
        addReader(QStringLiteral("R2"), QStringLiteral("李四"), QStringLiteral("5"));
    }
    // The reader is fixed to R1; a test that needs another one changes the returned value. The due
    // amount should equal the seeded fine, since loss rows are matched by it, while the received
    // amount may differ.
    FineCollection collection(qint64 id, const QString& reason, qint64 due, qint64 received, const QString& way,
                              const QString& item = QStringLiteral("B1"))
    {
        return {id, QStringLiteral("R1"), item, reason, due, received, way};
    }
    // The operator and the date are fixed, so tests can expect "admin" and 2026-03-05 in the
    // collected fine.
    void collect(const FineCollection& c) { collectFine(dm().FDCon1, c, QStringLiteral("admin"), QDate(2026, 3, 5)); }
    QString deposit(const QString& r = QStringLiteral("R1"))
    {
        return money(QStringLiteral("select syyj from reader where dzbh='%1'").arg(r));
    }
};

// Runs one fine of 35 through different received amounts and ways of paying. The received amount
// replaces the fine's amount, and the deposit falls by it when the way is kFineFromDeposit: 10
// less 30 gives -20.00, so a deposit may go below zero.
TEST_F(FineCollect, AmountsAndWaysWriteFineAndDeposit)
{
    struct Case {
        qint64 received;
        QString way;
        const char* fine;
        const char* deposit;
    } cases[] = {
        {3500, kFineCash, "35.00", "10.00"},       // as due, cash: deposit untouched
        {3000, kFineFromDeposit, "30.00", "-20.00"}, // lower, from the deposit, below zero
        {4050, kFineCash, "40.50", "10.00"},       // higher
        {0, kFineFromDeposit, "0.00", "10.00"},    // nothing received closes the fine
    };
    for (const Case& c : cases) {
        // R1 is shared by the cases, so the deposit goes back to 10 before each one; otherwise the
        // -20.00 of the second case would carry over into the third.
        exec(QStringLiteral("UPDATE reader SET syyj=10 WHERE dzbh='R1'"));
        const qint64 id = addFine(QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("图书逾期归还"), kFineDeferred,
                                  QStringLiteral("35"));
        collect(collection(id, QStringLiteral("图书逾期归还"), 3500, c.received, c.way));
        // The %1 stays open and is filled below with one column name after another, while the id
        // is already in place.
        const QString row = QStringLiteral("select %1 from fakuan where id=") + QString::number(id);
        EXPECT_EQ(money(row.arg("fkje")), QLatin1String(c.fine)) << c.fine;
        EXPECT_EQ(text(row.arg("fjzf")), c.way);
        EXPECT_EQ(text(row.arg("fkrq")), QStringLiteral("2026-03-05"));
        EXPECT_EQ(text(row.arg("fkjsr")), QStringLiteral("admin"));
        EXPECT_EQ(deposit(), QLatin1String(c.deposit)) << c.fine;
        EXPECT_EQ(deposit(QStringLiteral("R2")), QStringLiteral("5.00"));
    }
}

// A loss row is matched by reader, item, due amount and the deferred way together. Three of the
// four rows differ from the fine in exactly one of these, so a condition left out would change one
// row too many.
TEST_F(FineCollect, LossFineUpdatesOnlyItsMatchingLossRow)
{
    struct Case {
        const char* reason;
        const char* table;
    } cases[] = {{"图书遗失", "lostbook"}, {"期刊遗失", "lostqikan"}};
    for (const Case& c : cases) {
        const QString table = QString::fromUtf8(c.table);
        const QString reason = QString::fromUtf8(c.reason);
        addLoss(table, QStringLiteral("R1"), QStringLiteral("X1"), QStringLiteral("35"));     // the match
        addLoss(table, QStringLiteral("R1"), QStringLiteral("X1"), QStringLiteral("34.99"));  // other amount
        addLoss(table, QStringLiteral("R2"), QStringLiteral("X1"), QStringLiteral("35"));     // other reader
        addLoss(table, QStringLiteral("R1"), QStringLiteral("X1"), QStringLiteral("35"), kFineCash); // other way
        // The fine keeps the default kind 图书 even for a lost periodical, so it is the reason that
        // leads to lostbook or lostqikan.
        const qint64 id = addFine(QStringLiteral("R1"), QStringLiteral("X1"), reason, kFineDeferred, QStringLiteral("35"));
        // The received 30 differs from the due 35, which shows that the match uses the due amount
        // and the loss row then takes the received one.
        collect(collection(id, reason, 3500, 3000, kFineCash, QStringLiteral("X1")));
        // The inner select sorts by id, so the joined text follows the order of the four inserts
        // above, with the matching row first.
        const QString rows = QStringLiteral("select group_concat(printf('%.2f', fkje) || fjzf, ',') from (select * from %1 order by id)")
                                 .arg(table);
        EXPECT_EQ(text(rows), QStringLiteral("30.00现金支付,34.99以后再罚,35.00以后再罚,35.00现金支付")) << c.table;
    }
}

TEST_F(FineCollect, OverdueFineAndUnmatchedLossChangeOnlyTheFine)
{
    // This row agrees with the overdue fine in reader, item, amount and way, so the reason is what
    // keeps it unchanged.
    addLoss(QStringLiteral("lostbook"), QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("35"));
    const qint64 overdue = addFine(QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("图书逾期归还"), kFineDeferred,
                                   QStringLiteral("35"));
    collect(collection(overdue, QStringLiteral("图书逾期归还"), 3500, 3500, kFineCash));
    // A loss fine whose loss row has another amount: no error.
    const qint64 loss = addFine(QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("图书遗失"), kFineDeferred,
                                QStringLiteral("20"));
    collect(collection(loss, QStringLiteral("图书遗失"), 2000, 2000, kFineCash));
    // The loss row still holds 35 and the deferred way after both collections, while the count of
    // 2 below shows that both fines were closed.
    EXPECT_EQ(text(QStringLiteral("select printf('%.2f', fkje) || fjzf from lostbook")), QStringLiteral("35.00以后再罚"));
    EXPECT_EQ(text(QStringLiteral("select count(*) from fakuan where fjzf='现金支付'")), QStringLiteral("2"));
}

TEST_F(FineCollect, SecondCollectionAndFailureRollEverythingBack)
{
    addLoss(QStringLiteral("lostbook"), QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("35"));
    const qint64 id = addFine(QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("图书遗失"), kFineDeferred,
                              QStringLiteral("35"));
    // Taking 35 from a deposit of 10 leaves -25.00, the value the second attempt must not change.
    collect(collection(id, QStringLiteral("图书遗失"), 3500, 3500, kFineFromDeposit));
    EXPECT_EQ(deposit(), QStringLiteral("-25.00"));
    // Collected once: the second try changes nothing.
    exec(QStringLiteral("UPDATE lostbook SET fjzf='以后再罚'"));
    // The loss row was just set back to deferred but the fine was not, so the refusal comes from
    // the fine being collected already. Had the attempt gone through, another 1.00 would have left
    // the deposit at -26.00.
    EXPECT_THROW(collect(collection(id, QStringLiteral("图书遗失"), 3500, 100, kFineFromDeposit)), DbError);
    EXPECT_EQ(deposit(), QStringLiteral("-25.00"));
    EXPECT_EQ(text(QStringLiteral("select fjzf from lostbook")), kFineDeferred);
    // A deposit that cannot be written rolls the fine back.
    const qint64 other = addFine(QStringLiteral("R1"), QStringLiteral("B2"), QStringLiteral("图书逾期归还"), kFineDeferred,
                                 QStringLiteral("1"));
    FineCollection c = collection(other, QStringLiteral("图书逾期归还"), 100, 100, kFineFromDeposit);
    // No reader has this number, so there is no deposit to take the money from.
    c.reader = QStringLiteral("gone");
    EXPECT_THROW(collect(c), DbError);
    EXPECT_EQ(text(QStringLiteral("select fjzf from fakuan where id=%1").arg(other)), kFineDeferred);
    // A transaction left open after the throw would hinder the next one on this shared connection.
    EXPECT_FALSE(dm().FDCon1.inTransaction());
}

TEST_F(FineCollect, DeleteTakesOnlyTheGivenFines)
{
    const qint64 a = addFine(QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("图书遗失"), kFineDeferred, QStringLiteral("1"));
    const qint64 b = addFine(QStringLiteral("R1"), QStringLiteral("B2"), QStringLiteral("图书遗失"), kFineCash, QStringLiteral("2"));
    addFine(QStringLiteral("R2"), QStringLiteral("B3"), QStringLiteral("图书遗失"), kFineCash, QStringLiteral("3"));
    addLoss(QStringLiteral("lostbook"), QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("1"));
    // One fine is deferred and the other paid, and both go. The loss row of B1 and the deposit
    // stay, so deleting a fine neither cancels the loss nor pays anything back.
    deleteFines(dm().FDCon1, {a, b});
    EXPECT_EQ(text(QStringLiteral("select group_concat(zlid) from fakuan")), QStringLiteral("B3"));
    EXPECT_EQ(text(QStringLiteral("select count(*) from lostbook")), QStringLiteral("1"));
    EXPECT_EQ(deposit(), QStringLiteral("10.00"));
    // A fine gone meanwhile: nothing deleted.
    const qint64 c = addFine(QStringLiteral("R1"), QStringLiteral("B4"), QStringLiteral("图书遗失"), kFineCash, QStringLiteral("2"));
    // Fine a went in the first call. The existing fine c stands first in the list, so this shows
    // that a missing id later on also keeps the earlier ones from being deleted.
    EXPECT_THROW(deleteFines(dm().FDCon1, {c, a}), DbError);
    // The two left are B3 of reader R2 and the new B4.
    EXPECT_EQ(text(QStringLiteral("select count(*) from fakuan")), QStringLiteral("2"));
}

TEST_F(FineCollect, ListJoinsLivingReadersNewestFirst)
{
    addFine(QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("图书遗失"), kFineCash, QStringLiteral("1"));
    addFine(QStringLiteral("GONE"), QStringLiteral("B2"), QStringLiteral("图书遗失"), kFineCash, QStringLiteral("1"));
    addFine(QStringLiteral("R2"), QStringLiteral("B3"), QStringLiteral("图书遗失"), kFineCash, QStringLiteral("1"));
    // The select and the order are separate SQL pieces joined here. The outer query names zlid and
    // dzxm, so the list must supply both columns. The fine of reader GONE drops out because no
    // reader row matches it.
    EXPECT_EQ(text(QStringLiteral("select group_concat(zlid || dzxm) from (") + fineListSelect() + QStringLiteral(" order by ")
                   + fineListOrder() + QStringLiteral(")")),
              QStringLiteral("B3李四,B1张三"));
}

} // namespace
