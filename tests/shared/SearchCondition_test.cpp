/*
 * Builds search conditions from text, date range and number filters, runs them against a four-row
 * book table and compares the tsbh values that come back. The fixture makes a fresh database in a
 * temporary directory for each test; find() lets the condition fill a query model with its
 * statement and reads the rows out. Expected lists follow the order in which the rows were
 * inserted, so a change to those rows touches expectations throughout the file.
 */
#include "shared/SearchCondition.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

class SearchConditionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.create(dir.filePath(QStringLiteral("s.mdb")), QStringLiteral("k"));
        // The rows are near misses of one another. 001 is also part of 1001 and 0012, which tells
        // a search for a part from an exact one, and 500折扣 would match 50% if the percent sign
        // acted as a wildcard. The doubled quote in O''Reilly is SQL for a single one.
        db.execScript(QStringLiteral(
            "CREATE TABLE book (id INTEGER PRIMARY KEY AUTOINCREMENT, tsbh TEXT, tsmc TEXT, tsjg NUMERIC, jccs INTEGER, djrq TEXT, zt TEXT);"
            "INSERT INTO book (tsbh, tsmc, tsjg, jccs, djrq, zt) VALUES"
            " ('001', 'C++ 程序设计', 20, 0, '2026-12-17', '在馆'),"
            " ('1001', 'O''Reilly 手册', 19.99, 3, '2026-11-17', '借出'),"
            " ('0012', '50%_折扣', 35.5, 1, '2026-11-16', '在馆'),"
            " ('002', '500折扣', 12, 0, '2025-01-01', '注销')"));
    }
    QStringList find(const SearchCondition& c)
    {
        QueryModel m(&db);
        c.applyTo(m, QStringLiteral("select * from book"), QStringLiteral("id"));
        m.ensureCount();
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.value(r, QStringLiteral("tsbh")).toString();
        return out;
    }
    // Declared before db, so it is destroyed after it: the directory is removed only once the
    // database object is gone.
    QTemporaryDir dir;
    Database db;
};

struct TextCase {
    const char* column;
    const char* value;
    bool exact;
    const char* expected; // tsbh values joined by ","
};

class TextSearch : public SearchConditionTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextSearch, Finds)
{
    const TextCase tc = GetParam();
    SearchCondition c;
    c.addText(QString::fromUtf8(tc.column), QString::fromUtf8(tc.value), tc.exact);
    EXPECT_EQ(find(c).join(u','), QString::fromUtf8(tc.expected));
}

// Found by GoogleTest through the argument's type; without it a failing case would be shown as raw
// bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.column << (c.exact ? " = " : " like ") << c.value; }

// Wildcards count as plain text: an unescaped _ would match all four names, yet only 50%_折扣 is
// found. The value with or '1'='1 stays text as well and finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSearch,
    ::testing::Values(TextCase{"tsbh", "001", false, "001,1001,0012"}, TextCase{"tsbh", "001", true, "001"},
                      TextCase{"zt", "在", false, "001,0012"}, TextCase{"zt", "在馆", true, "001,0012"},
                      TextCase{"tsmc", "O'Reilly", false, "1001"}, TextCase{"tsmc", "'", false, "1001"},
                      TextCase{"tsmc", "%_", false, "0012"}, TextCase{"tsmc", "50%", false, "0012"},
                      TextCase{"tsmc", "_", false, "0012"}, TextCase{"tsmc", "x' or '1'='1", false, ""},
                      TextCase{"tsmc", "\\", false, ""}));

TEST_F(SearchConditionTest, EmptyConditionGivesTheWholeTable)
{
    SearchCondition c;
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c.statement(QStringLiteral("select * from book")), QStringLiteral("select * from book"));
    EXPECT_EQ(find(c).size(), 4);
}

TEST_F(SearchConditionTest, DateRangesAreInclusive)
{
    // The row of 2026-11-16 lies one day before the first range and must stay out. A range whose
    // start is after its end finds nothing; the ends are not swapped.
    struct {
        QDate from, to;
        const char* expected;
    } cases[] = {
        {QDate(2026, 11, 17), QDate(2026, 12, 17), "001,1001"},
        {QDate(2026, 12, 17), QDate(2026, 12, 17), "001"},
        {QDate(2026, 12, 18), QDate(2026, 11, 1), ""},
    };
    for (const auto& tc : cases) {
        SearchCondition c;
        c.addDateRange(QStringLiteral("djrq"), tc.from, tc.to);
        EXPECT_EQ(find(c).join(u','), QString::fromUtf8(tc.expected));
    }
}

TEST_F(SearchConditionTest, NumberOperators)
{
    struct {
        const char* column;
        // 0 is no operator, 1 to 6 are =, <>, >, <, >= and <=, and 7 is refused.
        int op;
        const char* number;
        bool money;
        bool ok;
        const char* expected;
    } cases[] = {
        {"tsjg", 5, "20", true, true, "001,0012"},     // >=
        {"tsjg", 1, "19.99", true, true, "1001"},      // =
        {"tsjg", 4, "20", true, true, "1001,002"},     // <
        {"jccs", 1, "0", false, true, "001,002"},      // = 0 still compares
        {"jccs", 3, "0", false, true, "1001,0012"},    // >
        {"jccs", 2, "0", false, true, "1001,0012"},    // <>
        {"jccs", 6, "1", false, true, "001,0012,002"}, // <=
        {"jccs", 0, "5", false, true, "001,1001,0012,002"}, // no operator: ignored
        {"tsjg", 5, "1.2.3", true, false, ""},
        {"jccs", 7, "1", false, false, ""},
    };
    for (const auto& tc : cases) {
        SearchCondition c;
        EXPECT_EQ(c.addNumber(QString::fromUtf8(tc.column), tc.op, QString::fromUtf8(tc.number), tc.money), tc.ok) << tc.column << tc.op;
        if (tc.ok)
            EXPECT_EQ(find(c).join(u','), QString::fromUtf8(tc.expected)) << tc.column << " op " << tc.op;
    }
}

TEST_F(SearchConditionTest, PartsAreJoinedWithAnd)
{
    SearchCondition c;
    c.addText(QStringLiteral("zt"), QStringLiteral("在馆"), true);
    // 在馆 alone finds 001 and 0012; tsjg above 25 drops 001, which has 20.
    c.addNumber(QStringLiteral("tsjg"), 3, QStringLiteral("25"), true);
    EXPECT_EQ(find(c).join(u','), QStringLiteral("0012"));
    EXPECT_TRUE(c.where().contains(QStringLiteral(" and ")));
}

TEST(SearchConditionColumns, OnlyPlainNamesEnterTheStatement)
{
    // A column name is refused as soon as it is added, before any statement is built, so no
    // database is needed here. A table name and a dot in front of the column are accepted.
    SearchCondition c;
    EXPECT_THROW(c.addText(QStringLiteral("tsbh; drop table book"), QStringLiteral("x"), true), DbError);
    EXPECT_NO_THROW(c.addText(QStringLiteral("lentbook.tsbh"), QStringLiteral("x"), true));
}

} // namespace
