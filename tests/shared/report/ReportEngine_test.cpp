/*
 * Runs the report templates through the same steps as a print: load a .fr3 file, put the window's
 * values into its named objects, then lay the dataset's rows out into pages. The first tests use
 * templates from the source tree with made-up rows, or small XML texts. The ReportFilesTest cases
 * write their own files into a temporary program folder, and the last fixtures read rows from a
 * database. A table of prints ties each template to the columns it may use, so a field renamed on
 * either side shows up as a problem in the prepared report.
 */
#include "shared/report/ReportEngine.h"
#include "shared/report/ReportFiles.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

// Runs of spaces count as one break, so a list can be spaced freely without yielding an empty
// column name.
QStringList cols(const char* spaced) { return QString::fromLatin1(spaced).split(u' ', Qt::SkipEmptyParts); }

// The columns each printing window hands to its templates.
const QStringList bookGrid = cols("tsbh tsmc isbn yzz flh tslb cbs cbrq tsjg tskb tsyz tsys fujian cfsj jccs djrq djr nrty zt");
const QStringList bookAll = cols("id tsbh tsmc pyjm yzz isbn cbs cbrq flh tslb tsjg tskb tsyz tsys fujian cfsj jccs nrty djrq djr zt");
const QStringList qikanGrid = cols("qkbh qkmc issn zhubian flh flmc cbs qkkc zkcs cbzq qkjg kaiben yuzhong pages fujian cfsj jccs djrq djr nrty zt");
const QStringList qikanAll = cols("id qkbh qkmc pyjm issn zhubian flh flmc cbs qkkc zkcs cbzq kaiben yuzhong pages fujian qkjg cfsj jccs nrty djrq djr zt");
const QStringList readerGrid = cols("dzbh dzxm pyjm dzxb dzlb zt dzbm lxdh syyj bcjs ljjs cqcs regdate zhjsrq bz");
const QStringList readerAll = cols("id dzbh dzxm pyjm dzxb dzlb dzbm regdate lxdh syyj bcjs ljjs cqcs zt pic_type photo bz zhjsrq");
const QStringList lentToday = cols("jsrq jsjsr dzbh dzxm dzxb dzlb dzbm tsbh tsmc isbn tsjg yzz fujian cbs xjrq xjjsr yhrq tszt");
const QStringList lentqikanToday = cols("jcrq jcjsr dzbh dzxm dzxb dzlb dzbm qkbh qkmc issn qkjg zhubian fujian cbs xjrq xjjsr yhrq qkzt");
const QStringList overdueBook = cols("jsrq jsjsr dzbh dzxm dzxb dzlb dzbm tsbh tsmc isbn tsjg yzz fujian cbs xjrq xjjsr yhrq tszt cqts cqfk");
const QStringList overdueQikan = cols("jcrq jcjsr dzbh dzxm dzxb dzlb dzbm qkbh qkmc issn qkjg zhubian fujian cbs xjrq xjjsr yhrq qkzt cqts cqfk");
const QStringList lostBook = cols("clrq cljsr tsbh tsmc isbn yzz tsjg dzbh dzxm dzxb dzlb dzbm jsrq jsjsr yhrq fkje fjzf");
const QStringList lostQikan = cols("clrq cljsr qkbh qkmc issn zhubian qkjg dzbh dzxm dzxb dzlb dzbm jcrq jcjsr yhrq fkje fjzf");
const QStringList fakuanGrid = cols("fkyy fkrq fjzf fkje fkjsr dzbh dzxm dzxb dzlb dzbm zlid zlmc isbn_issn yzz price zllb jcrq jcjsr yhrq shrq ghjsr");
const QStringList readerLoans = cols("jsrq jsjsr dzbh dzxm dzxb dzlb dzbm tsbh tsmc isbn tsjg yzz fujian cbs xjrq xjjsr yhrq tszt sfzx");
const QStringList readerQikanLoans = cols("jcrq jcjsr dzbh dzxm dzxb dzlb dzbm qkbh qkmc issn qkjg zhubian fujian cbs xjrq xjjsr yhrq qkzt sfzx");
// A dataset with the number column alone. It also goes in front of some of the full column lists,
// to stand for prints whose rows carry this extra column.
const QStringList scratch = cols("tsbh");

// Joins without removing duplicates: scratch with bookAll holds tsbh twice, and fixtureRows then
// makes a cell for both.
QStringList plus(const QStringList& a, const QStringList& b) { return a + b; }

