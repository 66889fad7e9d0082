/*
 * Runs the Excel import of books, periodicals and readers on sheets written by the tests and
 * checks the outcome, the exact message and what is in the table afterwards. memberCases holds a
 * good row, the expected column values and the refusals for each kind; ImportMembers builds sheets
 * from them, writes them to a file and calls runImport. An import checks the captions, then the
 * rows, and inserts only after that, so a refusal must leave the table as it was. The later tests
 * disturb the steps in between: a shortened temporary file, sheets made to exhaust memory, and a
 * helper for .xls files that crashes, hangs or sends damaged data.
 */
#include "shared/import/ExcelImport.h"

#include "shared/Pinyin.h"
#include "shared/SpreadsheetReader.h"
#include "shared/XlsCellStream.h"
#include "shared/TDM.h"
#include "support/Fixture.h"
#include "support/AddressSpaceLimit.h"
#include "support/SheetWriter.h"
#include "support/XlsxParts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvik;
using zorvik_test::Fixture;

namespace {

// A refused cell and the text after "第N行".
struct BadCell {
    // The column whose good value is replaced; the rest of the row stays valid, so just this one
    // check can fail.
    const char* caption;
    QVariant value;
    // Kept without the row number, which the test puts in front according to where it placed the
    // row.
    const char* tail;
};

// One member with a row that passes, what it writes, and its refusals.
struct MemberCase {
    const char* name;
    // A function, not the member itself, so the table of cases can be built without calling the
    // program's code yet.
    const ImportMember& (*member)();
    // Has no entry for the number column, which each test fills in itself.
    QMap<QString, QVariant> good;
    // An invalid QVariant stands for NULL, as with the reader's photo.
    QVariantMap written; // column -> value, for the number "N1"
    QVector<BadCell> bad;
};

// Lets the tables below use plain UTF-8 literals as captions and turns them into the QString keys
// that the lookups need.
QMap<QString, QVariant> caps(std::initializer_list<std::pair<const char*, QVariant>> l)
{
    QMap<QString, QVariant> m;
    for (const auto& [k, v] : l)
        m.insert(QString::fromUtf8(k), v);
    return m;
}

// The position matters: 0 is the book, 1 the periodical, 2 the reader. Other tests pick a case by
// that number, so a new one belongs at the end.
const QVector<MemberCase>& memberCases()
{
    // The good rows hold values that must change on the way in. The name " Tom's 红楼梦 " loses its
    // outer blanks and its apostrophe becomes ’, since a straight quote is refused in other
    // columns. The page count 1606 is stored as text, and the phone number 13800000000.0 comes out
    // as plain digits without a decimal point or exponent. Day number 42072, counted from
    // 1899-12-30, is 2015-03-09, the same day as the reader's "2015/3/9".
    static const QVector<MemberCase> cases = {
        {"book", &bookImport,
         caps({{"图书名称", " Tom's 红楼梦 "}, {"译作者", "曹雪芹"}, {"ISBN号", "9787020002207"},
               {"出版社", "人民文学出版社"}, {"出版日期", "1996-12"}, {"分类号", "I242"}, {"书籍类别", "小说"},
               {"图书价格", 12.5}, {"书籍开本", "32开"}, {"书籍语种", "中文"}, {"图书页数", 1606}, {"附件", ""},
               {"存放书架", "A-01"}, {"内容提要", " 提要 "}, {"登记日期", QDate(2015, 3, 9)}, {"登记人", "张三"}}),
         QVariantMap{{"tsmc", "Tom’s 红楼梦"}, {"pyjm", pinyinInitials("Tom's 红楼梦")}, {"yzz", "曹雪芹"},
                     {"isbn", "9787020002207"}, {"cbs", "人民文学出版社"}, {"cbrq", "1996-12"}, {"flh", "I242"},
                     {"tslb", "小说"}, {"tsjg", 12.5}, {"tskb", "32开"}, {"tsyz", "中文"}, {"tsys", "1606"},
                     {"fujian", ""}, {"cfsj", "A-01"}, {"nrty", "提要"}, {"djrq", "2015-03-09"}, {"djr", "张三"},
                     {"zt", "在馆"}, {"jccs", 0}},
         {{"图书编号", "A'1", "行的图书编号中出现了引号，不能导入！"},
          {"图书名称", "", "行的图书名称栏为空，不能导入！"},
          {"图书名称", "   ", "行的图书名称栏为空，不能导入！"},
          {"ISBN号", "97'8", "行的ISBN号中出现了引号，不能导入！"},
          {"登记日期", "", "行的登记日期栏为空，不能导入！"},
          {"登记日期", "2015-02-30", "行的登记日期格式不是日期型，日期格式为“yyyy-mm-dd”！"},
          {"图书价格", "", "行的图书价格栏为空，不能导入！"},
          {"图书价格", "abc", "行的图书价格格式不是货币型数据！"},
          {"图书价格", -1.5, "行的图书价格格式不是货币型数据！"}}},
        {"periodical", &periodicalImport,
         caps({{"期刊名称", "读者"}, {"ISSN号", "1005-1805"}, {"主编", "彭长城"}, {"分类号", "Z62"},
               {"分类名称", "综合"}, {"出版社", "读者出版集团"}, {"期刊刊次", "第6期"}, {"总刊次数", 589},
               {"出版周期", "半月刊"}, {"期刊开本", "16开"}, {"期刊语种", "中文"}, {"期刊页数", 64}, {"附件", "无"},
               {"期刊价格", "5"}, {"存放书架", "Q-01"}, {"内容提要", "文摘"}, {"登记日期", 42072}, {"登记人", "李四"}}),
         QVariantMap{{"qkmc", "读者"}, {"pyjm", "DZ"}, {"issn", "1005-1805"}, {"zhubian", "彭长城"}, {"flh", "Z62"},
                     {"flmc", "综合"}, {"cbs", "读者出版集团"}, {"qkkc", "第6期"}, {"zkcs", "589"},
                     {"cbzq", "半月刊"}, {"kaiben", "16开"}, {"yuzhong", "中文"}, {"pages", "64"}, {"fujian", "无"},
                     {"qkjg", 5.0}, {"cfsj", "Q-01"}, {"nrty", "文摘"}, {"djrq", "2015-03-09"}, {"djr", "李四"},
                     {"zt", "在馆"}, {"jccs", 0}},
         {{"期刊编号", "Q'1", "行的期刊编号中出现了引号，不能导入！"},
          {"期刊名称", "  ", "行的期刊名称栏为空，不能导入！"},
          {"ISSN号", "1'2", "行的ISSN号中出现了引号，不能导入！"},
          {"登记日期", "", "行的登记日期栏为空，不能导入！"},
          {"登记日期", "3/5/2024", "行的登记日期格式不是日期型，日期格式为“yyyy-mm-dd”！"},
          {"期刊价格", "", "行的期刊价格栏为空，不能导入！"},
          {"期刊价格", "5元", "行的期刊价格格式不是货币型数据！"}}},
        {"reader", &readerImport,
         caps({{"读者姓名", "张三"}, {"性别", "男"}, {"读者类别", "学生"}, {"单位或部门", "一班"},
               {"登记日期", "2015/3/9"}, {"联系电话", 13800000000.0}, {"押金金额", "100"}, {"备注", ""},
               {"读者状态", "正常"}}),
         QVariantMap{{"dzxm", "张三"}, {"pyjm", "ZS"}, {"dzxb", "男"}, {"dzlb", "学生"}, {"dzbm", "一班"},
                     {"regdate", "2015-03-09"}, {"lxdh", "13800000000"}, {"syyj", 100.0}, {"bz", ""},
                     {"zt", "正常"}, {"bcjs", 0}, {"ljjs", 0}, {"cqcs", 0}, {"zhjsrq", QVariant()},
                     {"photo", QVariant()}},
         {{"读者编号", "R'1", "行的读者编号中出现了引号，不能导入！"},
          {"读者姓名", "", "行的读者姓名栏为空，不能导入！"},
          {"读者类别", "", "行的读者类别栏为空，不能导入！"},
          {"读者类别", "教师", "行的读者类别在软件数据库中不存在，请先在软件中添加该读者类别！"},
          {"读者状态", "", "行的读者状态栏为空，不能导入！"},
          {"读者状态", "挂失", "行的读者状态只能为：正常，导入失败！"},
          {"登记日期", "", "行的登记日期栏为空，不能导入！"},
          {"登记日期", "abc", "行的登记日期格式不是日期型，日期格式为“yyyy-mm-dd”！"},
          {"押金金额", "", "行的押金金额栏为空，不能导入！"},
          {"押金金额", "1,00", "行的押金金额格式不是货币型数据！"}}},
    };
    return cases;
}

class ImportMembers : public Fixture, public ::testing::WithParamInterface<int> {
protected:
    // A reader's category must already exist in dzlb, so 学生 is added for the good rows. 教师 is left
    // out, which is what makes its row in the table of refusals fail.
    void SetUp() override
    {
        Fixture::SetUp();
        exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生')"));
    }
    // The test parameter is the position in memberCases.
    const MemberCase& mc() const { return memberCases()[GetParam()]; }
    const ImportMember& m() const { return mc().member(); }

