/*
 * Checks the windows that show one reader's open loans and fines: rows, totals, exports, prints
 * and error messages. The reader's number reaches a window through the global HandoverKey, which
 * must be set before the window is built, so the helpers loans and fines set it, build the window,
 * show it and run pending events. Tests insert their loans and fines before that step, because the
 * window reads them when it opens. Exports and prints are caught by an opener hook and by onModal,
 * so no outside program starts and no dialog waits for a user.
 */
#include "readers/Tfrmviewreaderfakuaninfo.h"
#include "readers/Tfrmviewreaderlentinfo.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/GridExportAction.h"
#include "shared/ui/ReportPreview.h"
#include "support/DbRefusals.h"
#include "support/XlsxReader.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <memory>

using namespace zorvik;

namespace {

// Supplies three alike readers and five priced books and periodicals, none of them lent in the
// loan tables yet; each test adds the loans and fines it needs.
class ReaderInfoTest : public zorvik_test::WindowFixture {
protected:
    // The base fixture comes first, since the inserts need its database.
    void SetUp() override
    {
        WindowFixture::SetUp();
        for (const char* r : {"R1", "R2", "R3"})
            exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, dzbm, zt) VALUES (:n, :m, '女', '学生',"
                                " '三年级二班', '正常')"),
                 {{QStringLiteral("n"), QString::fromUtf8(r)}, {QStringLiteral("m"), QStringLiteral("读者") + r}});
        // The prices let sums be told apart: B1 and B2 give 12.50 + 7.25 = 19.75, the total
        // several tests expect.
        const struct {
            const char* number;
            double price;
        } books[] = {{"B1", 12.5}, {"B2", 7.25}, {"B3", 30}, {"B4", 9.99}, {"B5", 40}};
        for (const auto& b : books) {
            // One map serves both inserts. The periodicals take the book's number with a Q in
            // front and the same price, so QB1 costs 12.50 like B1.
            const QVariantMap p{{QStringLiteral("n"), QString::fromUtf8(b.number)}, {QStringLiteral("p"), b.price}};
            exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, isbn, tsjg, yzz, cbs, zt) VALUES (:n, '书' || :n,"
                                " '978', :p, '作者', '出版社', '借出')"), p);
            exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, issn, qkjg, zhubian, cbs, zt) VALUES ('Q' || :n,"
                                " '刊' || :n, '1000', :p, '主编', '出版社', '借出')"), p);
        }
    }
    // HandoverKey is global and would otherwise carry this test's reader into the next one.
    void TearDown() override
    {
        HandoverKey.clear();
        WindowFixture::TearDown();
    }
    // The flag sfzx follows from the state: it is set for a lost book and clear for one that is
    // open or returned.
    void lendBook(const char* reader, const char* book, const char* state)
    {
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx)"
                            " VALUES (:r, :b, '2026-12-01', '管理员', '2027-01-01', :s, :x)"),
             {{QStringLiteral("r"), QString::fromUtf8(reader)}, {QStringLiteral("b"), QString::fromUtf8(book)},
              {QStringLiteral("s"), QString::fromUtf8(state)}, {QStringLiteral("x"), QString::fromUtf8(state) == "遗失"}});
    }
    // Takes the full periodical number, such as QB1, not the book number it was made from. sfzx
    // stays 0 whatever the state is.
    void lendQikan(const char* reader, const char* issue, const char* state)
    {
        exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkbh, jcrq, jcjsr, yhrq, qkzt, sfzx)"
                            " VALUES (:r, :b, '2026-12-01', '管理员', '2027-01-01', :s, 0)"),
             {{QStringLiteral("r"), QString::fromUtf8(reader)}, {QStringLiteral("b"), QString::fromUtf8(issue)},
              {QStringLiteral("s"), QString::fromUtf8(state)}});
    }
    // The way goes into fjzf, by which the window splits its totals. The date is the same for each
    // row, so only the order of insertion tells older fines from newer ones.
    void fine(const char* reader, const char* way, double amount, double price, const char* item)
    {
        exec(QStringLiteral("INSERT INTO fakuan (fkyy, fjzf, fkje, fkrq, fkjsr, dzbh, zlid, zlmc, price, zllb)"
                            " VALUES ('图书逾期归还', :w, :a, '2026-12-10', '管理员', :r, :i, '书', :p, '图书')"),
             {{QStringLiteral("r"), QString::fromUtf8(reader)}, {QStringLiteral("w"), QString::fromUtf8(way)},
              {QStringLiteral("a"), amount}, {QStringLiteral("p"), price}, {QStringLiteral("i"), QString::fromUtf8(item)}});
    }
    // The page is chosen before the window is shown, so it opens there as it does when the reader
    // list asks for a page.
    std::unique_ptr<Tfrmviewreaderlentinfo> loans(const QString& reader, int page = 0)
    {
        HandoverKey = reader;
        auto w = std::make_unique<Tfrmviewreaderlentinfo>();
        w->PageControl1->setCurrentIndex(page);
        w->show();
        QApplication::processEvents();
        return w;
    }
    std::unique_ptr<Tfrmviewreaderfakuaninfo> fines(const QString& reader)
    {
        HandoverKey = reader;
        auto w = std::make_unique<Tfrmviewreaderfakuaninfo>();
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Reads the grid's values in row order, so comparing the list checks both which rows are shown
    // and how they are sorted.
    static QStringList column(DataGrid* g, const char* field)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->value(r, QString::fromUtf8(field)).toString();
        return out;
    }
    // What the print preview shows in the named object, "" when nothing was previewed.
    QString printed(const std::function<void()>& click, const QString& object)
    {
        QString text;
        // The text is copied while the preview still exists. The reject after it is needed for any
        // dialog, since the click does not return until the dialog is closed.
        onModal = [&](QDialog* d) {
            if (auto* p = qobject_cast<ReportPreview*>(d)) {
                const auto objects = p->report().named(object);
                if (!objects.isEmpty())
                    text = objects.first().text;
            }
            d->reject();
        };
        click();
        // The callback refers to locals of this call and must not stay set after it returns.
        onModal = {};
        return text;
    }
};

