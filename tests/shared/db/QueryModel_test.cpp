#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/db/Transaction.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

using namespace zorvik;

namespace {

class QueryModelTest : public ::testing::Test {
protected:
    static constexpr int kRows = 3000;
    void SetUp() override
    {
        db.create(dir.filePath(QStringLiteral("m.mdb")), QStringLiteral("k"));
        db.execScript(QStringLiteral("CREATE TABLE book (id INTEGER PRIMARY KEY AUTOINCREMENT, tsbh TEXT, tsmc TEXT, tsjg NUMERIC, zt TEXT)"));
        Transaction t(db);
        Query q(&db);
        for (int i = 1; i <= kRows; ++i) {
            q.setSql(QStringLiteral("INSERT INTO book (tsbh, tsmc, tsjg, zt) VALUES (:b, :m, :j, :z)"));
            q.setParam(QStringLiteral("b"), QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')));
            q.setParam(QStringLiteral("m"), QStringLiteral("书名%1").arg(i));
            q.setParam(QStringLiteral("j"), i % 7 + 0.5);
            q.setParam(QStringLiteral("z"), i % 10 == 0 ? QStringLiteral("借出") : QStringLiteral("在馆"));
            q.exec();
        }
        t.commit();
    }
    QTemporaryDir dir;
    Database db;
};

TEST_F(QueryModelTest, FirstPageBeforeCountThenAllRows)
{
    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    EXPECT_EQ(m.rowCount(), QueryModel::pageSize);
    EXPECT_FALSE(m.countKnown());
    // The count is read in the background.
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return m.countKnown(); }));
    EXPECT_EQ(m.rowCount(), kRows);
    EXPECT_EQ(m.value(0, QStringLiteral("tsbh")).toString(), QStringLiteral("B000001"));
    EXPECT_EQ(m.value(kRows - 1, QStringLiteral("tsbh")).toString(), QStringLiteral("B003000"));
}

TEST_F(QueryModelTest, TotalsFollowTheRowsAndANewerQueryDropsTheOlderOnes)
{
    QueryModel m(&db);
    const QVector<QueryModel::TotalField> fields{{QStringLiteral("tsjg"), true}, {QStringLiteral("id"), false}};
    QVector<QueryModel::Totals> arrived;
    QObject::connect(&m, &QueryModel::totalsReady, [&](const QueryModel::Totals& t) { arrived << t; });
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    EXPECT_FALSE(m.requestTotals(fields).has_value());
    // The rows are there before any total.
    EXPECT_EQ(m.value(0, QStringLiteral("tsbh")).toString(), QStringLiteral("B000001"));
    EXPECT_TRUE(arrived.isEmpty());

    m.setQuery(QStringLiteral("select * from book where zt = :z"), QStringLiteral("id"), {{QStringLiteral("z"), QStringLiteral("借出")}});
    EXPECT_FALSE(m.requestTotals(fields).has_value());
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !arrived.isEmpty(); }));
    // Reads finish in order: anything the older query still sent would be here.
    QCoreApplication::processEvents();
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0].rows, kRows / 10);
    EXPECT_EQ(m.rowCount(), kRows / 10);
    const QVariantList sql = m.aggregate({QStringLiteral("sum(tsjg)"), QStringLiteral("sum(id)")});
    EXPECT_EQ(arrived[0].sums, (QVector<qint64>{qint64(std::llround(sql[0].toDouble() * 100)), sql[1].toLongLong()}));
}

TEST_F(QueryModelTest, AFootersSumsAreReadWithTheCountOfEachNewQuery)
{
    QueryModel m(&db);
    const QVector<QueryModel::TotalField> fields{{QStringLiteral("tsjg"), true}, {QStringLiteral("id"), false}};
    QVector<QueryModel::Totals> arrived;
    QObject::connect(&m, &QueryModel::totalsReady, [&](const QueryModel::Totals& t) { arrived << t; });
    m.setFooterFields(fields);
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    // The footer asking for the same sums takes over the read under way.
    EXPECT_FALSE(m.requestTotals(fields).has_value());
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !arrived.isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0].rows, kRows);
    const QVariantList sql = m.aggregate({QStringLiteral("sum(tsjg)"), QStringLiteral("sum(id)")});
    EXPECT_EQ(arrived[0].sums, (QVector<qint64>{qint64(std::llround(sql[0].toDouble() * 100)), sql[1].toLongLong()}));

    // Sums of a field the next statement lacks would fail its count too.
    m.setFooterFields({});
    arrived.clear();
    m.setQuery(QStringLiteral("select tsbh from book"), QStringLiteral("tsbh"));
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return m.countKnown(); }));
    EXPECT_EQ(m.rowCount(), kRows);
}