// Every cell but photo is its column's name with the row number from 1, so flh in the second row
// reads "flh2" and a printed text can be traced to its source. The photo cell holds empty bytes. A
// count of 0 gives the columns with no rows.
ReportDataset fixtureRows(const QStringList& columns, int count)
{
    ReportDataset d;
    d.columns = columns;
    for (int r = 0; r < count; ++r) {
        QVariantList row;
        for (const QString& c : columns)
            row << (c == QLatin1String("photo") ? QVariant(QByteArray()) : QVariant(c + QString::number(r + 1)));
        d.rows << row;
    }
    return d;
}

// One print as a window starts it. The same template may stand in several entries, because
// different windows hand it different columns.
struct Printing {
    const char* name;
    QStringList columns;
    // Keyed by object name. For a text object the value is the text to show; for a barcode or a
    // picture it is the name of the field to read, as in BarCode1 with tsbh.
    ReportValues values;
};

// Both halves are read as UTF-8, since the texts are Chinese; Latin-1, as used for the column
// lists, would garble them.
ReportValues values(std::initializer_list<std::pair<const char*, const char*>> list)
{
    ReportValues v;
    for (const auto& [k, val] : list)
        v.insert(QString::fromUtf8(k), QString::fromUtf8(val));
    return v;
}

// Every print of every window: the template, the columns its window binds,
// the objects it fills.
const std::vector<Printing>& printings()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<Printing> all = {
        {"book", bookGrid, values({{"Meo_hj", "  共打印记录数：3"}, {"Meo_title", "今日新增图书资料"}})},
        {"book_barcode", bookGrid, values({{"BarCode1", "tsbh"}, {"Meo_tsgname", "岚舟图书馆"}})},
        {"book_barcode", scratch, values({{"BarCode1", "tsbh"}, {"Meo_tsgname", "岚舟图书馆"}})},
        {"book_bq1", bookGrid, {}}, {"book_bq2", bookGrid, {}}, {"book_bq3", bookGrid, {}},
        {"book_bq1", plus(scratch, bookAll), {}}, {"book_bq2", plus(scratch, bookAll), {}},
        {"book_bq3", plus(scratch, bookAll), {}},
        {"qikan", qikanGrid, values({{"Meo_hj", "  共打印记录数：3"}, {"Meo_title", "今日新增期刊资料"}})},
        {"qikan_barcode", qikanGrid, values({{"BarCode1", "qkbh"}, {"Meo_tsgname", "岚舟图书馆"}})},
        {"qikan_barcode", scratch, values({{"BarCode1", "tsbh"}, {"Meo_tsgname", "岚舟图书馆"}})},
        {"qikan_bq1", qikanGrid, {}}, {"qikan_bq2", qikanGrid, {}}, {"qikan_bq3", qikanGrid, {}},
        {"qikan_bq1", plus(scratch, qikanAll), {}}, {"qikan_bq2", plus(scratch, qikanAll), {}},
        {"qikan_bq3", plus(scratch, qikanAll), {}},
        {"reader", readerGrid, values({{"Meo_hj", "  共打印记录数：3"}})},
        {"reader_barcode", readerGrid, values({{"BarCode1", "dzbh"}})},
        {"reader_barcode", scratch, values({{"BarCode1", "tsbh"}})},
        {"reader_jsz", plus(readerGrid, cols("photo")), values({{"BarCode1", "dzbh"}, {"Picture1", "photo"}})},
        {"reader_jsz", plus(scratch, readerAll), values({{"BarCode1", "dzbh"}, {"Picture1", "photo"}})},
        {"lentbook", lentToday, values({{"Meo_hj", "  共打印记录数：3"}, {"Meo_title", "今日借出图书资料"}})},
        {"lentqikan", lentqikanToday, values({{"Meo_hj", "  共打印记录数：3"}, {"Meo_title", "今日借出期刊资料"}})},
        {"lentbookchaoqi", overdueBook, values({{"Meo_hj", "    共打印记录数：3"}})},
        {"lentqikanchaoqi", overdueQikan, values({{"Meo_hj", "    共打印记录数：3"}})},
        {"lostbook", lostBook, values({{"Meo_hj", "    共打印记录数：3"}})},
        {"lostqikan", lostQikan, values({{"Meo_hj", "    共打印记录数：3"}})},
        {"zhuxiaobook", plus(cols("zxrq zxjsr zxyy bz"), bookGrid), values({{"Meo_hj", "    共打印记录数：3"}})},
        {"zhuxiaoqikan", plus(cols("zxrq zxjsr zxyy bz"), qikanGrid), values({{"Meo_hj", "    共打印记录数：3"}})},
        {"chongzhi", cols("czrq dzbh dzxm dzxb dzlb dzbm czje czjsr shuming"), values({{"Meo_hj", "  共打印记录数：3"}})},
        {"fakuan", fakuanGrid, {}},
        {"fakuan", plus(cols("id"), fakuanGrid), values({{"Meo_hj", "    共有记录数：3条"}})},
        {"readerlentbookinfo", readerLoans, values({{"Meo_title", "当前读者的图书借阅情况"}, {"Meo_hj", "  共有记录数：3"}})},
        {"readerlentqikaninfo", readerQikanLoans, values({{"Meo_title", "当前读者的期刊借阅情况"}, {"Meo_hj", "  共有记录数：3"}})},
        {"booklentcs", cols("tsbh tsmc isbn yzz flh tslb tsjg jccs djrq"), values({{"Meo_title", "借出次数在前10名的图书"}, {"Meo_date", ""}})},
        {"qikanlentcs", cols("qkbh qkmc issn zhubian flh flmc qkjg jccs djrq"), values({{"Meo_title", "借出次数在前10名的期刊"}, {"Meo_date", ""}})},
        {"readerlentcs", cols("dzbh dzxm dzxb dzlb zt dzbm lxdh ljjs regdate syyj"), values({{"Meo_title", "累计借书在前10名的读者"}, {"Meo_date", "统计时间段：从 2026-01-01 到 2026-12-17"}})},
        {"readerlb_lentcs", cols("lbmc ljjy"), values({{"Meo_title", "读者类别累计借阅前10名"}, {"Meo_date", ""}})},
        {"readerbm_lentcs", cols("bmmc ljjy"), values({{"Meo_title", "读者单位或部门累计借阅前10名"}, {"Meo_date", ""}})},
        {"readersex_lentcs", cols("dzxb ljjy"), values({{"Meo_title", "读者性别累计借阅前10名"}, {"Meo_date", ""}})},
        {"booklb_tongji", cols("flmc tszsl tszje jczcs ltl jczsl gczsl"), values({{"Meo_Date", ""}, {"Meo_ltl_tj", "12.50%"}})},
        {"qikanlb_tongji", cols("flmc qkzsl qkzje jczcs ltl jczsl gczsl"), values({{"Meo_Date", ""}, {"Meo_ltl_tj", "0.00%"}})},
    };
    return all;
}