    // A row: the good cells, the number, then the overrides.
    QVariantList row(const QString& number, const QMap<QString, QVariant>& overrides = {},
                     const QStringList& captions = {}) const
    {
        // Cells follow the order of the captions given, so a test can leave out a column in the
        // header and the rows alike. Without captions the member's full list is used.
        QVariantList out;
        for (const QString& c : captions.isEmpty() ? m().captions : captions) {
            QVariant v = c == m().numberCaption ? QVariant(number) : mc().good.value(c);
            // Checked with contains, not by value, so an empty override still replaces a good
            // cell. It comes after the number is set and can therefore replace that as well: "A'1"
            // takes the place of "N2".
            if (overrides.contains(c))
                v = overrides.value(c);
            out << v;
        }
        return out;
    }
    QVariantList header(const QStringList& captions = {}) const
    {
        QVariantList out;
        for (const QString& c : captions.isEmpty() ? m().captions : captions)
            out << c;
        return out;
    }
    ImportResult import(const QVector<QVariantList>& rows)
    {
        // The same file is written anew at each call. The first entry is the header, so the entry
        // at index i lands in sheet row i + 1.
        const QString path = folder() + QStringLiteral("/sheet.xlsx");
        EXPECT_TRUE(zorvik_test::writeSheet(path, rows));
        return runImport(dm().FDCon1, m(), path);
    }
    qint64 count() { return scalar(QStringLiteral("SELECT count(*) FROM ") + m().table).toLongLong(); }
};

// Runs each refusal in a sheet of its own, between rows that would pass.
TEST_P(ImportMembers, EveryCheckWithItsTextAndRow)
{
    for (const BadCell& b : mc().bad) {
        const QString caption = QString::fromUtf8(b.caption);
        const QMap<QString, QVariant> bad{{caption, b.value}};
        // Rows without a number are passed over, even when they would fail.
        const bool numberCheck = caption == m().numberCaption;
        const ImportResult r = import({header(), row(QString(), numberCheck ? QMap<QString, QVariant>{} : bad),
                                       row(QString(), numberCheck ? QMap<QString, QVariant>{} : bad), row("N1"),
                                       row("N2", bad), row("N3")});
        EXPECT_EQ(r.outcome, ImportResult::RowRefused) << b.tail;
        // Header 1, two unnumbered rows 2 and 3, N1 in row 4, so the bad row is the fifth. Rows
        // passed over still count in the number shown to the user.
        EXPECT_EQ(r.message, QStringLiteral("要导入的EXCEL数据中，第5") + QString::fromUtf8(b.tail));
        // N1 had passed its checks before the bad row was met, and still must not be in the table.
        EXPECT_EQ(count(), 0) << b.tail;
    }
}

TEST_P(ImportMembers, NumbersAlreadyInTableOrEarlierInSheet)
{
    const QString noun = m().numberCaption;
    // Puts N2 into the table beforehand, so that the second data row, sheet row 3, collides with
    // it.
    exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('N2')").arg(m().table, m().numberField));
    ImportResult r = import({header(), row("N1"), row("N2")});
    EXPECT_EQ(r.outcome, ImportResult::RowRefused);
    EXPECT_EQ(r.message, QStringLiteral("要导入的EXCEL数据中，第3行的%1在数据库中重复，请检查！").arg(noun));

    // The repeated N1 is in row 5, after an unnumbered row 4, and the message points back to row
    // 2. The N4 row below it has an emptied column, but the refusal nearest the top is the one
    // reported.
    r = import({header(), row("N1"), row("N3"), row(""), row("N1"), row("N4", {{m().captions[1], ""}})});
    EXPECT_EQ(r.sheetRow, 5);
    EXPECT_EQ(r.message, QStringLiteral("要导入的EXCEL数据中，第5行的%1与第2行重复，请检查！").arg(noun));
    // Compared as the text column compares: case and inner blanks count.
    r = import({header(), row("n1"), row("N1"), row("N 1")});
    EXPECT_EQ(r.outcome, ImportResult::Imported);
    // Three new numbers that differ in case or in a blank, plus the N2 inserted at the start.
    EXPECT_EQ(count(), 4);
}

// A reader number held by no reader but by the deposit movements of one who
// returned the card is refused; the movements stay as they were.
class ReaderImport : public ImportMembers {};
// The parameter 2 picks the reader case. A fixture of its own keeps this test from running for
// books and periodicals, which have no deposits.
INSTANTIATE_TEST_SUITE_P(Readers, ReaderImport, ::testing::Values(2),
                         [](const testing::TestParamInfo<int>&) { return std::string("reader"); });

TEST_P(ReaderImport, NumbersOfDepartedReadersRefused)
{
    // Stops here if the order of memberCases has changed and position 2 is no longer the reader.
    ASSERT_EQ(m().table, QStringLiteral("reader"));
    // N2 now occurs in the deposit history but not in the reader table, so a check of that table
    // alone would let it through.
    exec(QStringLiteral("INSERT INTO chongzhi (dzbh, dzxm, czje) VALUES ('N2', '孙三', -5)"));
    const ImportResult r = import({header(), row("N1"), row("N2")});
    EXPECT_EQ(r.outcome, ImportResult::RowRefused);
    EXPECT_EQ(r.message, QStringLiteral("要导入的EXCEL数据中，第3行的读者编号仍留有已退卡或已删除读者的押金充退等历史记录，"
                                        "不能再给其他读者使用，请检查！"));
    EXPECT_EQ(count(), 0);
    // Joins the three columns into one text, which also shows that there is still a single such
    // movement with its amount of -5.
    EXPECT_EQ(scalar(QStringLiteral("SELECT dzbh || dzxm || czje FROM chongzhi")).toString(), QStringLiteral("N2孙三-5"));
}

TEST_P(ImportMembers, EveryCaptionCheckedBeforeAnyRow)
{
    // Leaves out one caption at a time. The last row has a quote in its number and would be
    // refused too, so getting the caption message shows that the header is checked first.
    for (const QString& missing : m().captions) {
        QStringList captions = m().captions;
        captions.removeAll(missing);
        const ImportResult r = import({header(captions), row("N1", {}, captions), row("N'2", {}, captions)});
        EXPECT_EQ(r.outcome, ImportResult::MissingCaption);
        EXPECT_EQ(r.message, QStringLiteral("要导入的EXCEL数据中缺少“%1”列，不能导入！").arg(missing));
    }
    // Captions are trimmed and matched without the case of Latin letters.
    QVariantList h = header();
    // Turns "ISBN号" into " isbn号 ", for example, and still expects the import to succeed.
    for (QVariant& v : h)
        v = QStringLiteral(" ") + v.toString().toLower() + QStringLiteral(" ");
    EXPECT_EQ(import({h, row("N1")}).outcome, ImportResult::Imported);
    EXPECT_EQ(count(), 1);
}

TEST_P(ImportMembers, NoFileOrEmptySheet)
{
    // The message must name the file that could not be read.
    ImportResult r = runImport(dm().FDCon1, m(), folder() + QStringLiteral("/none.xls"));
    EXPECT_EQ(r.outcome, ImportResult::Unreadable);
    EXPECT_TRUE(r.message.contains(QStringLiteral("none.xls")));
    // A sheet with captions but no data counts as empty, just like one with no rows.
    EXPECT_EQ(import({header()}).outcome, ImportResult::EmptySheet);
    EXPECT_EQ(import({}).outcome, ImportResult::EmptySheet);
    EXPECT_EQ(count(), 0);
}

TEST_P(ImportMembers, CountsAndRowsWrittenColumnByColumn)
{
    QVector<QVariantList> rows{header()};
    // The third and seventh rows get no number, which leaves 8 of 10 to import and 2 to discard.
    for (int i = 1; i <= 10; ++i)
        rows << row(i == 3 || i == 7 ? QString() : QStringLiteral("N%1").arg(i));
    const ImportResult r = import(rows);
    ASSERT_EQ(r.outcome, ImportResult::Imported) << r.message.toStdString();
    EXPECT_EQ(r.imported, 8);
    EXPECT_EQ(r.discarded(), 2);
    EXPECT_EQ(r.successText(), QStringLiteral("数据导入成功！本次共导入正确数据 8 条，摒弃 2条。"));
    EXPECT_EQ(count(), 8);
    for (auto it = mc().written.begin(); it != mc().written.end(); ++it) {
        // The values are written column by column but checked on the stored row N1, so a value put
        // into the wrong column shows up under that column's name.
        const QVariant got = scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'N1'")
                                        .arg(it.key(), m().table, m().numberField));
        // NULL is checked apart, because an empty text would otherwise look the same. Numbers are
        // compared by value, so 5 and 5.0 agree; the rest is compared as text.
        if (!it.value().isValid())
            EXPECT_TRUE(got.isNull()) << it.key().toStdString();
        else if (it.value().typeId() == QMetaType::Double || it.value().typeId() == QMetaType::Int)
            EXPECT_DOUBLE_EQ(got.toDouble(), it.value().toDouble()) << it.key().toStdString();
        else
            EXPECT_EQ(got.toString(), it.value().toString()) << it.key().toStdString();
    }
}

