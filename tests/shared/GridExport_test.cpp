/*
 * Checks the grid exporter end to end: a test describes columns, feeds rows through a row source,
 * writes a real .xlsx into a temporary folder and reads it back to compare cells, styles, widths
 * and merges. Rows come from memory, from a query or from an item model, and the in-memory sources
 * are used up by one write, so a second write needs a new one. Refused, failed and cancelled
 * writes must leave no file behind. The last tests cover the folder and names for export files and
 * the table of export buttons.
 */
#include "shared/GridExport.h"
#include "shared/ListExports.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "support/XlsxReader.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorvik;
using zorvik_test::columnName;
using zorvik_test::readXlsx;
using zorvik_test::XlsxBook;

namespace {

// Rows from a table in memory; each row one value per column.
CallbackRowSource tableSource(const QVector<QVariantList>& table)
{
    // The read position lives on the heap so that copies of the callback share it. A plain int
    // captured by value could not be advanced inside a lambda that is not mutable.
    auto at = std::make_shared<int>(0);
    // The second argument is the expected row count; the progress test gets it back as the total
    // of 600.
    return CallbackRowSource(
        [table, at](QVariantList& row) {
            // Once the end is reached the answer stays false, so a source cannot be replayed. An
            // empty table ends on the first call.
            if (*at >= table.size())
                return false;
            // Assignment replaces whatever the exporter left in the row from the call before.
            row = table.at((*at)++);
            return true;
        },
        table.size());
}

// Rows "r1".."rN" in one text column.
CallbackRowSource numberedRows(int count)
{
    // Shared for the same reason as in tableSource: the position must survive copies of the
    // callback.
    auto at = std::make_shared<int>(0);
    // No expected count is passed here, unlike in tableSource.
    return CallbackRowSource([count, at](QVariantList& row) {
        if (*at >= count)
            return false;
        // The value is appended, not assigned, so this source counts on being handed an empty row.
        // The counter goes up first, which makes the first record "r1" and the last one "r"
        // followed by count.
        row << QStringLiteral("r%1").arg(++*at);
        return true;
    });
}

// Googletest builds a new fixture for each test, so a sheet limit or progress callback set in one
// test does not reach the next. The temporary folder and the files written into it go away with
// the fixture.
class GridExportTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("out.xlsx")) const { return dir.filePath(name); }
    QTemporaryDir dir;
    GridExporter exporter;
};

