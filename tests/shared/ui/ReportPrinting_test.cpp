/*
 * Follows a print request through printReport to the preview: the check for something to print,
 * the template file, the reading and layout of the rows, and the modal dialog. The fixture's modal
 * hook copies the report, the scratch keys and the transaction state while the preview is up and
 * then closes it, so tests compare the copies after printReport returns. Grid requests read their
 * model, while selected ones pass their keys through the lenttemp table inside a transaction.
 * Tests that need a layout call installTemplates first; those about a missing template or an empty
 * grid's message leave it out on purpose.
 */
#include "shared/ui/ReportPrinting.h"

#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/report/LentTemp.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportPreview.h"
#include "support/DbRefusals.h"
#include "support/Fixture.h"
#include "support/ui/EngineWatch.h"
#include "support/ui/MidWork.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>
#include <optional>

using namespace zorvik;

namespace {

// The message hook only appends and the modal hook overwrites shown, so a test that prints several
// times must clear messages and reset shown between prints.
class ReportPrintingTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        setMessageHook([this](const MessageRecord& m) {
            messages.push_back(m);
            return QMessageBox::Ok;
        });
        setModalHook([this](QDialog* d) {
            auto* preview = qobject_cast<ReportPreview*>(d);
            ASSERT_NE(preview, nullptr);
            shown = preview->report();
            // Read while the preview is still open. scratchKeys uses the print's own connection,
            // so it also sees rows that the open transaction has not committed.
            scratchDuringPreview = scratchKeys();
            openDuringPreview = dm().FDCon1.inTransaction();
            // Closing the preview by rejecting it does not make the print a failure: printReport
            // still returns true once a report has been shown.
            d->reject();
        });
    }
    void TearDown() override
    {
        // The lambdas hold this, so they are removed before the base class takes the fixture down.
        setMessageHook({});
        setModalHook({});
        Fixture::TearDown();
    }

    void installTemplates() { zorvik_test::installReportTemplates(folder()); }

    // The number is stored as given, while the title uses it trimmed. Each book costs 12.5, so a
    // list of three totals 37.50.
    void addBooks(const QStringList& numbers)
    {
        for (const QString& n : numbers)
            exec(QStringLiteral("insert into book (tsbh, tsmc, flh, tsjg, zt) values (:n, :m, 'I247', 12.5, '在馆')"),
                 {{QStringLiteral("n"), n}, {QStringLiteral("m"), QStringLiteral("书") + n.trimmed()}});
    }

    // Ordered by id, so comparing the result with a key list checks the order of the rows as well
    // as their presence.
    QStringList scratchKeys()
    {
        Query q(&dm().FDCon1);
        q.setSql(QStringLiteral("select tsbh from lenttemp order by id"));
        q.open();
        QStringList keys;
        for (const QVariantList& r : q.rows())
            keys << r.first().toString();
        return keys;
    }

    std::vector<MessageRecord> messages;
    // Empty means that no preview opened, which differs from a preview of a sheet with nothing on
    // it.
    std::optional<PreparedReport> shown;
    QStringList scratchDuringPreview;
    bool openDuringPreview = false;
};

// Column 0 holds the key and column 1 a title; no keys give a model without rows. The caller owns
// the model and must keep it alive while a request or a view uses its raw pointer.
std::unique_ptr<QStandardItemModel> gridOf(const QStringList& keys)
{
    auto m = std::make_unique<QStandardItemModel>();
    for (const QString& k : keys)
        m->appendRow({new QStandardItem(k), new QStandardItem(QStringLiteral("书") + k)});
    return m;
}

// The barcode object gets the name of the column it encodes, tsbh, and the memo gets the library
// name as its text.
ReportValues bookBarcodeValues()
{
    return {{QStringLiteral("BarCode1"), QStringLiteral("tsbh")}, {QStringLiteral("Meo_tsgname"), QStringLiteral("岚舟图书馆")}};
}

} // namespace