TEST_F(QueryModelTest, TotalsFromMemoryEqualTheDatabasesWhenTheWholeResultIsInTheFirstPage)
{
    execSql(db, QStringLiteral("UPDATE book SET tsjg = 0.1 * (id % 3) + 0.07 WHERE id <= 200"));
    execSql(db, QStringLiteral("UPDATE book SET tsjg = NULL WHERE id = 5"));
    QueryModel m(&db);
    const QVector<QueryModel::TotalField> fields{{QStringLiteral("tsjg"), true}, {QStringLiteral("id"), false}};
    m.setQuery(QStringLiteral("select * from book where id <= 200"), QStringLiteral("id"));
    const auto memory = m.requestTotals(fields);
    ASSERT_TRUE(memory.has_value());
    const int fetches = m.fetchCount();
    const QVariantList sql = m.aggregate({QStringLiteral("count(*)"), QStringLiteral("sum(tsjg)"), QStringLiteral("sum(id)")});
    EXPECT_EQ(memory->rows, 200);
    EXPECT_EQ(memory->rows, sql[0].toInt());
    EXPECT_EQ(memory->sums, (QVector<qint64>{qint64(std::llround(sql[1].toDouble() * 100)), sql[2].toLongLong()}));
    EXPECT_EQ(m.fetchCount(), fetches);
    // A row the window changed in place counts with its new values.
    m.setRowValues(1, {{QStringLiteral("tsjg"), m.value(1, QStringLiteral("tsjg")).toDouble() + 1.25}});
    EXPECT_EQ(m.totalsFromMemory(fields)->sums[0], memory->sums[0] + 125);
    // A result larger than a page is totalled by the database.
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    EXPECT_FALSE(m.totalsFromMemory(fields).has_value());
}

TEST_F(QueryModelTest, MoreRowsChangedInPlaceThanAStatementTakesParametersStillCountAsShown)
{
    QueryModel m(&db);
    const QVector<QueryModel::TotalField> fields{{QStringLiteral("tsjg"), true}};
    const QString shelved = QStringLiteral("select * from book where zt = :z");
    const QVariantMap params{{QStringLiteral("z"), QStringLiteral("在馆")}};
    m.setQuery(shelved, QStringLiteral("id"), params);
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return m.countKnown(); }));
    const int listed = m.rowCount();
    const qint64 before = std::llround(m.aggregate({QStringLiteral("sum(tsjg)")})[0].toDouble() * 100);
    // Each changed record leaves the statement in the database, as a
    // collected fine leaves the deferred ones, and costs one more; the list
    // shows the rows it had read before.
    constexpr int kChanged = 1100;
    QVector<double> prices;
    for (int row = 0; row < kChanged; ++row)
        prices << m.value(row, QStringLiteral("tsjg")).toDouble();
    execSql(db, QStringLiteral("UPDATE book SET zt = '借出', tsjg = tsjg + 1 WHERE id IN (SELECT id FROM book "
                               "WHERE zt = '在馆' ORDER BY id LIMIT %1)").arg(kChanged));
    for (int row = 0; row < kChanged; ++row)
        m.setRowValues(row, {{QStringLiteral("zt"), QStringLiteral("借出")}, {QStringLiteral("tsjg"), prices[row] + 1}});
    std::optional<QueryModel::Totals> got = m.requestTotals(fields);
    if (!got) {
        QObject::connect(&m, &QueryModel::totalsReady, [&](const QueryModel::Totals& t) { got = t; });
        ASSERT_TRUE(zorvik_test::waitUntil([&] { return got.has_value(); }));
    }
    EXPECT_EQ(got->rows, listed);
    EXPECT_EQ(m.rowCount(), listed);
    EXPECT_EQ(got->sums.value(0), before + kChanged * 100);
}

