/*
 * Runs withdrawal, cancellation and deletion of catalogue items against a database and checks both
 * the returned result and the rows left behind. A case stores rows by SQL, takes snapshots of them
 * with listed() and passes those to the operation, sometimes changing the table in between so that
 * the snapshot is out of date. Statements pass through sql(), which lets one test body serve both
 * sets of tables. A refused batch has to name the refusing item by index and leave the tables as
 * they were.
 */
#include "shared/TDM.h"
#include "catalogue/ItemOperations.h"
#include "shared/Environment.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"
#include "support/KindSql.h"


using namespace zorvik;

namespace {

// Every case runs on books and on periodical issues; statements are written
// with the book names and translated.
class ItemOperationsTest : public zorvik_test::Fixture, public ::testing::WithParamInterface<bool> {
protected:
    // t() and sql() follow the same parameter, so the tables handed to an operation and those the
    // statements touch are of one kind; true selects the periodical tables.
    const ItemTables& t() const { return GetParam() ? qikanTables() : bookTables(); }
    QString sql(const QString& s) const { return zorvik_test::kindSql(s, GetParam()); }
    // These hide the Fixture versions so that a case's statements get translated. Calling
    // Fixture::exec directly would use the book names in the periodical run too.
    int exec(const QString& s, const QVariantMap& p = {}) { return Fixture::exec(sql(s), p); }
    QVariant scalar(const QString& s) { return Fixture::scalar(sql(s)); }
    // Returns the row id and not the number, because two of the cases store several copies under
    // one number.
    qint64 addBook(const QString& number, const QString& status)
    {
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, zt, tsjg, jccs) VALUES (:n, :t, :z, 10, 0)"),
             {{QStringLiteral("n"), number}, {QStringLiteral("t"), QStringLiteral("书") + number}, {QStringLiteral("z"), status}});
        return dm().FDCon1.lastInsertId();
    }
    // A loan marked 未还 blocks a deletion while written_off is 0, and no longer does when it is 1.
    void addLoan(const QString& number, const QString& status, int written_off = 0)
    {
        exec(QStringLiteral("INSERT INTO lentbook (tsbh, dzbh, tszt, sfzx) VALUES (:n, 'R1', :s, :x)"),
             {{QStringLiteral("n"), number}, {QStringLiteral("s"), status}, {QStringLiteral("x"), written_off}});
    }
    // Freezes the row's number, title and status as they are now. Later updates do not reach the
    // returned item, which is how the cases make a list out of date.
    ListedItem listed(qint64 id)
    {
        Query q(&dm().FDCon1);
        q.setSql(sql(QStringLiteral("SELECT * FROM book WHERE id = :id")));
        q.setParam(QStringLiteral("id"), id);
        q.open();
        return {id, q.text(t().number), q.text(t().title), q.text(QStringLiteral("zt"))};
    }
    // The parameter hides the member function sql() here; the text is translated once, inside
    // scalar().
    int count(const QString& sql) { return scalar(sql).toInt(); }
};

TEST_P(ItemOperationsTest, WithdrawAllOrNothing)
{
    QVector<ListedItem> items;
    for (int i = 1; i <= 5; ++i)
        items << listed(addBook(QStringLiteral("B%1").arg(i), QStringLiteral("在馆")));
    // The third was lent after the list was read: nothing of the batch is written.
    exec(QStringLiteral("UPDATE book SET zt = '借出' WHERE tsbh = 'B3'"));
    ItemCheck r = withdrawItems(dm().FDCon1, t(), items, QStringLiteral(" 破损 "), QString(), todayText(),
                                QStringLiteral("op"));
    EXPECT_EQ(r.refusal, ItemRefusal::NotInLibrary);
    // The index counts from 0 in the list passed in, so B3 is 2. The status comes from the table,
    // as the snapshot of B3 still says 在馆.
    EXPECT_EQ(r.index, 2);
    EXPECT_EQ(r.status, QStringLiteral("借出"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book WHERE zt = '注销'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook")), 0);

    // Without B3 the other four pass, giving 4 withdrawn books and 4 rows in zxbook.
    items.remove(2);
    r = withdrawItems(dm().FDCon1, t(), items, QStringLiteral(" 破损 "), QStringLiteral(" 备 "), todayText(),
                      QStringLiteral("op"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book WHERE zt = '注销'")), 4);
    // Reason and note are stored without their outer blanks. The literal date matches as long as
    // todayText() gives that day under the fixture.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook WHERE zxyy = '破损' AND bz = '备' AND zxrq = '2026-12-17'"
                                   " AND zxjsr = 'op'")),
              4);

    // Cancelling deletes the number's withdrawal rows and only moves a withdrawn book.
    EXPECT_TRUE(cancelWithdrawal(dm().FDCon1, t(), items[0]).ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE tsbh = 'B1'")).toString(), QStringLiteral("在馆"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook WHERE tsbh = 'B1'")), 0);
    // The first cancel put B1 back to 在馆, so repeating it is refused and not taken as already
    // done.
    EXPECT_EQ(cancelWithdrawal(dm().FDCon1, t(), items[0]).refusal, ItemRefusal::NotWithdrawn);
}

TEST_P(ItemOperationsTest, WithdrawChecksListedStatusAndExistence)
{
    QVector<ListedItem> items{listed(addBook(QStringLiteral("B1"), QStringLiteral("在馆"))),
                              listed(addBook(QStringLiteral("B2"), QStringLiteral("遗失")))};
    ItemCheck c = checkWithdrawable(dm().FDCon1, t(), items);
    EXPECT_EQ(c.refusal, ItemRefusal::NotInLibrary);
    EXPECT_EQ(c.index, 1);
    // Now both items are unfit, B1 being gone and B2 lost. The answer is index 0, so the first
    // unfit item in list order decides.
    exec(QStringLiteral("DELETE FROM book WHERE tsbh = 'B1'"));
    c = checkWithdrawable(dm().FDCon1, t(), items);
    EXPECT_EQ(c.refusal, ItemRefusal::Missing);
    EXPECT_EQ(c.index, 0);
}

