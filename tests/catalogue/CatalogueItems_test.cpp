/*
 * Checks adding and modifying of catalogue items through their result codes and through the rows
 * left in the database. The helpers write books and their references with plain SQL, past the
 * functions under test, so a test can set up states those functions refuse, such as two books with
 * one number. Most of the tests then change a book's number and count how many references carry
 * the old and the new one. The last test runs the same functions on the periodical tables.
 */
#include "shared/TDM.h"
#include "catalogue/CatalogueItems.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

class CatalogueItemsTest : public zorvik_test::Fixture {
protected:
    qint64 addBook(const QString& number, const QString& title)
    {
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, tsjg) VALUES (:n, :t, 10)"),
             {{QStringLiteral("n"), number}, {QStringLiteral("t"), title}});
        // The id has to be read before the next insert on this connection replaces it.
        return dm().FDCon1.lastInsertId();
    }
    QVariantMap fields(const QString& number, const QString& title)
    {
        // The price differs from the 10 that addBook stores, so a save with unchanged number and
        // title still has something to write.
        return {{QStringLiteral("tsbh"), number}, {QStringLiteral("tsmc"), title}, {QStringLiteral("tsjg"), 12.5}};
    }
    qint64 count(const QString& sql) { return scalar(sql).toLongLong(); }
    // One loan, one loss and one withdrawal of the number.
    void referTo(const QString& number)
    {
        for (const char* table : {"lentbook", "lostbook", "zxbook"})
            exec(QStringLiteral("INSERT INTO %1 (tsbh) VALUES (:n)").arg(QLatin1String(table)),
                 {{QStringLiteral("n"), number}});
    }
    qint64 references(const QString& number)
    {
        // The sum runs over all three tables: after one referTo, 3 means that every reference
        // carries the number and 0 that none does, while 1 or 2 would show a cascade that stopped
        // halfway.
        qint64 n = 0;
        for (const char* table : {"lentbook", "lostbook", "zxbook"})
            n += scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE tsbh = :n").arg(QLatin1String(table)),
                        {{QStringLiteral("n"), number}})
                     .toLongLong();
        return n;
    }
};

TEST_F(CatalogueItemsTest, AddRefusesANumberAnotherBookHas)
{
    addBook(QStringLiteral("0001"), QStringLiteral("B"));
    // The titles differ, so the number alone makes this a duplicate.
    EXPECT_EQ(addCatalogueItem(dm().FDCon1, bookTables(), fields(QStringLiteral("0001"), QStringLiteral("A"))),
              ItemSaveResult::Duplicate);
    EXPECT_EQ(addCatalogueItem(dm().FDCon1, bookTables(), fields(QStringLiteral("0002"), QStringLiteral("A"))),
              ItemSaveResult::Saved);
    // The book set up first plus 0002: the refused add left no row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 2);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT tsjg FROM book WHERE tsbh = '0002'")).toDouble(), 12.5);
}

