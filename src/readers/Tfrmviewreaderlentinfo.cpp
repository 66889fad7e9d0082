/*
 * Shows what one reader has borrowed, books on the first tab and periodicals on the second. Both
 * pages have the same make-up: makePage builds each from a Page description and hands the new
 * widgets back through pointers, and openPage fills each from a ReaderLoanKind. The data is loaded
 * on the first show for the reader in HandoverKey, which openReaderLoans sets beforehand. Tab
 * names, export titles and the page argument of openReaderLoans rely on books being tab 0 and
 * periodicals tab 1.
 */
#include "readers/Tfrmviewreaderlentinfo.h"

#include "readers/ReaderInformation.h"
#include "readers/ui/ReaderInfoGrid.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/ListExports.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportPrinting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zorvik {

namespace {

// The columns of both pages: the book field, the periodical field and their captions.
struct LoanColumn {
    const char16_t* book;
    const char16_t* bookCaption;
    const char16_t* qikan;
    const char16_t* qikanCaption;
    // Width and left are shared, so a column looks the same on both pages.
    int width;
    bool left;
};

// A row is one column on both pages, so the two grids keep the same number and order of columns.
// The fields can differ even under one caption: "借出日期" reads jsrq for books and jcrq for
// periodicals.
const LoanColumn kLoanColumns[] = {
    {u"jsrq", u"借出日期", u"jcrq", u"借出日期", 80, false},
    {u"jsjsr", u"借出经手人", u"jcjsr", u"借出经手人", 76, false},
    {u"dzbh", u"读者编号", u"dzbh", u"读者编号", 76, false},
    {u"dzxm", u"读者姓名", u"dzxm", u"读者姓名", 70, false},
    {u"dzxb", u"读者性别", u"dzxb", u"读者性别", 60, false},
    {u"dzlb", u"读者类别", u"dzlb", u"读者类别", 70, false},
    {u"dzbm", u"单位或部门", u"dzbm", u"单位或部门", 110, true},
    {u"tsbh", u"图书编号", u"qkbh", u"期刊编号", 80, false},
    {u"tsmc", u"图书名称", u"qkmc", u"期刊名称", 160, true},
    {u"isbn", u"ISBN号", u"issn", u"ISSN号", 110, false},
    {u"tsjg", u"图书价格", u"qkjg", u"期刊价格", 66, false},
    {u"yzz", u"译作者", u"zhubian", u"主编", 90, true},
    {u"fujian", u"附件", u"fujian", u"附件", 60, false},
    {u"cbs", u"出版社", u"cbs", u"出版社", 120, true},
    {u"xjrq", u"续借日期", u"xjrq", u"续借日期", 80, false},
    {u"xjjsr", u"续借经手", u"xjjsr", u"续借经手", 66, false},
    {u"yhrq", u"应还日期", u"yhrq", u"应还日期", 80, false},
    {u"tszt", u"图书状态", u"qkzt", u"期刊状态", 64, false},
    {u"sfzx", u"是否注销", u"sfzx", u"是否注销", 64, false},
};

// Takes one side of each row. The row of tsbh and qkbh gives tsbh with "图书编号" for false and qkbh
// with "期刊编号" for true, 80 wide in both cases.
QVector<DataGrid::FixedColumn> loanColumns(bool qikan)
{
    QVector<DataGrid::FixedColumn> out;
    for (const LoanColumn& c : kLoanColumns)
        out.append({QString::fromUtf16(qikan ? c.qikan : c.book),
                    QString::fromUtf16(qikan ? c.qikanCaption : c.bookCaption), c.width, c.left});
    return out;
}

// Keeps the long page descriptions in the constructor readable.
QString text(const char16_t* s) { return QString::fromUtf16(s); }

} // namespace

// What differs between the two pages.
struct Tfrmviewreaderlentinfo::Page {
    // The constructor fills these by position. All eight are strings, so two swapped values still
    // compile and show up only as wrong captions or object names.
    QString caption, grid, noun, countLabel, priceLabel, exportButton, printButton, closeButton;
    // Selects both the column side and the loan kind in makePage.
    bool qikan;
};