// Reads from the source tree, not from the program folder that ReportFilesTest redirects. A
// template that fails to load is reported by name, and the test then carries on with what t holds.
ReportTemplate shipped(const QString& name)
{
    ReportTemplate t;
    QString err;
    EXPECT_TRUE(ReportTemplate::load(zorvik_test::sourcePath(QStringLiteral("data/report/%1.fr3").arg(name)), &t, &err))
        << name.toStdString() << ": " << err.toStdString();
    return t;
}

// The order matters: fillObjects changes the template in place, and prepareReport lays out what it
// finds there, so values filled in afterwards would not reach the pages.
PreparedReport prepareShipped(const QString& name, const ReportDataset& data, const ReportValues& v)
{
    ReportTemplate t = shipped(name);
    fillObjects(t, v);
    return prepareReport(t, data);
}

} // namespace

TEST(ReportTemplates, EveryPrintHasItsTemplateAndEveryFieldIsInItsDataset)
{
    QSet<QString> used;
    for (const Printing& p : printings()) {
        const QString name = QString::fromLatin1(p.name);
        used.insert(name);
        // An empty list must print as cleanly as a full one: no problems, and at least one page.
        // Running with 0 rows also shows that missing fields are not blamed on missing data.
        for (int rows : {0, 3}) {
            const PreparedReport r = prepareShipped(name, fixtureRows(p.columns, rows), p.values);
            EXPECT_TRUE(r.problems.isEmpty()) << p.name << " with " << rows << " rows: "
                                              << r.problems.join(u"; ").toStdString();
            EXPECT_GE(r.pageCount(), 1) << p.name;
        }
    }
    // Every file shipped is printed by some window, and there are the 33.
    const QStringList files = QDir(zorvik_test::sourcePath(QStringLiteral("data/report")))
                                  .entryList({QStringLiteral("*.fr3")}, QDir::Files);
    // Three checks together make the two sets equal. There are 33 files, each is named in the
    // table, and the table has 33 different names, so no entry can stand for a template outside
    // the folder. Adding a template means adding its print to the table and raising both numbers.
    EXPECT_EQ(files.size(), 33);
    for (const QString& f : files)
        EXPECT_TRUE(used.contains(QFileInfo(f).completeBaseName())) << f.toStdString();
    EXPECT_EQ(used.size(), 33);
}