// Each request has a row or a key to print and no template is installed, so the missing file is
// what stops it. Both grid and selected requests are covered.
TEST_F(ReportPrintingTest, AMissingTemplateIsNamedAndNothingIsShown)
{
    auto grid = gridOf({QStringLiteral("TS1")});
    const PrintRequest prints[] = {
        PrintRequest::grid(QStringLiteral("book"), grid.get(), {QStringLiteral("tsbh")},
                           QStringLiteral("表格内没有要打印的图书数据！")),
        PrintRequest::grid(QStringLiteral("book_bq2"), grid.get(), {QStringLiteral("tsbh")}, QString()),
        PrintRequest::selected(QStringLiteral("reader_jsz"), {QStringLiteral("DZ1")}, LentTempSql::readerCards,
                               QStringLiteral("表格内没有要打印借阅证的读者数据！")),
    };
    for (const PrintRequest& p : prints) {
        // The hook appends, so without this the size check would find 2 messages in the second
        // round.
        messages.clear();
        EXPECT_FALSE(printReport(nullptr, p));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text,
                  QStringLiteral("找不到报表文件“%1.fr3”，重新安装软件可能会解决问题。").arg(p.templateName));
        EXPECT_EQ(messages[0].title, QStringLiteral("报表文件丢失"));
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        EXPECT_FALSE(shown.has_value());
    }
    EXPECT_TRUE(scratchKeys().isEmpty()); // nothing was filled
    messages.clear();
    // The check can also be called by itself, ahead of any request, and gives the same message.
    EXPECT_FALSE(checkReportFile(nullptr, QStringLiteral("book_barcode")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("找不到报表文件“book_barcode.fr3”，重新安装软件可能会解决问题。"));
}

// No template is installed here either. Getting the request's own message, and not the one about
// the missing file, shows which check comes first.
TEST_F(ReportPrintingTest, AnEmptyGridSaysSoBeforeLookingForTheTemplate)
{
    auto empty = gridOf({});
    // A model that was never given a query counts as an empty grid.
    QueryModel closed(&dm().FDCon1);
    const PrintRequest prints[] = {
        PrintRequest::grid(QStringLiteral("book"), empty.get(), {QStringLiteral("tsbh")},
                           QStringLiteral("表格内没有要打印的图书数据！")),
        PrintRequest::grid(QStringLiteral("reader"), &closed, {}, QStringLiteral("表格内没有可打印的读者资料！")),
        PrintRequest::selected(QStringLiteral("book_barcode"), {}, LentTempSql::barcodes,
                               QStringLiteral("表格内没有要打印条码的图书数据！")),
        PrintRequest::selected(QStringLiteral("book_bq1"), {}, LentTempSql::bookLabels,
                               QStringLiteral("表格内没有要打印书标的图书数据！")),
    };
    for (const PrintRequest& p : prints) {
        messages.clear();
        EXPECT_FALSE(printReport(nullptr, p));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, p.emptyMessage);
        EXPECT_EQ(messages[0].title, QStringLiteral("提示"));
        EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    }
    EXPECT_FALSE(shown.has_value());
}

TEST_F(ReportPrintingTest, AllRowsLabelSheetOfAnEmptyGridPreviewsAnEmptySheet)
{
    installTemplates();
    auto empty = gridOf({});
    // With no text for the empty case the request is not refused: the print goes ahead and gives
    // one page without barcodes.
    PrintRequest p = PrintRequest::grid(QStringLiteral("book_barcode"), empty.get(), {QStringLiteral("tsbh")}, QString());
    p.values = bookBarcodeValues();
    EXPECT_TRUE(printReport(nullptr, p));
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->pageCount(), 1);
    EXPECT_TRUE(shown->barcodes().isEmpty());
}

TEST_F(ReportPrintingTest, TheListPrintsTheGridsQueryInItsOrderWithTheCount)
{
    installTemplates();
    // Added in the order 3, 1, 2 and listed descending, so neither the order of insertion nor an
    // ascending sort could pass for the grid's order.
    addBooks({QStringLiteral("TS3"), QStringLiteral("TS1"), QStringLiteral("TS2")});
    QueryModel grid(&dm().FDCon1);
    grid.setQuery(QStringLiteral("select * from book"), QStringLiteral("tsbh desc"));
    PrintRequest p = PrintRequest::grid(QStringLiteral("book"), &grid, {QStringLiteral("tsbh")},
                                        QStringLiteral("表格内没有要打印的图书数据！"));
    p.countPrefix = QStringLiteral("  共打印记录数：");
    EXPECT_TRUE(printReport(nullptr, p));
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->problems.isEmpty()) << shown->problems.join(u';').toStdString();
    // The prefix is followed directly by the number of rows, here 3.
    EXPECT_EQ(shown->named(QStringLiteral("Meo_hj")).first().text, QStringLiteral("  共打印记录数：3"));
    const QStringList texts = shown->texts(0);
    const int a = texts.indexOf(QStringLiteral("TS3"));
    const int b = texts.indexOf(QStringLiteral("TS2"));
    const int c = texts.indexOf(QStringLiteral("TS1"));
    // indexOf gives -1 for a missing text, so a >= 0 together with the rising positions also
    // proves that all three numbers are on the page.
    EXPECT_TRUE(a >= 0 && a < b && b < c);
    EXPECT_TRUE(texts.contains(QStringLiteral("37.50"))); // the total, from a column the window did not name
}

