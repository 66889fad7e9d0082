/*
 * Checks the figures that categoryStatistics() works out for each top-level category, the footer
 * and date-line texts, and the table behind the grid. The fixture resets the categories, and its
 * helpers insert items and loans through the table and column names held in a StatisticsKind, so
 * one test body can serve both books and periodicals. A test inserts rows, takes the figures
 * through count() and compares them with sums worked out by hand. One test goes on to store the
 * figures with fillStatisticsTable() and reads them back through the grid's SQL.
 */
#include "queries/CategoryStatistics.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

class CategoryStatisticsTest : public zorvik_test::Fixture {
protected:
    // The three top-level rows have pid 0 and get ids 1 to 3. Each literal is split after its
    // first letter, so "A马列主义" gives flh A and flmc 马列主义. The child A1 under id 1 must add no row
    // of its own, which is why the tests expect three rows and not four.
    void SetUp() override
    {
        Fixture::SetUp();
        exec(QStringLiteral("DELETE FROM booklb"));
        int id = 1;
        for (const char* c : {"A马列主义", "B哲学", "C社会科学"}) {
            exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid) VALUES (:i, :f, :m, 0)"),
                 {{QStringLiteral("i"), id++}, {QStringLiteral("f"), u8(c).left(1)}, {QStringLiteral("m"), u8(c).mid(1)}});
        }
        exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid) VALUES (9, 'A1', '子类', 1)"));
    }
    void item(const StatisticsKind& k, const char* number, const char* flh, int jccs, double price = 10,
              const char* status = "在馆", const char* registered = "2026-06-01")
    {
        exec(QStringLiteral("INSERT INTO %1 (%2, flh, jccs, %3, zt, djrq) VALUES (:n, :f, :j, :p, :z, :d)")
                 .arg(k.items, k.number, k.price),
             {{QStringLiteral("n"), u8(number)}, {QStringLiteral("f"), u8(flh)}, {QStringLiteral("j"), jccs},
              {QStringLiteral("p"), price}, {QStringLiteral("z"), u8(status)}, {QStringLiteral("d"), u8(registered)}});
    }
    // The state column has a different name for each kind, so it is picked by the loan table: tszt
    // for lentbook, qkzt otherwise.
    void loan(const StatisticsKind& k, const char* number, const char* state = "已还")
    {
        exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, %3) VALUES ('R1', :n, :s)")
                 .arg(k.loans, k.number, k.loans == QLatin1String("lentbook") ? u8("tszt") : u8("qkzt")),
             {{QStringLiteral("n"), u8(number)}, {QStringLiteral("s"), u8(state)}});
    }
    // A null from turns the registration range off; a null date is handed on as an empty string.
    QVector<CategoryFigures> count(const StatisticsKind& k, const char* from = nullptr, const char* to = nullptr)
    {
        return categoryStatistics(dm().FDCon1, k, {from != nullptr, from ? u8(from) : QString(), to ? u8(to) : QString()});
    }
};

// Both kinds: the seven figures per top-level category, loans whatever their
// state, classes that name no top-level category counted nowhere.
TEST_F(CategoryStatisticsTest, FiguresPerTopLevelCategory)
{
    for (const StatisticsKind* k : {&bookStatistics(), &qikanStatistics()}) {
        item(*k, "1", "A12", 2, 10.10);
        item(*k, "2", "A3", 1, 20.25, "借出");
        item(*k, "3", "A", 1, 0.05);
        item(*k, "4", "C9", 0, 5);
        item(*k, "5", "Z1", 50, 99); // no such category
        item(*k, "6", "", 50, 99);
        loan(*k, "1");
        loan(*k, "1", "未还"); // lent, returned and lent again
        loan(*k, "2", "遗失");
        loan(*k, "5");
        const QVector<CategoryFigures> rows = count(*k);
        ASSERT_EQ(rows.size(), 3) << k->items.toStdString();
        EXPECT_EQ(rows[0].flmc, u8("马列主义"));
        EXPECT_EQ(rows[0].items, 3);
        // 10.10 + 20.25 + 0.05 is 30.40, compared in whole cents so that the sum can be tested
        // exactly.
        EXPECT_EQ(rows[0].valueCents, 3040);
        EXPECT_EQ(rows[0].timesLent, 4);
        // The rate is a percentage: 4 lendings over 3 items, times 100.
        EXPECT_NEAR(rows[0].turnover, 133.3333, 1e-3);
        EXPECT_EQ(rows[0].loans, 3);
        EXPECT_EQ(rows[0].inLibrary, 2);
        EXPECT_EQ(rows[1].flmc, u8("哲学"));
        EXPECT_EQ(rows[1].items, 0);
        EXPECT_EQ(rows[1].valueCents, 0);
        // A category without items has nothing to divide by, and its rate must come out as 0.
        EXPECT_EQ(rows[1].turnover, 0.0);
        EXPECT_EQ(rows[2].items, 1);
        EXPECT_EQ(rows[2].loans, 0);
        // 4 lendings over 3 + 0 + 1 items. The 50 lendings of each of the two items without a
        // category would show here if they were counted.
        EXPECT_EQ(overallTurnover(rows), u8("100.00%"));
    }
}