TEST_P(ImportMembers, NothingLeftWhenAnInsertFailsPartWay)
{
    // The trigger lets three inserts through and aborts at N4. This is an error the checks before
    // it can't foresee, so it tests the undoing of inserts already made.
    exec(QStringLiteral("CREATE TRIGGER stop_n4 BEFORE INSERT ON %1 WHEN NEW.%2 = 'N4' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
             .arg(m().table, m().numberField));
    const ImportResult r = import({header(), row("N1"), row("N2"), row("N3"), row("N4"), row("N5")});
    EXPECT_EQ(r.outcome, ImportResult::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("disk full")));
    EXPECT_EQ(count(), 0);
}

// The checked rows wait in a temporary file between the passes; one that
// comes back short must not end as a smaller import reported as a success.
// The file may have no name (O_TMPFILE): it is found among the open files.
class TruncateRowFile : public ImportObserver {
public:
    // The links in /proc point to resolved paths, so the folder is resolved too; a symbolic link
    // in its path would otherwise keep the file from being found.
    explicit TruncateRowFile(const QString& dir) : dir_(QDir(dir).canonicalPath()) {}
    void stage(Stage s, int) override { inserting_ = s == Inserting; }
    // Acts once, at the first progress report of the inserting stage. By then the rows have been
    // written to the file but not yet all read back.
    void progress(int) override
    {
        if (!inserting_ || done_)
            return;
        done_ = true;
        // An unnamed or deleted file appears as a link to a path that doesn't exist. Qt lists such
        // links only when QDir::System is set.
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
            if (!fd.symLinkTarget().startsWith(dir_ + u'/'))
                continue;
            // Entries in this folder are named after the descriptor number, so the name can be
            // used for fstat and ftruncate directly.
            const int n = fd.fileName().toInt();
            struct stat st {};
            ASSERT_EQ(::fstat(n, &st), 0);
            // Kept for the test, which needs to know that the file was large enough for the cut to
            // matter.
            sizeBefore = st.st_size;
            ASSERT_EQ(::ftruncate(n, 0), 0);
            ++files;
        }
    }
    qint64 sizeBefore = 0;
    int files = 0;

