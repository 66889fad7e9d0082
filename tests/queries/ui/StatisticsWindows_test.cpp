/*
 * Exercises the windows that rank books, periodicals and readers by loans, and the two that total
 * the catalogue by category. A test fills emptied tables, opens a window, sets its radio buttons,
 * dates or limit, calls its button handlers directly, then reads the grid, the footer, the
 * collected messages or the print preview. The category windows share one query, so when two are
 * open, the one being read must have counted last. The clock stands at 2026-12-17, and the rows'
 * dates are chosen to fall inside or outside the default range of 2026-11-17 to 2026-12-17.
 */
#include "queries/ui/CategoryStatisticsWindow.h"
#include "queries/ui/RankingWindow.h"
#include "queries/Rankings.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/GridExportAction.h"
#include "shared/ui/ReportPreview.h"
#include "support/DbRefusals.h"
#include "support/ui/EngineWatch.h"
#include "support/ui/MidWork.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFocusEvent>
#include <QHeaderView>
#include <QTableView>
#include <QKeyEvent>
#include <memory>

using namespace zorvik;

namespace {

// Accepts a char pointer as well as a literal, which QStringLiteral cannot, so the tables of const
// char* below can hold Chinese text and field names.
QString u8(const char* s) { return QString::fromUtf8(s); }

// sendEvent delivers both events before it returns, so the caller can check the widget straight
// away. A line edit inserts the text of the press, not its key code, so a printable key needs
// both.
void key(QWidget* w, int k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Qt's codes for Latin letters and digits equal the upper-case character: 'a' is sent as 0x41,
// Qt::Key_A, with the text "a", and '3' as 0x33, Qt::Key_3.
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        key(w, c.toUpper().unicode(), QString(c));
}

class StatisticsWindowsTest : public zorvik_test::WindowFixture {
protected:
    // The base SetUp has to come first, because folder() and exec() depend on what it prepares.
    // The tables are emptied afterwards so that the expected counts and sums come from the rows a
    // test inserts itself.
    void SetUp() override
    {
        WindowFixture::SetUp();
        zorvik_test::installReportTemplates(folder());
        for (const char* t : {"dzlb", "dzbm", "booklb", "book", "qikan", "reader"})
            exec(QStringLiteral("DELETE FROM %1").arg(u8(t)));
    }
    // A window starts counting once it is shown, so the pending events are processed here; without
    // that a test could read the grid before its rows arrive. The caller owns the window, which
    // closes the test's use of it when the pointer goes.
    template <class W>
    std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Reads the default display role, so values come back as formatted for the grid: a price
    // stored as 1.5 is compared as "1.50". The rows keep the grid's order, which lets tests check
    // the sorting too.
    static QStringList column(DataGrid* g, const char* field)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->model()->data(g->model()->index(r, g->model()->fieldIndex(u8(field)))).toString();
        return out;
    }
    // What the print preview shows in the named object; "-" when nothing was previewed.
    QString printed(const std::function<void()>& click, const QString& object)
    {
        QString text = QStringLiteral("-");
        // The handler runs while click() is still inside the modal dialog, and reject() is what
        // lets click() return. "?" means a preview came up without the named object, so an empty
        // result proves that the object is there and has no text.
        onModal = [&](QDialog* d) {
            if (auto* p = qobject_cast<ReportPreview*>(d)) {
                const auto objects = p->report().named(object);
                text = objects.isEmpty() ? QStringLiteral("?") : objects.first().text;
            }
            d->reject();
        };
        click();
        // The handler holds references to locals of this call and must not outlive it.
        onModal = {};
        return text;
    }
    // Numbers run B01, B02 and so on, all priced 1.5. Books 1 to 8 were lent as many times as
    // their number and later ones not at all, so books(12) gives the counts 1 to 8 and four zeros.
    void books(int n)
    {
        for (int i = 1; i <= n; ++i)
            exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, tsjg, jccs, flh, djrq) VALUES (:n, :m, 1.5, :j, 'A1',"
                                " '2026-06-01')"),
                 {{QStringLiteral("n"), QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0'))},
                  {QStringLiteral("m"), QStringLiteral("书%1").arg(i)},
                  {QStringLiteral("j"), i > 8 ? 0 : i}});
    }
};