// The reader list opens the loans window on the page it chose; the book page
// of a reader without open book loans reads 0 and 0.00.
TEST_F(ReaderInfoTest, PeriodicalPageChosenForAReaderWithOnlyPeriodicalLoans)
{
    lendQikan("R1", "QB1", "未还");
    lendQikan("R1", "QB2", "未还");
    // Returned, so the reader has a book loan on record but none that is open.
    lendBook("R1", "B1", "已还");
    // A different key beforehand shows that openReaderLoans hands over its own reader and does not
    // rely on what was there.
    HandoverKey = QStringLiteral("other");
    // No page has this index, so the test fails if the window never opens.
    int page = -1;
    QString bookCount, bookPrice, qikanCount, qikanPrice;
    onModal = [&](QDialog* d) {
        auto* w = qobject_cast<Tfrmviewreaderlentinfo*>(d);
        ASSERT_NE(w, nullptr);
        // Runs what is still queued from opening, so the labels are read in their final state.
        QApplication::processEvents();
        page = w->PageControl1->currentIndex();
        bookCount = w->Lblwhbook_count->text();
        bookPrice = w->Lblwhbook_price->text();
        qikanCount = w->Lblwhqikan_count->text();
        qikanPrice = w->Lblwhqikan_price->text();
        d->reject();
    };
    // Returns only after the callback has closed the window, which is why the values are copied
    // out there and compared below.
    openReaderLoans(nullptr, QStringLiteral("R1"), 1);
    EXPECT_EQ(HandoverKey, QStringLiteral("R1"));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(bookCount, QStringLiteral("0"));
    EXPECT_EQ(bookPrice, QStringLiteral("0.00"));
    EXPECT_EQ(qikanCount, QStringLiteral("2"));
    // QB1 at 12.50 and QB2 at 7.25.
    EXPECT_EQ(qikanPrice, QStringLiteral("19.75"));
    EXPECT_TRUE(messages.isEmpty());
}