private:
    QString dir_;
    bool inserting_ = false;
    bool done_ = false;
};

// Uses the plain fixture because one kind of import is enough here.
TEST_F(Fixture, ImportFailsWhenItsRowFileComesBackShort)
{
    const ImportMember& m = memberCases()[0].member();
    QVector<QVariantList> rows{QVariantList(m.captions.begin(), m.captions.end())};
    // Many rows are needed so that part of them is still in the file, not in a read buffer, when
    // it is cut.
    for (int i = 1; i <= 20000; ++i) {
        QVariantList r;
        for (const QString& c : m.captions)
            r << (c == m.numberCaption ? QVariant(QStringLiteral("N%1").arg(i)) : memberCases()[0].good.value(c));
        rows << r;
    }
    const QString path = folder() + QStringLiteral("/sheet.xlsx");
    ASSERT_TRUE(zorvik_test::writeSheet(path, rows));

    const QString tmp = folder() + QStringLiteral("/tmp");
    // The folder must exist before the observer is made, since canonicalPath gives an empty string
    // for one that doesn't.
    ASSERT_TRUE(QDir().mkpath(tmp));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Sends the import's temporary files to a folder of this test, so the observer can tell them
    // from other open files.
    qputenv("TMPDIR", tmp.toLocal8Bit());
    TruncateRowFile observer(tmp);
    const ImportResult r = runImport(dm().FDCon1, m, path, &observer);
    qputenv("TMPDIR", oldTmp);

    // If no file was found, nothing was cut and the result below would prove nothing.
    ASSERT_EQ(observer.files, 1);
    ASSERT_GT(observer.sizeBefore, 1 << 20) << "the rows must fill more than one block of the file";
    EXPECT_EQ(r.outcome, ImportResult::Failed);
    // The message must come from the reading of the rows, not from some other error that also ends
    // in Failed.
    EXPECT_TRUE(r.message.contains(QStringLiteral("无法读取临时文件中要导入的数据。"))) << r.message.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ") + m.table).toLongLong(), 0);
}