TEST_F(QueryModelTest, AFailingDeferredCountLeavesTheFirstPage)
{
    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    ASSERT_FALSE(m.countKnown());
    db.close(); // the count runs from the event loop, where nothing may throw
    QCoreApplication::processEvents();
    EXPECT_FALSE(m.countKnown());
    EXPECT_EQ(m.rowCount(), QueryModel::pageSize);
}

TEST_F(QueryModelTest, EveryRowInOrderWithBoundedCache)
{
    for (const QString order : {QStringLiteral("id"), QStringLiteral("id desc"), QStringLiteral("tsmc desc")}) {
        QueryModel m(&db);
        m.setQuery(QStringLiteral("select id, tsbh, tsmc from book"), order);
        m.ensureCount();
        Query ref(&db);
        ref.setSql(QStringLiteral("SELECT tsbh FROM book ORDER BY ") + order);
        ref.open();
        // Jump around: the end, the middle, then everything in order.
        EXPECT_FALSE(m.value(kRows - 1, 1).toString().isEmpty());
        EXPECT_FALSE(m.value(kRows / 2, 1).toString().isEmpty());
        for (int r = 0; r < kRows; ++r, ref.next())
            ASSERT_EQ(m.value(r, 1).toString(), ref.text(QStringLiteral("tsbh"))) << order.toStdString() << " row " << r;
        EXPECT_LE(m.cachedPages(), QueryModel::maxPages);
        // Backwards as a view scrolling up.
        for (int r = kRows - 1; r >= 0; r -= 97)
            ASSERT_FALSE(m.value(r, 1).toString().isEmpty());
    }
}

TEST_F(QueryModelTest, ParamsFilterAndAggregates)
{
    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book where zt = :zt"), QStringLiteral("id"), {{QStringLiteral("zt"), QStringLiteral("借出")}});
    m.ensureCount();
    EXPECT_EQ(m.rowCount(), kRows / 10);
    const QVariantList agg = m.aggregate({QStringLiteral("count(*)"), QStringLiteral("sum(tsjg)")});
    ASSERT_EQ(agg.size(), 2);
    EXPECT_EQ(agg[0].toInt(), kRows / 10);
    EXPECT_GT(agg[1].toDouble(), 0.0);
}

TEST_F(QueryModelTest, EmptyResultKeepsColumnsAndMoneyShowsTwoDecimals)
{
    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book where tsbh = :b"), QStringLiteral("id"), {{QStringLiteral("b"), QStringLiteral("x'")}});
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_TRUE(m.countKnown());
    EXPECT_EQ(m.columnCount(), 5);
    m.setMoneyFields({QStringLiteral("tsjg")});
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    EXPECT_EQ(m.data(m.index(0, m.fieldIndex(QStringLiteral("tsjg")))).toString(), QStringLiteral("1.50"));
    m.setCaptions({{QStringLiteral("tsbh"), QStringLiteral("图书编号")}});
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("图书编号"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("tsmc"));
}