// Only open loans of the reader, joined with an existing item: returned and
// lost loans, other readers' loans and a loan whose book row is gone stay out
// of the list, the labels and the footer.
TEST_F(ReaderInfoTest, OpenBookLoansWithTheirCountAndAmount)
{
    // Of these six loans only B1 and B2 count: B3 is returned, B4 lost, B5 loses its book row
    // below, and the last one belongs to R2.
    lendBook("R1", "B1", "未还");
    lendBook("R1", "B2", "未还");
    lendBook("R1", "B3", "已还");
    lendBook("R1", "B4", "遗失");
    lendBook("R1", "B5", "未还");
    lendBook("R2", "B3", "未还");
    // Deleted after the loan is made, which leaves an open loan pointing at no book.
    exec(QStringLiteral("DELETE FROM book WHERE tsbh = 'B5'"));
    auto w = loans(QStringLiteral("R1"));
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(column(w->DBGridEh1, "tsbh"), (QStringList{"B1", "B2"}));
    EXPECT_EQ(column(w->DBGridEh1, "dzxm"), (QStringList{"读者R1", "读者R1"}));
    EXPECT_EQ(w->Lblwhbook_count->text(), QStringLiteral("2"));
    EXPECT_EQ(w->Lblwhbook_price->text(), QStringLiteral("19.75"));
    EXPECT_EQ(w->DBGridEh1->footerLabelText(), QStringLiteral("合计："));
    EXPECT_EQ(w->DBGridEh1->footerCountText(), QStringLiteral("2"));
    EXPECT_EQ(w->DBGridEh1->footerText(QStringLiteral("tsjg")), QStringLiteral("19.75"));
    // Asks the model for its display text, where 12.5 has to appear with two decimals.
    EXPECT_EQ(w->DBGridEh1->model()->data(w->DBGridEh1->model()->index(0, w->DBGridEh1->model()->fieldIndex("tsjg")))
                  .toString(),
              QStringLiteral("12.50"));
    const auto shown = w->DBGridEh1->visibleColumns();
    // Stops the test here if columns are missing, since the lookup at index 10 relies on the size.
    ASSERT_EQ(shown.size(), 19);
    EXPECT_EQ(shown.first().caption, QStringLiteral("借出日期"));
    EXPECT_EQ(shown.at(10).caption, QStringLiteral("图书价格"));
    EXPECT_EQ(w->DBGridEh2->visibleColumns().at(7).caption, QStringLiteral("期刊编号"));
    // The other page is filled at the same opening and has zeros to show, not blank labels.
    EXPECT_EQ(w->Lblwhqikan_count->text(), QStringLiteral("0"));
    EXPECT_EQ(w->Lblwhqikan_price->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ReaderInfoTest, EmptyPagesSayWhatIsMissing)
{
    auto w = loans(QStringLiteral("R3"));
    // With the templates in place, a missing report file cannot be the reason that a print is
    // refused.
    zorvik_test::installReportTemplates(folder());
    // The clicks refer to the open window and run later in the loop, so it has to live until then.
    const struct {
        std::function<void()> click;
        const char* message;
    } cases[] = {
        {[&] { w->BtnExportBookClick(); }, "表格内没有要导出的读者借阅图书数据！"},
        {[&] { w->BtnExportQikanClick(); }, "表格内没有要导出的读者借阅期刊数据！"},
        {[&] { w->BtnPrintBookClick(); }, "表格内没有要打印的读者借阅图书数据！"},
        {[&] { w->BtnPrintQikanClick(); }, "表格内没有要打印的读者借阅期刊数据！"},
    };
    auto f = fines(QStringLiteral("R3"));
    const struct {
        std::function<void()> click;
        const char* message;
    } fineCases[] = {
        {[&] { f->BtnExportClick(); }, "表格内没有要导出到EXCEL的罚款数据！"},
        {[&] { f->BtnPrintClick(); }, "表格内没有要打印的罚款数据！"},
    };
    // Set by the export opener as well as by any dialog; if it is still false at the end, none of
    // the six clicks went past the check for rows.
    bool opened = false;
    setExportOpener([&](const QString&) { return opened = true; });
    onModal = [&](QDialog* d) {
        opened = true;
        d->reject();
    };
    // Clears the messages first, so that exactly one message per click can be demanded.
    auto check = [&](const std::function<void()>& click, const char* message) {
        SCOPED_TRACE(message);
        messages.clear();
        click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(message));
        EXPECT_EQ(messages[0].title, QStringLiteral("提示"));
    };
    for (const auto& c : cases)
        check(c.click, c.message);
    for (const auto& c : fineCases)
        check(c.click, c.message);
    // The opener refers to a local variable and is removed before that goes away.
    setExportOpener({});
    EXPECT_FALSE(opened);
}

