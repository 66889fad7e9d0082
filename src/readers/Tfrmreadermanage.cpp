/*
 * Runs the reader management window: a tree that filters, a grid of readers, and toolbar actions
 * on the current or selected rows. FormShow() fills both and also serves as the refresh and as the
 * follow-up to an import. Most actions check for a row and for the user's right, put the reader
 * number or a mode into shared globals, and then open another window, so those globals must be set
 * before the call. Prints and report design share printRequest(). Opening the window shrinks the
 * connection's page cache, and closeEvent() puts it back.
 */
#include "readers/Tfrmreadermanage.h"

#include "readers/Tfrmreadermanage_in_excel.h"
#include "readers/Tfrmreadermanage_search.h"
#include "readers/ui/ReaderGrid.h"
#include "readers/ui/ReaderTree.h"
#include "readers/ui/ReaderWindows.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/report/LentTemp.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportDesigner.h"
#include "shared/ui/RightCheck.h"

#include <QCloseEvent>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

namespace zorvik {

namespace {
// The window that instance() returns: set by the constructor, reset by the destructor, and null
// while no such window exists.
Tfrmreadermanage* g_instance = nullptr;

// Evaluated as an argument to the base constructor, before any member of this class exists, so it
// must not rely on the window. It does take the address of a model inside DM, which therefore has
// to exist first and outlive the window.
ListWindowSpec readerListSpec()
{
    ListWindowSpec s;
    s.name = QStringLiteral("Tfrmreadermanage");
    s.caption = QStringLiteral("读者资料管理");
    s.kind = QStringLiteral("reader");
    s.groupCaption = QStringLiteral("读者资料列表");
    s.redHint = QStringLiteral("红色表示非“正常”状态");
    s.gridHint = QStringLiteral("双击该读者所在栏，可以编辑该读者资料！\n\n使用Ctrl(或Shift)键+鼠标左键连续多项选取删除！");
    s.treeWidthColumn = QStringLiteral("readermanage_treeview_width");
    s.minWidth = 938;
    s.model = &DM->FDQy_Reader;
    // readerTree() casts the base window's tree to ReaderTree without a check, so this factory
    // must keep returning that type.
    s.makeTree = [](QWidget* parent) { return new ReaderTree(false, parent); };
    return s;
}

QString readerText(const ListedReader& r)
{
    return QStringLiteral("〖") + r.number + QStringLiteral("〗，【") + r.name + QStringLiteral("】");
}
} // namespace

Tfrmreadermanage* Tfrmreadermanage::instance() { return g_instance; }

Tfrmreadermanage::Tfrmreadermanage(QWidget* parent) : ListWindow(readerListSpec(), parent)
{
    g_instance = this;
    resize(1100, 640);
    addButton(QStringLiteral("TBtnAdd"), QStringLiteral("新增(&N)"), [this] { TBtnAddClick(); });
    addButton(QStringLiteral("TBtnModify"), QStringLiteral("修改(&M)"), [this] { TBtnModifyClick(); });
    addButton(QStringLiteral("TBtnDelete"), QStringLiteral("删除(&D)"), [this] { TBtnDeleteClick(); });
    addSeparator();
    addButton(QStringLiteral("TBtnSearch"), QStringLiteral("查找(&S)"), [this] { TBtnSearchClick(); });
    addButton(QStringLiteral("TBtnRefresh"), QStringLiteral("刷新(&R)"), [this] { TBtnRefreshClick(); });
    addButton(QStringLiteral("TBtnViewReaderLentInfo"), QStringLiteral("查询借书"), [this] { TBtnViewReaderLentInfoClick(); });
    addSeparator();

    auto* print = new QMenu(this);
    print->setObjectName(QStringLiteral("Pop_Print"));
    print->addAction(QStringLiteral("打印读者资料"), this, &Tfrmreadermanage::Pop_PrintAllReaderClick)
        ->setObjectName(QStringLiteral("Pop_PrintAllReader"));
    print->addSeparator();
    print->addAction(QStringLiteral("读者报表设计"), this, &Tfrmreadermanage::N2Click)->setObjectName(QStringLiteral("N2"));
    addMenuButton(QStringLiteral("TBtnPrint"), QStringLiteral("报表打印"), print);

    auto* barcode = new QMenu(this);
    barcode->setObjectName(QStringLiteral("Pop_BarCode"));
    // Ties each menu entry to a member function and gives it an object name, so the entries below
    // differ just in caption, name and slot.
    const auto item = [this, barcode](const QString& caption, const char* name, void (Tfrmreadermanage::*slot)()) {
        barcode->addAction(caption, this, slot)->setObjectName(QLatin1String(name));
    };
    item(QStringLiteral("打印选定行的读者条形码"), "pop_barcode_printselect", &Tfrmreadermanage::pop_barcode_printselectClick);
    item(QStringLiteral("打印表格内所有读者条形码"), "pop_barcode_printall", &Tfrmreadermanage::pop_barcode_printallClick);
    barcode->addSeparator();
    item(QStringLiteral("打印选定行的读者借阅证"), "pop_jsz_printselect", &Tfrmreadermanage::pop_jsz_printselectClick);
    item(QStringLiteral("打印表格内所有读者借阅证"), "pop_jsz_printall", &Tfrmreadermanage::pop_jsz_printallClick);
    barcode->addSeparator();
    item(QStringLiteral("读者条形码报表设计"), "pop_barcode_designer", &Tfrmreadermanage::pop_barcode_designerClick);
    item(QStringLiteral("读者借阅证设计"), "pop_jsz_designer", &Tfrmreadermanage::pop_jsz_designerClick);
    addMenuButton(QStringLiteral("TBtnBarCode"), QStringLiteral("条码打印"), barcode)
        ->setToolTip(QStringLiteral("打印读者条码及借书证"));

    auto* other = new QMenu(this);
    other->setObjectName(QStringLiteral("Pop_Other"));
    other->addAction(QStringLiteral("充退押金"), this, &Tfrmreadermanage::Pop_YajinClick)->setObjectName(QStringLiteral("Pop_Yajin"));
    other->addAction(QStringLiteral("状态设置"), this, &Tfrmreadermanage::Pop_ZhuangtaiClick)
        ->setObjectName(QStringLiteral("Pop_Zhuangtai"));
    other->addSeparator();
    other->addAction(QStringLiteral("罚款记录"), this, &Tfrmreadermanage::Pop_FK_InfoClick)->setObjectName(QStringLiteral("Pop_FK_Info"));
    addMenuButton(QStringLiteral("TBtnOther"), QStringLiteral("其它操作"), other);
    addSeparator();
    addButton(QStringLiteral("TBtnExcel"), QStringLiteral("导出(&E)"), [this] { TBtnExcelClick(); },
              QStringLiteral("导出读者资料到Excel"));
    addButton(QStringLiteral("TBtnInExcel"), QStringLiteral("导入(&I)"), [this] { TBtnInExcelClick(); },
              QStringLiteral("从Excel导入读者资料"));
    addSeparator();
    addButton(QStringLiteral("TBtnClose"), QStringLiteral("关闭(&X)"), [this] { TBtnCloseClick(); });

    setUpReaderGrid(grid());
    connect(grid(), &DataGrid::gridDoubleClicked, this, &Tfrmreadermanage::DBGridEh1DblClick);
    connect(readerTree(), &ReaderTree::nodeChanged, this, &Tfrmreadermanage::TreeView1Change);
}

Tfrmreadermanage::~Tfrmreadermanage()
{
    // If a second window has been created meanwhile, the pointer belongs to that one and must
    // survive the destruction of this one.
    if (g_instance == this)
        g_instance = nullptr;
}

ReaderTree* Tfrmreadermanage::readerTree() const { return static_cast<ReaderTree*>(treeWidget()); }

// Walking the list reads past every photo to the columns stored after it: a
// smaller page cache keeps those pages from holding memory, and the rows the
// list needs fit it many times over.
constexpr int kReaderListCacheKib = 65536;

void Tfrmreadermanage::showEvent(QShowEvent* e)
{
    ListWindow::showEvent(e);
    // Later show events skip this block, so restoring the window keeps the current filter and
    // position instead of reloading all readers.
    if (firstShow(this)) {
        try {
            // Set before FormShow() so that the first walk through the list already runs with the
            // limit of 65536 KiB, which is 64 MiB. It applies to the whole shared connection,
            // hence the reset in closeEvent().
            DM->FDCon1.setCacheKib(kReaderListCacheKib);
        } catch (const DbError&) {
            // The default cache only costs memory.
        }
        FormShow();
    }
}

void Tfrmreadermanage::BuildReaderTree()
{
    try {
        readerTree()->fill(DM->FDCon1);
    } catch (const DbError& e) {
        // The error is shown and not passed on, so FormShow() goes on to open the grid even when
        // the tree could not be filled.
        error(this, e.text());
    }
}

void Tfrmreadermanage::FormShow()
{
    Hourglass wait;
    // Dropping the stored search, together with the empty condition given to openReaderGrid()
    // below, makes a refresh return to the full list and not to the last search.
    SearchWhere.clear();
    BuildReaderTree();
    grid()->close();
    openReaderGrid(this, grid(), QString(), {});
    try {
        // Handled apart from the list, because a tree width that cannot be read is no reason to
        // leave the readers unshown.
        applyTreeWidth();
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void Tfrmreadermanage::TreeView1Change(QTreeWidgetItem* node) { filterReaderGrid(this, grid(), node); }

// Copies out what a delete needs: the id finds the row, while number and name serve the messages.
// deleteReaders() reads the number again from the database.
ListedReader Tfrmreadermanage::listedReader(int row) const
{
    return {grid()->value(row, QStringLiteral("id")).toLongLong(), grid()->value(row, QStringLiteral("dzbh")).toString(),
            grid()->value(row, QStringLiteral("dzxm")).toString()};
}

void Tfrmreadermanage::TBtnAddClick()
{
    if (!checkRight(this, QStringLiteral("sjgl_readermanage_add")))
        return;
    // The mode is set before the editor opens: 1 for a new reader, with row -1 since no grid row
    // belongs to it. TBtnModifyClick() sets 0 and passes the current row.
    ReaderAddMode = 1;
    openReaderEditor(this, *grid()->model(), -1);
}

void Tfrmreadermanage::TBtnModifyClick()
{
    if (!requireRecord(QStringLiteral("表格里没有要修改的读者资料！")))
        return;
    if (!checkRight(this, QStringLiteral("sjgl_readermanage_edit")))
        return;
    ReaderAddMode = 0;
    openReaderEditor(this, *grid()->model(), grid()->currentRow());
}

// Goes through the button's handler, so a double click meets the same record and right checks.
void Tfrmreadermanage::DBGridEh1DblClick() { TBtnModifyClick(); }

void Tfrmreadermanage::TBtnDeleteClick()
{
    if (!requireRecord(QStringLiteral("表格内没有要删除的读者资料！")))
        return;
    if (!checkRight(this, QStringLiteral("sjgl_readermanage_delete")))
        return;
    QVector<ListedReader> readers;
    // The readers are copied before the question is asked, so the messages after the delete can
    // still name them whatever the grid then holds.
    for (int r : grid()->actionRows())
        readers << listedReader(r);
    // One reader is named in the question, several are only counted. The single form reads
    // readers[0], so it depends on actionRows() giving at least one row.
    const bool several = readers.size() > 1;
    const QString question = several
        ? QStringLiteral("确实要删除这些选中的读者数据吗？  (共：%1条)，同时系统将删除\r\r与这些选中的读者有关的借阅、押金充退等各项数据记录！")
              .arg(readers.size())
        : QStringLiteral("确实要删除读者") + readerText(readers[0])
            + QStringLiteral("吗？同时系统将删除\r\r与该读者有关的借阅、押金充退等各项数据记录！");
    if (!ask(this, question))
        return;
    ReaderCheck result;
    try {
        // Lives only inside the try block, so the wait cursor is gone before an error or result
        // message appears.
        Hourglass wait;
        result = deleteReaders(DM->FDCon1, readers);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (!result.ok()) {
        // The index counts within readers, in the order they were passed, and is not a grid row.
        // It is valid here because every refusal sets it; a successful result carries -1.
        const ListedReader& r = readers[result.index];
        // Only the two loan refusals use this word. For Missing it is worked out as well but left
        // unused, since that branch comes first.
        const QString kind = result.refusal == ReaderRefusal::OpenBooks ? QStringLiteral("图书") : QStringLiteral("期刊");
        if (result.refusal == ReaderRefusal::Missing)
            warn(this,
                 several ? QStringLiteral("所选择读者编号为：") + r.number + QStringLiteral(" 的读者数据不存在，可能已被其它客户端删除！")
                         : QStringLiteral("准备删除的这条读者数据不存在，可能已经被其它客户端删除！"),
                 several ? QStringLiteral("批量删除错误") : QStringLiteral("提醒"));
        else if (several)
            warn(this, QStringLiteral("所选读者编号为〖") + r.number + QStringLiteral("〗的读者还借有") + kind + QStringLiteral("未还，您暂时不能删除！"),
                 QStringLiteral("提醒"));
        else
            warn(this, QStringLiteral("读者") + readerText(r) + QStringLiteral("还借有") + kind + QStringLiteral("未还，您暂时不能删除！"),
                 QStringLiteral("提醒"));
        return;
    }
    try {
        // The delete is already committed at this point, so a failed refresh shows its error and
        // the success message still follows.
        grid()->refreshAfterChange();
    } catch (const DbError& e) {
        error(this, e.text());
    }
    if (several) {
        // The marked rows belonged to readers that are now deleted; a selection left standing
        // would fall on whatever rows took their places.
        grid()->clearRowSelection();
        info(this, QStringLiteral("所选读者数据批量删除成功！"));
    } else {
        info(this, QStringLiteral("所选读者记录删除成功！"), QStringLiteral("提醒"));
    }
}

void Tfrmreadermanage::TBtnSearchClick()
{
    ReaderSearchForManage = 1;
    // Read before the dialog runs, because a search may open the grid, and afterwards a newly
    // opened one could not be told from one that was open all along.
    const bool wasOpen = grid()->isOpen();
    Tfrmreadermanage_search dialog(this);
    runModal(&dialog);
    // A list closed by a group node gets its columns with its new rows.
    if (!wasOpen && grid()->isOpen())
        applyColumns();
}

void Tfrmreadermanage::TBtnRefreshClick() { FormShow(); }

void Tfrmreadermanage::TBtnViewReaderLentInfoClick()
{
    if (!requireRecord(QStringLiteral("表格内没有要查询借书的读者！")))
        return;
    const QString number = grid()->currentValue(QStringLiteral("dzbh")).toString();
    OpenLoanCount open;
    try {
        // Asked of the database at the moment of the click, so the answer does not depend on the
        // loan counters shown in the grid.
        open = countOpenLoans(DM->FDCon1, number);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (open.books == 0 && open.qikan == 0) {
        info(this, QStringLiteral("该读者没有借过书！"), QStringLiteral("提醒"));
        return;
    }
    HandoverKey = number;
    // The second argument is 1 when there are periodicals but no books. With 0 books and 2
    // periodicals it is 1; with 3 books and 2 periodicals it is 0.
    openReaderLoans(this, open.books == 0 ? 1 : 0);
}

void Tfrmreadermanage::Pop_FK_InfoClick()
{
    if (!requireRecord(QStringLiteral("表格内没有要查询罚款记录的读者！")))
        return;
    const QString number = grid()->currentValue(QStringLiteral("dzbh")).toString();
    int fines = 0;
    try {
        // Counted first, so that the fines window opens only for a reader who has some.
        fines = countFines(DM->FDCon1, number);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (fines == 0) {
        info(this, QStringLiteral("没有该读者的罚款记录！"), QStringLiteral("提醒"));
        return;
    }
    HandoverKey = number;
    openReaderFines(this);
}

void Tfrmreadermanage::Pop_YajinClick()
{
    // The right is tested first here, unlike in modify and delete, so a user without it is told so
    // even when the grid is empty. The || stops at the first failure, so at most one of the two
    // messages appears.
    if (!checkRight(this, QStringLiteral("base_yajin")) || !requireRecord(QStringLiteral("表格内没有要进行充值的读者！")))
        return;
    // Both values must be in place before the deposit window is built: its constructor reads the
    // flag, and its FormShow() looks up HandoverKey.
    YajinFromReaderGrid = 1;
    HandoverKey = grid()->currentValue(QStringLiteral("dzbh")).toString();
    openReaderDeposit(this);
}

void Tfrmreadermanage::Pop_ZhuangtaiClick()
{
    if (!checkRight(this, QStringLiteral("base_zhuangtai")) || !requireRecord(QStringLiteral("表格内没有要设置状态的读者！")))
        return;
    // Set before the call, as for the deposit, so that the status window starts with the mark of
    // its origin and the reader's number.
    ZhuangtaiFromReaderGrid = 1;
    HandoverKey = grid()->currentValue(QStringLiteral("dzbh")).toString();
    openReaderStatus(this);
}

void Tfrmreadermanage::TBtnExcelClick()
{
    exportDataGrid(this, QStringLiteral("表格内没有要导出到EXCEL的读者数据！"), grid(), windowTitle());
}

void Tfrmreadermanage::TBtnInExcelClick()
{
    // The callback reloads tree and grid, so imported readers become visible; like any refresh, it
    // also drops the current search.
    if (checkRight(this, QStringLiteral("sjgl_readermanage_in_excel")))
        openReaderImport(this, [this] { FormShow(); });
}

void Tfrmreadermanage::TBtnCloseClick() { close(); }

// ---- Prints ----------------------------------------------------------------

std::optional<PrintRequest> Tfrmreadermanage::printRequest(const QString& templateName, bool selectedRows)
{
    // Cards need the photo, which the grid leaves out, so this test decides below on the source of
    // selected rows and on the picture field.
    const bool cards = templateName == QLatin1String("reader_jsz");
    PrintRequest r;
    if (selectedRows) {
        // Selected rows are handed over as reader numbers taken from the dzbh column, and not as
        // grid rows; the chosen SQL then fetches the data for those numbers.
        const QStringList keys = selectedKeys(*grid()->view(), grid()->model()->fieldIndex(QStringLiteral("dzbh")));
        r = PrintRequest::selected(templateName, keys, cards ? LentTempSql::readerCards : LentTempSql::barcodes, QString());
    } else {
        r = PrintRequest::grid(templateName, grid()->model(), {}, QString());
    }
    // The plain list gets a record count, the other templates a barcode field. That field is tsbh
    // for selected barcodes, whose rows come from the barcodes SQL, and dzbh for barcodes of the
    // whole grid and for cards in both cases.
    if (templateName == QLatin1String("reader"))
        r.countPrefix = QStringLiteral("  共打印记录数：");
    else
        r.values.insert(QStringLiteral("BarCode1"), selectedRows && !cards ? QStringLiteral("tsbh") : QStringLiteral("dzbh"));
    if (cards)
        r.values.insert(QStringLiteral("Picture1"), QStringLiteral("photo"));
    return r;
}

void Tfrmreadermanage::print(const QString& templateName, bool selectedRows)
{
    std::optional<PrintRequest> request = printRequest(templateName, selectedRows);
    if (!request)
        return;
    // The grid caches no photos: the cards over the grid's rows read them
    // with the grid's condition and order.
    QueryModel cards(&DM->FDCon1);
    // Cards for selected rows get their data through the SQL in the request, so only the
    // whole-grid print needs this second query. The model is declared outside the block because
    // the request keeps a pointer to it until printReport() returns.
    if (templateName == QLatin1String("reader_jsz") && !selectedRows) {
        const QueryModel* list = grid()->model();
        try {
            // Reuses the grid's statement, order and parameters, so the cards match the rows shown
            // after a search or tree filter. withPhotos() adds the photo only if that statement
            // begins with readerListSelect().
            cards.setQuery(withPhotos(list->baseSql()), list->orderBy(), list->params());
        } catch (const DbError& e) {
            error(this, e.text());
            return;
        }
        request->model = &cards;
    }
    // The qualifier selects the namespace function even if a base class has a member of the same
    // name.
    zorvik::printReport(this, *request);
}

void Tfrmreadermanage::design(const QString& templateName, const QString& right)
{
    // A design works on the whole-grid form of the request, so it needs no selection and, unlike
    // the prints, is not refused when the grid is empty. The right's name goes on to
    // designReport().
    if (const auto request = printRequest(templateName, false))
        designReport(this, *request, right);
}

void Tfrmreadermanage::Pop_PrintAllReaderClick()
{
    // Prints of the whole list ask requireRows(), while those of selected rows ask
    // requireRecord(), since they start from a row and not from the list.
    if (requireRows(QStringLiteral("表格内没有可打印的读者资料！")))
        print(QStringLiteral("reader"), false);
}

void Tfrmreadermanage::pop_barcode_printselectClick()
{
    if (requireRecord(QStringLiteral("表格内没有要打印条码的读者数据！")))
        print(QStringLiteral("reader_barcode"), true);
}

void Tfrmreadermanage::pop_barcode_printallClick()
{
    if (requireRows(QStringLiteral("表格内没有可打印条码的读者数据！")))
        print(QStringLiteral("reader_barcode"), false);
}

void Tfrmreadermanage::pop_jsz_printselectClick()
{
    if (requireRecord(QStringLiteral("表格内没有要打印借阅证的读者数据！")))
        print(QStringLiteral("reader_jsz"), true);
}

void Tfrmreadermanage::pop_jsz_printallClick()
{
    if (requireRows(QStringLiteral("表格内没有可打印借书证的读者数据！")))
        print(QStringLiteral("reader_jsz"), false);
}

void Tfrmreadermanage::N2Click() { design(QStringLiteral("reader"), QStringLiteral("sjgl_readermanage_reportdesigner")); }

void Tfrmreadermanage::pop_barcode_designerClick()
{
    design(QStringLiteral("reader_barcode"), QStringLiteral("sjgl_readermanage_barcode_designer"));
}

void Tfrmreadermanage::pop_jsz_designerClick()
{
    design(QStringLiteral("reader_jsz"), QStringLiteral("sjgl_readermanage_jsz_designer"));
}

void Tfrmreadermanage::closeEvent(QCloseEvent* e)
{
    // The sort order is cleared while the grid is still open. The grid is closed before its model
    // FDQy_Reader is deactivated, so it is not left showing a model that has been shut down.
    grid()->clearSortOrder();
    grid()->close();
    DM->FDQuery9.close();
    DM->FDQy_Reader.deactivate();
    try {
        // The connection outlives this window, so the smaller cache must not stay behind for the
        // others. A failure is swallowed so that the window can still close.
        DM->FDCon1.setCacheKib(Database::kDefaultCacheKib);
    } catch (const DbError&) {
    }
    ListWindow::closeEvent(e);
}

} // namespace zorvik