// A view finds its record again after a reload, wherever the order puts it:
// in the first page, deep in a long result, or nowhere.
TEST_F(QueryModelTest, FindsTheRowOfAKeyInAnyOrderAndStatementForm)
{
    const QVariantMap lent{{QStringLiteral("zt"), QStringLiteral("借出")}};
    const struct {
        const char* base;
        const char* order;
        QVariantMap params;
        int key;
        bool there;
    } cases[] = {
        {"select * from book", "id", {}, 3, true},
        {"select * from book", "id", {}, 2600, true},
        {"select * from book", "id desc", {}, 17, true},
        {"select * from book", "tsmc desc, id", {}, 1234, true},
        {"select * from book", "id", {}, 99999, false},
        {"select * from book where zt = :zt", "id desc", lent, 20, true},
        {"select * from book where zt = :zt", "id", lent, 21, false},
        {"select b.* from book b where b.zt = :zt", "id", lent, 2990, true},
        {"select b.* from book b where b.zt = :zt", "tsjg, id", lent, 2990, true},
    };
    for (const auto& c : cases) {
        QueryModel m(&db);
        m.setQuery(QString::fromLatin1(c.base), QString::fromLatin1(c.order), c.params);
        const int row = m.rowOfKey(c.key);
        const std::string what = std::string(c.base) + " / " + c.order + " / " + std::to_string(c.key);
        if (!c.there) {
            EXPECT_EQ(row, -1) << what;
            continue;
        }
        ASSERT_GE(row, 0) << what;
        EXPECT_LT(row, m.rowCount()) << what;
        EXPECT_EQ(m.value(row, QStringLiteral("id")).toInt(), c.key) << what;
    }
}

// A number finds the row holding exactly it, wherever the order puts it and
// however deep; a number that only begins like one, or differs in case,
// finds none.
TEST_F(QueryModelTest, RowWithTextTakesOnlyTheExactText)
{
    const QVariantMap lent{{QStringLiteral("zt"), QStringLiteral("借出")}};
    struct {
        const char* base;
        const char* order;
        QVariantMap params;
        const char* text;
        int id; // 0: no row
    } cases[] = {
        {"select * from book", "id", {}, "B000003", 3},
        {"select * from book", "id", {}, "B002600", 2600},
        {"select * from book", "tsmc desc, id", {}, "B001234", 1234},
        {"select * from book", "id", {}, "B00260", 0},
        {"select * from book", "id", {}, "B0026001", 0},
        {"select * from book", "id", {}, "b002600", 0},
        {"select * from book", "id", {}, "B00260%", 0},
        {"select * from book where zt = :zt", "id desc", lent, "B000020", 20},
        {"select * from book where zt = :zt", "id", lent, "B000021", 0},
        {"select b.* from book b where b.zt = :zt", "tsjg, id", lent, "B002990", 2990},
    };
    for (const auto& c : cases) {
        QueryModel m(&db);
        m.setQuery(QString::fromLatin1(c.base), QString::fromLatin1(c.order), c.params);
        const int row = m.rowWithText(QStringLiteral("tsbh"), QString::fromLatin1(c.text));
        const std::string what = std::string(c.base) + " / " + c.order + " / " + c.text;
        if (c.id == 0) {
            EXPECT_EQ(row, -1) << what;
            continue;
        }
        ASSERT_GE(row, 0) << what;
        EXPECT_EQ(m.value(row, QStringLiteral("id")).toInt(), c.id) << what;
    }
}

// The row a number is in, asked without holding up the caller: answered at
// once, or by rowWithTextFound through the event loop.
int rowAskedFor(QueryModel& m, const QString& text, bool* waited = nullptr)
{
    int found = -2;
    const auto c = QObject::connect(&m, &QueryModel::rowWithTextFound, [&](const QString& t, int row) {
        EXPECT_EQ(t, text);
        found = row;
    });
    const std::optional<int> now = m.requestRowWithText({QStringLiteral("tsbh")}, text);
    if (waited)
        *waited = !now.has_value();
    if (!now)
        EXPECT_TRUE(zorvik_test::waitUntil([&] { return found != -2; })) << text.toStdString();
    QObject::disconnect(c);
    return now.value_or(found);
}