// A long list's rows are read and laid out on another thread under a bar
// with 取消, the windows painting and taking no other click meanwhile; 取消
// stops it with no preview, and a failing read says why with none.
TEST_F(ReportPrintingTest, AListIsReadAndLaidOutOffTheInterfaceThreadAndCanBeCancelled)
{
    installTemplates();
    addBooks({QStringLiteral("TS000001"), QStringLiteral("TS000002"), QStringLiteral("TS000003")});
    QueryModel grid(&dm().FDCon1);
    grid.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    const PrintRequest p = PrintRequest::grid(QStringLiteral("book"), &grid, {QStringLiteral("tsbh")},
                                              QStringLiteral("表格内没有要打印的图书数据！"));
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "previewed");
        // The first round leaves a report behind, which would look like a preview in the cancelled
        // round.
        shown.reset();
        QPushButton elsewhere(QStringLiteral("图书借出")); // stands for the main window's menus
        elsewhere.show();
        zorvik_test::MidWork seen;
        bool printed = false;
        {
            // The inner block ends the watch together with the print, so database work done later
            // in the test is not watched. The callback runs while the print is under way and, in
            // the second round, presses the bar's button.
            zorvik_test::EngineWatch watch(dm().FDCon1.handle(), zorvik_test::lookAtWork(QStringLiteral("PrintBar"), seen, &elsewhere, [&] {
                if (!cancel)
                    return;
                // As the window system sends it: to the dialog's window first.
                QProgressDialog* bar = zorvik_test::shownBar(QStringLiteral("PrintBar"));
                const auto* button = bar->findChild<QPushButton*>();
                // The event is sent to the bar's window, so the centre of the button is translated
                // into the bar's coordinates.
                QTest::mouseClick(bar->windowHandle(), Qt::LeftButton, {},
                                  button->mapTo(bar, button->rect().center()));
            }));
            printed = printReport(nullptr, p);
            EXPECT_EQ(watch.stepsOnInterfaceThread(), 0);
        }
        // Without a single look during the work, the check for no clicks elsewhere would prove
        // nothing and seen.bar could be empty when first() is called.
        ASSERT_GT(seen.looks, 0);
        EXPECT_NE(seen.bar.first(), -1);
        if (!cancel) // 取消 takes the bar away at once
            EXPECT_FALSE(seen.bar.contains(-1));
        EXPECT_TRUE(seen.hourglass);
        EXPECT_EQ(seen.clicksElsewhere, 0);
        EXPECT_EQ(zorvik_test::shownBar(QStringLiteral("PrintBar")), nullptr);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(printed, !cancel);
        EXPECT_EQ(shown.has_value(), !cancel);
        if (shown)
            EXPECT_TRUE(shown->texts(0).contains(QStringLiteral("TS000003")));
    }
    // Makes reading tsbh fail during the next print. The refusal is lifted right after it, before
    // the fixture uses the connection again.
    zorvik_test::refuseColumnReads(dm().FDCon1, "book", "tsbh");
    EXPECT_FALSE(printReport(nullptr, p));
    zorvik_test::refuseNothing(dm().FDCon1);
    // Both rounds above left messages empty, so this one comes from the failed read.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().title, QStringLiteral("出错了"));
    // The busy cursor must be taken back on the failing path too, or the application would keep
    // showing it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ReportPrintingTest, SelectedRowsPrintInTheGridsOrderThroughTheScratchTable)
{
    installTemplates();
    // The grid holds "TS2 " with a trailing space while the book is stored as "TS2". With several
    // rows selected the key comes back trimmed, as the expected list shows.
    const QStringList numbers = {QStringLiteral("TS1"), QStringLiteral("TS2 "), QStringLiteral("TS3"),
                                 QStringLiteral("TS4"), QStringLiteral("TS5")};
    addBooks({QStringLiteral("TS1"), QStringLiteral("TS2"), QStringLiteral("TS3"), QStringLiteral("TS4"),
              QStringLiteral("TS5")});
    // Stands for a row left by an earlier print, which this print has to replace.
    exec(QStringLiteral("insert into lenttemp (tsbh) values ('OLD')"));
    auto model = gridOf(numbers);
    QTableView view;
    view.setModel(model.get());
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Clicked in the order 4, 1, 2: printed in the grid's order 1, 2, 4.
    for (int row : {3, 0, 1})
        view.selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection. With three rows selected, the
    // current row has no say in the keys.
    view.selectionModel()->setCurrentIndex(model->index(1, 0), QItemSelectionModel::NoUpdate);
    const QStringList keys = selectedKeys(view, 0);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("TS1"), QStringLiteral("TS2"), QStringLiteral("TS4")}));

    PrintRequest p = PrintRequest::selected(QStringLiteral("book_barcode"), keys, LentTempSql::barcodes,
                                            QStringLiteral("表格内没有要打印条码的图书数据！"));
    p.values = bookBarcodeValues();
    EXPECT_TRUE(printReport(nullptr, p));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->barcodes(), keys);
    EXPECT_EQ(scratchDuringPreview, keys); // the previous print's keys are gone
    EXPECT_TRUE(openDuringPreview);
    // The transaction spans the preview and then ends in a commit: the keys are still in the table
    // afterwards, although the hook rejected the dialog.
    EXPECT_FALSE(dm().FDCon1.inTransaction());
    EXPECT_EQ(scratchKeys(), keys);

    // The spine labels join the scratch keys to the books, in the same order.
    shown.reset();
    EXPECT_TRUE(printReport(nullptr, PrintRequest::selected(QStringLiteral("book_bq3"), keys, LentTempSql::bookLabels,
                                                            QStringLiteral("表格内没有要打印书标的图书数据！"))));
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->problems.isEmpty());
    // Each label gives its number and then its title. The request carries only keys, so a title
    // such as 书TS1 can come only from the join with book.
    EXPECT_EQ(shown->texts(0), (QStringList{QStringLiteral("TS1"), QStringLiteral("书TS1"), QStringLiteral("TS2"),
                                            QStringLiteral("书TS2"), QStringLiteral("TS4"), QStringLiteral("书TS4")}));
}