TEST_F(GridExportTest, HeaderDataTypesFormatsAndWidths)
{
    // The widths are picked to hit the cases of the pixel conversion checked at the end: a plain
    // one, one with a remainder, one over the cap and one smaller than a single character.
    const QVector<ExportColumn> columns = {
        {QStringLiteral("tsbh"), QStringLiteral("图书编号"), 70, ExportKind::Text},
        {QStringLiteral("tsmc"), QStringLiteral("图书名称"), 800, ExportKind::Text},
        {QStringLiteral("tsjg"), QStringLiteral("价格"), 2000, ExportKind::Money},
        {QStringLiteral("jccs"), QStringLiteral("借出次数"), 6, ExportKind::Integer},
        {QStringLiteral("rkrq"), QStringLiteral("入库日期"), 100, ExportKind::Date},
    };
    // The first row holds values that fit their columns, with markup characters in the title to
    // prove they are escaped. The second holds the awkward ones: nulls, a price that arrives as
    // text, and a count with leading zeros.
    auto rows = tableSource({
        {QStringLiteral("00458"), QStringLiteral("三国<演义>&"), 12.5, qint64(3), QStringLiteral("2026-12-17")},
        {QStringLiteral("9787111544937"), QVariant(), QStringLiteral("7.05"), QStringLiteral("0042"), QVariant()},
    });
    const GridExportResult r = exporter.write(path(), columns, rows);
    ASSERT_EQ(r.status, GridExportResult::Done);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.sheets, 1);
    EXPECT_EQ(r.path, path());

    const XlsxBook book = readXlsx(path());
    ASSERT_TRUE(book.ok);
    ASSERT_EQ(book.sheets.size(), 1);
    const auto& s = book.sheets.at(0);
    const QStringList captions = {"图书编号", "图书名称", "价格", "借出次数", "入库日期"};
    for (int c = 0; c < captions.size(); ++c) {
        // columnName counts from 1, so index 0 gives "A" and the captions are looked for in A1 to
        // E1.
        const auto cell = s.at(columnName(c + 1) + "1");
        EXPECT_TRUE(cell.isText()) << c;
        EXPECT_EQ(cell.value, captions.at(c));
        EXPECT_TRUE(book.styleBold.value(cell.style));
        EXPECT_EQ(book.styleFonts.value(cell.style), QStringLiteral("宋体"));
    }
    // A book number must stay text, or 00458 would come back as 458. "@" is the spreadsheet's
    // number format for text.
    EXPECT_TRUE(s.at("A2").isText());
    EXPECT_EQ(s.at("A2").value, "00458");
    EXPECT_EQ(book.numberFormat(s.at("A2").style), "@");
    // The record cells have a style of their own; the bold face belongs to the header.
    EXPECT_FALSE(book.styleBold.value(s.at("A2").style));
    EXPECT_EQ(s.at("B2").value, "三国<演义>&");
    EXPECT_TRUE(s.at("C2").isNumber());
    // Compared as a number, so the test does not depend on how the file spells the decimal.
    EXPECT_EQ(s.at("C2").value.toDouble(), 12.5);
    EXPECT_EQ(book.numberFormat(s.at("C2").style), "0.00");
    EXPECT_TRUE(s.at("D2").isNumber());
    EXPECT_EQ(s.at("D2").value, "3");
    // Dates are written as the text they show, not as a spreadsheet day number.
    EXPECT_TRUE(s.at("E2").isText());
    EXPECT_EQ(s.at("E2").value, "2026-12-17");

    EXPECT_TRUE(s.at("A3").isText());
    EXPECT_EQ(s.at("A3").value, "9787111544937");
    // A null keeps its bordered cell and holds nothing.
    ASSERT_TRUE(s.has("B3"));
    EXPECT_TRUE(s.at("B3").value.isEmpty());
    // The price came in as the string "7.05" and still becomes a number, because its column is of
    // the Money kind.
    EXPECT_TRUE(s.at("C3").isNumber());
    EXPECT_EQ(s.at("C3").value.toDouble(), 7.05);
    // The column is Integer, but turning "0042" into 42 would lose its zeros, so the value stays
    // text.
    EXPECT_TRUE(s.at("D3").isText());
    EXPECT_EQ(s.at("D3").value, "0042");
    EXPECT_TRUE(s.at("E3").value.isEmpty());

    // Widths are the grid's pixels / 7, at most 255 (the file adds the cell
    // padding as a fraction); text and date columns are text columns.
    EXPECT_EQ(int(s.widths.value(1)), 10);
    EXPECT_EQ(int(s.widths.value(2)), 114);
    EXPECT_EQ(int(s.widths.value(3)), 255);
    EXPECT_EQ(int(s.widths.value(4)), 0);
    EXPECT_EQ(book.numberFormat(s.columnStyles.value(1)), "@");
    EXPECT_EQ(book.numberFormat(s.columnStyles.value(5)), "@");
    // The price column gets no column style; its "0.00" format sits on the cells, as C2 showed.
    EXPECT_FALSE(s.columnStyles.contains(3));
}