// No templates are installed here, while each list has a row, so the clicks get past the check for
// empty lists and reach the one for the file.
TEST_F(ReaderInfoTest, MissingTemplatesAreNamed)
{
    lendBook("R1", "B1", "未还");
    lendQikan("R1", "QB1", "未还");
    fine("R1", "现金支付", 1, 12.5, "B1");
    auto w = loans(QStringLiteral("R1"));
    auto f = fines(QStringLiteral("R1"));
    const struct {
        std::function<void()> click;
        const char* file;
    } cases[] = {
        {[&] { w->BtnPrintBookClick(); }, "readerlentbookinfo.fr3"},
        {[&] { w->BtnPrintQikanClick(); }, "readerlentqikaninfo.fr3"},
        {[&] { f->BtnPrintClick(); }, "fakuan.fr3"},
    };
    for (const auto& c : cases) {
        messages.clear();
        c.click();
        ASSERT_EQ(messages.size(), 1);
        // The file is named without its folder.
        EXPECT_EQ(messages[0].text, QStringLiteral("找不到报表文件“%1”，重新安装软件可能会解决问题。").arg(c.file));
        EXPECT_EQ(messages[0].title, QStringLiteral("报表文件丢失"));
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    }
}

// The prints fill Meo_title and Meo_hj as each template expects them.
TEST_F(ReaderInfoTest, PrintsFillTitleAndRecordCount)
{
    // Each list gets a different number of rows, 2, 3 and 1, so a count taken from the wrong grid
    // would show.
    zorvik_test::installReportTemplates(folder());
    lendBook("R1", "B1", "未还");
    lendBook("R1", "B2", "未还");
    for (const char* q : {"QB1", "QB2", "QB3"})
        lendQikan("R1", q, "未还");
    fine("R1", "现金支付", 1, 12.5, "B1");
    auto w = loans(QStringLiteral("R1"));
    auto f = fines(QStringLiteral("R1"));
    // Each call prints anew and reads one object, so title and count take two runs.
    EXPECT_EQ(printed([&] { w->BtnPrintBookClick(); }, QStringLiteral("Meo_title")),
              QStringLiteral("当前读者的图书借阅情况"));
    EXPECT_EQ(printed([&] { w->BtnPrintBookClick(); }, QStringLiteral("Meo_hj")), QStringLiteral("  共有记录数：2"));
    EXPECT_EQ(printed([&] { w->BtnPrintQikanClick(); }, QStringLiteral("Meo_title")),
              QStringLiteral("当前读者的期刊借阅情况"));
    EXPECT_EQ(printed([&] { w->BtnPrintQikanClick(); }, QStringLiteral("Meo_hj")), QStringLiteral("  共有记录数：3"));
    // The fines report has its own wording: wider indent and a unit after the number, unlike the
    // two loan reports.
    EXPECT_EQ(printed([&] { f->BtnPrintClick(); }, QStringLiteral("Meo_hj")), QStringLiteral("    共有记录数：1条"));
    EXPECT_TRUE(messages.isEmpty());
}