// A number scanned into a long list is looked up on the background
// connection, in every order the list can have: the first row holding it in
// that order, wherever it stands, with NULLs and ties in the sorted columns.
TEST_F(QueryModelTest, ALookedUpNumberFindsItsRowInEveryOrder)
{
    execSql(db, QStringLiteral("UPDATE book SET tsmc = NULL WHERE id % 13 = 0"));
    const QVariantMap lent{{QStringLiteral("zt"), QStringLiteral("借出")}};
    // Sorted after opening (a click on a column title) the rows come from
    // their keys in the new order, and so does the lookup.
    const struct {
        const char* base;
        const char* order;
        QVariantMap params;
        bool sortedAfter = false;
    } lists[] = {
        {"select * from book", "id", {}},
        {"select * from book", "id desc", {}},
        {"select * from book", "tsmc, id", {}},
        {"select * from book", "tsmc DESC, id", {}},
        {"select * from book", "tsjg desc, zt, id desc", {}},
        {"select * from book where zt = :zt", "tsmc, id", lent},
        {"select b.* from book b where b.zt = :zt", "tsjg, id", lent},
        {"select * from book", "tsmc DESC, id", {}, true},
        {"select * from book", "tsjg desc, zt, id desc", {}, true},
        {"select * from book where zt = :zt", "tsmc, id", lent, true},
        {"select b.* from book b where b.zt = :zt", "tsjg, id", lent, true},
    };
    for (const auto& l : lists) {
        QueryModel m(&db);
        m.setQuery(QString::fromLatin1(l.base), QString::fromLatin1(l.sortedAfter ? "id" : l.order), l.params);
        if (l.sortedAfter) {
            m.setOrderBy(QString::fromLatin1(l.order));
            ASSERT_TRUE(m.isSorting()) << l.order;
            ASSERT_TRUE(zorvik_test::waitUntil([&] { return !m.isSorting(); }));
            ASSERT_EQ(m.orderBy(), QString::fromLatin1(l.order));
        }
        const int n = m.totalRows();
        ASSERT_GT(n, QueryModel::pageSize);
        for (const int row : {0, n / 2, n - 1, -1}) {
            const QString text = row < 0 ? QStringLiteral("B009999") : m.value(row, QStringLiteral("tsbh")).toString();
            const std::string what = std::string(l.base) + " / " + l.order + " / " + text.toStdString();
            bool waited = false;
            EXPECT_EQ(rowAskedFor(m, text, &waited), row) << what;
            EXPECT_TRUE(waited) << what;
        }
    }
    // Orders only the rows can tell (the key does not end them) and lists
    // wholly in memory are answered at once.
    for (const auto& [base, order] : {std::pair{"select * from book", "tsjg"}, {"select * from book where id < 100", "tsmc"}}) {
        QueryModel m(&db);
        m.setQuery(QString::fromLatin1(base), QString::fromLatin1(order));
        bool waited = true;
        const int row = rowAskedFor(m, QStringLiteral("B000050"), &waited);
        EXPECT_FALSE(waited) << order;
        EXPECT_EQ(m.value(row, QStringLiteral("id")).toInt(), 50) << order;
    }
}

// In key order the row a lookup found is read from its key, with the pages
// around it, not counted to from either end: every row there is right.
TEST_F(QueryModelTest, ThePagesAroundAFoundRowAreReadFromItsKey)
{
    for (const bool desc : {false, true}) {
        // Its own page, the one after, the one before, each read first.
        for (const int step : {0, 1, -1}) {
            QueryModel m(&db);
            m.setQuery(QStringLiteral("select * from book"), desc ? QStringLiteral("id desc") : QStringLiteral("id"));
            ASSERT_TRUE(zorvik_test::waitUntil([&] { return m.countKnown(); }));
            const int found = rowAskedFor(m, QStringLiteral("B001500"));
            ASSERT_EQ(found, desc ? kRows - 1500 : 1499);
            const int p = found / QueryModel::pageSize + step;
            for (int r = p * QueryModel::pageSize; r < (p + 1) * QueryModel::pageSize; ++r)
                ASSERT_EQ(m.value(r, QStringLiteral("id")).toInt(), desc ? kRows - r : r + 1)
                    << "row " << r << (desc ? " desc" : "");
        }
    }
}