Tfrmviewreaderlentinfo::Tfrmviewreaderlentinfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmviewreaderlentinfo"));
    setWindowTitle(QStringLiteral("查询当前读者借阅情况  (按Esc键退出)"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The dialog has no layout of its own. The tab widget is placed by hand here and sized in
    // resizeEvent.
    PageControl1->move(4, 4);
    // The book page has to be made first, because the order of the calls decides the tab index.
    makePage({text(u"图书借阅情况"), text(u"DBGridEh1"), text(u"图书"), text(u"Lblwhbook_count"),
                                   text(u"Lblwhbook_price"), text(u"BtnExportBook"), text(u"BtnPrintBook"),
                                   text(u"BtnClose"), false},
                                  &DBGridEh1, &Lblwhbook_count, &Lblwhbook_price, &BtnExportBook, &BtnPrintBook,
                                  &BtnClose);
    // The close button of this page is named BitBtn3, since BtnClose already belongs to the book
    // page.
    makePage({text(u"期刊借阅情况"), text(u"DBGridEh2"), text(u"期刊"), text(u"Lblwhqikan_count"),
                                   text(u"Lblwhqikan_price"), text(u"BtnExportQikan"), text(u"BtnPrintQikan"),
                                   text(u"BitBtn3"), true},
                                  &DBGridEh2, &Lblwhqikan_count, &Lblwhqikan_price, &BtnExportQikan, &BtnPrintQikan,
                                  &BitBtn3);
    // The sheets exist only after both makePage calls, so their names are set here.
    PageControl1->widget(0)->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->widget(1)->setObjectName(QStringLiteral("TabSheet2"));
    // The button pointers have no value before makePage has written them, so the connections must
    // come after it.
    connect(BtnExportBook, &QPushButton::clicked, this, &Tfrmviewreaderlentinfo::BtnExportBookClick);
    connect(BtnExportQikan, &QPushButton::clicked, this, &Tfrmviewreaderlentinfo::BtnExportQikanClick);
    connect(BtnPrintBook, &QPushButton::clicked, this, &Tfrmviewreaderlentinfo::BtnPrintBookClick);
    connect(BtnPrintQikan, &QPushButton::clicked, this, &Tfrmviewreaderlentinfo::BtnPrintQikanClick);
    connect(BtnClose, &QPushButton::clicked, this, &Tfrmviewreaderlentinfo::BtnCloseClick);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrmviewreaderlentinfo::BitBtn3Click);
    resize(900, 520);
}

// Builds a page and stores its widgets in the members whose addresses are passed in. The sheet is
// a child of PageControl1 and goes with it, so the caller has nothing to delete.
void Tfrmviewreaderlentinfo::makePage(const Page& page, DataGrid** grid, QLabel** count, QLabel** price,
                                          QPushButton** exportButton, QPushButton** printButton,
                                          QPushButton** closeButton)
{
    auto* sheet = new QWidget(PageControl1);
    auto* box = new QVBoxLayout(sheet);
    box->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    *count = addValueLabel(sheet, row, QStringLiteral("当前读者共借出%1：").arg(page.noun), page.countLabel);
    *price = addValueLabel(sheet, row, QStringLiteral("本  借出%1金额共：").arg(page.noun), page.priceLabel);
    // The stretch keeps the totals at the left edge and pushes the three buttons to the right.
    row->addStretch(1);
    *exportButton = addButton(sheet, row, page.exportButton, QStringLiteral("导出Excel"));
    *printButton = addButton(sheet, row, page.printButton, QStringLiteral("打印"));
    *closeButton = addButton(sheet, row, page.closeButton, QStringLiteral("关闭(Esc)"));
    box->addLayout(row);
    // Must be the same kind that FormShow passes to openPage for this grid, because kind.price
    // names the money field the grid is set up with.
    const ReaderLoanKind& kind = page.qikan ? readerQikanLoans() : readerBookLoans();
    *grid = makeReaderInfoGrid(sheet, page.grid, loanColumns(page.qikan), {kind.price}, {kind.price});
    box->addWidget(*grid, 1);
    // addTab appends, so the first page made gets index 0.
    PageControl1->addTab(sheet, page.caption);
}

void Tfrmviewreaderlentinfo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Guards against loading both pages again when the window is hidden and shown once more.
    if (firstShow(this))
        FormShow();
}

