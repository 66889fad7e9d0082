#include "shared/SpreadsheetReader.h"
#include "support/Fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

QString fixture(const QString& name) { return zorvik_test::sourcePath(QStringLiteral("tests/fixtures/import/") + name); }

QString kindName(SheetCell::Kind k)
{
    switch (k) {
    case SheetCell::Empty: return QStringLiteral("-");
    case SheetCell::Text: return QStringLiteral("t");
    case SheetCell::Number: return QStringLiteral("n");
    case SheetCell::Date: return QStringLiteral("d");
    }
    return {};
}

// Each row as "N: kind:text|kind:text|…" over the given number of columns.
QStringList readAll(SpreadsheetReader& r, int columns)
{
    QStringList out;
    SheetRow row;
    while (r.next(&row)) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << kindName(row.cell(c).kind) + u':' + cellText(row.cell(c));
        out << QString::number(row.sheetRow) + QStringLiteral(": ") + cells.join(u'|');
    }
    return out;
}

class SpreadsheetFormats : public ::testing::TestWithParam<const char*> {};

// The same rows written as .xls (FreeXL) and .xlsx (shared and inline strings,
// a built-in and a custom date style, the first sheet in a later part, a
// second sheet, an empty row) read the same.
TEST_P(SpreadsheetFormats, FirstSheetRowsAsTyped)
{
    SpreadsheetReader r;
    ASSERT_TRUE(r.open(fixture(QStringLiteral("rows.") + GetParam()))) << r.error().toStdString();
    EXPECT_EQ(r.captions(), (QStringList{"编号", "名称", "isbn号", "价格", "日期", "备注"}));
    EXPECT_EQ(r.column(QStringLiteral("ISBN号")), 2);
    EXPECT_EQ(r.column(QStringLiteral("名称")), 1);
    EXPECT_EQ(r.column(QStringLiteral("作者")), -1);
    EXPECT_FALSE(r.dates1904());
    const QStringList expected{
        "2: t:A001|t:红楼梦|t:7-02'0|n:12.5|d:2015-03-09|-:",
        "3: n:1001|t:1002|-:|n:0.1|t:2024-3-5|t:x",
        "5: t:B1|t:|n:3|n:1234.5678|n:42072|d:1999-12-31",
    };
    EXPECT_EQ(readAll(r, 6), expected);
    EXPECT_TRUE(r.error().isEmpty());
    ASSERT_TRUE(r.rewind());
    EXPECT_EQ(readAll(r, 6), expected);
    EXPECT_EQ(r.countRows(), 3);
}

TEST_P(SpreadsheetFormats, DatesOf1904Workbook)
{
    SpreadsheetReader r;
    ASSERT_TRUE(r.open(fixture(QStringLiteral("dates1904.") + GetParam()))) << r.error().toStdString();
    EXPECT_TRUE(r.dates1904());
    SheetRow row;
    ASSERT_TRUE(r.next(&row));
    EXPECT_EQ(row.cell(0).kind, SheetCell::Date);
    EXPECT_EQ(cellText(row.cell(0)), QStringLiteral("2015-03-09"));
    EXPECT_EQ(cellDate(row.cell(1), r.dates1904()), QDate(1904, 1, 1).addDays(40610).toString(Qt::ISODate));
}

