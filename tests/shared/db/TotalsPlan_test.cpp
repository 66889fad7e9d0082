/*
 * Asks SQLite for its query plans to make sure that list footers and first screens are read
 * through the intended indexes. Each test takes the SQL from the program's own builders
 * (QueryModel, categoryFilter, LoanTables), puts EXPLAIN QUERY PLAN before it and searches the
 * detail texts for index names. The statements are planned but not run, so the tests need no rows.
 * One further test opens a database with older indexes and checks that the upgrade replaces them.
 */
#include "queries/LoanQueries.h"
#include "shared/Categories.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

// One list to total: its table, its price column, the depth of the category filter and the index
// expected to answer the query.
struct PlanCase {
    const char* name;
    const char* table;
    const char* money;
    int level;      // of the category filter; 0: no filter
    const char* index; // the covering index the plan must name
};
// Lets GoogleTest show a failing case by name instead of as raw bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class TotalsPlanTest : public zorvik_test::Fixture, public ::testing::WithParamInterface<PlanCase> {};

// The footer totals of the lists are read from a covering index alone.
TEST_P(TotalsPlanTest, FooterTotalsReadACoveringIndex)
{
    const PlanCase& c = GetParam();
    // A top category is one letter and a deeper one has more, so "T" goes with level 1 and "TP"
    // with level 2. Level 0 gets "TP" too, but makes no condition from it.
    const ItemFilter f = categoryFilter(c.level, c.level == 1 ? QStringLiteral("T") : QStringLiteral("TP"), QStringLiteral("flh"));
    QueryModel m(&dm().FDCon1);
    const QString base = QStringLiteral("select * from ") + QLatin1String(c.table);
    // Without a condition the word "where" has to be left out too, or the statement would end in
    // it.
    m.setQuery(f.where.isEmpty() ? base : base + QStringLiteral(" where ") + f.where, QStringLiteral("id"), f.params);
    const QString sql = m.totalsSql({{QLatin1String(c.money), true}, {QStringLiteral("jccs"), false}});
    // The totals must be summed straight from the list's own condition, not over rows picked by a
    // subquery on rowid.
    EXPECT_FALSE(sql.contains(QStringLiteral("rowid IN"), Qt::CaseInsensitive)) << sql.toStdString();
    Query q(&dm().FDCon1);
    // SQLite answers with a row for each step of the plan, its description in the column "detail".
    q.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    // The filter's placeholders are filled in just as for the real statement.
    for (auto it = f.params.begin(); it != f.params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    QStringList plan;
    for (; !q.eof(); q.next())
        plan << q.text(QStringLiteral("detail"));
    // One row means a single pass over one index. A subquery or a temporary sort would add a row
    // and fail here.
    ASSERT_EQ(plan.size(), 1) << plan.join(u'\n').toStdString();
    // SQLite writes COVERING INDEX when the index alone holds the columns needed and the table
    // itself is not read.
    EXPECT_TRUE(plan.first().contains(QStringLiteral("COVERING INDEX %1").arg(QLatin1String(c.index)))) << plan.first().toStdString();
}

// Both tables run at levels 0, 1 and 2. The unfiltered total uses the plain sums index, while both
// filtered levels share the one that also serves flh. The last argument names the tests after
// their cases, so those names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Lists, TotalsPlanTest,
                         ::testing::Values(PlanCase{"AllBooks", "book", "tsjg", 0, "book_sums"},
                                           PlanCase{"BooksOfATopCategory", "book", "tsjg", 1, "book_flh_sums"},
                                           PlanCase{"BooksOfADeeperCategory", "book", "tsjg", 2, "book_flh_sums"},
                                           PlanCase{"AllPeriodicals", "qikan", "qkjg", 0, "qikan_sums"},
                                           PlanCase{"PeriodicalsOfATopCategory", "qikan", "qkjg", 1, "qikan_flh_sums"},
                                           PlanCase{"PeriodicalsOfADeeperCategory", "qikan", "qkjg", 2, "qikan_flh_sums"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A suite of its own, because this test takes no parameter.
class CoveringIndexUpgradeTest : public zorvik_test::Fixture {};

// An installed database with the narrow category indexes gets the covering ones at opening.
TEST_F(CoveringIndexUpgradeTest, InstalledDatabaseGetsTheCoveringIndexes)
{
    // Puts the narrow indexes in place of the covering ones and sets version 0, so every upgrade
    // step runs at the next opening.
    dm().FDCon1.execScript(QStringLiteral("DROP INDEX book_flh_sums; DROP INDEX qikan_flh_sums;"
                                          "CREATE INDEX book_flh ON book (flh); CREATE INDEX qikan_flh ON qikan (flh);"
                                          "PRAGMA user_version = 0"));
    dm().disconnect();
    QString err;
    ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok) << err.toStdString();
    // Asks for all four names at once, so the result shows both that the covering indexes exist
    // and that the narrow ones are gone. The inner ORDER BY fixes the order of the joined text.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'index'"
                                    " AND name IN ('book_flh', 'qikan_flh', 'book_flh_sums', 'qikan_flh_sums') ORDER BY name)"))
                  .toString(),
              QStringLiteral("book_flh_sums,qikan_flh_sums"));
}

} // namespace