// Runs one value at a time through a file of its own, so a wrong conversion points to a single
// case. The rule behind the table is that a value becomes a number only if its column kind asks
// for it and nothing of its text is lost; otherwise it is kept as text, letter for letter.
TEST_F(GridExportTest, ValuesByKind)
{
    // type picks the comparison in the loop below: a number is compared by value, a text by its
    // exact characters, and for an empty cell out is not looked at.
    struct Case {
        ExportKind kind;
        QVariant in;
        const char* type; // "number", "text" or "empty"
        QString out;
    };
    // "a_x0041_b" looks like the escape that .xlsx files use for a character, and must come back
    // unchanged. The literal "a\x01" "b" is split because the b would otherwise be read as a third
    // hex digit. In number columns, leading zeros, exponents, spaces and 16-digit values stay
    // text; a spreadsheet keeps only 15 significant digits. EXPECT_DOUBLE_EQ allows a few units in
    // the last place, so 0.1 + 0.2 matches 0.3.
    const Case cases[] = {
        {ExportKind::Text, QStringLiteral("00458"), "text", "00458"},
        {ExportKind::Text, QStringLiteral("1e5"), "text", "1e5"},
        {ExportKind::Text, QStringLiteral("9787111544937"), "text", "9787111544937"},
        {ExportKind::Text, qint64(12), "text", "12"},
        {ExportKind::Text, 12.5, "text", "12.5"},
        {ExportKind::Text, QStringLiteral("a_x0041_b"), "text", "a_x0041_b"},
        {ExportKind::Text, QStringLiteral("a\x01" "b"), "text", "a\x01" "b"},
        {ExportKind::Text, QString(), "empty", ""},
        {ExportKind::Text, QVariant(), "empty", ""},
        {ExportKind::Integer, qint64(458), "number", "458"},
        {ExportKind::Integer, QStringLiteral("-458"), "number", "-458"},
        {ExportKind::Integer, QStringLiteral("00458"), "text", "00458"},
        {ExportKind::Integer, QStringLiteral("1e5"), "text", "1e5"},
        {ExportKind::Integer, QStringLiteral(" 7"), "text", " 7"},
        {ExportKind::Integer, QStringLiteral("9787111544937123"), "text", "9787111544937123"},
        {ExportKind::Integer, qint64(9787111544937123LL), "text", "9787111544937123"},
        {ExportKind::Money, 12.5, "number", "12.5"},
        {ExportKind::Money, 0.1 + 0.2, "number", "0.3"},
        {ExportKind::Money, QStringLiteral("12.30"), "number", "12.3"},
        {ExportKind::Money, QStringLiteral("-0.5"), "number", "-0.5"},
        {ExportKind::Money, qint64(7), "number", "7"},
        {ExportKind::Money, QStringLiteral("1e5"), "text", "1e5"},
        {ExportKind::Money, QStringLiteral("十元"), "text", "十元"},
        {ExportKind::Date, QStringLiteral("2026-12-17"), "text", "2026-12-17"},
        {ExportKind::Date, QDate(2026, 1, 5), "text", "2026-01-05"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The trace is taken before n is raised below, so the number in a failure message is also
        // the number in the file name: trace 0 belongs to v0.xlsx.
        SCOPED_TRACE(n);
        const QString file = path(QStringLiteral("v%1.xlsx").arg(n++));
        auto rows = tableSource({{c.in}});
        // A row whose only value is null still counts as a record, so the status is Done there too
        // and not Empty.
        ASSERT_EQ(exporter.write(file, {{"f", "f", 64, c.kind}}, rows).status, GridExportResult::Done);
        const XlsxBook book = readXlsx(file);
        ASSERT_TRUE(book.ok);
        // Row 1 is the header, so the single record is in A2.
        const auto cell = book.sheets.at(0).at("A2");
        if (QLatin1String(c.type) == QLatin1String("number")) {
            EXPECT_TRUE(cell.isNumber()) << cell.type.toStdString();
            EXPECT_DOUBLE_EQ(cell.value.toDouble(), c.out.toDouble());
        } else if (QLatin1String(c.type) == QLatin1String("text")) {
            EXPECT_TRUE(cell.isText()) << cell.type.toStdString();
            EXPECT_EQ(cell.value, c.out);
        } else {
            EXPECT_TRUE(cell.value.isEmpty());
        }
    }
}

TEST_F(GridExportTest, FullSheetContinuesOnANewSheetWithTheHeader)
{
    // Asked of a new exporter, since the shared one gets a smaller limit on the next line. The
    // limit counts the header row as well as the records.
    EXPECT_EQ(GridExporter().sheetRowLimit(), 65536);
    exporter.setSheetRowLimit(4); // header and three records a sheet
    auto rows = numberedRows(7);
    const GridExportResult r = exporter.write(path(), {{"f", "记录", 64, ExportKind::Text}}, rows);
    ASSERT_EQ(r.status, GridExportResult::Done);
    EXPECT_EQ(r.rows, 7);
    // Seven records at three a sheet give 3 + 3 + 1.
    EXPECT_EQ(r.sheets, 3);
    const XlsxBook book = readXlsx(path());
    ASSERT_EQ(book.sheets.size(), 3);
    // Runs on across the sheets, so a record lost or written twice at a sheet change shifts the
    // later values and fails.
    int record = 0;
    for (const auto& s : book.sheets) {
        EXPECT_EQ(s.at("A1").value, "记录");
        // The second condition stops the last sheet after its one record; without it A3 and A4
        // would be expected to hold r8 and r9.
        for (int row = 2; row <= 4 && record < 7; ++row)
            EXPECT_EQ(s.at(QStringLiteral("A%1").arg(row)).value, QStringLiteral("r%1").arg(++record));
    }
    // The header and r7.
    EXPECT_EQ(book.sheets.at(2).rowCount, 2);

    // A sheet filled exactly is not followed by an empty one.
    auto six = numberedRows(6);
    // Six records fill two sheets of three. A third sheet may be opened only when another record
    // really arrives.
    EXPECT_EQ(exporter.write(path("six.xlsx"), {{"f", "记录", 64, ExportKind::Text}}, six).sheets, 2);
}

TEST_F(GridExportTest, RealSheetHolds65535RecordsUnderItsHeader)
{
    // One record more than fits under a header at the default limit: 65535 go on the first sheet
    // and r65536 has to move to the second.
    auto rows = numberedRows(65536);
    const GridExportResult r = exporter.write(path(), {{"f", "记录", 64, ExportKind::Text}}, rows);
    ASSERT_EQ(r.sheets, 2);
    const XlsxBook book = readXlsx(path());
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.sheets.at(0).rowCount, 65536);
    EXPECT_EQ(book.sheets.at(0).at("A65536").value, "r65535");
    EXPECT_EQ(book.sheets.at(1).at("A1").value, "记录");
    EXPECT_EQ(book.sheets.at(1).at("A2").value, "r65536");
}