// A newer lookup or a new statement drops the older lookup: only the
// newest answer comes, and nothing after a new statement.
TEST_F(QueryModelTest, ANewerLookupOrQueryDropsTheOlderOne)
{
    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("tsmc, id"));
    QStringList answered;
    QObject::connect(&m, &QueryModel::rowWithTextFound, [&](const QString& t, int) { answered << t; });
    EXPECT_FALSE(m.requestRowWithText({QStringLiteral("tsbh")}, QStringLiteral("B000010")).has_value());
    EXPECT_FALSE(m.requestRowWithText({QStringLiteral("tsbh")}, QStringLiteral("B002000")).has_value());
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !answered.isEmpty(); }));
    EXPECT_FALSE(m.requestRowWithText({QStringLiteral("tsbh")}, QStringLiteral("B000011")).has_value());
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id desc"));
    // Read in turn on one connection: an answer the newer ones did not drop
    // would come before theirs.
    EXPECT_EQ(rowAskedFor(m, QStringLiteral("B000012")), kRows - 12);
    EXPECT_EQ(answered, (QStringList{QStringLiteral("B002000"), QStringLiteral("B000012")}));
}

// The ids of a statement in an order, as the engine gives them.
QVector<qint64> idsInOrder(Database& db, const QString& base, const QString& order, const QVariantMap& params = {})
{
    Query q(&db);
    q.setSql(QStringLiteral("SELECT id FROM (%1) ORDER BY %2").arg(base, order));
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    QVector<qint64> ids;
    for (; !q.eof(); q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// The ids the model shows, every row read (through the pages a drag passes
// where passing is set).
QVector<qint64> idsShown(QueryModel& m, bool passing = false)
{
    m.setPassing(passing);
    QVector<qint64> ids;
    for (int r = 0; r < m.rowCount(); ++r)
        ids << m.value(r, QStringLiteral("id")).toLongLong();
    m.setPassing(false);
    return ids;
}

// Counts the turns of the event loop while it waits for done: the work
// waited for runs elsewhere.
struct LoopTurns {
    LoopTurns()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++turns; });
        timer.start();
    }
    QTimer timer;
    int turns = 0;
};

// A click on a column title of a long list: the keys in the new order are
// read on the background connection while the event loop turns (the test
// holds the file locked, so the worker waits on it), the rows shown stay
// until they come, and a newer click or a new statement drops the older sort.
TEST_F(QueryModelTest, ASortOfALongListIsReadAsideAndANewerOneDropsTheOlder)
{
    execSql(db, QStringLiteral("UPDATE book SET tsmc = NULL WHERE id % 13 = 0"));
    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    int reloads = 0;
    QList<bool> signs;
    QObject::connect(&m, &QueryModel::reloaded, [&] { ++reloads; });
    QObject::connect(&m, &QueryModel::sortingChanged, [&](bool on) { signs << on; });

    db.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
    m.setOrderBy(QStringLiteral("tsmc DESC, id"));
    m.setOrderBy(QStringLiteral("tsjg desc, zt, id"));
    {
        LoopTurns loop;
        ASSERT_TRUE(zorvik_test::waitUntil([&] { return loop.turns >= 20; }));
    }
    EXPECT_TRUE(m.isSorting());
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(m.orderBy(), QStringLiteral("id"));
    EXPECT_EQ(m.wantedOrder(), QStringLiteral("tsjg desc, zt, id"));
    EXPECT_EQ(m.value(0, QStringLiteral("id")).toInt(), 1);
    db.execScript(QStringLiteral("COMMIT"));
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !m.isSorting(); }));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(signs, (QList<bool>{true, false}));
    EXPECT_EQ(m.orderBy(), QStringLiteral("tsjg desc, zt, id"));
    EXPECT_EQ(m.rowCount(), kRows);
    EXPECT_TRUE(m.countKnown());
    EXPECT_EQ(idsShown(m), idsInOrder(db, m.baseSql(), m.orderBy()));

    // A new statement drops the sort asked for before it.
    db.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
    m.setOrderBy(QStringLiteral("tsmc, id"));
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id desc"));
    EXPECT_FALSE(m.isSorting());
    db.execScript(QStringLiteral("COMMIT"));
    // Read in turn on one connection: a sort not dropped would land first.
    EXPECT_EQ(rowAskedFor(m, QStringLiteral("B000012")), kRows - 12);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(m.orderBy(), QStringLiteral("id desc"));
    EXPECT_EQ(m.value(0, QStringLiteral("id")).toInt(), kRows);
}