TEST(ReportTemplates, FilledObjectsShowTheWindowsTextAsItStands)
{
    const PreparedReport r = prepareShipped(QStringLiteral("book"), fixtureRows(bookGrid, 2),
                                            values({{"Meo_title", "今日新增图书资料[x]"}, {"Meo_hj", "  共打印记录数：2"}}));
    // Stops the test here if the title is missing, because first() may not be called on an empty
    // list.
    ASSERT_EQ(r.named(QStringLiteral("Meo_title")).size(), 1);
    // The "[x]" has the form of an expression, yet text handed over by the window is printed
    // literally. If it were evaluated, the brackets would vanish and "x" would turn up among the
    // problems.
    EXPECT_EQ(r.named(QStringLiteral("Meo_title")).first().text, QStringLiteral("今日新增图书资料[x]"));
    EXPECT_EQ(r.named(QStringLiteral("Meo_hj")).first().text, QStringLiteral("  共打印记录数：2"));
    EXPECT_TRUE(r.problems.isEmpty());
}

TEST(ReportTemplates, AnObjectTheTemplateLacksIsSkipped)
{
    // The spine labels have neither Meo_hj nor a barcode.
    const PreparedReport r = prepareShipped(QStringLiteral("book_bq1"), fixtureRows(bookGrid, 2),
                                            values({{"Meo_hj", "  共打印记录数：2"}, {"BarCode1", "tsbh"}}));
    // Values for absent objects are dropped silently, so a window can pass the same set to
    // templates that differ in their objects.
    EXPECT_TRUE(r.problems.isEmpty());
    EXPECT_TRUE(r.named(QStringLiteral("Meo_hj")).isEmpty());
    EXPECT_TRUE(r.barcodes().isEmpty());
    // With two rows the texts come label by label: both fields of row 1, then both of row 2.
    // Nothing else is printed on the page.
    EXPECT_EQ(r.texts(0), (QStringList{QStringLiteral("flh1"), QStringLiteral("tsbh1"), QStringLiteral("flh2"),
                                       QStringLiteral("tsbh2")}));
}

TEST(ReportTemplates, BarcodeSheetCarriesTheNumbersInOrderFortyToAPage)
{
    ReportDataset d;
    d.columns = scratch;
    QStringList numbers;
    for (int i = 1; i <= 45; ++i) {
        // Pads to six digits, so 1 becomes TS000001. The list is kept as the expected barcode
        // order as well as being the data.
        numbers << QStringLiteral("TS%1").arg(i, 6, 10, QLatin1Char('0'));
        d.rows << QVariantList{numbers.last()};
    }
    const PreparedReport r = prepareShipped(QStringLiteral("book_barcode"), d,
                                            values({{"BarCode1", "tsbh"}, {"Meo_tsgname", "岚舟图书馆"}}));
    EXPECT_EQ(r.barcodes(), numbers);
    // 45 labels at 40 to a page leave 5 for the second page.
    ASSERT_EQ(r.pageCount(), 2);
    EXPECT_EQ(r.objects(0, ObjectKind::Barcode).size(), 40);
    EXPECT_EQ(r.objects(1, ObjectKind::Barcode).size(), 5);
    const QVector<PreparedObject> names = r.named(QStringLiteral("Meo_tsgname"));
    // The library's name is set once in the template but belongs to the repeated label, so it
    // comes out once for each of the 45 rows.
    ASSERT_EQ(names.size(), 45);
    for (const PreparedObject& o : names)
        EXPECT_EQ(o.text, QStringLiteral("岚舟图书馆"));
    // Across, then down: the second label stands right of the first.
    const QVector<PreparedObject> bars = r.objects(0, ObjectKind::Barcode);
    EXPECT_GT(bars[1].rect.left(), bars[0].rect.right());
    EXPECT_DOUBLE_EQ(bars[1].rect.top(), bars[0].rect.top());
    // The fifth label sits under the first, which fixes the sheet at four across. With 40 to a
    // page that makes ten lines of labels.
    EXPECT_GT(bars[4].rect.top(), bars[0].rect.bottom());
    EXPECT_DOUBLE_EQ(bars[4].rect.left(), bars[0].rect.left());
}