TEST_F(GridExportTest, AtMost255ColumnsAndNothingForNoRows)
{
    // Field names count from 0 and captions from 1, so the last of 255 columns has the field
    // "f254" and the caption "列255".
    auto columnsOf = [](int n) {
        QVector<ExportColumn> cols;
        for (int i = 0; i < n; ++i)
            cols.push_back({QStringLiteral("f%1").arg(i), QStringLiteral("列%1").arg(i + 1), 64, ExportKind::Integer});
        return cols;
    };
    // Each cell holds its own column index, so a value in the wrong column shows at once.
    auto oneRow = [](int n) {
        QVariantList row;
        for (int i = 0; i < n; ++i)
            row << i;
        return tableSource({row});
    };
    auto fits = oneRow(255);
    ASSERT_EQ(exporter.write(path("255.xlsx"), columnsOf(255), fits).status, GridExportResult::Done);
    const XlsxBook book = readXlsx(path("255.xlsx"));
    EXPECT_EQ(book.sheets.at(0).at("IU1").value, "列255");
    EXPECT_EQ(book.sheets.at(0).at("IU2").value, "254");

    // One column over the limit. The whole export is refused; the extra column is not silently cut
    // off.
    auto tooMany = oneRow(256);
    EXPECT_EQ(exporter.write(path("256.xlsx"), columnsOf(256), tooMany).status, GridExportResult::TooManyColumns);
    EXPECT_FALSE(QFileInfo::exists(path("256.xlsx")));
    EXPECT_EQ(GridExporter::tooManyColumnsMessage(), QStringLiteral("字段太多或者字段开始行太大"));

    // Columns without a row and, further down, a row without columns both count as Empty. They use
    // the same file name, so the one check at the end covers both.
    auto none = tableSource({});
    EXPECT_EQ(exporter.write(path("none.xlsx"), columnsOf(3), none).status, GridExportResult::Empty);
    auto noColumns = oneRow(1);
    EXPECT_EQ(exporter.write(path("none.xlsx"), {}, noColumns).status, GridExportResult::Empty);
    EXPECT_FALSE(QFileInfo::exists(path("none.xlsx")));
}

TEST_F(GridExportTest, UnwritablePlaceFails)
{
    auto rows = numberedRows(3);
    // The folder "missing" was never made, and the exporter is expected to report that rather than
    // create it.
    const GridExportResult r = exporter.write(path("missing/out.xlsx"), {{"f", "f", 64, ExportKind::Text}}, rows);
    EXPECT_EQ(r.status, GridExportResult::Failed);
    EXPECT_EQ(r.error, GridExporter::cannotWriteMessage());
    EXPECT_FALSE(QFileInfo::exists(path("missing/out.xlsx")));
}