// The writer's cached pages make room for a sort read aside: the rows are
// read again by their keys once it comes, and the sort of a column without
// an index holds every value in memory meanwhile.
TEST_F(QueryModelTest, ASortReadAsideFirstGivesTheWritersCachedPagesBack)
{
    const auto cacheUsed = [&] {
        int used = 0, peak = 0;
        sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &peak, 0);
        return used;
    };
    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    {
        // Every page of the table through the writer's cache.
        Query q(&db);
        q.setSql(QStringLiteral("SELECT count(tsmc) FROM book"));
        q.open();
        ASSERT_GT(q.value(0).toInt(), 0);
    }
    const int filled = cacheUsed();
    ASSERT_GT(filled, 100 * 1024);
    m.setOrderBy(QStringLiteral("tsmc, id"));
    EXPECT_LT(cacheUsed(), filled / 4);
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !m.isSorting(); }));
    EXPECT_EQ(idsShown(m), idsInOrder(db, m.baseSql(), m.orderBy()));
}

// A number scanned into a list sorted aside, or while it is being sorted,
// is looked up on the background connection and found in the order the
// rows end up in.
TEST_F(QueryModelTest, AScanInASortedListIsAnsweredAsideInItsOrder)
{
    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    m.setOrderBy(QStringLiteral("tsmc DESC, id"));
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !m.isSorting(); }));
    const QVector<qint64> ids = idsInOrder(db, m.baseSql(), m.orderBy());

    db.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
    int found = -2;
    QObject::connect(&m, &QueryModel::rowWithTextFound, [&](const QString&, int row) { found = row; });
    EXPECT_FALSE(m.requestRowWithText({QStringLiteral("tsbh")}, QStringLiteral("B001500")).has_value());
    {
        LoopTurns loop;
        ASSERT_TRUE(zorvik_test::waitUntil([&] { return loop.turns >= 20; }));
    }
    EXPECT_EQ(found, -2);
    db.execScript(QStringLiteral("COMMIT"));
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return found != -2; }));
    EXPECT_EQ(found, ids.indexOf(1500));

    // Asked in key order while the sort runs: answered in the sorted order.
    m.setOrderBy(QStringLiteral("id"));
    ASSERT_FALSE(m.isSorting());
    db.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
    m.setOrderBy(QStringLiteral("tsmc DESC, id"));
    found = -2;
    EXPECT_FALSE(m.requestRowWithText({QStringLiteral("tsbh")}, QStringLiteral("B002222")).has_value());
    db.execScript(QStringLiteral("COMMIT"));
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return found != -2; }));
    EXPECT_FALSE(m.isSorting());
    EXPECT_EQ(found, ids.indexOf(2222));
    EXPECT_EQ(m.value(found, QStringLiteral("tsbh")).toString(), QStringLiteral("B002222"));
    EXPECT_EQ(rowAskedFor(m, QStringLiteral("B009999")), -1);
}

// Rows shown from sorted keys are the statement's rows in that order,
// read straight or through a drag, whatever the statement's form; a
// refresh sorts again and shows the records as they now are.
TEST_F(QueryModelTest, ASortedListShowsItsRowsFromTheirKeys)
{
    execSql(db, QStringLiteral("UPDATE book SET tsmc = NULL WHERE id % 13 = 0"));
    const QVariantMap lent{{QStringLiteral("zt"), QStringLiteral("在馆")}};
    const struct {
        const char* base;
        const char* order;
        QVariantMap params;
    } lists[] = {
        {"select * from book", "tsmc DESC, id", {}},
        {"select * from book where zt = :zt", "tsjg, tsmc, id", lent},
        {"select b.*, 1 AS one from book b where b.zt = :zt", "tsmc, id desc", lent},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.base);
        QueryModel m(&db);
        m.setQuery(QString::fromLatin1(l.base), QStringLiteral("id"), l.params);
        m.setOrderBy(QString::fromLatin1(l.order));
        ASSERT_TRUE(zorvik_test::waitUntil([&] { return !m.isSorting(); }));
        const QVector<qint64> want = idsInOrder(db, m.baseSql(), m.orderBy(), l.params);
        EXPECT_EQ(idsShown(m, true), want);
        EXPECT_LE(m.cachedPages(), QueryModel::maxPages);
        EXPECT_EQ(idsShown(m), want);
        EXPECT_EQ(m.rowOfKey(want[want.size() / 2]), want.size() / 2);
    }

    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    m.setOrderBy(QStringLiteral("tsmc, id"));
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !m.isSorting(); }));
    execSql(db, QStringLiteral("UPDATE book SET tsmc = '' WHERE id = 2999"));
    m.refresh();
    // The rows shown are read again meanwhile.
    EXPECT_EQ(m.value(m.rowOfKey(2999), QStringLiteral("tsmc")).toString(), QString());
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !m.isSorting(); }));
    const QVector<qint64> want = idsInOrder(db, m.baseSql(), m.orderBy());
    EXPECT_EQ(want.indexOf(2999), 230); // after the 230 without a title
    EXPECT_EQ(m.rowOfKey(2999), 230);
    EXPECT_EQ(idsShown(m), want);
}