namespace {

// Plans for the loan lists, where a statement joins several tables and the plan has a step for
// each table read.
class LoanTotalsPlanTest : public zorvik_test::Fixture {
protected:
    // Returns the detail text of each plan step in SQLite's order; for a join, the first is the
    // outermost loop.
    QStringList planOf(const QString& sql, const QVariantMap& params = {})
    {
        Query q(&dm().FDCon1);
        q.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        QStringList plan;
        for (; !q.eof(); q.next())
            plan << q.text(QStringLiteral("detail"));
        return plan;
    }
};

// The loan browses' footer joins three tables: every one of them is read
// from a covering index, with or without a search condition on the loans.
TEST_F(LoanTotalsPlanTest, FooterTotalsReadCoveringIndexesOnly)
{
    for (const LoanTables* t : {&bookLoanTables(), &qikanLoanTables()}) {
        // The condition ends in "and " because the join conditions follow it directly. The empty
        // string leaves them standing right after "where".
        for (const QString& where : {QString(), t->loans + QStringLiteral(".cqts > 0 and ")}) {
            QueryModel m(&dm().FDCon1);
            // The footer gets a select of its own, separate from the one that fills the list, so
            // that it can do with the columns the indexes hold.
            m.setTotalsSelect(t->select(), t->totalsSelect());
            m.setQuery(t->select() + QStringLiteral(" where ") + where + t->joins(), t->orderBy());
            const QString sql = m.totalsSql({{t->price(), true}, {QStringLiteral("cqts"), false}, {QStringLiteral("cqfk"), true}});
            const QStringList plan = planOf(sql);
            // Three tables give three steps; a further one would mean a subquery or a temporary
            // structure.
            ASSERT_EQ(plan.size(), 3) << plan.join(u'\n').toStdString();
            for (const QString& step : plan)
                EXPECT_TRUE(step.contains(QStringLiteral("COVERING INDEX"))) << sql.toStdString() << "\n" << step.toStdString();
        }
    }
}

// The first screens of the loan and overdue lists look each reader up in an
// index holding the shown columns, never in one built for the statement; a
// search by name starts from the name; the overdue footers walk the open
// loans in item-number order.
TEST_F(LoanTotalsPlanTest, FirstScreensAndOverdueFootersUseTheirIndexes)
{
    for (const LoanTables* t : {&bookLoanTables(), &qikanLoanTables()}) {
        const QString loans = t->select() + QStringLiteral(" where ") + t->joins();
        const QString overdue = t->overdueSelect() + QStringLiteral(" where ") + t->overdueConditions();
        // A fixed day keeps the statement the same whenever the test runs.
        const QVariantMap params = LoanTables::overdueParams(QDate(2026, 12, 17), 1000);
        // Both lists are wrapped the same way: newest id first, and no more than 256 rows.
        for (const QString& sql : {QStringLiteral("SELECT * FROM (%1) ORDER BY id desc LIMIT 256").arg(loans),
                                   QStringLiteral("SELECT * FROM (%1) ORDER BY id desc LIMIT 256").arg(overdue)}) {
            const QStringList plan = planOf(sql, params);
            // AUTOMATIC is SQLite's word for an index it builds for one statement and then throws
            // away, which would cost a pass over the readers each time a screen opens.
            EXPECT_FALSE(plan.join(u'\n').contains(QStringLiteral("AUTOMATIC"))) << plan.join(u'\n').toStdString();
            EXPECT_TRUE(plan.join(u'\n').contains(QStringLiteral("COVERING INDEX reader_dzbh_names")))
                << plan.join(u'\n').toStdString();
        }
        // A search by a reader's name starts from that name, not from every loan.
        QVariantMap named = params;
        // Added to a copy, so the footer query further down still gets the parameters without a
        // name.
        named.insert(QStringLiteral("n"), QStringLiteral("张三"));
        for (const QString& sql : {t->select() + QStringLiteral(" where reader.dzxm = :n and ") + t->joins(),
                                   t->overdueSelect() + QStringLiteral(" where reader.dzxm = :n and ") + t->overdueConditions()}) {
            const QStringList plan = planOf(sql + QStringLiteral(" order by ") + t->loans + QStringLiteral(".id desc"), named);
            ASSERT_FALSE(plan.isEmpty());
            // The first step is where the join starts. Finding the name index there means the
            // readers are narrowed first and their loans looked up afterwards.
            EXPECT_TRUE(plan.first().contains(QStringLiteral("reader_dzxm"))) << plan.join(u'\n').toStdString();
        }
        QueryModel m(&dm().FDCon1);
        // The overdue list has its own pair of selects; the model must be given both before it can
        // build the totals.
        m.setTotalsSelect(t->overdueSelect(), t->overdueTotalsSelect());
        m.setQuery(overdue, QStringLiteral("id desc"), params);
        const QStringList plan = planOf(m.totalsSql({{t->price(), true}, {QStringLiteral("cqts"), false}}), params);
        ASSERT_FALSE(plan.isEmpty());
        // The index name follows from the loans table: lentbook gives lentbook_overdue_items. It
        // has to be in the first step, since that decides the order in which the loans are walked.
        EXPECT_TRUE(plan.first().contains(QStringLiteral("COVERING INDEX %1_overdue_items").arg(t->loans)))
            << plan.join(u'\n').toStdString();
    }
}

} // namespace