// Opening: all time, N 10, the dates of the last thirty days; books never
// lent fill the list; the footer counts and sums the rows.
TEST_F(StatisticsWindowsTest, BookRankingOnOpening)
{
    books(12);
    auto w = open<Tfrmviewbooklentcs>();
    EXPECT_TRUE(w->Rad2->isChecked());
    EXPECT_EQ(w->LentDT2->date(), QDate(2026, 12, 17));
    // Thirty days back from 17 December: 17 days reach 30 November, 13 more reach the 17th.
    EXPECT_EQ(w->LentDT1->date(), QDate(2026, 11, 17));
    EXPECT_EQ(w->Edtpaiming->text(), QStringLiteral("10"));
    EXPECT_EQ(w->windowTitle(), u8("图书借出次数排名"));
    EXPECT_GE(w->minimumWidth(), 760);
    EXPECT_EQ(w->DBGridEh1->rowCount(), 10);
    // The highest counts are 8, 7 and 6, so the order is the reverse of the order of insertion.
    EXPECT_EQ(column(w->DBGridEh1, "tsbh").mid(0, 3), (QStringList{"B08", "B07", "B06"}));
    EXPECT_EQ(column(w->DBGridEh1, "tsjg").first(), QStringLiteral("1.50"));
    w->DBGridEh1->updateFooter();
    EXPECT_EQ(w->DBGridEh1->footerLabelText(), u8("合计："));
    EXPECT_EQ(w->DBGridEh1->footerCountText(), QStringLiteral("10"));
    // The footer covers the ten listed rows, not all twelve books: 8+7+6+5+4+3+2+1+0+0 = 36 loans,
    // and 10 × 1.5 = 15.00, where twelve books would give 18.00.
    EXPECT_EQ(w->DBGridEh1->footerText(QStringLiteral("jccs")), QStringLiteral("36"));
    EXPECT_EQ(w->DBGridEh1->footerText(QStringLiteral("tsjg")), QStringLiteral("15.00"));
    const auto shown = w->DBGridEh1->visibleColumns();
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown[1].caption, u8("图书名称"));
    EXPECT_TRUE(messages.isEmpty());
}

// At the default size the counts, at the right end of the rankings, show
// without scrolling.
TEST_F(StatisticsWindowsTest, RankedCountsShowAtTheDefaultSize)
{
    books(3);
    // Factories rather than ready windows, so that one window is opened, checked and destroyed
    // before the next one is built. release() passes the ownership to a pointer of the common base
    // type.
    const std::function<std::unique_ptr<RankingWindow>()> members[] = {
        [&] { return std::unique_ptr<RankingWindow>(open<Tfrmviewbooklentcs>().release()); },
        [&] { return std::unique_ptr<RankingWindow>(open<Tfrmviewqikanlentcs>().release()); },
        [&] { return std::unique_ptr<RankingWindow>(open<Tfrmviewreaderlentcount>().release()); },
    };
    for (const auto& make : members) {
        auto w = make();
        SCOPED_TRACE(w->objectName().toStdString());
        QTableView* view = w->DBGridEh1->view();
        // A column fits when its left edge in the viewport plus its width stays within the
        // viewport's width. This depends on the header alone, so the periodical and reader windows
        // can be checked with no rows in their tables.
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            if (!view->isColumnHidden(c))
                EXPECT_LE(view->horizontalHeader()->sectionViewportPosition(c) + view->columnWidth(c),
                          view->viewport()->width())
                    << "column " << c;
        }
    }
}