TEST_F(GridExportTest, MultiLevelHeaderIsMergedOnEverySheet)
{
    // Must leave room for both header levels: 3 - 2 gives one record a sheet, so two records need
    // two sheets.
    exporter.setSheetRowLimit(3);
    // A bar in a caption separates the header levels. "借阅|日期" and "借阅|次数" share the upper text and
    // differ below; a caption without a bar covers both levels.
    const QVector<ExportColumn> columns = {
        {"tsmc", "图书名称", 64, ExportKind::Text},   {"jyrq", "借阅|日期", 64, ExportKind::Date},
        {"jycs", "借阅|次数", 64, ExportKind::Integer}, {"a", "备注", 64, ExportKind::Text},
        {"b", "备注", 64, ExportKind::Text},
    };
    auto rows = tableSource({{"甲", "2026-12-01", 1, "x", "y"}, {"乙", "2026-12-02", 2, "x", "y"}});
    const GridExportResult r = exporter.write(path(), columns, rows);
    ASSERT_EQ(r.sheets, 2); // two header rows and one record a sheet
    const XlsxBook book = readXlsx(path());
    for (const auto& s : book.sheets) {
        // Sorted so that the order in which the file lists its merged areas does not matter.
        QStringList merges = s.merges;
        merges.sort();
        // 备注 merges down its column, then with its equal neighbour into one area.
        EXPECT_EQ(merges, QStringList({"A1:A2", "B1:C1", "D1:E2"}));
        EXPECT_EQ(s.at("A1").value, "图书名称");
        EXPECT_EQ(s.at("B1").value, "借阅");
        // Only the top left cell of a merged area carries the caption; the cells it covers are
        // present but empty.
        EXPECT_TRUE(s.at("C1").value.isEmpty());
        EXPECT_TRUE(s.at("A2").value.isEmpty());
        EXPECT_EQ(s.at("B2").value, "日期");
        EXPECT_EQ(s.at("C2").value, "次数");
        EXPECT_EQ(s.at("D1").value, "备注");
        EXPECT_TRUE(s.at("D2").value.isEmpty());
        EXPECT_TRUE(s.at("E1").value.isEmpty());
    }
    // Records start in row 3, below the two header rows. C is the count column, so the first sheet
    // shows 1, and the second sheet starts with the second record.
    EXPECT_EQ(book.sheets.at(0).at("C3").value, "1");
    EXPECT_EQ(book.sheets.at(1).at("A3").value, "乙");
}

TEST_F(GridExportTest, ProgressReportsAndCancels)
{
    QVector<qint64> seen;
    exporter.setProgress([&](qint64 done, qint64 total) {
        // The total comes from the row count that tableSource passes along.
        EXPECT_EQ(total, 600);
        seen << done;
        // True means go on; the second callback below returns false to cancel.
        return true;
    });
    // Round brackets matter: this makes 600 copies of a one-cell row. The size is over two steps
    // of 256 and not a multiple, so the closing report can be told from a regular one.
    QVector<QVariantList> table(600, QVariantList{QStringLiteral("x")});
    auto rows = tableSource(table);
    ASSERT_EQ(exporter.write(path(), {{"f", "f", 64, ExportKind::Text}}, rows).status, GridExportResult::Done);
    // One report before the first row, one after every 256 rows, and one at the end.
    EXPECT_EQ(seen, QVector<qint64>({0, 256, 512, 600}));

    // Replaces the first callback. The report of 0 lets the export start and the report of 256
    // stops it, so it is cancelled with rows already handled.
    exporter.setProgress([](qint64 done, qint64) { return done < 256; });
    auto again = tableSource(table);
    EXPECT_EQ(exporter.write(path("cancel.xlsx"), {{"f", "f", 64, ExportKind::Text}}, again).status,
              GridExportResult::Cancelled);
    // The rows handled before the cancel must not remain as a partial file.
    EXPECT_FALSE(QFileInfo::exists(path("cancel.xlsx")));
}