TEST(ReportTemplates, ListRepeatsItsHeaderNumbersPagesAndTotals)
{
    ReportDataset d;
    d.columns = bookGrid;
    const int count = 70;
    for (int r = 0; r < count; ++r) {
        QVariantList row;
        // The price is a real number so that it can be formatted and summed; the other cells are
        // texts made from the column name and row number.
        for (const QString& c : bookGrid)
            row << (c == QLatin1String("tsjg") ? QVariant(12.5) : QVariant(c + QString::number(r + 1)));
        d.rows << row;
    }
    const PreparedReport r = prepareShipped(QStringLiteral("book"), d, values({{"Meo_hj", "  共打印记录数：70"}}));
    ASSERT_GE(r.pageCount(), 3);
    const int pages = r.pageCount();
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = r.texts(p);
        EXPECT_TRUE(texts.contains(QStringLiteral("图书编号"))) << p;
        // The footer states the total as well as its own number, so even the first page must show
        // a count known only when the whole list has been laid out.
        EXPECT_TRUE(texts.contains(QStringLiteral("第 %1 页  共 %2 页").arg(p + 1).arg(pages))) << p;
        // Nothing runs into the page footer.
        double footerTop = 1e9, lowest = 0;
        // The footer is recognised by the start of its page number text, and the lowest edge is
        // taken over the other text objects. On a page without that text footerTop keeps its
        // starting value of 1e9, and the check against the paper height then fails.
        for (const PreparedObject& o : r.pages[p].objects) {
            if (o.text.startsWith(QStringLiteral("第 ")))
                footerTop = o.rect.top();
            else if (o.style->kind == ObjectKind::Text)
                lowest = qMax(lowest, o.rect.bottom());
        }
        EXPECT_LE(lowest, footerTop) << p;
        EXPECT_LE(footerTop, r.paperHeight - 10 + 1e-6);
    }
    // 297 is the long side of A4, so this list prints in landscape.
    EXPECT_DOUBLE_EQ(r.paperWidth, 297);
    // No value was passed for Meo_title, so the template's own wording stays. It appears once in
    // the whole report, unlike the column headings, which come on every page.
    EXPECT_EQ(r.named(QStringLiteral("Meo_title")).first().text, QStringLiteral("图书资料列表"));
    EXPECT_EQ(r.named(QStringLiteral("Meo_title")).size(), 1);
    const QStringList last = r.texts(pages - 1);
    EXPECT_TRUE(last.contains(QStringLiteral("875.00"))); // 70 x 12.50
    EXPECT_TRUE(last.contains(QStringLiteral("  共打印记录数：70")));
    EXPECT_TRUE(last.contains(QStringLiteral("70"))); // the row number goes on across pages
    EXPECT_TRUE(r.texts(0).contains(QStringLiteral("12.50")));
}

// prepareReport does not refuse a template with unknown names: it lays out the page and lists what
// it could not find. prepareReportFile, tested further down, turns such a list into a refusal.
TEST(ReportTemplates, UnknownFieldsAndExpressionsAreReportedAndPrintEmpty)
{
    ReportTemplate t;
    QString err;
    ASSERT_TRUE(ReportTemplate::parse(
        "<report name='t'><band type='MasterData' height='5'>"
        "<text x='0' y='0' w='50' h='5'>[frxDBDataset1.\"nope\"]|[Bogus]|[other.\"a\"]|[frxDBDataset1.\"a\"]</text>"
        "<barcode name='BarCode1' field='missing' x='0' y='0' w='30' h='10'/>"
        "</band></report>",
        &t, &err))
        << err.toStdString();
    ReportDataset d;
    d.columns = cols("a");
    d.rows << QVariantList{QStringLiteral("x")};
    const PreparedReport r = prepareReport(t, d);
    // The text has four parts split by bars. The unknown field and the unknown expression give
    // nothing. The third part gives x although its dataset name is unknown, because the field "a"
    // is still found in the rows. The last gives x in the usual way.
    EXPECT_EQ(r.texts(0), QStringList{QStringLiteral("||x|x")});
    // The order is checked too: the barcode's field comes before the text's, although the text
    // stands first in the template.
    EXPECT_EQ(r.problems, (QStringList{QStringLiteral("字段“missing”"), QStringLiteral("字段“nope”"),
                                       QStringLiteral("数据集“other”"), QStringLiteral("表达式“Bogus”")}));
}