// N: empty and zero refused with the grid kept, letters never enter the
// edit (typed or pasted), Enter ranks, a huge N lists every row.
TEST_F(StatisticsWindowsTest, LimitEdit)
{
    books(12);
    auto w = open<Tfrmviewbooklentcs>();
    const struct {
        const char* text;
        const char* message;
        QMessageBox::Icon icon;
    } refusals[] = {{"", "请输入准备排名的名次！", QMessageBox::Information},
                    {"0", "准备排名的名次不能为0！", QMessageBox::Warning},
                    {"00", "准备排名的名次不能为0！", QMessageBox::Warning}};
    for (const auto& c : refusals) {
        messages.clear();
        // setText puts the text in place without key events or a loss of focus, so the click
        // handler meets the empty text itself instead of the 10 that leaving the edit restores.
        // The ten rows from opening must survive the refusal.
        w->Edtpaiming->setText(u8(c.text));
        w->BtnSearchClick();
        ASSERT_EQ(messages.size(), 1) << c.text;
        EXPECT_EQ(messages[0].text, u8(c.message));
        EXPECT_EQ(messages[0].title, u8("提醒"));
        EXPECT_EQ(messages[0].icon, c.icon);
        EXPECT_EQ(w->DBGridEh1->rowCount(), 10);
    }
    messages.clear();
    w->Edtpaiming->clear();
    w->Edtpaiming->setFocus();
    // Of the three keys just the digit stays. The paste then adds the 4 of "ab4" behind it, giving
    // "34".
    type(w->Edtpaiming, QStringLiteral("a3x"));
    EXPECT_EQ(w->Edtpaiming->text(), QStringLiteral("3"));
    QApplication::clipboard()->setText(QStringLiteral("ab4"));
    w->Edtpaiming->paste();
    EXPECT_EQ(w->Edtpaiming->text(), QStringLiteral("34"));
    w->Edtpaiming->setText(QStringLiteral("3"));
    key(w->Edtpaiming, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 3);
    // Enter must rank without also closing the window.
    EXPECT_TRUE(w->isVisible());
    // Left empty, the edit reads 10 again.
    w->Edtpaiming->clear();
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w->Edtpaiming, &out);
    EXPECT_EQ(w->Edtpaiming->text(), QStringLiteral("10"));
    // Thirty digits exceed even a 64-bit integer, so a plain conversion would fail; the limit has
    // to act as larger than the table, which lists all twelve books.
    w->Edtpaiming->setText(QStringLiteral("123456789012345678901234567890"));
    key(w->Edtpaiming, Qt::Key_Enter, QStringLiteral("\r"));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 12);
    EXPECT_TRUE(messages.isEmpty());
}

// A range over the members: the figures of the range's rows.
TEST_F(StatisticsWindowsTest, RangeOverEveryReaderMember)
{
    exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生'), ('教师')"));
    exec(QStringLiteral("INSERT INTO dzbm (bmmc) VALUES ('一班')"));
    // The reader's own total of 9 deliberately differs from the 2 + 5 = 7 in the dated rows below,
    // so a 9 shows that the all-time figure comes from ljjs and not from adding up the dated
    // loans.
    exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, dzbm, ljjs) VALUES ('R1', '甲', '男', '学生', '一班', 9)"));
    exec(QStringLiteral("INSERT INTO readerlent_tj (jcrq, dzbh, jcsl) VALUES ('2026-12-01', 'R1', 2), ('2026-10-01', 'R1', 5)"));
    const std::function<std::unique_ptr<RankingWindow>()> members[] = {
        [&] { return std::unique_ptr<RankingWindow>(open<Tfrmviewreaderlentcount>().release()); },
        [&] { return std::unique_ptr<RankingWindow>(open<Tfrmviewreaderlb_lentcount>().release()); },
        [&] { return std::unique_ptr<RankingWindow>(open<Tfrmviewreaderdept_lentcount>().release()); },
        [&] { return std::unique_ptr<RankingWindow>(open<Tfrmviewreadersex_lentcount>().release()); },
    };
    for (const auto& make : members) {
        auto w = make();
        // Members with two columns carry their loan figure in ljjy, the others in ljjs.
        const char* figure = w->member().columns.size() == 2 ? "ljjy" : "ljjs";
        EXPECT_EQ(column(w->DBGridEh1, figure).first(), QStringLiteral("9")) << w->objectName().toStdString();
        // With the default dates the range takes in 2026-12-01 but not 2026-10-01, so 2 of the
        // dated loans remain and the 5 drop out.
        w->Rad1->setChecked(true);
        w->BtnSearchClick();
        EXPECT_EQ(column(w->DBGridEh1, figure).first(), QStringLiteral("2"));
        w->DBGridEh1->updateFooter();
        EXPECT_EQ(w->DBGridEh1->footerText(u8(figure)), QStringLiteral("2"));
    }
    EXPECT_TRUE(messages.isEmpty());
}