TEST_F(GridExportTest, StatementSourceReadsColumnsByName)
{
    Database db;
    db.create(dir.filePath("t.mdb"), QStringLiteral("k"));
    db.execScript(QStringLiteral("CREATE TABLE book (tsbh TEXT, tsmc TEXT, tsjg NUMERIC, jccs INTEGER);"
                                 "INSERT INTO book VALUES ('00458', '甲', 12.5, 3);"
                                 "INSERT INTO book VALUES ('00459', NULL, 7, 0);"
                                 "INSERT INTO book VALUES ('00460', '丙', 1, 1);"));
    // The order differs from the table's, and "JCCS" is spelt in capitals while the table has
    // jccs. Values must therefore be found by name, regardless of case, and not by position.
    const QVector<ExportColumn> columns = {{"JCCS", "次数", 64, ExportKind::Integer},
                                           {"tsbh", "编号", 64, ExportKind::Text},
                                           {"tsmc", "名称", 64, ExportKind::Text},
                                           {"tsjg", "价格", 64, ExportKind::Money}};
    // Declared after the database, so it is destroyed before it.
    Query grid(&db);
    grid.setSql(QStringLiteral("SELECT * FROM book WHERE jccs < :most ORDER BY tsbh"));
    // jccs < 1 leaves only book 00459, whose count is 0 and whose title is NULL. One row thus
    // covers a zero and a null.
    grid.setParam("most", 1);
    QueryRowSource rows(grid, columns);
    ASSERT_EQ(exporter.write(path(), columns, rows).rows, 1);
    const auto s = readXlsx(path()).sheets.value(0);
    // Zero is a value and must be written as a number; only the NULL title leaves an empty cell.
    EXPECT_EQ(s.at("A2").value, "0");
    EXPECT_TRUE(s.at("A2").isNumber());
    EXPECT_EQ(s.at("B2").value, "00459");
    EXPECT_TRUE(s.at("C2").value.isEmpty());
    EXPECT_EQ(s.at("D2").value.toDouble(), 7);
    EXPECT_FALSE(grid.active()); // the grid's own query is left alone

    // The statement returns tsbh alone while the columns ask for three more fields. A field that
    // is not in the result is thrown as a DbError and not reported through the status.
    QueryRowSource missing(db, QStringLiteral("SELECT tsbh FROM book"), {}, columns);
    EXPECT_THROW(exporter.write(path("missing.xlsx"), columns, missing), DbError);
    EXPECT_FALSE(QFileInfo::exists(path("missing.xlsx")));
}