TEST(ReportTemplates, AWrittenTemplateReadsBackTheSame)
{
    for (const char* name : {"book", "book_barcode", "reader_jsz", "booklb_tongji"}) {
        const ReportTemplate t = shipped(QString::fromLatin1(name));
        ReportTemplate back;
        QString err;
        ASSERT_TRUE(ReportTemplate::parse(t.toXml(), &back, &err)) << err.toStdString();
        // Comparing the XML covers every attribute that the writer puts out, without listing them
        // here.
        EXPECT_EQ(back.toXml(), t.toXml()) << name;
        EXPECT_EQ(back.bands.size(), t.bands.size());
    }
}

TEST(ReportTemplates, BrokenTemplatesAreRefusedWithAReason)
{
    // In turn: empty input, a wrong root element, an unknown band type, an unknown object, margins
    // of 10 + 10 that use up a page 20 wide, and a file that ends with its elements still open.
    const char* broken[] = {"", "<nothing/>", "<report><band type='Sideways' height='5'/></report>",
                            "<report><band type='MasterData'><circle/></band></report>",
                            "<report><page width='20' height='20' left='10' right='10'/></report>",
                            "<report><band type='MasterData' height='5'>"};
    for (const char* xml : broken) {
        ReportTemplate t;
        QString err;
        EXPECT_FALSE(ReportTemplate::parse(QByteArray(xml), &t, &err)) << xml;
        EXPECT_FALSE(err.isEmpty()) << xml;
    }
}

// Points the program folder, which is shared by the whole process, at a temporary folder for the
// length of one test. Each test starts with that folder empty, so one that writes a template must
// first create the report folder in it. TearDown runs before dir is destroyed, so the setting does
// not outlive the folder.
class ReportFilesTest : public ::testing::Test {
protected:
    void SetUp() override { setProgramFolder(dir.path()); }
    void TearDown() override { setProgramFolder(QString()); }
    QTemporaryDir dir;
};

TEST_F(ReportFilesTest, TemplatesLieInTheReportFolderAndAMissingOneIsNamed)
{
    EXPECT_EQ(reportPath(QStringLiteral("book")), QDir(dir.path()).filePath(QStringLiteral("report/book.fr3")));
    // A name that already ends in .fr3 does not get the ending a second time, while reportPath
    // adds it to the bare name.
    EXPECT_EQ(reportFileName(QStringLiteral("book.fr3")), QStringLiteral("book.fr3"));
    EXPECT_FALSE(reportExists(QStringLiteral("book")));
    EXPECT_EQ(missingReportMessage(QStringLiteral("book")),
              QStringLiteral("找不到报表文件“book.fr3”，重新安装软件可能会解决问题。"));
    EXPECT_EQ(missingReportTitle(), QStringLiteral("报表文件丢失"));
    PreparedReport r;
    QString err;
    // A missing file comes back as false with a message naming it, so the caller has something to
    // show the user.
    EXPECT_FALSE(prepareReportFile(QStringLiteral("book"), ReportDataset(), {}, &r, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("book.fr3")));
}

// Every number a template holds stays within what the designer allows; one
// beyond refuses the file with its name before anything is laid out.
TEST_F(ReportFilesTest, ANumberBeyondTheDesignersLimitsRefusesTheTemplateByName)
{
    // Each case is a fragment to put inside a report element, with the attribute that the message
    // must name. They cover values too large, negative or zero, as well as nan, inf and a word in
    // place of a number. The column count of 4000000000 is also above the 2147483647 that a signed
    // 32-bit integer can hold.
    struct {
        const char* attribute;
        const char* xml;
    } cases[] = {
        {"decimals", "<band type='MasterData' height='5'><text x='0' y='0' w='9' h='5' decimals='100000000'>[Line#]</text></band>"},
        {"decimals", "<band type='MasterData' height='5'><text x='0' y='0' w='9' h='5' decimals='-2'>x</text></band>"},
        {"size", "<band type='MasterData' height='5'><text x='0' y='0' w='9' h='5' size='1e9'>x</text></band>"},
        {"size", "<font size='0'/>"},
        {"width", "<band type='MasterData' height='5'><line x1='0' y1='0' x2='9' y2='0' width='900'/></band>"},
        {"w", "<band type='MasterData' height='5'><text x='0' y='0' w='1e300' h='5'>x</text></band>"},
        {"x", "<band type='MasterData' height='5'><frame x='nan' y='0' w='9' h='5'/></band>"},
        {"h", "<band type='MasterData' height='5'><barcode field='a' x='0' y='0' w='9' h='inf'/></band>"},
        {"height", "<band type='MasterData' height='99999'/>"},
        {"columns", "<band type='MasterData' height='5' columns='4000000000'/>"},
        {"columns", "<band type='MasterData' height='5' columns='0'/>"},
        {"rows", "<band type='MasterData' height='5' rows='1e12'/>"},
        {"columngap", "<band type='MasterData' height='5' columns='2' columngap='-3'/>"},
        {"width", "<page width='1e308'/>"},
        {"left", "<page left='-1'/>"},
        {"decimals", "<band type='MasterData' height='5'><text x='0' y='0' w='9' h='5' decimals='two'>x</text></band>"},
    };
    // Opening a file for writing does not create its folder, so the folder has to exist first.
    QDir(dir.path()).mkpath(QStringLiteral("report"));
    ReportDataset d;
    d.columns = cols("a");
    d.rows << QVariantList{1.5};
    for (const auto& c : cases) {
        // One file is rewritten for every case. Truncating keeps the tail of a longer earlier case
        // from staying behind, and closing puts the bytes on disk before prepareReportFile reads
        // them.
        QFile f(reportPath(QStringLiteral("huge")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("<report name='huge'>") + c.xml + "</report>");
        f.close();
        PreparedReport r;
        QString err;
        EXPECT_FALSE(prepareReportFile(QStringLiteral("huge"), d, {}, &r, &err)) << c.xml;
        EXPECT_TRUE(err.startsWith(QStringLiteral("报表文件“huge.fr3”"))) << err.toStdString();
        // The equals sign ties the match to an attribute, so a short name such as "w" or "x" is
        // not found by chance inside another word.
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.attribute) + u'=')) << err.toStdString();
        // A refusal leaves the caller's report without pages, so nothing half laid out can be
        // printed.
        EXPECT_EQ(r.pageCount(), 0) << c.xml;
    }
}

