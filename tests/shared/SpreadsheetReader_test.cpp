/*
 * Reads .xls and .xlsx workbooks, taken from fixtures or built on the spot, and checks the rows,
 * captions, dates and error messages that come out. open() takes the header row as the captions,
 * next() then hands out one data row at a time, and rewind() goes back to the first data row. A
 * fault may show in open() or only while rows are read, so tests of damaged files read on until
 * next() returns false and then look at error(), which stays empty after a whole read. The last
 * two tests turn single cells into text and dates without a file.
 */
#include "shared/SpreadsheetReader.h"
#include "support/AddressSpaceLimit.h"
#include "support/Fixture.h"
#include "support/XlsxParts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

QString fixture(const QString& name) { return zorvik_test::sourcePath(QStringLiteral("tests/fixtures/import/") + name); }

// One letter for each kind, so that a number and a text with the same digits differ in the
// expected rows: n:1001 against t:1002.
QString kindName(SheetCell::Kind k)
{
    switch (k) {
    case SheetCell::Empty: return QStringLiteral("-");
    case SheetCell::Text: return QStringLiteral("t");
    case SheetCell::Number: return QStringLiteral("n");
    case SheetCell::Date: return QStringLiteral("d");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new kind is not handled.
    return {};
}

// Each row as "N: kind:text|kind:text|…" over the given number of columns.
QStringList readAll(SpreadsheetReader& r, int columns)
{
    QStringList out;
    SheetRow row;
    while (r.next(&row)) {
        QStringList cells;
        // Asks for a fixed number of columns whatever the row holds. A cell the row leaves out
        // comes back as Empty and shows as "-:", which keeps later cells in their place.
        for (int c = 0; c < columns; ++c)
            cells << kindName(row.cell(c).kind) + u':' + cellText(row.cell(c));
        // sheetRow is the number the row has in the sheet, counted from 1 with the header
        // included, so skipped rows leave gaps in the numbers.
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
    // The lookup ignores letter case: the caption is held as "isbn号" and is still found as
    // "ISBN号". A caption that is not there gives -1.
    EXPECT_EQ(r.column(QStringLiteral("ISBN号")), 2);
    EXPECT_EQ(r.column(QStringLiteral("名称")), 1);
    EXPECT_EQ(r.column(QStringLiteral("作者")), -1);
    EXPECT_FALSE(r.dates1904());
    // Data starts at row 2 because open() has used up the header, and the empty row 4 is passed
    // over. "t:" is a text that is empty, "-:" no value at all. 42072 is the day number of
    // 2015-03-09, but without a date style it stays a number, and 2024-3-5 stays the text it was
    // typed as.
    const QStringList expected{
        "2: t:A001|t:红楼梦|t:7-02'0|n:12.5|d:2015-03-09|-:",
        "3: n:1001|t:1002|-:|n:0.1|t:2024-3-5|t:x",
        "5: t:B1|t:|n:3|n:1234.5678|n:42072|d:1999-12-31",
    };
    EXPECT_EQ(readAll(r, 6), expected);
    EXPECT_TRUE(r.error().isEmpty());
    // The second pass must give the same rows as the first, without the header coming back as
    // data.
    ASSERT_TRUE(r.rewind());
    EXPECT_EQ(readAll(r, 6), expected);
    // Rows 2, 3 and 5 count; the header and the empty row do not. The count is asked for after a
    // full read and does not depend on rows being left.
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
    // Day 0 of this system is 1904-01-01, which is 1462 days after the start of the 1900 count:
    // 42072 - 1462 = 40610, again 2015-03-09. Without the workbook's flag the same number would
    // give a day four years earlier.
    EXPECT_EQ(cellDate(row.cell(1), r.dates1904()), QDate(1904, 1, 1).addDays(40610).toString(Qt::ISODate));
}

// Truncated and foreign files are refused with a message.
TEST_P(SpreadsheetFormats, TruncatedFileRefused)
{
    QTemporaryDir dir;
    QFile in(fixture(QStringLiteral("rows.") + GetParam()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray all = in.readAll();
    // Cuts right behind the start of the file, in the middle, and just before the end. In an .xlsx
    // the last one falls into the zip directory, which stands at the end of the file, while the
    // sheet's own data is still there.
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
        // Not every cut has to be refused, but a refusal has to come with a message.
        if (failed)
            EXPECT_FALSE(r.error().isEmpty()) << cut;
    }
}

// The parameter is the file extension, which the tests append to a fixture's name; each fixture
// therefore has to exist in both formats.
INSTANTIATE_TEST_SUITE_P(Both, SpreadsheetFormats, ::testing::Values("xls", "xlsx"));

// A workbook of one sheet written part by part: the sheet's XML as given,
// shared strings "共享" and "a&b", style 1 a date.
bool writeWorkbook(const QString& path, const QByteArray& sheet)
{
    return zorvik_test::writeXlsx(path, zorvik_test::workbookParts(sheet));
}

// The sheet's XML as spreadsheet programs and hand-written files give it:
// each case the data rows after a header "H" in A1, its elements under a
// prefix or not, and the rows read.
TEST(SpreadsheetReader, SheetXmlAsWritten)
{
    struct Case {
        const char* what;
        // Includes its colon, as in "x:", so it can stand directly before an element name.
        QByteArray prefix;
        QByteArray rows;
        QStringList expected;
    };
    // Some results need a second look. " x" and "y" are joined to " xy", and cellText() then trims
    // the blank. CR LF and a lone CR each become one line feed, as XML demands. A cell with only a
    // date style is still Empty. In the last case row 3 has no cells and is not returned, but it
    // counts: the row without a number after it is row 4, and its cells without references fill
    // columns A to C in turn.
    const Case cases[] = {
        {"entities and character references", "",
         R"(<row r="2"><c r="A2" t="inlineStr"><is><t>&lt;&amp;&gt;&quot;&apos; &#26032;&#x4E66;&#x1F600;</t></is></c>)"
         R"(<c r="B2" t="s"><v>1</v></c><c r="C2" t="str"><f>A2</f><v>x&#10;y</v></c></row>)",
         {"2: t:<&>\"' 新书😀|t:a&b|t:x\ny"}},
        {"CDATA, line ends and rich text runs without their phonetic run", "",
         "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t><![CDATA[a<b]]>c</t></is></c>"
         "<c r=\"B2\" t=\"inlineStr\"><is><t>1\r\n2\r3</t></is></c>"
         "<c r=\"C2\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t xml:space=\"preserve\"> x</t></r><r><t>y</t></r>"
         "<rPh sb=\"0\" eb=\"1\"><t>ホ</t></rPh></is></c></row>",
         {"2: t:a<bc|t:1\n2\n3|t:xy"}},
        {"prefixed names, quotes and blanks in tags, comments and instructions", "x:",
         "<!-- a sheet --><?app x?><x:row r = '2' ><x:c r='A2'  t = \"s\"><x:v>0</x:v></x:c><x:c r='C2' s='1'>"
         "<x:v>42072</x:v></x:c></x:row ><!--  -->",
         {"2: t:共享|-:|d:2015-03-09"}},
        {"self-closing and empty elements, rows and cells without references, dates in ISO form", "",
         R"(<row r="2"><c r="A2" s="1"/><c r="B2"><v/></c><c t="d"><v>2024-03-05T00:00:00</v></c></row>)"
         R"(<row r="3"/><row><c><v>7</v></c><c><v>-1.5E2</v></c><c t="e"><v>#N/A</v></c></row>)",
         {"2: -:|-:|d:2024-03-05", "4: n:7|n:-150|t:#N/A"}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QByteArray& x = c.prefix;
        // With the prefix "x:" this gives <x:worksheet xmlns:x="...">, the colon chopped off for
        // the declaration; with none it gives <worksheet xmlns="...">. The header row is built
        // with the same prefix, so only c.rows differs in form from case to case.
        const QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + x + "worksheet xmlns"
            + (x.isEmpty() ? "" : ":" + x.chopped(1)) + "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><"
            + x + "sheetData><" + x + "row r=\"1\"><" + x + "c r=\"A1\" t=\"inlineStr\"><" + x + "is><" + x + "t>H</" + x
            + "t></" + x + "is></" + x + "c></" + x + "row>" + c.rows + "</" + x + "sheetData></" + x + "worksheet>";
        const QString path = dir.filePath(QStringLiteral("sheet.xlsx"));
        QFile::remove(path);
        ASSERT_TRUE(writeWorkbook(path, sheet)) << c.what;
        SpreadsheetReader r;
        ASSERT_TRUE(r.open(path)) << c.what << ": " << r.error().toStdString();
        EXPECT_EQ(r.captions(), QStringList{"H"}) << c.what;
        EXPECT_EQ(readAll(r, 3), c.expected) << c.what;
        EXPECT_TRUE(r.error().isEmpty()) << c.what;
    }
}

// Sheet XML that is not well formed is refused with a message, wherever the
// fault lies.
TEST(SpreadsheetReader, MalformedSheetXmlRefused)
{
    // A header and one good data row, so that most faults lie in row 3 or behind the root. The
    // reader has to come past good rows first and must still report the fault.
    const QByteArray ok = R"(<row r="1"><c t="inlineStr"><is><t>H</t></is></c></row><row r="2"><c><v>1</v></c></row>)";
    const QByteArray root = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    const QByteArray end = "</sheetData></worksheet>";
    // The document type and the UTF-16 declaration are refused although XML itself allows both.
    // &#xD800; is half of a surrogate pair and no character of its own. Text or a second root
    // after </worksheet> is found only if the reader goes on to the end of the part once the rows
    // are finished.
    const std::pair<const char*, QByteArray> cases[] = {
        {"an end tag that does not match", root + ok + "<row r=\"3\"><c><v>2</v></row>" + end},
        {"an unknown entity", root + ok + "<row r=\"3\"><c t=\"inlineStr\"><is><t>&nbsp;</t></is></c></row>" + end},
        {"a character XML does not allow", root + ok + "<row r=\"3\"><c t=\"str\"><v>&#0;</v></c></row>" + end},
        {"a surrogate by reference", root + ok + "<row r=\"3\"><c t=\"str\"><v>&#xD800;</v></c></row>" + end},
        {"an entity without its end", root + ok + "<row r=\"3\"><c t=\"str\"><v>a &amp b</v></c></row>" + end},
        {"an attribute without quotes", root + ok + "<row r=3><c><v>2</v></c></row>" + end},
        {"broken off", root + ok + "<row r=\"3\"><c><v>2</v></c>"},
        {"broken off in a tag", root + ok + "<row r=\"3"},
        {"text after the root", root + ok + end + "x"},
        {"a second root", root + ok + end + "<worksheet/>"},
        {"a document type", "<!DOCTYPE worksheet>" + root + ok + end},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + root + ok + end},
        {"empty", QByteArray()},
    };
    QTemporaryDir dir;
    for (const auto& [what, sheet] : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.xlsx"));
        QFile::remove(path);
        ASSERT_TRUE(writeWorkbook(path, sheet)) << what;
        SpreadsheetReader r;
        // Either place may find the fault: open(), which already reads the header, or next(), when
        // the fault lies further down. The loop throws the rows away and is there only to reach
        // it.
        bool failed = !r.open(path);
        if (!failed) {
            SheetRow row;
            while (r.next(&row)) {
            }
            failed = !r.error().isEmpty();
        }
        EXPECT_TRUE(failed) << what;
        EXPECT_TRUE(r.error().contains(QStringLiteral("bad.xlsx"))) << what << ": " << r.error().toStdString();
    }
}

// The rows of a sheet as "N" each, read through, then the error.
QStringList rowNumbersThenError(const QString& path)
{
    SpreadsheetReader r;
    // A list that holds nothing but the error means that no data row was read, whether open() or
    // the first next() failed. After a whole read the last entry is an empty string.
    if (!r.open(path))
        return {r.error()};
    QStringList out;
    SheetRow row;
    while (r.next(&row))
        out << QString::number(row.sheetRow);
    return out << r.error();
}

// Leaves worksheet and sheetData open, so rows can be added behind it and kSheetTail has to
// follow. Row 1 is the header, which makes 2 the next row for one without a number.
const QByteArray kSheetHead = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                              R"(<row r="1"><c t="inlineStr"><is><t>H</t></is></c></row>)";
const QByteArray kSheetTail = "</sheetData></worksheet>";

// A row number past the sheet's last row, given or counted on from the one
// before, is refused: it would overflow into a negative row in messages.
TEST(SpreadsheetReader, RowNumbersPastTheSheetRefused)
{
    const QByteArray cell = "<c><v>1</v></c>";
    // 1048576 is the last row and is still read; the row after it has no number, counts on to
    // 1048577 and is refused. 2147483647 is the largest 32-bit integer, so counting on from it
    // would overflow; it is refused itself, before the next row is reached. 0 and -5 lie before
    // the first row.
    const struct {
        QByteArray rows;
        QStringList read;  // the rows read before the refusal
        // Kept as text because 99999999999 does not fit a 32-bit integer, and the message must
        // still name it as the file gives it.
        const char* shown; // the row number the refusal names
    } cases[] = {
        {"<row r=\"2147483647\">" + cell + "</row><row>" + cell + "</row>", {}, "2147483647"},
        {"<row r=\"1048576\">" + cell + "</row><row>" + cell + "</row>", {"1048576"}, "1048577"},
        {"<row r=\"99999999999\">" + cell + "</row>", {}, "99999999999"},
        {"<row r=\"0\">" + cell + "</row>", {}, "0"},
        {"<row r=\"-5\">" + cell + "</row>", {}, "-5"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    for (const auto& c : cases) {
        QFile::remove(path);
        ASSERT_TRUE(writeWorkbook(path, kSheetHead + c.rows + kSheetTail));
        const QStringList expected = QStringList(c.read)
            << QStringLiteral("无法读取该Excel文件“rows.xlsx”：工作表的行号%1超出了工作表的范围（1至1048576行）。")
                   .arg(QLatin1String(c.shown));
        EXPECT_EQ(rowNumbersThenError(path), expected) << c.shown;
    }
}

// Workbooks of a few megabytes made to exhaust the memory (a part inflating
// to gigabytes, a text without end, nesting without end, millions of shared
// strings) are refused with a message, the reader within 1 GB.
TEST(SpreadsheetReader, InflatingWorkbooksRefusedWithinBoundedMemory)
{
    using zorvik_test::XlsxPart;
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    // Exactly 1 MiB, so the repeat counts below can be read as megabytes.
    const QByteArray megabyte(1 << 20, 'x');
    // 1009 bytes; a thousand of them make about 1 MB, and 1200 such blocks the 1.2 GB of the first
    // case.
    const QByteArray attribute = "<a b=\"" + QByteArray(1000, 'x') + "\"/>";
    // Each part is an opening, a block, the number of times it is repeated, and an ending. The
    // comment loses 7 letters to make room for its own marks, so it is again 1 MiB and 1100 of
    // them pass the 1024 MB limit. The shared strings are 65536 * 480, about 31 million, of 17
    // bytes each in the XML. The long text and the nesting would also pass 1024 MB, but must be
    // refused earlier and for their own reason.
    const struct {
        const char* what;
        XlsxPart part;
        const char* refusal; // after "无法读取该Excel文件“bomb.xlsx”：其中的"
    } cases[] = {
        {"styles inflating to 1.2 GB",
         {QStringLiteral("xl/styles.xml"), "<styleSheet>", attribute.repeated(1000), 1200, "</styleSheet>"},
         "“xl/styles.xml”解压后超过256 MB，文件异常，不能读取。"},
        {"a sheet inflating to 1.1 GB",
         {sheet, kSheetHead, "<!--" + megabyte.chopped(7) + "-->", 1100, kSheetTail},
         "“xl/worksheets/sheet1.xml”解压后超过1024 MB，文件异常，不能读取。"},
        {"30 million shared strings",
         {QStringLiteral("xl/sharedStrings.xml"), "<sst>", QByteArray("<si><t>a</t></si>").repeated(1 << 16), 480,
          "</sst>"},
         "共享字符串合计超过256 MB，文件异常，不能读取。"},
        {"a text of 1.5 GB", {sheet, kSheetHead + "<row><c t=\"str\"><v>", megabyte, 1500, "</v></c></row>" + kSheetTail},
         "“xl/worksheets/sheet1.xml”含有过长的内容或嵌套过深，文件异常，不能读取。"},
        {"400 million elements nested", {sheet, kSheetHead, QByteArray("<a>").repeated(1 << 18), 1500, kSheetTail},
         "“xl/worksheets/sheet1.xml”含有过长的内容或嵌套过深，文件异常，不能读取。"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
    for (const auto& c : cases) {
        QFile::remove(path);
        // The workbook starts with an empty sheet. Where the styles or the shared strings are
        // replaced, that sheet stays, and the message must still name the oversized part, so it
        // has to be refused before the sheet is.
        ASSERT_TRUE(zorvik_test::writeXlsx(path, zorvik_test::replacePart(zorvik_test::workbookParts({}), c.part)))
            << c.what;
        // Keeps the case honest: the file itself must be under 10 MB, so that its size on disk
        // gives no hint of what it inflates to.
        ASSERT_LT(QFileInfo(path).size(), 10 << 20) << c.what;
        // The limit of 1 GiB is below what four of the five parts inflate to, so a reader that
        // held such a part whole could not finish. The outcome is handed back as plain bytes and
        // decoded again below.
        const auto run = zorvik_test::runWithAddressSpaceLimit(qint64(1) << 30, [&] {
            return rowNumbersThenError(path).join(u'|').toUtf8();
        });
        EXPECT_TRUE(run.finished) << c.what << ": " << run.how.toStdString();
        // The whole result is compared, so a row number read before the refusal would fail the
        // case too.
        EXPECT_EQ(QString::fromUtf8(run.result),
                  QStringLiteral("无法读取该Excel文件“bomb.xlsx”：其中的") + QString::fromUtf8(c.refusal))
            << c.what;
    }
}

TEST(SpreadsheetReader, ForeignOrMissingFilesRefused)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The last two begin with the signature of a real .xls or .xlsx container and hold nothing
    // usable behind it, so a look at the first bytes is not enough to refuse them.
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
        // After a failed open(), next() must return false and not touch a workbook that was never
        // opened.
        SheetRow row;
        EXPECT_FALSE(r.next(&row)) << c.name;
    }
    SpreadsheetReader r;
    EXPECT_FALSE(r.open(dir.filePath(QStringLiteral("nothing.xls"))));
    EXPECT_TRUE(r.error().contains(QStringLiteral("nothing.xls")));
}

// The first sheet's relation pointing at anything but a sheet: the workbook
// itself, another part read for what it is, or nothing.
TEST(SpreadsheetReader, SheetRelationToNoSheetRefusedAsDamaged)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Targets are resolved from the folder of the workbook, xl/, unless they begin with a slash.
    // The first three are therefore spellings of the same part, the workbook itself, and a
    // comparison of the plain strings would miss two of them. The last one names a part that is
    // not in the file.
    const char* targets[] = {"workbook.xml",      "/xl/workbook.xml", "../xl/./workbook.xml", "sharedStrings.xml",
                             "styles.xml",        "_rels/workbook.xml.rels", "/[Content_Types].xml",
                             "worksheets/none.xml"};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("关系.xlsx"));
    for (const char* target : targets) {
        // Only rId1, the sheet's relation, is changed. The relations of the shared strings and the
        // styles stay valid, so the refusal can come from nothing but the sheet's target.
        const zorvik_test::XlsxPart rels{
            QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"" + target + "\"/>"
            "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/></Relationships>"};
        QFile::remove(path);
        ASSERT_TRUE(zorvik_test::writeXlsx(
            path, zorvik_test::replacePart(zorvik_test::workbookParts(kSheetHead + kSheetTail), rels)));
        // One entry means no row was read: a wrong part must not pass for a sheet without data.
        EXPECT_EQ(rowNumbersThenError(path),
                  QStringList{QStringLiteral("无法读取该Excel文件“关系.xlsx”：文件已损坏或不是有效的Excel工作簿。")})
            << target;
    }
}

TEST(CellRules, TextOfCells)
{
    // Text is trimmed at both ends but not inside. Whole numbers carry no decimal point or
    // exponent, even with twelve digits. For 0.1 + 0.2 the digits must be enough to give the same
    // double again, so the result is not rounded to 0.3.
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
    // Text needs year, month and day with the same separator twice, and the day must exist. In the
    // 1900 system serials below 60 count from 1899-12-31, so 59 is February 28th; 60 is the leap
    // day that never was, and from 61 on the count is one day ahead. The fraction of 42072.75 is a
    // time of day and is dropped. The last day differs by 1462 between the systems: 2958465 - 1462
    // = 2957003.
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
        // The last day, 9999-12-31, and nothing after it in either system.
        {SheetCell::ofNumber(2958465), false, "9999-12-31"},
        {SheetCell::ofNumber(2958466), false, nullptr},
        {SheetCell::ofNumber(2957003), true, "9999-12-31"},
        {SheetCell::ofNumber(2957004), true, nullptr},
        {SheetCell::ofNumber(2958465), true, nullptr},
        {SheetCell::ofDate(QDate(10004, 1, 1)), false, nullptr},
        {SheetCell(), false, nullptr},
    };
    for (const Case& c : cases) {
        // Empty when the cell is no date, which keeps "not a date" apart from any text a date
        // could give.
        const auto d = cellDate(c.cell, c.dates1904);
        if (c.expected)
            EXPECT_EQ(d, std::optional<QString>(QString::fromLatin1(c.expected))) << c.expected;
        else
            EXPECT_FALSE(d.has_value()) << cellText(c.cell).toStdString();
    }
}

} // namespace