// A sheet row of inline strings, numbers and days (style 1): a QByteArray
// is a cell's XML as it stands.
QByteArray rowXml(const QVariantList& cells, const QByteArray& attributes = {})
{
    QByteArray xml = "<row" + attributes + ">";
    for (const QVariant& v : cells) {
        // The type of the value decides the kind of cell. Raw XML passes unchanged, which is how
        // the tests below place cells that a normal writer would not produce.
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            xml += v.toByteArray();
            break;
        case QMetaType::QString:
            // Inline strings keep the text inside the sheet, so no table of shared strings is
            // needed. Escaping keeps quotes and angle brackets from breaking the XML.
            xml += "<c t=\"inlineStr\"><is><t>" + v.toString().toHtmlEscaped().toUtf8() + "</t></is></c>";
            break;
        case QMetaType::QDate:
            // Excel stores a day as a number counted from 1899-12-30, so 2015-03-09 becomes 42072.
            xml += "<c s=\"1\"><v>" + QByteArray::number(QDate(1899, 12, 30).daysTo(v.toDate())) + "</v></c>";
            break;
        default:
            // An invalid value becomes an empty cell, which keeps the cells after it in their
            // columns.
            xml += v.isValid() ? "<c><v>" + v.toByteArray() + "</v></c>" : "<c/>";
        }
    }
    return xml + "</row>";
}