// Prints take N and the date line as they stand at printing, without a new
// count; export and print of an empty grid say what is missing.
TEST_F(StatisticsWindowsTest, RankingPrintAndEmptyTexts)
{
    books(3);
    auto w = open<Tfrmviewbooklentcs>();
    // The grid was ranked with 10 and is not searched again, so a title saying 5 must come from
    // the edit at the time of printing.
    w->Edtpaiming->setText(QStringLiteral("5"));
    EXPECT_EQ(printed([&] { w->BtnPrintClick(); }, QStringLiteral("Meo_title")), u8("借出次数在前5名的图书"));
    EXPECT_EQ(printed([&] { w->BtnPrintClick(); }, QStringLiteral("Meo_date")), QString());
    // Choosing the range is enough to give the print its date line, though the grid still holds
    // the all-time ranking.
    w->Rad1->setChecked(true);
    EXPECT_EQ(printed([&] { w->BtnPrintClick(); }, QStringLiteral("Meo_date")),
              u8("统计时间段：从 2026-11-17 到 2026-12-17"));
    EXPECT_TRUE(messages.isEmpty());

    exec(QStringLiteral("DELETE FROM book"));
    setExportOpener([](const QString&) { return true; });
    // SetUp emptied the other source tables and the books have just been deleted, so no member has
    // rows. The windows are built from the member descriptions, which also supply the subject in
    // the two messages.
    for (const RankingMember* m : rankingMembers()) {
        std::unique_ptr<RankingWindow> r(new RankingWindow(*m, nullptr));
        r->show();
        QApplication::processEvents();
        messages.clear();
        r->BtnExportClick();
        r->BtnPrintClick();
        EXPECT_EQ(takeMessages(), (QStringList{u8("表格内没有要导出到EXCEL的%1排名数据！").arg(m->subject),
                                               u8("表格内没有要打印的%1排名数据！").arg(m->subject)}));
    }
    setExportOpener({});
}

TEST_F(StatisticsWindowsTest, CategoryStatisticsWindows)
{
    exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid) VALUES (1, 'A', '马列主义', 0), (2, 'B', '哲学', 0)"));
    // Both tables get the same four items under their own column names. Items 1 to 3 fall under
    // category A; X1 matches neither category and has to stay out of the totals in spite of its 9
    // loans. Item 3 is registered in 2025, outside the default range.
    for (const char* table : {"book", "qikan"}) {
        const bool qikan = QByteArray(table) == "qikan";
        exec(QStringLiteral("INSERT INTO %1 (%2, flh, jccs, %3, zt, djrq) VALUES ('1', 'A1', 4, 10, '在馆', '2026-12-01'),"
                            " ('2', 'A2', 0, 10, '在馆', '2026-12-01'), ('3', 'A3', 0, 10, '在馆', '2025-01-01'),"
                            " ('4', 'X1', 9, 10, '在馆', '2026-12-01')")
                 .arg(u8(table), qikan ? u8("qkbh") : u8("tsbh"), qikan ? u8("qkjg") : u8("tsjg")));
    }
    auto b = open<Tfrmviewbooklb_tongji>();
    auto q = open<Tfrmviewqikanlb_tongji>();
    EXPECT_EQ(b->windowTitle(), u8("图书分类统计"));
    EXPECT_EQ(b->Rad1->text(), u8("统计指定登记日期的图书分类"));
    EXPECT_EQ(q->Rad2->text(), u8("统计所有登记日期的期刊分类"));
    // q opened last and holds the shared query; b counts again to show its rows.
    b->BtnSearchClick();
    EXPECT_EQ(column(b->DBGridEh1, "flmc"), (QStringList{"马列主义", "哲学"}));
    // The rate is loans divided by items: 4 / 3 = 133.33% for A. B has no items and shows 0.00%
    // instead of dividing by zero.
    EXPECT_EQ(column(b->DBGridEh1, "ltl"), (QStringList{"133.33%", "0.00%"}));
    EXPECT_EQ(column(b->DBGridEh1, "tszje"), (QStringList{"30.00", "0.00"}));
    EXPECT_EQ(b->DBGridEh1->footerText(QStringLiteral("ltl")), QStringLiteral("133.33%"));
    EXPECT_EQ(b->totalItems(), 3);
    b->Rad1->setChecked(true);
    b->BtnSearchClick();
    // The range drops item 3, which leaves 4 loans over 2 items.
    EXPECT_EQ(column(b->DBGridEh1, "ltl"), (QStringList{"200.00%", "0.00%"}));
    EXPECT_EQ(printed([&] { b->BtnPrintClick(); }, QStringLiteral("Meo_ltl_tj")), QStringLiteral("200.00%"));
    EXPECT_EQ(printed([&] { b->BtnPrintClick(); }, QStringLiteral("Meo_Date")),
              u8("登记日期在2026-11-17到2026-12-17的图书分类统计"));
    q->Rad1->setChecked(true);
    q->BtnSearchClick();
    EXPECT_EQ(q->DBGridEh1->visibleColumns().at(1).caption, u8("期刊总数量"));
    EXPECT_EQ(printed([&] { q->BtnPrintClick(); }, QStringLiteral("Meo_Date")),
              u8("登记日期在2026-11-17到2026-12-17的期刊分类统计"));
    EXPECT_TRUE(messages.isEmpty());

    exec(QStringLiteral("DELETE FROM book"));
    // With no books left the list is empty although both categories still exist, and the footer
    // has to cope with a total of zero items.
    b->BtnSearchClick();
    EXPECT_EQ(b->DBGridEh1->rowCount(), 0);
    EXPECT_EQ(b->DBGridEh1->footerText(QStringLiteral("ltl")), QStringLiteral("0.00%"));
    setExportOpener([](const QString&) { return true; });
    b->BtnExportClick();
    b->BtnPrintClick();
    setExportOpener({});
    EXPECT_EQ(takeMessages(), (QStringList{u8("表格内没有要导出到EXCEL的图书分类统计数据！"),
                                           u8("表格内没有要打印的图书分类统计数据！")}));
}