// Truncated and foreign files are refused with a message.
TEST_P(SpreadsheetFormats, TruncatedFileRefused)
{
    QTemporaryDir dir;
    QFile in(fixture(QStringLiteral("rows.") + GetParam()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray all = in.readAll();
    for (const qsizetype cut : {qsizetype(12), all.size() / 2, all.size() - 30}) {
        const QString path = dir.filePath(QStringLiteral("cut.") + GetParam());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(all.left(cut));
        out.close();
        SpreadsheetReader r;
        bool failed = !r.open(path);
        if (!failed) { // a cut past the first sheet's data can still read
            SheetRow row;
            while (r.next(&row)) {
            }
            failed = !r.error().isEmpty();
        }
        if (failed)
            EXPECT_FALSE(r.error().isEmpty()) << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, SpreadsheetFormats, ::testing::Values("xls", "xlsx"));

TEST(SpreadsheetReader, ForeignOrMissingFilesRefused)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"text.xls", "图书编号,图书名称\n1,a\n"},
        {"picture.xlsx", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x')},
        {"empty.xls", QByteArray()},
        {"ole-only.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')},
        {"zip-only.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\1')},
    };
    for (const Case& c : cases) {
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        SpreadsheetReader r;
        EXPECT_FALSE(r.open(f.fileName())) << c.name;
        EXPECT_FALSE(r.error().isEmpty()) << c.name;
        SheetRow row;
        EXPECT_FALSE(r.next(&row)) << c.name;
    }
    SpreadsheetReader r;
    EXPECT_FALSE(r.open(dir.filePath(QStringLiteral("nothing.xls"))));
    EXPECT_TRUE(r.error().contains(QStringLiteral("nothing.xls")));
}

TEST(CellRules, TextOfCells)
{
    const std::pair<SheetCell, const char*> cases[] = {
        {SheetCell::ofText(QStringLiteral("  a b  ")), "a b"},
        {SheetCell::ofText(QStringLiteral("   ")), ""},
        {SheetCell::ofNumber(1001), "1001"},
        {SheetCell::ofNumber(-3), "-3"},
        {SheetCell::ofNumber(12.5), "12.5"},
        {SheetCell::ofNumber(0.1 + 0.2), "0.30000000000000004"},
        {SheetCell::ofNumber(123456789012.0), "123456789012"},
        {SheetCell::ofDate(QDate(2015, 3, 9)), "2015-03-09"},
        {SheetCell(), ""},
    };
    for (const auto& [cell, text] : cases)
        EXPECT_EQ(cellText(cell), QString::fromUtf8(text)) << text;
}

TEST(CellRules, ReadsAsDate)
{
    struct Case {
        SheetCell cell;
        bool dates1904;
        const char* expected; // nullptr: not a date
    };
    const Case cases[] = {
        {SheetCell::ofDate(QDate(2015, 3, 9)), false, "2015-03-09"},
        {SheetCell::ofText(QStringLiteral("2024-3-5")), false, "2024-03-05"},
        {SheetCell::ofText(QStringLiteral(" 2024/03/05 ")), false, "2024-03-05"},
        {SheetCell::ofText(QStringLiteral("2024-02-30")), false, nullptr},
        {SheetCell::ofText(QStringLiteral("2024-3/5")), false, nullptr},
        {SheetCell::ofText(QStringLiteral("20240305")), false, nullptr},
        {SheetCell::ofText(QStringLiteral("abc")), false, nullptr},
        {SheetCell::ofNumber(42072), false, "2015-03-09"},
        {SheetCell::ofNumber(42072.75), false, "2015-03-09"},
        {SheetCell::ofNumber(1), false, "1900-01-01"},
        {SheetCell::ofNumber(59), false, "1900-02-28"},
        {SheetCell::ofNumber(60), false, nullptr}, // 29 February 1900 never was
        {SheetCell::ofNumber(61), false, "1900-03-01"},
        {SheetCell::ofNumber(0), false, nullptr},
        {SheetCell::ofNumber(0), true, "1904-01-01"},
        {SheetCell::ofNumber(40610), true, "2015-03-09"},
        {SheetCell::ofNumber(-1), true, nullptr},
        {SheetCell(), false, nullptr},
    };
    for (const Case& c : cases) {
        const auto d = cellDate(c.cell, c.dates1904);
        if (c.expected)
            EXPECT_EQ(d, std::optional<QString>(QString::fromLatin1(c.expected))) << c.expected;
        else
            EXPECT_FALSE(d.has_value()) << cellText(c.cell).toStdString();
    }
}

} // namespace