// The expected row counts include the header line: two periodicals give 3 and one fine gives 2.
TEST_F(ReaderInfoTest, ExportsWriteTheListedRows)
{
    lendQikan("R1", "QB1", "未还");
    lendQikan("R1", "QB2", "未还");
    fine("R1", "现金支付", 1, 12.5, "B1");
    auto w = loans(QStringLiteral("R1"), 1);
    auto f = fines(QStringLiteral("R1"));
    for (const auto& c : {std::pair<std::function<void()>, int>{[&] { w->BtnExportQikanClick(); }, 3},
                          std::pair<std::function<void()>, int>{[&] { f->BtnExportClick(); }, 2}}) {
        QString written;
        // Takes the place of opening the finished file and keeps its path. Returning true tells
        // the export that the opening worked, so no message follows.
        setExportOpener([&](const QString& path) {
            written = path;
            return true;
        });
        c.first();
        setExportOpener({});
        // An empty path means the export never reached its opener; going on would try to read a
        // file without a name.
        ASSERT_FALSE(written.isEmpty());
        const zorvik_test::XlsxBook book = zorvik_test::readXlsx(written);
        ASSERT_TRUE(book.ok);
        EXPECT_EQ(book.sheets.at(0).rowCount, c.second); // the header and the rows
    }
    EXPECT_TRUE(messages.isEmpty());
}

// The four totals by payment way, two decimals, "0.00" where none.
struct FineCase {
    const char* name;
    std::vector<std::pair<const char*, double>> fines; // way, amount
    // Expected label texts, not numbers, so the two decimals are checked as well. The first is the
    // sum of the other three.
    const char* all;
    const char* deposit;
    const char* cash;
    const char* deferred;
};

// Joins the seeded readers and window helpers with the table of payment cases, so each case starts
// from a fresh database.
class FineTotalsTest : public ReaderInfoTest, public ::testing::WithParamInterface<FineCase> {};

TEST_P(FineTotalsTest, ShowsTheTotalsByPaymentWay)
{
    int n = 0;
    // Numbers the items B1, B2 and so on. The converted name is a temporary that lives until the
    // call ends, long enough for fine to bind it.
    for (const auto& [way, amount] : GetParam().fines)
        fine("R1", way, amount, 10, QStringLiteral("B%1").arg(++n).toUtf8().constData());
    // Another reader's fine, large enough to stand out if it were added to a total.
    fine("R2", "现金支付", 99, 10, "B9");
    auto w = fines(QStringLiteral("R1"));
    EXPECT_EQ(w->Lblysfk->text(), QString::fromUtf8(GetParam().all));
    EXPECT_EQ(w->Lblyjzf->text(), QString::fromUtf8(GetParam().deposit));
    EXPECT_EQ(w->Lblxjzf->text(), QString::fromUtf8(GetParam().cash));
    EXPECT_EQ(w->Lblzsws->text(), QString::fromUtf8(GetParam().deferred));
    // The grid's footer has to agree with the label for the whole sum, so the two cannot drift
    // apart.
    EXPECT_EQ(w->DBGridEh1->footerText(QStringLiteral("fkje")), QString::fromUtf8(GetParam().all));
}