// Opening counts the items on another thread under the window's bar, once
// the window is on the screen, which paints and takes no click meanwhile; a
// count that fails says why and shows no rows.
TEST_F(StatisticsWindowsTest, CategoryStatisticsCountOffTheInterfaceThread)
{
    exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid) VALUES (1, 'A', '马列主义', 0), (2, 'B', '哲学', 0)"));
    exec(QStringLiteral("INSERT INTO book (tsbh, flh, jccs, tsjg, zt) VALUES ('TS000001', 'A1', 4, 10, '在馆'),"
                        " ('TS000002', 'B1', 1, 10, '借出')"));
    QPushButton elsewhere(QStringLiteral("图书借出")); // stands for the main window's menus
    elsewhere.show();
    zorvik_test::MidWork seen;
    // Built without open(), because the watch must be in place before show() sets off the count.
    auto w = std::make_unique<Tfrmviewbooklb_tongji>();
    {
        // The block ends the watch once the window has opened, so the later failing count is not
        // observed. The callback runs at the looks taken during the work and checks that the
        // window was already visible by then.
        zorvik_test::EngineWatch watch(dm().FDCon1.handle(), zorvik_test::lookAtWork(QStringLiteral("WorkBar"), seen, &elsewhere, [&] {
            EXPECT_TRUE(w->isVisible());
        }));
        w->show();
        QApplication::processEvents();
    }
    // Gives the next checks their meaning: without a single look the list of bar values would be
    // empty, hence free of -1, and the click count would be 0 as well.
    EXPECT_GT(seen.looks, 0);
    EXPECT_FALSE(seen.bar.contains(-1));
    EXPECT_TRUE(seen.hourglass);
    EXPECT_EQ(seen.clicksElsewhere, 0);
    EXPECT_EQ(column(w->DBGridEh1, "tszsl"), (QStringList{"1", "1"}));
    // Category B owns one book, but it is on loan, so none is on the shelf.
    EXPECT_EQ(column(w->DBGridEh1, "gczsl"), (QStringList{"1", "0"}));

    zorvik_test::refuseColumnReads(dm().FDCon1, "book", "jccs");
    w->BtnSearchClick();
    // Lifted before the assertions, since a failing ASSERT leaves the test at once and would skip
    // it.
    zorvik_test::refuseNothing(dm().FDCon1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(w->DBGridEh1->isOpen());
    // The failure path has to tidy up like the successful one: the bar gone and the wait cursor
    // taken back.
    EXPECT_EQ(zorvik_test::shownBar(QStringLiteral("WorkBar")), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Closing releases the shared query and the scratch table.
TEST_F(StatisticsWindowsTest, ClosingReleasesTheSharedQuery)
{
    books(2);
    auto w = open<Tfrmviewbooklentcs>();
    // Shows that the query was in use before closing; otherwise the check after close() could pass
    // without anything having been released.
    EXPECT_TRUE(dm().FDQuery1.isActive());
    w->close();
    EXPECT_FALSE(dm().FDQuery1.isActive());
    // SQLite lists temporary tables in sqlite_temp_master rather than in sqlite_master. The window
    // object still exists here, so it is closing, not destruction, that dropped the table.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sqlite_temp_master where name = 'zv_ranking'")).toInt(), 0);
}

} // namespace