// A model that hands out its rows in batches, as the grids do.
class BatchModel : public QAbstractTableModel {
public:
    explicit BatchModel(int total) : total_(total) {}
    // Only the rows handed out so far. A reader that trusts this count without fetching sees an
    // empty model at first.
    int rowCount(const QModelIndex& = {}) const override { return loaded_; }
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    bool canFetchMore(const QModelIndex&) const override { return loaded_ < total_; }
    void fetchMore(const QModelIndex&) override
    {
        // With a total of 250 the batches are 100, 100 and 50.
        const int more = std::min(100, total_ - loaded_);
        // Qt takes the last row as inclusive, hence the - 1: the second batch announces rows 100
        // to 199. The count has to change between the begin and end calls, so that views and
        // listeners see the new size at the right moment.
        beginInsertRows({}, loaded_, loaded_ + more - 1);
        loaded_ += more;
        endInsertRows();
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Five digits, filled with zeros and counted from 1: row 249 gives "00250".
        if (i.column() == 0)
            return QStringLiteral("%1").arg(i.row() + 1, 5, 10, QChar(u'0'));
        // Counted from 0, so row 249 gives "249.50".
        if (i.column() == 1)
            return QStringLiteral("%1.50").arg(i.row());
        return QStringLiteral("pic");
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override
    {
        static const char* const captions[] = {"编号", "价格", "照片"};
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(captions[section]);
        // The empty name of the picture column is what makes columnsFromModel leave it out.
        if (role == ExportFieldNameRole)
            return section == 2 ? QString() : QStringLiteral("f%1").arg(section);
        // Only the price column names a kind. For the others the role gives an invalid value, and
        // the test expects those to end up as Text.
        if (role == ExportKindRole && section == 1)
            return int(ExportKind::Money);
        if (role == Qt::SizeHintRole)
            return QSize(140, 20);
        return {};
    }

private:
    int total_;
    int loaded_ = 0;
};

TEST_F(GridExportTest, ModelSourceFetchesEveryBatch)
{
    BatchModel model(250);
    QVector<int> kept;
    // {1, 2, 0} is the order in which the columns are wanted. kept receives the model columns that
    // remain, in that order, and has to be passed on to the row source so that values stay under
    // their captions.
    const QVector<ExportColumn> columns = columnsFromModel(&model, {1, 2, 0}, {}, &kept);
    ASSERT_EQ(columns.size(), 2); // the picture column names no field
    EXPECT_EQ(kept, QVector<int>({1, 0}));
    EXPECT_EQ(columns.at(0).field, "f1");
    EXPECT_EQ(columns.at(0).kind, ExportKind::Money);
    EXPECT_EQ(columns.at(1).kind, ExportKind::Text);
    EXPECT_EQ(columns.at(1).widthPixels, 140);
    ModelRowSource rows(&model, kept);
    // -1 stands for unknown: the model has more rows to give than rowCount reports.
    EXPECT_EQ(rows.expectedRows(), -1);
    ASSERT_EQ(exporter.write(path(), columns, rows).rows, 250);
    const auto s = readXlsx(path()).sheets.value(0);
    EXPECT_EQ(s.at("A1").value, "价格");
    EXPECT_EQ(s.at("B1").value, "编号");
    // Row 251 is the header plus the 250th record, which is model row 249. Reaching it proves that
    // the third, shorter batch was fetched too.
    EXPECT_EQ(s.at("A251").value.toDouble(), 249.5);
    EXPECT_EQ(s.at("B251").value, "00250");
    EXPECT_FALSE(s.has("C1"));
}

TEST(ExportFolder, PrivateFolderAndUniqueNames)
{
    const QString folder = exportFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Asking again must give the same folder, not a new one each time.
    EXPECT_EQ(exportFolder(), folder);
    // The folder may not be readable by the group or by others, nor writable by others.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // The slash and the colon are dropped from the title, so it cannot name a subfolder.
    const QString first = newExportPath(QStringLiteral("图书/资料:管理"));
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("图书资料管理-")));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".xlsx")));
    // The file is created so that its name is taken; the next call with the same title then has to
    // find another.
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString second = newExportPath(QStringLiteral("图书/资料:管理"));
    EXPECT_NE(second, first);
    // Nothing usable is left of "../..", so the name falls back to a fixed beginning and cannot
    // climb out of the folder.
    EXPECT_TRUE(QFileInfo(newExportPath(QStringLiteral("../.."))).fileName().startsWith(QStringLiteral("导出")));
    // This file is in the real export folder and not in a temporary one, so the test has to remove
    // it itself.
    QFile::remove(first);
}

} // namespace

namespace {

TEST(ListExports, EveryButtonWithItsMessage)
{
    const auto& all = listExports();
    // Pins the size of the table, so an entry added or dropped has to be matched here.
    EXPECT_EQ(all.size(), 46);
    for (const ListExport& e : all) {
        // The messages share their beginning and end and differ in the middle, where the kind of
        // data is named. The window name in the output tells which entry failed.
        EXPECT_TRUE(e.emptyMessage.startsWith(QStringLiteral("表格内没有要导出"))) << e.window.toStdString();
        EXPECT_TRUE(e.emptyMessage.endsWith(QStringLiteral("数据！"))) << e.window.toStdString();
        EXPECT_TRUE(e.button.startsWith(QStringLiteral("导出"))) << e.window.toStdString();
    }
    EXPECT_EQ(listExport(QStringLiteral("Tfrmbookmanage")).emptyMessage,
              QStringLiteral("表格内没有要导出到EXCEL的图书数据！"));
    EXPECT_EQ(listExport(QStringLiteral("Tfrmsetpublish")).button, QStringLiteral("导出(E)"));
    // The one window with two grids has a button for each.
    EXPECT_EQ(listExport(QStringLiteral("Tfrmviewreaderlentinfo"), QStringLiteral("BtnExportQikanClick")).emptyMessage,
              QStringLiteral("表格内没有要导出的读者借阅期刊数据！"));
    EXPECT_EQ(listExport(QStringLiteral("Tfrmviewreaderlentinfo"), QStringLiteral("BtnExportQikanClick")).grid,
              QStringLiteral("DBGridEh2"));
    // An unknown window gives an entry with empty fields, so a caller can tell by the empty window
    // name that nothing was found.
    EXPECT_TRUE(listExport(QStringLiteral("Tfrmnothing")).window.isEmpty());
}

} // namespace