// Sheets made to overflow or to exhaust the memory: the import either
// imports what is there or refuses with a message, the database as it was,
// the memory within 1 GB.
TEST_F(Fixture, HostileSheetsImportedOrRefusedWithinBoundedMemory)
{
    const MemberCase& book = memberCases()[0];
    const ImportMember& m = book.member();
    QVariantList captions(m.captions.begin(), m.captions.end());
    // Like ImportMembers::row for a test without that fixture, except that the number can't be
    // overridden.
    const auto good = [&](const QString& number, const QMap<QString, QVariant>& overrides = {}) {
        QVariantList r;
        for (const QString& c : m.captions)
            r << (c == m.numberCaption ? QVariant(number) : overrides.value(c, book.good.value(c)));
        return r;
    };
    // The sheet is kept in pieces so that a case can put a dimension element before the data or
    // add its own rows.
    const QByteArray head = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    const QByteArray data = "<sheetData>" + rowXml(captions);
    const QByteArray tail = "</sheetData></worksheet>";
    QByteArray wideRows;
    // XFD is the last of the 16384 columns a sheet can have. Rows filled up to it would make about
    // 49 million cells for 3000 rows, far more than the limit leaves room for, so the gap has to
    // be skipped.
    for (int i = 1; i <= 3000; ++i)
        wideRows += rowXml(good(QStringLiteral("W%1").arg(i)) << QByteArray("<c r=\"XFD1\"/>"));
    using zorvik_test::XlsxPart;
    // The numbers sit on limits. 2147483647 is the largest signed 32-bit integer, so counting on
    // to the next row would overflow. Day 2958465 is 9999-12-31 in the usual system but lies 1462
    // days later in the 1904 one. The styles repeat a part of about 1 MB 1200 times, well past the
    // 256 MB allowed. A false dimension alone is no reason to refuse the file.
    const struct {
        const char* what;
        QByteArray sheet;
        bool dates1904;
        QVector<XlsxPart> more; // parts replaced
        ImportResult::Outcome outcome;
        const char* message; // part of the message
        int rows;            // in the table after
    } cases[] = {
        {"dimensions of two billion rows",
         head + R"(<dimension ref="A1:Q2147483647"/>)" + data + rowXml(good("N1")) + rowXml(good("N2")) + tail, false, {},
         ImportResult::Imported, "", 2},
        {"a row numbered past the sheet, then one counted on",
         head + data + rowXml(good("N1"), R"( r="2147483647")") + rowXml(good("N2")) + tail, false, {},
         ImportResult::Unreadable, "工作表的行号2147483647超出了工作表的范围", 0},
        {"a day past 9999-12-31 in the 1904 system",
         head + data + rowXml(good("N1", {{QStringLiteral("登记日期"), QByteArray(R"(<c s="1"><v>2958465</v></c>)")}}))
             + tail,
         true, {}, ImportResult::RowRefused, "第2行的登记日期格式不是日期型", 0},
        {"rows as wide as the sheet", head + data + wideRows + tail, false, {}, ImportResult::Imported, "", 3000},
        {"styles inflating to 1.2 GB", head + data + rowXml(good("N1")) + tail, false,
         {{QStringLiteral("xl/styles.xml"), "<styleSheet>", "<a b=\"" + QByteArray(1 << 20, 'x') + "\"/>", 1200,
           "</styleSheet>"}},
         ImportResult::Unreadable, "“xl/styles.xml”解压后超过256 MB", 0},
    };
    const QString path = folder() + QStringLiteral("/hostile.xlsx");
    for (const auto& c : cases) {
        // Each case names the full row count it expects, so the table is emptied first.
        exec(QStringLiteral("DELETE FROM book"));
        // Starts from a complete workbook and exchanges the parts the case names, so that just the
        // intended spot is unusual.
        auto parts = zorvik_test::workbookParts(c.sheet, c.dates1904);
        for (const XlsxPart& p : c.more)
            parts = zorvik_test::replacePart(parts, p);
        QFile::remove(path);
        ASSERT_TRUE(zorvik_test::writeXlsx(path, parts)) << c.what;
        // The file itself stays under 10 MB, so its size on disk gives no warning of what it
        // unpacks to.
        ASSERT_LT(QFileInfo(path).size(), 10 << 20) << c.what;
        // The limit is 1 GiB of address space. The function hands back bytes, so outcome and
        // message are joined with a bar between them.
        const auto run = zorvik_test::runWithAddressSpaceLimit(qint64(1) << 30, [&] {
            const ImportResult r = runImport(dm().FDCon1, m, path);
            return QByteArray::number(int(r.outcome)) + '|' + r.message.toUtf8();
        });
        // Running out of memory or crashing shows here, with the way it ended, before the result
        // is looked at.
        EXPECT_TRUE(run.finished) << c.what << ": " << run.how.toStdString();
        const QString result = QString::fromUtf8(run.result);
        // The bar belongs to the comparison, so outcome 1 can't be mistaken for 10.
        EXPECT_TRUE(result.startsWith(QString::number(c.outcome) + u'|')) << c.what << ": " << result.toStdString();
        EXPECT_TRUE(result.contains(QString::fromUtf8(c.message))) << c.what << ": " << result.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM book")).toInt(), c.rows) << c.what;
    }
}