// Unlike a selection of several rows, a single row gives its key untrimmed, so "TS2 " keeps its
// space.
TEST_F(ReportPrintingTest, OneSelectedRowOrNoneTakesTheCurrentRowAsItStands)
{
    auto model = gridOf({QStringLiteral("TS1"), QStringLiteral("TS2 "), QStringLiteral("TS3")});
    QTableView view;
    view.setModel(model.get());
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setCurrentIndex(model->index(1, 0));
    EXPECT_EQ(selectedKeys(view, 0), QStringList{QStringLiteral("TS2 ")});
    // Clearing the selection leaves the current index in place, so the same key comes back.
    view.clearSelection();
    EXPECT_EQ(selectedKeys(view, 0), QStringList{QStringLiteral("TS2 ")});
    auto empty = gridOf({});
    // A model without rows has no current row to fall back on, so the result is an empty list and
    // not a list with an empty key.
    view.setModel(empty.get());
    EXPECT_TRUE(selectedKeys(view, 0).isEmpty());
}

TEST_F(ReportPrintingTest, AFailingSelectedPrintKeepsTheEarlierScratchRows)
{
    installTemplates();
    exec(QStringLiteral("insert into lenttemp (tsbh) values ('OLD')"));
    // The query reads a table that does not exist, so the database refuses it. Finding just OLD
    // and no open transaction afterwards shows that neither the clearing of the table nor TS9
    // lasted.
    EXPECT_FALSE(printReport(nullptr, PrintRequest::selected(QStringLiteral("book_barcode"), {QStringLiteral("TS9")},
                                                             QStringLiteral("select nothing from nowhere"),
                                                             QStringLiteral("表格内没有要打印条码的图书数据！"))));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(shown.has_value());
    EXPECT_FALSE(dm().FDCon1.inTransaction());
    EXPECT_EQ(scratchKeys(), QStringList{QStringLiteral("OLD")});
}

TEST_F(ReportPrintingTest, ThePreviewTakesTheTemplatesPaperAndOffersPdf)
{
    installTemplates();
    addBooks({QStringLiteral("TS1")});
    QueryModel grid(&dm().FDCon1);
    grid.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    // The checks sit inside the hook and would be skipped silently if no preview opened; the flag
    // catches that.
    bool checked = false;
    // Replaces the fixture's hook for this test, so shown stays unset here.
    setModalHook([&](QDialog* d) {
        auto* preview = qobject_cast<ReportPreview*>(d);
        ASSERT_NE(preview, nullptr);
        EXPECT_NE(preview->findChild<QAction*>(QStringLiteral("ExportPdf")), nullptr);
        // The printer already has the template's landscape A4 when the dialog is handed over,
        // before any print dialog is opened.
        EXPECT_EQ(preview->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(preview->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        checked = true;
        d->reject();
    });
    EXPECT_TRUE(printReport(nullptr, PrintRequest::grid(QStringLiteral("book"), &grid, {}, QStringLiteral("x"))));
    EXPECT_TRUE(checked);
}