// The footer is the ratio of the sums, not an average of the rows' rates.
TEST_F(CategoryStatisticsTest, TurnoverAsTableOfCases)
{
    // The second case separates the two ways of reckoning: 10 lendings over 40 items give 25.00%,
    // while the average of 100% and 0% would be 50%. No items and no rows both give 0.00%, and 1
    // over 6 shows the rounding up to 16.67%.
    const struct {
        QVector<QPair<qint64, qint64>> rows; // items, times lent
        const char* footer;
    } cases[] = {{{{3, 4}}, "133.33%"},
                 {{{10, 10}, {30, 0}}, "25.00%"},
                 {{{0, 0}, {0, 0}}, "0.00%"},
                 {{}, "0.00%"},
                 {{{3, 1}}, "33.33%"},
                 {{{6, 1}}, "16.67%"}};
    for (const auto& c : cases) {
        QVector<CategoryFigures> rows;
        for (const auto& r : c.rows) {
            CategoryFigures f;
            f.items = r.first;
            f.timesLent = r.second;
            rows << f;
        }
        EXPECT_EQ(overallTurnover(rows), u8(c.footer));
    }
}

TEST_F(CategoryStatisticsTest, RegistrationRangeAndTheShownTable)
{
    const StatisticsKind& k = bookStatistics();
    item(k, "1", "A1", 10, 10, "在馆", "2026-01-01"); // before the range, lent inside it
    item(k, "2", "A2", 10, 10, "在馆", "2026-03-01");
    // Registered on the last day of the range, as the item before it is on the first; both are
    // counted, so both ends belong to the range.
    item(k, "3", "B2", 0, 10, "在馆", "2026-03-31");
    for (int i = 0; i < 3; ++i)
        loan(k, "1");
    loan(k, "2");
    const QVector<CategoryFigures> rows = count(k, "2026-03-01", "2026-03-31");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].items, 1);
    EXPECT_EQ(rows[0].timesLent, 10);
    EXPECT_EQ(rows[0].loans, 1);
    EXPECT_EQ(rows[1].items, 1);
    // 10 lendings over the 2 items in the range; the item registered in January adds neither its
    // counter nor its three loans.
    EXPECT_EQ(overallTurnover(rows), u8("500.00%"));
    // Nothing registered in the range: the categories at 0.
    const QVector<CategoryFigures> none = count(k, "2027-01-01", "2027-12-31");
    ASSERT_EQ(none.size(), 3);
    EXPECT_EQ(none[0].items + none[1].items + none[2].items, 0);

    fillStatisticsTable(dm().FDCon1, k, rows);
    Query q(&dm().FDCon1);
    q.setSql(QStringLiteral("select * from (%1) order by id").arg(statisticsGridSql()));
    q.open();
    EXPECT_EQ(q.fieldNames(), (QStringList{"id", "flmc", "tszsl", "tszje", "jczcs", "ltl", "jczsl", "gczsl"}));
    EXPECT_EQ(q.text(QStringLiteral("flmc")), u8("马列主义"));
    // 10 lendings on 1 item make 1000 percent. The value below is back in currency units, 10.0 for
    // 1000 cents.
    EXPECT_DOUBLE_EQ(q.number(QStringLiteral("ltl")), 1000.0);
    EXPECT_DOUBLE_EQ(q.number(QStringLiteral("tszje")), 10.0);
}

// Copies sharing a number (older databases) share its loans: each loan
// counts once, over all items and over a registration range.
TEST_F(CategoryStatisticsTest, LoansOfASharedNumberCountOnce)
{
    for (const StatisticsKind* k : {&bookStatistics(), &qikanStatistics()}) {
        SCOPED_TRACE(k->items.toStdString());
        for (int copy = 0; copy < 3; ++copy)
            item(*k, "7", "A1", 1);
        loan(*k, "7");
        loan(*k, "7", "未还");
        // The cast gives both elements the same type, without which the list's type could not be
        // deduced. The copies have the default registration date 2026-06-01, which lies inside the
        // range, so both passes expect the same figures.
        for (const char* from : {static_cast<const char*>(nullptr), "2026-01-01"}) {
            const QVector<CategoryFigures> rows = count(*k, from, from ? "2026-12-31" : nullptr);
            ASSERT_EQ(rows.size(), 3);
            EXPECT_EQ(rows[0].items, 3);
            // Joining the 3 copies to the 2 loans row by row would give 6.
            EXPECT_EQ(rows[0].loans, 2);
        }
    }
}

// An empty item table yields no rows at all, unlike a range that matches nothing, where the
// categories stay listed at 0.
TEST_F(CategoryStatisticsTest, EmptyItemTableListsNoRows)
{
    exec(QStringLiteral("DELETE FROM book"));
    const QVector<CategoryFigures> rows = count(bookStatistics());
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(overallTurnover(rows), u8("0.00%"));
}

TEST(CategoryStatisticsTextTest, DateLineNamesTheKind)
{
    EXPECT_EQ(statisticsDateLine(bookStatistics(), true, u8("2026-01-01"), u8("2026-12-31")),
              u8("登记日期在2026-01-01到2026-12-31的图书分类统计"));
    EXPECT_EQ(statisticsDateLine(qikanStatistics(), true, u8("2026-01-01"), u8("2026-12-31")),
              u8("登记日期在2026-01-01到2026-12-31的期刊分类统计"));
    // With the range switched off the line is empty, even though dates are passed.
    EXPECT_EQ(statisticsDateLine(qikanStatistics(), false, u8("2026-01-01"), u8("2026-12-31")), QString());
}

} // namespace