TEST_F(CatalogueItemsTest, ModifyRenumbersLoansLossesAndWithdrawals)
{
    const qint64 id = addBook(QStringLiteral("TS1"), QStringLiteral("A"));
    referTo(QStringLiteral("TS1"));
    EXPECT_EQ(modifyCatalogueItem(dm().FDCon1, bookTables(), id, fields(QStringLiteral("TS9"), QStringLiteral("A"))),
              ItemSaveResult::Saved);
    EXPECT_EQ(references(QStringLiteral("TS9")), 3);
    EXPECT_EQ(references(QStringLiteral("TS1")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT tsbh FROM book WHERE id = :id"), {{QStringLiteral("id"), id}}).toString(),
              QStringLiteral("TS9"));
}

TEST_F(CatalogueItemsTest, ModifyRefusals)
{
    const qint64 a = addBook(QStringLiteral("TS1"), QStringLiteral("A"));
    addBook(QStringLiteral("TS2"), QStringLiteral("B"));
    addBook(QStringLiteral("TS1"), QStringLiteral("C")); // an old duplicate number
    referTo(QStringLiteral("TS1"));
    struct Case {
        const char* name;
        qint64 id;
        QString number, title;
        ItemSaveResult expected;
    };
    // The cases share one database and run in order. TS1 belongs to both A and C, so keeping the
    // number is allowed as long as the title stays A, but number and title together may not match
    // C's row. Changing to TS2 is refused on the number alone, although B's title differs.
    const Case cases[] = {
        {"NumberOfAnotherBook", a, QStringLiteral("TS2"), QStringLiteral("A"), ItemSaveResult::Duplicate},
        {"SamePairAsAnotherBook", a, QStringLiteral("TS1"), QStringLiteral("C"), ItemSaveResult::Duplicate},
        {"GoneMeanwhile", 999, QStringLiteral("TS7"), QStringLiteral("A"), ItemSaveResult::Missing},
        {"OnlyThePriceChanged", a, QStringLiteral("TS1"), QStringLiteral("A"), ItemSaveResult::Saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modifyCatalogueItem(dm().FDCon1, bookTables(), c.id, fields(c.number, c.title)), c.expected);
        // A refusal must close its transaction just as a save does, or the next case would start
        // inside it.
        EXPECT_FALSE(dm().FDCon1.inTransaction());
        // No case gives TS1 a new number successfully, so its three references stay put
        // throughout.
        EXPECT_EQ(references(QStringLiteral("TS1")), 3);
    }
}

TEST_F(CatalogueItemsTest, FailingRowUpdateRollsTheCascadeBack)
{
    const qint64 id = addBook(QStringLiteral("TS1"), QStringLiteral("A"));
    referTo(QStringLiteral("TS1"));
    // The trigger stops updates of book only, so the reference tables can still be changed before
    // the failure. ABORT undoes just the failing statement and leaves the transaction open, which
    // means that earlier updates go back only through an explicit rollback.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON book BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_THROW(modifyCatalogueItem(dm().FDCon1, bookTables(), id, fields(QStringLiteral("TS9"), QStringLiteral("A"))),
                 DbError);
    EXPECT_FALSE(dm().FDCon1.inTransaction());
    // Three under the old number and none under the new one: nothing of the renumbering was kept.
    EXPECT_EQ(references(QStringLiteral("TS1")), 3);
    EXPECT_EQ(references(QStringLiteral("TS9")), 0);
}

// An old duplicate number: renumbering one copy leaves the number's history
// with the copy that still carries it; renumbering the last one moves it.
TEST_F(CatalogueItemsTest, RenumberingACopySharingItsNumberLeavesTheHistory)
{
    const qint64 a = addBook(QStringLiteral("TS1"), QStringLiteral("A"));
    const qint64 b = addBook(QStringLiteral("TS1"), QStringLiteral("B"));
    referTo(QStringLiteral("TS1"));
    // B still carries TS1 at this point, so the three references stay with it and TS8 gets none.
    EXPECT_EQ(modifyCatalogueItem(dm().FDCon1, bookTables(), a, fields(QStringLiteral("TS8"), QStringLiteral("A"))),
              ItemSaveResult::Saved);
    EXPECT_EQ(references(QStringLiteral("TS1")), 3);
    EXPECT_EQ(references(QStringLiteral("TS8")), 0);
    // No other book has TS1 any more, so this time all three references follow to TS9.
    EXPECT_EQ(modifyCatalogueItem(dm().FDCon1, bookTables(), b, fields(QStringLiteral("TS9"), QStringLiteral("B"))),
              ItemSaveResult::Saved);
    EXPECT_EQ(references(QStringLiteral("TS9")), 3);
}

TEST_F(CatalogueItemsTest, PeriodicalsShareTheRules)
{
    exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc) VALUES ('QK1', 'A')"));
    // Read before the loan is inserted, since afterwards it would give the loan's id and not the
    // periodical's.
    const qint64 id = dm().FDCon1.lastInsertId();
    exec(QStringLiteral("INSERT INTO lentqikan (qkbh) VALUES ('QK1')"));
    const QVariantMap f{{QStringLiteral("qkbh"), QStringLiteral("QK2")}, {QStringLiteral("qkmc"), QStringLiteral("A")}};
    EXPECT_EQ(modifyCatalogueItem(dm().FDCon1, qikanTables(), id, f), ItemSaveResult::Saved);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lentqikan WHERE qkbh = 'QK2'")), 1);
    // The same fields serve twice: the modification has just given QK2 to the existing row, so
    // adding them as a new item meets a number already in use.
    EXPECT_EQ(addCatalogueItem(dm().FDCon1, qikanTables(), f), ItemSaveResult::Duplicate);
}

} // namespace