// In the mixed case the deposit part is 2.20 + 0.01 = 2.21 and the whole 1.10 + 2.21 + 0.30 =
// 3.61. Such sums are not exact in binary, so rounding to two decimals is part of what is tested.
// The names become parts of test names, which allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, FineTotalsTest,
    ::testing::Values(FineCase{"AllCash", {{"现金支付", 1.5}, {"现金支付", 2.25}}, "3.75", "0.00", "3.75", "0.00"},
                      FineCase{"Mixed",
                               {{"现金支付", 1.1}, {"从押金里扣", 2.2}, {"以后再罚", 0.3}, {"从押金里扣", 0.01}},
                               "3.61", "2.21", "1.10", "0.30"},
                      FineCase{"NoneDeferred", {{"从押金里扣", 5}, {"现金支付", 0.5}}, "5.50", "5.00", "0.50", "0.00"},
                      FineCase{"NoFines", {}, "0.00", "0.00", "0.00", "0.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderInfoTest, FinesNewestFirstWithReaderDataAndFooterSums)
{
    fine("R1", "现金支付", 1, 12.5, "B1");
    fine("R1", "以后再罚", 2.5, 7.25, "B2");
    fine("R2", "现金支付", 9, 9, "B3");
    fine("R1", "从押金里扣", 0.75, 30, "B4");
    auto w = fines(QStringLiteral("R1"));
    // The dates are equal, so the later insert counts as newer: B4 comes before B2 and B1. The
    // fine of R2 is left out.
    EXPECT_EQ(column(w->DBGridEh1, "zlid"), (QStringList{"B4", "B2", "B1"}));
    // The fine itself stores no department here, so this text has to come from the reader's row.
    EXPECT_EQ(column(w->DBGridEh1, "dzbm"), (QStringList{"三年级二班", "三年级二班", "三年级二班"}));
    EXPECT_EQ(w->DBGridEh1->footerCountText(), QStringLiteral("3"));
    // 1 + 2.5 + 0.75 is 4.25, and the prices 12.5 + 7.25 + 30 give 49.75.
    EXPECT_EQ(w->DBGridEh1->footerText(QStringLiteral("fkje")), QStringLiteral("4.25"));
    EXPECT_EQ(w->DBGridEh1->footerText(QStringLiteral("price")), QStringLiteral("49.75"));
    EXPECT_EQ(w->DBGridEh1->visibleColumns().size(), 21);
    EXPECT_EQ(w->DBGridEh1->visibleColumns().at(12).caption, QStringLiteral("ISBN号(ISSN号)"));
}

// A database error while opening is shown, not thrown out of the window.
TEST_F(ReaderInfoTest, OpeningErrorsAreShown)
{
    // One fine and one loan, so both windows have rows to read when the refused columns are asked
    // for.
    fine("R1", "现金支付", 1, 12.5, "B1");
    lendBook("R1", "B1", "未还");
    zorvik_test::refuseColumnReads(DM->FDCon1, "fakuan", "fkje");
    // The window is a temporary and is destroyed at once, so this covers closing after a failed
    // opening too.
    EXPECT_NO_THROW(fines(QStringLiteral("R1")));
    zorvik_test::refuseColumnReads(DM->FDCon1, "book", "tsjg");
    EXPECT_NO_THROW(loans(QStringLiteral("R1")));
    zorvik_test::refuseNothing(DM->FDCon1);
    // One message for each window, in the order they were opened; a second message from the same
    // failure would break the count.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(messages[1].icon, QMessageBox::Critical);
}

TEST_F(ReaderInfoTest, EscClosesAndThePagesFollowTheWindow)
{
    auto w = loans(QStringLiteral("R1"));
    w->resize(1000, 600);
    // Delivers the resize, so that the pages have followed before they are measured.
    QApplication::processEvents();
    // Measured from the outer size, so the result holds with or without a window frame. Where the
    // frame adds nothing, 1000 by 600 gives pages of 989 by 568.
    EXPECT_EQ(w->PageControl1->width(), w->frameGeometry().width() - 11);
    EXPECT_EQ(w->PageControl1->height(), w->frameGeometry().height() - 32);
    auto f = fines(QStringLiteral("R1"));
    for (QDialog* d : {static_cast<QDialog*>(w.get()), static_cast<QDialog*>(f.get())}) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Goes straight to the dialog, so the outcome does not depend on which window has the
        // focus.
        QApplication::sendEvent(d, &esc);
        EXPECT_FALSE(d->isVisible());
    }
}

} // namespace