// The page control keeps the original's margins to the window's outer size,
// within the client area.
void Tfrmviewreaderlentinfo::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    const QRect outer = frameGeometry();
    // The smaller value wins on each axis. With a client area of 900 x 520 and an outer size of
    // 916 x 559, the width is min(905, 896) = 896 and the height min(527, 516) = 516. Without a
    // frame it is 889 x 488.
    PageControl1->resize(std::min(outer.width() - 11, width() - PageControl1->x()),
                         std::min(outer.height() - 32, height() - PageControl1->y()));
}

void Tfrmviewreaderlentinfo::keyPressEvent(QKeyEvent* e)
{
    if (!handleDialogKey(this, e, false))
        QDialog::keyPressEvent(e);
}

// The pages are loaded one after the other, and openPage catches database errors itself. If the
// books fail, the periodicals are still tried, and two failures give two messages.
void Tfrmviewreaderlentinfo::FormShow()
{
    Hourglass wait;
    openPage(readerBookLoans(), DBGridEh1, Lblwhbook_count, Lblwhbook_price);
    openPage(readerQikanLoans(), DBGridEh2, Lblwhqikan_count, Lblwhqikan_price);
}

void Tfrmviewreaderlentinfo::openPage(const ReaderLoanKind& kind, DataGrid* grid, QLabel* count, QLabel* price)
{
    try {
        grid->setQuery(readerLoansSql(kind), QStringLiteral("id"), {{QStringLiteral("dzbh"), HandoverKey}});
        grid->applyColumnSettings();
        // The totals come from a separate query for the same kind and reader, not from the grid
        // rows. An error here leaves the rows in place and both labels unchanged.
        const LoanTotals totals = readerLoanTotals(DM->FDCon1, kind, HandoverKey);
        count->setText(QString::number(totals.count));
        price->setText(centsText(totals.cents));
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void Tfrmviewreaderlentinfo::BtnExportBookClick()
{
    // The handler's name is part of the request to listExport, so it must match the entry there.
    // The title is the tab's caption, which tells the two exports apart.
    exportDataGrid(this, listExport(objectName(), QStringLiteral("BtnExportBookClick")).emptyMessage, DBGridEh1,
                   PageControl1->tabText(0));
}

void Tfrmviewreaderlentinfo::BtnExportQikanClick()
{
    exportDataGrid(this, listExport(objectName(), QStringLiteral("BtnExportQikanClick")).emptyMessage, DBGridEh2,
                   PageControl1->tabText(1));
}

// Common part of both print buttons; they differ in grid, template, title and the message for an
// empty table.
void Tfrmviewreaderlentinfo::printPage(DataGrid* grid, const QString& templateName, const QString& emptyMessage,
                                       const QString& title)
{
    // A grid whose query failed is not open and is passed as a null model, the same as having
    // nothing to print.
    PrintRequest r = PrintRequest::grid(templateName, grid->isOpen() ? grid->model() : nullptr, {}, emptyMessage);
    // The title goes in as a named value, so the template name and the heading can be chosen
    // separately. No countSuffix is set here, unlike in the fines window.
    r.values.insert(QStringLiteral("Meo_title"), title);
    r.countPrefix = QStringLiteral("  共有记录数：");
    printReport(this, r);
}

void Tfrmviewreaderlentinfo::BtnPrintBookClick()
{
    printPage(DBGridEh1, QStringLiteral("readerlentbookinfo"), QStringLiteral("表格内没有要打印的读者借阅图书数据！"),
              QStringLiteral("当前读者的图书借阅情况"));
}

void Tfrmviewreaderlentinfo::BtnPrintQikanClick()
{
    printPage(DBGridEh2, QStringLiteral("readerlentqikaninfo"), QStringLiteral("表格内没有要打印的读者借阅期刊数据！"),
              QStringLiteral("当前读者的期刊借阅情况"));
}

void openReaderLoans(QWidget* parent, const QString& dzbh, int page)
{
    // Must be set before runModal, because the first show loads both pages with this number.
    HandoverKey = dzbh;
    Tfrmviewreaderlentinfo window(parent);
    // Only 1 opens the periodicals. Another number, such as 2 or -1, falls back to the books, so
    // the index is valid in every case.
    window.PageControl1->setCurrentIndex(page == 1 ? 1 : 0);
    runModal(&window);
}

} // namespace zorvik