// A field the rows lack is named in the refusal, not printed as a blank.
TEST_F(ReportFilesTest, AFieldTheRowsLackIsNamedNotPrintedBlank)
{
    QDir(dir.path()).mkpath(QStringLiteral("report"));
    QFile f(reportPath(QStringLiteral("list")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report name='list'><band type='MasterData' height='5'>"
            "<text x='0' y='0' w='40' h='5'>[frxDBDataset1.\"a\"] [frxDBDataset1.\"tsmc\"]</text></band></report>");
    f.close();
    ReportDataset d;
    d.columns = cols("a");
    d.rows << QVariantList{QStringLiteral("x")};
    PreparedReport r;
    QString err;
    EXPECT_FALSE(prepareReportFile(QStringLiteral("list"), d, {}, &r, &err));
    EXPECT_EQ(err, QStringLiteral("报表文件“list.fr3”用到了数据中没有的内容：字段“tsmc”"));
    // Cells are matched to columns by position, so the name and its value are both added at the
    // end. The same file is then accepted, which shows that only the missing field stood in the
    // way.
    d.columns << QStringLiteral("tsmc");
    d.rows.first() << QStringLiteral("书名");
    ASSERT_TRUE(prepareReportFile(QStringLiteral("list"), d, {}, &r, &err)) << err.toStdString();
    EXPECT_EQ(r.texts(0), QStringList{QStringLiteral("x 书名")});
}


// Needs the database fixture because the library's name is read from a table, not passed in by the
// caller.
class BarcodeSheetValues : public zorvik_test::Fixture {};

TEST_F(BarcodeSheetValues, BindTheNumberAndNameTheLibrary)
{
    // There is no where clause, so every row of zvset gets the name and it does not matter which
    // one is read.
    exec(QStringLiteral("update zvset set tsgmc = :n"), {{QStringLiteral("n"), QStringLiteral("岚舟市图书馆")}});
    const ReportValues v = barcodeSheetValues(dm().FDCon1, QStringLiteral("qkbh"));
    // The field name passes through unchanged as the barcode's binding, so one function serves
    // books, journals and readers.
    EXPECT_EQ(v.value(QStringLiteral("BarCode1")), QStringLiteral("qkbh"));
    EXPECT_EQ(v.value(QStringLiteral("Meo_tsgname")), QStringLiteral("岚舟市图书馆"));
}

// Both tests below fill the book table themselves and read it back through a QueryModel, as a grid
// on screen would.
class SearchedGridDataset : public zorvik_test::Fixture {};

// A grid rewritten by a search carries its values as parameters; printing it
// must run the same statement with the same values.
TEST_F(SearchedGridDataset, PrintsTheSearchedRowsWithTheirParameters)
{
    // Six books go in and five are asked for. TS6 is the row that would show up if the search
    // condition were lost on the way to the print.
    for (const char* n : {"TS1", "TS2", "TS3", "TS4", "TS5", "TS6"})
        exec(QStringLiteral("insert into book (tsbh, tsmc, tsjg, zt) values (:n, :m, 10, '在馆')"),
             {{QStringLiteral("n"), QString::fromLatin1(n)}, {QStringLiteral("m"), QStringLiteral("书")}});
    QueryModel grid(&dm().FDCon1);
    QVariantMap params;
    QStringList marks;
    for (int i = 0; i < 5; ++i) {
        // The keys include the colon here, unlike the names passed to exec above, so each one
        // matches its mark in the statement exactly.
        const QString name = QStringLiteral(":p%1").arg(i);
        params.insert(name, QStringLiteral("TS%1").arg(i + 1));
        marks << name;
    }
    grid.setQuery(QStringLiteral("select * from book where tsbh in (%1)").arg(marks.join(u',')), QStringLiteral("id"),
                  params);
    const ReportDataset d = ReportDataset::fromModel(grid, {});
    ASSERT_EQ(d.rowCount(), 5);
    // Ordering by id gives the rows back as they were inserted, so row 0 is TS1 and row 4 is TS5.
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(d.value(r, QStringLiteral("tsbh")).toString(), QStringLiteral("TS%1").arg(r + 1));
}

// A print reads only the fields its template prints, and a long list's rows
// go through the temporary file: either way every page reads as from all the
// columns held in memory.
TEST_F(SearchedGridDataset, NarrowedAndSpilledRowsPrintTheSamePages)
{
    // The numbers are padded to three digits so that sorting them as text gives the numeric order.
    // Every third book has a null publisher, which shows whether a null survives the temporary
    // file. The prices, 11.25 to 50.25, are exact in binary, so totals cannot differ by rounding.
    for (int i = 1; i <= 40; ++i)
        exec(QStringLiteral("insert into book (tsbh, tsmc, tsjg, cbs, zt) values (:n, :m, :p, :c, '在馆')"),
             {{QStringLiteral("n"), QStringLiteral("TS%1").arg(i, 3, 10, QLatin1Char('0'))},
              {QStringLiteral("m"), QStringLiteral("书名%1").arg(i)},
              {QStringLiteral("p"), 10.25 + i},
              {QStringLiteral("c"), i % 3 ? QVariant(QStringLiteral("出版社")) : QVariant()}});
    QueryModel grid(&dm().FDCon1);
    grid.setQuery(QStringLiteral("select * from book"), QStringLiteral("tsbh desc"));
    // The limit is static and shared with every other dataset in the process, so it is saved here
    // and put back after each use.
    const int spillRows = ReportDataset::spillRows;
    for (const auto& [name, v] : {std::pair{"book", values({{"Meo_hj", "  共打印记录数：40"}})},
                                  std::pair{"book_barcode", values({{"BarCode1", "tsbh"}, {"Meo_tsgname", "馆"}})}}) {
        ReportTemplate t = shipped(QString::fromLatin1(name));
        // Filling comes before reportFields is asked: the barcode's field arrives with these
        // values, so the list of fields to read has to be taken from the filled template.
        fillObjects(t, v);
        const PreparedReport expected = prepareReport(t, ReportDataset::fromModel(grid, {}));
        ASSERT_GE(expected.pageCount(), 1) << name;
        // The first pass keeps the usual limit. The second sets it to 7, well under the 40 rows,
        // so that the temporary file is used without needing a truly long list.
        for (int spill : {spillRows, 7}) {
            ReportDataset::spillRows = spill;
            // Only this call runs under the changed limit. The full dataset read just below for
            // comparison is made under the usual one again.
            const ReportDataset narrow = ReportDataset::fromModel(grid, {}, reportFields(t));
            ReportDataset::spillRows = spillRows;
            // Shows that columns were really left out; otherwise the page comparison would be
            // between two identical datasets.
            EXPECT_LT(narrow.columns.size(), ReportDataset::fromModel(grid, {}).columns.size()) << name;
            ASSERT_EQ(narrow.rowCount(), 40);
            const PreparedReport r = prepareReport(t, narrow);
            EXPECT_TRUE(r.problems.isEmpty()) << name << r.problems.join(u',').toStdString();
            ASSERT_EQ(r.pageCount(), expected.pageCount()) << name;
            // Backwards too: the blocks read back again once dropped.
            for (int p = r.pageCount() - 1; p >= 0; --p)
                EXPECT_EQ(r.texts(p), expected.texts(p)) << name << " page " << p << " spill " << spill;
            EXPECT_EQ(r.barcodes(), expected.barcodes()) << name;
        }
    }
}