TEST_F(QueryModelTest, RefreshSeesChanges)
{
    QueryModel m(&db);
    m.setQuery(QStringLiteral("select * from book"), QStringLiteral("id desc"));
    execSql(db, QStringLiteral("INSERT INTO book (tsbh) VALUES ('NEW')"));
    m.refresh();
    EXPECT_EQ(m.value(0, QStringLiteral("tsbh")).toString(), QStringLiteral("NEW"));
}

} // namespace

namespace {

TEST_F(QueryModelTest, TotalsAgreeWhateverTheStatementFormAndBringTheCount)
{
    const QVariantMap lent{{QStringLiteral("zt"), QStringLiteral("借出")}};
    const struct {
        const char* base;
        QVariantMap params;
        int rows;
    } cases[] = {
        {"select * from book", {}, kRows},
        {"SELECT * FROM book WHERE zt = :zt", lent, kRows / 10},
        {"select id, tsjg from book where zt = :zt", lent, kRows / 10},
        {"select * from book b where b.zt = :zt", lent, kRows / 10},
    };
    for (const auto& c : cases) {
        QueryModel m(&db);
        m.setQuery(QString::fromUtf8(c.base), QStringLiteral("id"), c.params);
        EXPECT_FALSE(m.countKnown());
        const QVariantList agg = m.aggregate({QStringLiteral("sum(tsjg)")});
        EXPECT_TRUE(m.countKnown()) << c.base;
        EXPECT_EQ(m.rowCount(), c.rows) << c.base;
        const double want = scalar(db, QStringLiteral("SELECT sum(tsjg) FROM (%1)").arg(QString::fromUtf8(c.base)), c.params).toDouble();
        EXPECT_DOUBLE_EQ(agg.value(0).toDouble(), want) << c.base;
    }
}

} // namespace

namespace {

TEST_F(QueryModelTest, FilteredPagesOfOneTableInKeyOrder)
{
    const QVariantMap p{{QStringLiteral("p"), 3.0}};
    for (const QString order : {QStringLiteral("id"), QStringLiteral("id desc")}) {
        QueryModel m(&db);
        m.setQuery(QStringLiteral("select * from book where tsjg > :p or zt = '借出'"), order, p);
        m.ensureCount();
        Query ref(&db);
        ref.setSql(QStringLiteral("SELECT tsbh FROM book WHERE tsjg > :p or zt = '借出' ORDER BY ") + order);
        ref.setParam(QStringLiteral("p"), 3.0);
        ref.open();
        const QVector<QVariantList> want = ref.rows();
        ASSERT_EQ(m.rowCount(), want.size());
        // The end first, then the middle, then every row.
        EXPECT_EQ(m.value(want.size() - 1, QStringLiteral("tsbh")), want.last().first());
        EXPECT_EQ(m.value(want.size() / 2, QStringLiteral("tsbh")), want[want.size() / 2].first());
        for (int r = 0; r < want.size(); ++r)
            ASSERT_EQ(m.value(r, QStringLiteral("tsbh")), want[r].first()) << order.toStdString() << " row " << r;
    }
}

} // namespace