// The .xls workbook is read by a helper program; here a script stands in for
// it, sending a stream and then ending as each case says. Whatever goes wrong
// with it, the import refuses the file by name and writes nothing.
class XlsHelperStandIn : public Fixture {
protected:
    void TearDown() override
    {
        // Both settings belong to the program, not to the fixture, and would otherwise carry over
        // into the tests that follow.
        setXlsReaderProgram(QString());
        setXlsReaderTimeLimit(0);
        Fixture::TearDown();
    }

    // The stream of a sheet with the book import's captions and one good row
    // numbered `number`.
    static std::string bookStream(const QString& number)
    {
        const MemberCase& mc = memberCases()[0];
        const QStringList& captions = mc.member().captions;
        std::string s;
        xlsstream::Writer w(&s);
        // Announces two rows, the captions and one book, and as many columns as there are
        // captions.
        w.sheet(false, 2, std::uint32_t(captions.size()));
        w.row(0);
        for (int c = 0; c < captions.size(); ++c)
            w.text(c, captions[c].toStdString());
        w.row(1);
        for (int c = 0; c < captions.size(); ++c) {
            // The number column has no entry in the good row and is filled from the argument.
            const QVariant v = captions[c] == mc.member().numberCaption ? QVariant(number) : mc.good.value(captions[c]);
            // Sends days as ISO text and numbers as doubles, so the import meets the same kinds of
            // value as from a real sheet.
            if (v.typeId() == QMetaType::QDate)
                w.date(c, v.toDate().toString(Qt::ISODate).toStdString());
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                w.number(c, v.toDouble());
            else
                w.text(c, v.toString().toStdString());
        }
        // Marks the end of the stream. Without it, data cut off at a cell boundary could pass for
        // a complete sheet.
        w.end();
        return s;
    }