TEST_P(ItemOperationsTest, DeleteChecksEveryRowFirst)
{
    const qint64 a = addBook(QStringLiteral("B1"), QStringLiteral("在馆"));
    const qint64 b = addBook(QStringLiteral("B2"), QStringLiteral("借出"));
    const qint64 c = addBook(QStringLiteral("B3"), QStringLiteral("在馆"));
    // B1's loan is returned and B3's is written off, which leaves B2, at index 1, as the one that
    // refuses the batch.
    addLoan(QStringLiteral("B1"), QStringLiteral("已还"));
    addLoan(QStringLiteral("B2"), QStringLiteral("未还"));
    addLoan(QStringLiteral("B3"), QStringLiteral("未还"), 1); // written off by a loss: not open
    exec(QStringLiteral("INSERT INTO lostbook (tsbh) VALUES ('B3')"));
    exec(QStringLiteral("INSERT INTO zxbook (tsbh) VALUES ('B1')"));

    const QVector<ListedItem> items{listed(a), listed(b), listed(c)};
    ItemCheck r = deleteItems(dm().FDCon1, t(), items);
    EXPECT_EQ(r.refusal, ItemRefusal::OnLoan);
    EXPECT_EQ(r.index, 1);
    // B1 stands before B2 and could be deleted by itself, so three remaining rows show that the
    // refusal left nothing half done.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lentbook")), 3);

    // Loans, losses and withdrawals go together with their books; what stays is B2 and its one
    // loan.
    r = deleteItems(dm().FDCon1, t(), {items[0], items[2]});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lentbook")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lostbook")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook")), 0);

    // A vanished row refuses.
    EXPECT_EQ(deleteItems(dm().FDCon1, t(), {items[0]}).refusal, ItemRefusal::Missing);
}

TEST_P(ItemOperationsTest, DeleteKeepsHistoryWhileAnotherCopyCarriesTheNumber)
{
    const qint64 a = addBook(QStringLiteral("B1"), QStringLiteral("在馆"));
    addBook(QStringLiteral("B1"), QStringLiteral("在馆"));
    addLoan(QStringLiteral("B1"), QStringLiteral("已还"));
    // Loans are tied to the number and not to a row id, so this one may belong to either copy and
    // has to stay while the second B1 exists.
    ASSERT_TRUE(deleteItems(dm().FDCon1, t(), {listed(a)}).ok());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lentbook")), 1);
}

// Copies sharing a number (a database filled before numbers were refused):
// withdrawal and its cancel act on the listed copy only.
TEST_P(ItemOperationsTest, CopiesSharingANumberAreWithdrawnOneByOne)
{
    const qint64 old = addBook(QStringLiteral("B1"), QStringLiteral("借出"));
    const qint64 copy = addBook(QStringLiteral("B1"), QStringLiteral("在馆"));
    // The other B1 is on loan. Going by number would refuse this withdrawal or change both rows,
    // so the id in the listed item has to decide.
    ASSERT_TRUE(withdrawItems(dm().FDCon1, t(), {listed(copy)}, QStringLiteral("破损"), QString(), todayText(),
                              QStringLiteral("op"))
                    .ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE id = %1").arg(old)).toString(), QStringLiteral("借出"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE id = %1").arg(copy)).toString(), QStringLiteral("注销"));

    // A listed copy that left the library meanwhile refuses, though another copy of its number is in.
    exec(QStringLiteral("UPDATE book SET zt = '在馆' WHERE id = %1").arg(old));
    // Taken between the two updates, this snapshot says 在馆 while the row ends up as 遗失. The third
    // copy, which is in, must neither let the withdrawal pass nor be withdrawn in its place.
    ListedItem stale = listed(old);
    exec(QStringLiteral("UPDATE book SET zt = '遗失' WHERE id = %1").arg(old));
    const qint64 third = addBook(QStringLiteral("B1"), QStringLiteral("在馆"));
    ItemCheck r = withdrawItems(dm().FDCon1, t(), {stale}, QStringLiteral("破损"), QString(), todayText(), QStringLiteral("op"));
    EXPECT_EQ(r.refusal, ItemRefusal::NotInLibrary);
    EXPECT_EQ(r.status, QStringLiteral("遗失"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE id = %1").arg(third)).toString(), QStringLiteral("在馆"));

    // Two copies withdrawn: cancelling one removes one withdrawal row and moves that copy only.
    ASSERT_TRUE(withdrawItems(dm().FDCon1, t(), {listed(third)}, QStringLiteral("丢页"), QString(), todayText(),
                              QStringLiteral("op"))
                    .ok());
    // One row for copy and one for third; the refused attempt on the stale item added none.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook")), 2);
    ASSERT_TRUE(cancelWithdrawal(dm().FDCon1, t(), listed(copy)).ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE id = %1").arg(copy)).toString(), QStringLiteral("在馆"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE id = %1").arg(third)).toString(), QStringLiteral("注销"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook")), 1);
    // The last withdrawn copy of the number takes the remaining rows.
    ASSERT_TRUE(cancelWithdrawal(dm().FDCon1, t(), listed(third)).ok());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook")), 0);
}

// The lambda puts the kind into the test name, as in
// Kinds/ItemOperationsTest.WithdrawAllOrNothing/Book, so a report shows which tables failed.
INSTANTIATE_TEST_SUITE_P(Kinds, ItemOperationsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Periodical" : "Book"; });

} // namespace
