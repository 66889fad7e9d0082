#include "catalogue/books/Tfrmbookmanage.h"
#include "catalogue/books/Tfrmbookmanage_in_excel.h"

#include "shared/TDM.h"
#include "catalogue/books/Tfrmbookmanage_add.h"
#include "catalogue/books/Tfrmbookmanage_search.h"
#include "catalogue/books/Tfrmbookzhuxiao.h"
#include "shared/Hourglass.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/report/LentTemp.h"
#include "shared/report/ReportFiles.h"
#include "shared/ui/CategoryTree.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportDesigner.h"
#include "shared/ui/ReportPrinting.h"
#include "shared/ui/RightCheck.h"

#include "shared/ui/FirstShow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <memory>

namespace zorvik {

namespace {
Tfrmbookmanage* g_instance = nullptr;

const QString kSelectAll = QStringLiteral("select * from book");
const QString kInLibrary = QStringLiteral("在馆");
const QString kWithdrawn = QStringLiteral("注销");
const QString kWithdrawCaption = QStringLiteral("图书注销");
const QString kCancelCaption = QStringLiteral("取消注销");

ListWindowSpec bookListSpec()
{
    ListWindowSpec s;
    s.name = QStringLiteral("Tfrmbookmanage");
    s.caption = QStringLiteral("图书资料管理");
    s.kind = QStringLiteral("book");
    s.groupCaption = QStringLiteral("图书资料列表");
    s.redHint = QStringLiteral("红色表示未在馆");
    s.gridHint = QStringLiteral("双击该图书所在栏，可以编辑该图书！\n\n使用Ctrl(或Shift)键+鼠标左键连续多项选取删除！");
    s.treeRoot = QStringLiteral("书籍分类表");
    s.treeWidthColumn = QStringLiteral("bookmanage_treeview_width");
    s.minWidth = 938;
    s.model = &DM->FDQy_Book;
    return s;
}

QString bookText(const QString& number, const QString& title)
{
    return QStringLiteral("〖") + number + QStringLiteral("〗，《") + title + QStringLiteral("》");
}
} // namespace

Tfrmbookmanage* Tfrmbookmanage::instance() { return g_instance; }

Tfrmbookmanage::Tfrmbookmanage(QWidget* parent) : ListWindow(bookListSpec(), parent)
{
    g_instance = this;
    resize(1100, 640);
    addButton(QStringLiteral("TBtnAdd"), QStringLiteral("新增(&N)"), [this] { TBtnAddClick(); });
    addButton(QStringLiteral("TBtnModify"), QStringLiteral("修改(&M)"), [this] { TBtnModifyClick(); });
    addButton(QStringLiteral("TBtnDelete"), QStringLiteral("删除(&D)"), [this] { TBtnDeleteClick(); });
    TBtnZhuxiao = addButton(QStringLiteral("TBtnZhuxiao"), kWithdrawCaption, [this] { TBtnZhuxiaoClick(); });
    addSeparator();
    addButton(QStringLiteral("TBtnSearch"), QStringLiteral("查找(&S)"), [this] { TBtnSearchClick(); });
    addButton(QStringLiteral("TBtnRefresh"), QStringLiteral("刷新(&R)"), [this] { TBtnRefreshClick(); });
    addButton(QStringLiteral("TBtnViewLentInfo"), QStringLiteral("查询借出"), [this] { TBtnViewLentInfoClick(); });
    addSeparator();

    auto* print = new QMenu(this);
    print->setObjectName(QStringLiteral("Pop_Print"));
    print->addAction(QStringLiteral("打印图书资料"), this, &Tfrmbookmanage::Pop_PrintAllBookClick)
        ->setObjectName(QStringLiteral("Pop_PrintAllBook"));
    print->addSeparator();
    print->addAction(QStringLiteral("图书报表设计"), this, &Tfrmbookmanage::Pop_ReportSjClick)
        ->setObjectName(QStringLiteral("Pop_ReportSj"));
    addMenuButton(QStringLiteral("TBtnPrint"), QStringLiteral("报表打印"), print);

    const QStringList styles = {QStringLiteral("样式一：分类号/图书编号"), QStringLiteral("样式二：分类号/图书名称"),
                                QStringLiteral("样式三：图书编号/图书名称")};
    auto* barcode = new QMenu(this);
    barcode->setObjectName(QStringLiteral("Pop_BarCode"));
    barcode->addAction(QStringLiteral("打印选定行的图书条形码"), this, &Tfrmbookmanage::pop_barcode_printselectClick)
        ->setObjectName(QStringLiteral("pop_barcode_printselect"));
    barcode->addAction(QStringLiteral("打印所有图书条形码"), this, &Tfrmbookmanage::pop_barcode_printallClick)
        ->setObjectName(QStringLiteral("pop_barcode_printall"));
    barcode->addSeparator();
    QMenu* selected = barcode->addMenu(QStringLiteral("打印选定行的书标"));
    QMenu* all = barcode->addMenu(QStringLiteral("打印所有书标"));
    for (int i = 0; i < 3; ++i) {
        selected->addAction(styles[i], this, [this, i] { pop_barcode_selectClick(i + 1); })
            ->setObjectName(QStringLiteral("pop_barcode_select_sb%1").arg(i + 1));
        all->addAction(styles[i], this, [this, i] { pop_barcode_allClick(i + 1); })
            ->setObjectName(QStringLiteral("pop_barcode_all_sb%1").arg(i + 1));
    }
    barcode->addSeparator();
    barcode->addAction(QStringLiteral("图书条形码报表设计"), this, &Tfrmbookmanage::pop_barcode_designerClick)
        ->setObjectName(QStringLiteral("pop_barcode_designer"));
    QMenu* design = barcode->addMenu(QStringLiteral("书标设计"));
    for (int i = 0; i < 3; ++i)
        design->addAction(QStringLiteral("设计") + styles[i], this, [this, i] { pop_barcode_designerStyleClick(i + 1); })
            ->setObjectName(QStringLiteral("pop_barcode_designer_sb%1").arg(i + 1));
    addMenuButton(QStringLiteral("TBtnBarCode"), QStringLiteral("条码书标"), barcode);
    addSeparator();
    addButton(QStringLiteral("TBtnExcel"), QStringLiteral("导出(&E)"), [this] { TBtnExcelClick(); },
              QStringLiteral("导出图书资料到Excel"));
    addButton(QStringLiteral("TBtnInExcel"), QStringLiteral("导入(&I)"), [this] { TBtnInExcelClick(); },
              QStringLiteral("从Excel导入图书资料"));
    addSeparator();
    addButton(QStringLiteral("TBtnClose"), QStringLiteral("关闭(&X)"), [this] { TBtnCloseClick(); });

    DataGrid* g = grid();
    g->model()->setMoneyFields({QStringLiteral("tsjg")});
    g->setFooter(QStringLiteral("合计："), {{QStringLiteral("tsjg"), true}, {QStringLiteral("jccs"), false}});
    g->setRowColor([](const QueryModel& m, int row) {
        const QVariant zt = m.value(row, QStringLiteral("zt"));
        return zt.toString() != kInLibrary ? QColor(255, 0, 0) : QColor();
    });
    connect(g, &DataGrid::currentRowChanged, this, [this] { updateZhuxiaoCaption(); });
    connect(g, &DataGrid::cellClicked, this, &Tfrmbookmanage::DBGridEh1CellClick);
    connect(g, &DataGrid::gridDoubleClicked, this, &Tfrmbookmanage::DBGridEh1DblClick);
    connect(g->model(), &QAbstractItemModel::modelReset, this, [this] { updateZhuxiaoCaption(); });
    connect(tree(), &CategoryTree::nodeChanged, this, &Tfrmbookmanage::TreeView1Change);
}

Tfrmbookmanage::~Tfrmbookmanage()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void Tfrmbookmanage::showEvent(QShowEvent* e)
{
    ListWindow::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void Tfrmbookmanage::FormShow()
{
    Hourglass wait;
    SearchWhere.clear();
    tree()->fill();
    try {
        grid()->setQuery(kSelectAll, QStringLiteral("id"));
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    applyColumns();
    try {
        applyTreeWidth();
    } catch (const DbError& e) {
        error(this, e.text());
    }
    updateZhuxiaoCaption();
}

void Tfrmbookmanage::reopen(const QString& where, const QVariantMap& params)
{
    Hourglass wait;
    try {
        grid()->setQuery(where.isEmpty() ? kSelectAll : kSelectAll + QStringLiteral(" where ") + where,
                         QStringLiteral("id"), params);
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

// The change is stored by then: a list that cannot be read again is shown,
// not let out of the click.
void Tfrmbookmanage::refreshList(int row)
{
    try {
        grid()->refresh();
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (row >= 0)
        grid()->setCurrentRow(row);
}

void Tfrmbookmanage::TreeView1Change(QTreeWidgetItem* node)
{
    const ItemFilter f = tree()->filterFor(node);
    reopen(f.where, f.params);
}

ListedItem Tfrmbookmanage::listedBook(int row) const
{
    ListedItem it;
    it.id = grid()->value(row, QStringLiteral("id")).toLongLong();
    it.number = grid()->value(row, QStringLiteral("tsbh")).toString();
    it.title = grid()->value(row, QStringLiteral("tsmc")).toString();
    it.status = grid()->value(row, QStringLiteral("zt")).toString();
    return it;
}

QString Tfrmbookmanage::zhuxiaoCaption() const { return TBtnZhuxiao->text(); }

void Tfrmbookmanage::updateZhuxiaoCaption()
{
    if (!grid()->hasRows())
        return;
    TBtnZhuxiao->setText(grid()->currentValue(QStringLiteral("zt")).toString() == kWithdrawn ? kCancelCaption
                                                                                             : kWithdrawCaption);
}

void Tfrmbookmanage::DBGridEh1CellClick() { updateZhuxiaoCaption(); }
void Tfrmbookmanage::DBGridEh1DblClick() { TBtnModifyClick(); }

bool Tfrmbookmanage::categoryPreset(QString* code, QString* name) const
{
    QTreeWidgetItem* node = tree()->currentItem();
    if (!tree()->root() || tree()->root()->childCount() == 0 || !node || tree()->isRoot(node))
        return false;
    const CategoryPair p = CategoryTree::pairOf(node);
    *code = p.code;
    *name = p.name;
    return true;
}

void Tfrmbookmanage::TBtnAddClick()
{
    if (!checkRight(this, QStringLiteral("sjgl_bookmanage_add")))
        return;
    BookAddMode = 1;
    openBookEditor();
}

void Tfrmbookmanage::TBtnModifyClick()
{
    if (!requireRows(QStringLiteral("表格里没有要修改的图书资料！")))
        return;
    if (!checkRight(this, QStringLiteral("sjgl_bookmanage_edit")))
        return;
    BookAddMode = 0;
    openBookEditor();
}

void Tfrmbookmanage::TBtnDeleteClick()
{
    if (!requireRows(QStringLiteral("表格内没有要删除的图书资料！")))
        return;
    if (!checkRight(this, QStringLiteral("sjgl_bookmanage_delete")))
        return;
    const QVector<int> rows = grid()->actionRows();
    const bool several = rows.size() > 1;
    QVector<ListedItem> items;
    for (int r : rows)
        items << listedBook(r);
    const QString question = several
        ? QStringLiteral("确实要删除这些选择的图书数据吗？  (共：%1条)\r\r同时将同步删除这些所选图书的借阅等记录！")
              .arg(rows.size())
        : QStringLiteral("确实要删除图书") + bookText(items[0].number, items[0].title)
            + QStringLiteral("吗？\r\r同时将同步删除该图书的借阅等记录！");
    if (!ask(this, question))
        return;
    ItemCheck result;
    try {
        Hourglass wait;
        result = deleteItems(DM->FDCon1, bookTables(), items);
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    if (!result.ok()) {
        const ListedItem& it = items[result.index];
        if (result.refusal == ItemRefusal::Missing) {
            if (several)
                warn(this, QStringLiteral("所选择编号为：") + it.number + QStringLiteral(" 的图书不存在，可能已被其它客户端删除！"),
                     QStringLiteral("批量删除错误"));
            else
                warn(this, QStringLiteral("准备删除的这条图书记录不存在，可能已经被其它客户端删除！"), QStringLiteral("提醒"));
        } else if (several) {
            info(this, QStringLiteral("所选编号为〖") + it.number + QStringLiteral("〗的图书已有读者借阅，您暂时不能删除！\r\r所选的图书都没有被删除。"),
                 QStringLiteral("提醒"));
        } else {
            info(this, QStringLiteral("所选图书") + bookText(it.number, it.title) + QStringLiteral("已有读者借阅，您暂时不能删除！"),
                 QStringLiteral("提醒"));
        }
        return;
    }
    refreshList();
    if (several) {
        grid()->clearRowSelection();
        info(this, QStringLiteral("所选图书数据批量删除成功！"));
    } else {
        info(this, QStringLiteral("所选图书删除成功！"), QStringLiteral("提醒"));
    }
}

void Tfrmbookmanage::TBtnZhuxiaoClick()
{
    if (!requireRows(QStringLiteral("表格内没有要注销或取消注销的图书资料！")))
        return;
    if (!checkRight(this, QStringLiteral("sjgl_bookmanage_zhuxiao")))
        return;
    if (TBtnZhuxiao->text() == kCancelCaption)
        cancelWithdrawal();
    else
        withdrawSelected();
}

void Tfrmbookmanage::cancelWithdrawal()
{
    const int row = grid()->currentRow();
    const ListedItem it = listedBook(row);
    if (!ask(this, QStringLiteral("确实要将图书") + bookText(it.number, it.title) + QStringLiteral("取消注销，恢复“在馆”状态吗？"),
             QStringLiteral("取消注销")))
        return;
    ItemCheck result;
    try {
        Hourglass wait;
        result = zorvik::cancelWithdrawal(DM->FDCon1, bookTables(), it);
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    if (result.refusal == ItemRefusal::Missing) {
        warn(this, QStringLiteral("准备取消注销的这条图书记录不存在，可能已经被其它客户端删除！"), QStringLiteral("提醒"));
        return;
    }
    if (result.refusal == ItemRefusal::NotWithdrawn) {
        info(this, QStringLiteral("所选图书") + bookText(it.number, it.title) + QStringLiteral("已经不是“注销”状态，不能取消注销！"),
             QStringLiteral("提醒"));
        refreshList(row);
        return;
    }
    refreshList(row);
    info(this, QStringLiteral("所选图书取消注销，恢复“在馆”状态成功！"), QStringLiteral("提醒"));
}

void Tfrmbookmanage::withdrawSelected()
{
    const QVector<int> selected = grid()->selectedRows();
    const int current = grid()->currentRow();
    auto refreshKeepingRow = [this, current] { refreshList(current); };
    if (selected.size() > 1) {
        auto dialog = std::make_unique<Tfrmbookzhuxiao_bookinfo>(this, refreshKeepingRow);
        {
            Hourglass wait;
            for (int r : selected)
                dialog->addBook(grid()->value(r, QStringLiteral("tsbh")).toString(),
                                grid()->value(r, QStringLiteral("tsmc")).toString(),
                                grid()->value(r, QStringLiteral("isbn")).toString(),
                                grid()->value(r, QStringLiteral("yzz")).toString(),
                                grid()->value(r, QStringLiteral("cbs")).toString(),
                                grid()->value(r, QStringLiteral("zt")).toString());
        }
        runModal(dialog.get());
        grid()->clearRowSelection();
        return;
    }
    auto dialog = std::make_unique<Tfrmbookzhuxiao>(this, refreshKeepingRow);
    dialog->Lbltsbh->setText(grid()->value(current, QStringLiteral("tsbh")).toString());
    dialog->Lbltsmc->setText(grid()->value(current, QStringLiteral("tsmc")).toString());
    dialog->Lblisbn->setText(grid()->value(current, QStringLiteral("isbn")).toString());
    dialog->Lblwriter->setText(grid()->value(current, QStringLiteral("yzz")).toString());
    dialog->Lblcbs->setText(grid()->value(current, QStringLiteral("cbs")).toString());
    dialog->Lbltszt->setText(grid()->value(current, QStringLiteral("zt")).toString());
    runModal(dialog.get());
}

void Tfrmbookmanage::TBtnSearchClick()
{
    BookSearchForManage = 1;
    openBookSearch();
}

void Tfrmbookmanage::TBtnRefreshClick() { FormShow(); }

void Tfrmbookmanage::TBtnViewLentInfoClick()
{
    if (!checkRight(this, QStringLiteral("view_lentbook")))
        return;
    if (!requireRows(QStringLiteral("表格里没有要查询借出情况的图书数据！")))
        return;
    const QString number = grid()->currentValue(QStringLiteral("tsbh")).toString();
    int open = 0;
    try {
        open = openLoans(DM->FDCon1, bookTables(), number);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (open == 0) {
        info(this, QStringLiteral("该图书没有被借出！"), QStringLiteral("提醒"));
        return;
    }
    HandoverKey = number;
    LentBookOneItem = 1;
    openLoanBrowse();
}

void Tfrmbookmanage::TBtnExcelClick()
{
    if (!requireRows(QStringLiteral("表格内没有要导出到EXCEL的图书数据！")))
        return;
    exportGrid();
}

void Tfrmbookmanage::TBtnInExcelClick()
{
    if (!checkRight(this, QStringLiteral("sjgl_bookmanage_in_excel")))
        return;
    openBookImport();
}

void Tfrmbookmanage::TBtnCloseClick() { close(); }

void Tfrmbookmanage::Pop_PrintAllBookClick()
{
    if (requireRows(QStringLiteral("表格内没有要打印的图书数据！")))
        printReport(QStringLiteral("book"), false);
}

void Tfrmbookmanage::Pop_ReportSjClick()
{
    designReport(QStringLiteral("book"), QStringLiteral("sjgl_bookmanage_reportdesigner"));
}

void Tfrmbookmanage::pop_barcode_printallClick() { printReport(QStringLiteral("book_barcode"), false); }

void Tfrmbookmanage::pop_barcode_printselectClick()
{
    if (requireRows(QStringLiteral("表格内没有要打印条码的图书数据！")))
        printReport(QStringLiteral("book_barcode"), true);
}

void Tfrmbookmanage::pop_barcode_allClick(int style) { printReport(QStringLiteral("book_bq%1").arg(style), false); }

void Tfrmbookmanage::pop_barcode_selectClick(int style)
{
    if (requireRows(QStringLiteral("表格内没有要打印书标的图书数据！")))
        printReport(QStringLiteral("book_bq%1").arg(style), true);
}

void Tfrmbookmanage::pop_barcode_designerClick()
{
    designReport(QStringLiteral("book_barcode"), QStringLiteral("sjgl_bookmanage_barcode_designer"));
}

void Tfrmbookmanage::pop_barcode_designerStyleClick(int style)
{
    designReport(QStringLiteral("book_bq%1").arg(style), QStringLiteral("sjgl_bookmanage_designer_bq%1").arg(style));
}

void Tfrmbookmanage::closeEvent(QCloseEvent* e)
{
    FormClose();
    ListWindow::closeEvent(e);
}

void Tfrmbookmanage::FormClose()
{
    grid()->clearSortOrder();
    grid()->close();
    DM->FDQuery8.close();
    DM->FDQuery9.close();
    DM->FDQy_Book.deactivate();
}

// ---- Call points of the windows and helpers of other tasks ----------------

void Tfrmbookmanage::notInstalled() { info(this, QStringLiteral("该功能尚未安装。")); }

// Book editor: BookAddMode says add (1, preset from categoryPreset) or modify
// (0, filled from the current row).
void Tfrmbookmanage::openBookEditor()
{
    QString code, name;
    if (BookAddMode == 1)
        categoryPreset(&code, &name);
    const int row = grid()->currentRow();
    showBookEditor(this, *grid()->model(), row, code, name);
    if (BookAddMode == 0)
        grid()->setCurrentRow(row);
}
// Book search dialog: rewrites DM->FDQy_Book, which the grid shows.
void Tfrmbookmanage::openBookSearch()
{
    Tfrmbookmanage_search dialog(this);
    runModal(&dialog);
}
// Spreadsheet import: runs FormShow() after a successful import.
void Tfrmbookmanage::openBookImport()
{
    zorvik::openBookImport(this, [this] { FormShow(); });
}
// Loan browse window limited to HandoverKey while LentBookOneItem is 1.
void Tfrmbookmanage::openLoanBrowse() { notInstalled(); }
void Tfrmbookmanage::exportGrid()
{
    exportDataGrid(this, QStringLiteral("表格内没有要导出到EXCEL的图书数据！"), grid(), windowTitle());
}

// The request of a print over the grid's rows or the selected rows (through
// lenttemp), with what each template fills; none when those cannot be read.
std::optional<PrintRequest> Tfrmbookmanage::printRequest(const QString& templateName, bool selectedRows)
{
    const bool labels = templateName.startsWith(QLatin1String("book_bq"));
    PrintRequest r;
    if (selectedRows) {
        const QStringList keys = selectedKeys(*grid()->view(), grid()->model()->fieldIndex(QStringLiteral("tsbh")));
        r = PrintRequest::selected(templateName, keys, labels ? LentTempSql::bookLabels : LentTempSql::barcodes,
                                   labels ? QStringLiteral("表格内没有要打印书标的图书数据！")
                                          : QStringLiteral("表格内没有要打印条码的图书数据！"));
    } else {
        r = PrintRequest::grid(templateName, grid()->model(), {},
                               templateName == QLatin1String("book") ? QStringLiteral("表格内没有要打印的图书数据！") : QString());
    }
    if (templateName == QLatin1String("book")) {
        r.countPrefix = QStringLiteral("  共打印记录数：");
        return r;
    }
    try {
        r.values = barcodeSheetValues(DM->FDCon1, QStringLiteral("tsbh"));
    } catch (const DbError& e) {
        error(this, e.text());
        return std::nullopt;
    }
    return r;
}

void Tfrmbookmanage::printReport(const QString& templateName, bool selectedRows)
{
    if (const auto request = printRequest(templateName, selectedRows))
        zorvik::printReport(this, *request);
}

// The designer checks the file before the right.
void Tfrmbookmanage::designReport(const QString& templateName, const QString& right)
{
    if (const auto request = printRequest(templateName, false))
        zorvik::designReport(this, *request, right);
}

} // namespace zorvik