    // Installs a shell script as the reader program: it sends the given bytes, then runs the given
    // command, whose exit status becomes its own.
    void standIn(const std::string& stream, const QString& then)
    {
        // The bytes go through a file because the stream is binary and could not be written into
        // the script text.
        const QString streamPath = folder() + QStringLiteral("/stream.bin");
        QFile f(streamPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(stream.data(), qint64(stream.size()));
        // Closed so that the bytes are on disk before the script reads them.
        f.close();
        const QString script = folder() + QStringLiteral("/helper.sh");
        QFile s(script);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
        s.write(QStringLiteral("#!/bin/sh\ncat '%1'\n%2\n").arg(streamPath, then).toUtf8());
        s.close();
        // The file must be executable to be started as a program.
        ASSERT_TRUE(s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        setXlsReaderProgram(script);
    }
};

// Counts the calls that keep the caller informed while the helper is being waited for.
class Ticks : public ImportObserver {
public:
    void stage(Stage, int) override {}
    void progress(int) override {}
    void tick() override { ++ticks; }
    int ticks = 0;
};

TEST_F(XlsHelperStandIn, CrashHangOrBadStreamRefusedAndNothingWritten)
{
    // The Chinese name shows that the message gives the file name correctly. The script ignores
    // its arguments, so the row comes from the prepared stream, not from this workbook.
    const QString workbook = folder() + QStringLiteral("/损坏.xls");
    ASSERT_TRUE(QFile::copy(zorvik_test::sourcePath(QStringLiteral("tests/fixtures/import/rows.xls")), workbook));
    const QString refused = QStringLiteral("无法读取该Excel文件“损坏.xls”：");
    struct Case {
        const char* what;
        bool whole;     // the whole stream sent, or only its first half
        const char* then;
        int timeLimit;  // ms; 0: the default
        QString reason; // empty: imported
    };
    const Case cases[] = {
        {"a whole stream", true, "exit 0", 0, {}},
        {"a crash", false, "ulimit -c 0; kill -SEGV $$", 0, QStringLiteral("读取时意外中断，文件可能已损坏。")},
        {"an error after the whole stream", true, "exit 3", 0, QStringLiteral("读取时意外中断，文件可能已损坏。")},
        {"a hang", false, "exec sleep 600", 300, QStringLiteral("读取超过1秒仍未完成，文件可能已损坏。")},
        {"a stream cut short", false, "exit 0", 0, QStringLiteral("读取到的数据不完整或有误，文件可能已损坏。")},
        {"bytes after the end", true, "printf x", 0, QStringLiteral("读取到的数据不完整或有误，文件可能已损坏。")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new number each time: the book from the first case stays in the table, and its number
        // would be refused as a duplicate.
        const std::string stream = bookStream(QStringLiteral("N%1").arg(++n));
        // Half of the stream ends before its end mark, whatever the command afterwards returns.
        standIn(c.whole ? stream : stream.substr(0, stream.size() / 2), QString::fromLatin1(c.then));
        setXlsReaderTimeLimit(c.timeLimit);
        // The table isn't emptied between cases, so the difference counts, not the total.
        const qint64 before = scalar(QStringLiteral("SELECT count(*) FROM book")).toLongLong();
        Ticks ticks;
        const ImportResult r = runImport(dm().FDCon1, bookImport(), workbook, &ticks);
        const qint64 after = scalar(QStringLiteral("SELECT count(*) FROM book")).toLongLong();
        // Expected in all cases, the hang included, so the caller gets a turn even when no data
        // arrives.
        EXPECT_GT(ticks.ticks, 0) << c.what;
        if (c.reason.isEmpty()) {
            EXPECT_EQ(r.outcome, ImportResult::Imported) << c.what << ": " << r.message.toStdString();
            EXPECT_EQ(after, before + 1) << c.what;
        } else {
            EXPECT_EQ(r.outcome, ImportResult::Unreadable) << c.what;
            // Compared in full, so each kind of failure must give its own reason after the file's
            // name.
            EXPECT_EQ(r.message, refused + c.reason) << c.what;
            EXPECT_EQ(after, before) << c.what;
        }
    }
    // A helper that can't be started at all is told apart from one that fails while reading.
    setXlsReaderProgram(folder() + QStringLiteral("/none"));
    const ImportResult r = runImport(dm().FDCon1, bookImport(), workbook);
    EXPECT_EQ(r.outcome, ImportResult::Unreadable);
    EXPECT_TRUE(r.message.startsWith(refused + QStringLiteral("无法启动读取程序"))) << r.message.toStdString();
}

// A damaged workbook on which FreeXL crashes: the helper crashes, not the
// program.
TEST_F(Fixture, WorkbookThatCrashesItsReaderRefused)
{
    // No script is set here, so the real helper reads the file. Its crash must give the same
    // message as the simulated one and leave the test process running.
    const ImportResult r = runImport(dm().FDCon1, bookImport(),
                                     zorvik_test::sourcePath(QStringLiteral("tests/fixtures/import/freexl-crash.xls")));
    EXPECT_EQ(r.outcome, ImportResult::Unreadable);
    EXPECT_EQ(r.message, QStringLiteral("无法读取该Excel文件“freexl-crash.xls”：读取时意外中断，文件可能已损坏。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM book")).toLongLong(), 0);
}

// Runs the shared tests for positions 0, 1 and 2 and names them after the cases. The end of the
// range is not included, so a fourth case would need it raised to 4.
INSTANTIATE_TEST_SUITE_P(Three, ImportMembers, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return memberCases()[i.param].name; });

} // namespace
