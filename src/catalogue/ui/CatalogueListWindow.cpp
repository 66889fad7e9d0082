/*
 * Runs the list window of one catalogue kind: it loads a category tree and a grid, and turns
 * toolbar, menu and grid clicks into database operations, dialogs and reports. Wording, table and
 * field names, rights and dialogs come from kind_, so the same code serves books and periodicals.
 * An action that changes items checks for a record and for the right, copies grid rows into
 * ListedItem values or dialog lines, and has the list read again after success. Editor, search and
 * loan windows are steered by flags reached through kind_, which have to be set before the window
 * opens.
 */
#include "catalogue/ui/CatalogueListWindow.h"

#include "shared/TDM.h"
#include "catalogue/ui/CatalogueEditor.h"
#include "catalogue/ui/WithdrawalDialogs.h"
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
#include "shared/ui/WindowOpeners.h"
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
const QString kInLibrary = QStringLiteral("在馆");
const QString kWithdrawn = QStringLiteral("注销");
// This caption doubles as state: TBtnZhuxiaoClick() compares the button's text with it to choose
// between restoring and withdrawing.
const QString kCancelCaption = QStringLiteral("取消注销");

// Runs while the base class is being constructed, before kind_ is bound, so it takes the kind as a
// parameter and must not become a member that reads kind_.
ListWindowSpec listSpec(const CatalogueKind& k)
{
    ListWindowSpec s;
    s.name = k.listName;
    s.caption = k.listCaption;
    s.kind = k.kind;
    s.groupCaption = k.text("%1资料列表");
    s.redHint = QStringLiteral("红色表示未在馆");
    s.gridHint = k.text("双击该%1所在栏，可以编辑该%1！\n\n使用Ctrl(或Shift)键+鼠标左键连续多项选取删除！");
    s.treeRoot = k.treeRoot;
    s.treeWidthColumn = k.treeWidthColumn;
    s.minWidth = 938;
    s.model = k.listModel();
    return s;
}

// The trailing space before the table name matters. The name is joined in because SQL cannot bind
// an identifier; filter values travel as parameters through reopen().
QString selectAll(const CatalogueKind& k) { return QStringLiteral("select * from ") + k.tables->items; }
} // namespace

CatalogueListWindow::CatalogueListWindow(const CatalogueKind& kind, QWidget* parent)
    : ListWindow(listSpec(kind), parent), kind_(kind)
{
    resize(1100, 640);
    addButton(QStringLiteral("TBtnAdd"), QStringLiteral("新增(&N)"), [this] { TBtnAddClick(); });
    addButton(QStringLiteral("TBtnModify"), QStringLiteral("修改(&M)"), [this] { TBtnModifyClick(); });
    addButton(QStringLiteral("TBtnDelete"), QStringLiteral("删除(&D)"), [this] { TBtnDeleteClick(); });
    // The only button whose pointer is kept, because its caption follows the status of the current
    // row.
    TBtnZhuxiao = addButton(QStringLiteral("TBtnZhuxiao"), kind_.text("%1注销"), [this] { TBtnZhuxiaoClick(); });
    addSeparator();
    addButton(QStringLiteral("TBtnSearch"), QStringLiteral("查找(&S)"), [this] { TBtnSearchClick(); });
    addButton(QStringLiteral("TBtnRefresh"), QStringLiteral("刷新(&R)"), [this] { TBtnRefreshClick(); });
    addButton(QStringLiteral("TBtnViewLentInfo"), QStringLiteral("查询借出"), [this] { TBtnViewLentInfoClick(); });
    addSeparator();

    auto* print = new QMenu(this);
    print->setObjectName(QStringLiteral("Pop_Print"));
    print->addAction(kind_.text("打印%1资料"), this, &CatalogueListWindow::Pop_PrintAllClick)
        ->setObjectName(kind_.printItemName);
    print->addSeparator();
    print->addAction(kind_.text("%1报表设计"), this, &CatalogueListWindow::Pop_ReportSjClick)
        ->setObjectName(QStringLiteral("Pop_ReportSj"));
    addMenuButton(QStringLiteral("TBtnPrint"), QStringLiteral("报表打印"), print);

    // The list index is one below the style number: entry 0 is style 1, whose handlers build a
    // template name ending in "_bq1".
    const QStringList styles = {kind_.text("样式一：分类号/%1编号"), kind_.text("样式二：分类号/%1名称"),
                                kind_.text("样式三：%1编号/%1名称")};
    auto* barcode = new QMenu(this);
    barcode->setObjectName(QStringLiteral("Pop_BarCode"));
    barcode->addAction(kind_.text("打印选定行的%1条形码"), this, &CatalogueListWindow::pop_barcode_printselectClick)
        ->setObjectName(QStringLiteral("pop_barcode_printselect"));
    barcode->addAction(kind_.text("打印所有%1条形码"), this, &CatalogueListWindow::pop_barcode_printallClick)
        ->setObjectName(QStringLiteral("pop_barcode_printall"));
    barcode->addSeparator();
    QMenu* selected = barcode->addMenu(QStringLiteral("打印选定行的书标"));
    QMenu* all = barcode->addMenu(QStringLiteral("打印所有书标"));
    // The lambdas copy i. A reference would dangle once the loop ends, long before a menu entry is
    // clicked.
    for (int i = 0; i < 3; ++i) {
        selected->addAction(styles[i], this, [this, i] { pop_barcode_selectClick(i + 1); })
            ->setObjectName(QStringLiteral("pop_barcode_select_sb%1").arg(i + 1));
        all->addAction(styles[i], this, [this, i] { pop_barcode_allClick(i + 1); })
            ->setObjectName(QStringLiteral("pop_barcode_all_sb%1").arg(i + 1));
    }
    barcode->addSeparator();
    barcode->addAction(kind_.text("%1条形码报表设计"), this, &CatalogueListWindow::pop_barcode_designerClick)
        ->setObjectName(QStringLiteral("pop_barcode_designer"));
    QMenu* design = barcode->addMenu(QStringLiteral("书标设计"));
    for (int i = 0; i < 3; ++i)
        design->addAction(QStringLiteral("设计") + styles[i], this, [this, i] { pop_barcode_designerStyleClick(i + 1); })
            ->setObjectName(QStringLiteral("pop_barcode_designer_sb%1").arg(i + 1));
    addMenuButton(QStringLiteral("TBtnBarCode"), QStringLiteral("条码书标"), barcode);
    addSeparator();
    addButton(QStringLiteral("TBtnExcel"), QStringLiteral("导出(&E)"), [this] { TBtnExcelClick(); },
              kind_.text("导出%1资料到Excel"));
    addButton(QStringLiteral("TBtnInExcel"), QStringLiteral("导入(&I)"), [this] { TBtnInExcelClick(); },
              kind_.text("从Excel导入%1资料"));
    addSeparator();
    addButton(QStringLiteral("TBtnClose"), QStringLiteral("关闭(&X)"), [this] { TBtnCloseClick(); });

    keepItemListTotals(*kind_.tables);
    DataGrid* g = grid();
    g->model()->setMoneyFields({kind_.price});
    g->setFooter(QStringLiteral("合计："), {{kind_.price, true}, {QStringLiteral("jccs"), false}});
    // Red means any status other than "在馆", not just withdrawn; a null status reads as an empty
    // string and turns red too. The default QColor is invalid and stands for no special colour.
    g->setRowColor([](const QueryModel& m, int row) {
        const QVariant zt = m.value(row, QStringLiteral("zt"));
        return zt.toString() != kInLibrary ? QColor(255, 0, 0) : QColor();
    });
    connect(g, &DataGrid::currentRowChanged, this, [this] { updateZhuxiaoCaption(); });
    connect(g, &DataGrid::cellClicked, this, &CatalogueListWindow::DBGridEh1CellClick);
    connect(g, &DataGrid::gridDoubleClicked, this, &CatalogueListWindow::DBGridEh1DblClick);
    // A re-read can put another status under the same row number, so the caption is recomputed on
    // a model reset as well as on a row change.
    connect(g->model(), &QAbstractItemModel::modelReset, this, [this] { updateZhuxiaoCaption(); });
    connect(tree(), &CategoryTree::nodeChanged, this, &CatalogueListWindow::TreeView1Change);
}

CatalogueListWindow::~CatalogueListWindow() = default;

void CatalogueListWindow::showEvent(QShowEvent* e)
{
    // A window can receive several show events, for instance after being hidden. FormShow() resets
    // the filter and the tree, so it has to stay behind the firstShow() test.
    ListWindow::showEvent(e);
    if (firstShow(this))
        FormShow();
}

// Puts the window back to its unfiltered state: search condition cleared, tree refilled, whole
// table queried, columns and tree width applied, caption updated. It runs again on refresh and
// after an import, so each step must stand repetition.
void CatalogueListWindow::FormShow()
{
    Hourglass wait;
    SearchWhere.clear();
    // The tree is filled before the query is set, so the grid ends up with the full table even if
    // filling reports a node change and reopen() runs in between.
    tree()->fill();
    try {
        grid()->setQuery(selectAll(kind_), QStringLiteral("id"));
    } catch (const DbError& e) {
        error(this, e.text());
        // Without a result the column setup has nothing to work on, so the rest is skipped.
        return;
    }
    applyColumns();
    // Caught separately: failing to size the tree is reported, but the loaded grid stays and the
    // caption is still updated.
    try {
        applyTreeWidth();
    } catch (const DbError& e) {
        error(this, e.text());
    }
    updateZhuxiaoCaption();
}

// An empty condition gives the whole table; otherwise the text is appended after " where ", so it
// must be a bare condition without that keyword. A database error is shown here and does not reach
// the tree's signal.
void CatalogueListWindow::reopen(const QString& where, const QVariantMap& params)
{
    Hourglass wait;
    try {
        grid()->setQuery(where.isEmpty() ? selectAll(kind_) : selectAll(kind_) + QStringLiteral(" where ") + where,
                         QStringLiteral("id"), params);
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

// The change is stored by then: a list that cannot be read again is shown,
// not let out of the click.
void CatalogueListWindow::refreshList()
{
    try {
        grid()->refreshAfterChange();
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void CatalogueListWindow::TreeView1Change(QTreeWidgetItem* node)
{
    const ItemFilter f = tree()->filterFor(node);
    reopen(f.where, f.params);
}

QString CatalogueListWindow::itemText(const ListedItem& it) const
{
    return kind_.noun + QStringLiteral("〖") + it.number + QStringLiteral("〗，《") + it.title + QStringLiteral("》");
}

// Takes a snapshot of the row as the grid shows it. The database may have moved on since, which is
// why callers still handle items that turn out to be missing or in another status.
ListedItem CatalogueListWindow::listed(int row) const
{
    ListedItem it;
    it.id = grid()->value(row, QStringLiteral("id")).toLongLong();
    it.number = grid()->value(row, kind_.tables->number).toString();
    it.title = grid()->value(row, kind_.tables->title).toString();
    it.status = grid()->value(row, QStringLiteral("zt")).toString();
    return it;
}

QString CatalogueListWindow::zhuxiaoCaption() const { return TBtnZhuxiao->text(); }

void CatalogueListWindow::updateZhuxiaoCaption()
{
    // With no rows the caption keeps its last text. That text is not acted on blindly, as
    // TBtnZhuxiaoClick() calls requireRecord() before reading it.
    if (!grid()->hasRows())
        return;
    TBtnZhuxiao->setText(grid()->currentValue(QStringLiteral("zt")).toString() == kWithdrawn ? kCancelCaption
                                                                                             : kind_.text("%1注销"));
}

// Covers a click on the row that is already current, where no row change need be signalled.
void CatalogueListWindow::DBGridEh1CellClick() { updateZhuxiaoCaption(); }
// Double-clicking takes the same route as the button, so the record and right checks apply to it
// too.
void CatalogueListWindow::DBGridEh1DblClick() { TBtnModifyClick(); }

// On false both outputs are left untouched. openEditor() ignores the result and relies on this:
// its strings then stay empty and nothing is preset.
bool CatalogueListWindow::categoryPreset(QString* code, QString* name) const
{
    QTreeWidgetItem* node = tree()->currentItem();
    // The order of the tests counts: root() is checked for null before its children are counted,
    // and node before isRoot() and pairOf() see it.
    if (!tree()->root() || tree()->root()->childCount() == 0 || !node || tree()->isRoot(node))
        return false;
    const CategoryPair p = CategoryTree::pairOf(node);
    *code = p.code;
    *name = p.name;
    return true;
}

void CatalogueListWindow::TBtnAddClick()
{
    // Adding needs no existing record, so only the right is checked. A refusal returns before the
    // add mode is changed.
    if (!checkRight(this, kind_.right("add")))
        return;
    *kind_.addMode = 1;
    openEditor();
}

void CatalogueListWindow::TBtnModifyClick()
{
    if (!requireRecord(kind_.text("表格里没有要修改的%1资料！")))
        return;
    if (!checkRight(this, kind_.right("edit")))
        return;
    *kind_.addMode = 0;
    openEditor();
}

// Deletes the action rows after one question. The rows are copied into items first, and the
// result's index refers to that list, not to grid row numbers.
void CatalogueListWindow::TBtnDeleteClick()
{
    if (!requireRecord(kind_.text("表格内没有要删除的%1资料！")))
        return;
    if (!checkRight(this, kind_.right("delete")))
        return;
    // One row gets the wording with number and title, which reads items[0] and so needs at least
    // one row; two or more get the wording with a count.
    const QVector<int> rows = grid()->actionRows();
    const bool several = rows.size() > 1;
    QVector<ListedItem> items;
    for (int r : rows)
        items << listed(r);
    // arg() fills the lowest-numbered marker left in the text. With three rows, 3 lands in %2
    // because text() has already used up %1.
    const QString question = several
        ? kind_.text("确实要删除这些选择的%1数据吗？  (共：%2条)\r\r同时将同步删除这些所选%1的借阅等记录！")
              .arg(rows.size())
        : QStringLiteral("确实要删除") + itemText(items[0])
            + kind_.text("吗？\r\r同时将同步删除该%1的借阅等记录！");
    if (!ask(this, question))
        return;
    ItemCheck result;
    // The Hourglass lives inside the try block, so it is destroyed before any message box opens,
    // on success and on an exception alike.
    try {
        Hourglass wait;
        result = deleteItems(DM->FDCon1, *kind_.tables, items);
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    // A refusal names one item through result.index. The batch wording says that none of the
    // selected items was deleted, so it depends on deleteItems() working all or nothing.
    if (!result.ok()) {
        const ListedItem& it = items[result.index];
        if (result.refusal == ItemRefusal::Missing) {
            if (several)
                warn(this, QStringLiteral("所选择编号为：") + it.number + kind_.text(" 的%1不存在，可能已被其它客户端删除！"),
                     QStringLiteral("批量删除错误"));
            else
                warn(this, kind_.text("准备删除的这条%1记录不存在，可能已经被其它客户端删除！"), QStringLiteral("提醒"));
        } else if (several) {
            info(this, QStringLiteral("所选编号为〖") + it.number + kind_.text("〗的%1已有读者借阅，您暂时不能删除！\r\r所选的%1都没有被删除。"),
                 QStringLiteral("提醒"));
        } else {
            info(this, QStringLiteral("所选") + itemText(it) + QStringLiteral("已有读者借阅，您暂时不能删除！"),
                 QStringLiteral("提醒"));
        }
        return;
    }
    refreshList();
    if (several) {
        // Drops the multiple selection once its items are gone, so that the next action does not
        // start from leftover rows.
        grid()->clearRowSelection();
        info(this, kind_.text("所选%1数据批量删除成功！"));
    } else {
        info(this, kind_.text("所选%1删除成功！"), QStringLiteral("提醒"));
    }
}

void CatalogueListWindow::TBtnZhuxiaoClick()
{
    if (!requireRecord(kind_.text("表格内没有要注销或取消注销的%1资料！")))
        return;
    if (!checkRight(this, kind_.right("zhuxiao")))
        return;
    // The caption follows the current row alone. If that row is withdrawn while five rows are
    // selected, the click restores just the current one; if it is not, all five go to the batch
    // dialog.
    if (TBtnZhuxiao->text() == kCancelCaption)
        cancelWithdrawal();
    else
        withdrawSelected();
}

void CatalogueListWindow::cancelWithdrawal()
{
    const int row = grid()->currentRow();
    const ListedItem it = listed(row);
    if (!ask(this, QStringLiteral("确实要将") + itemText(it) + QStringLiteral("取消注销，恢复“在馆”状态吗？"),
             QStringLiteral("取消注销")))
        return;
    ItemCheck result;
    try {
        Hourglass wait;
        // The qualification is required: inside the class the plain name finds the member
        // function, which hides the free function of the same name.
        result = zorvik::cancelWithdrawal(DM->FDCon1, *kind_.tables, it);
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    if (result.refusal == ItemRefusal::Missing) {
        warn(this, kind_.text("准备取消注销的这条%1记录不存在，可能已经被其它客户端删除！"), QStringLiteral("提醒"));
        return;
    }
    // The grid showed a status that no longer holds, so the list is read again here although
    // nothing was changed.
    if (result.refusal == ItemRefusal::NotWithdrawn) {
        info(this, QStringLiteral("所选") + itemText(it) + QStringLiteral("已经不是“注销”状态，不能取消注销！"),
             QStringLiteral("提醒"));
        refreshList();
        return;
    }
    refreshList();
    info(this, kind_.text("所选%1取消注销，恢复“在馆”状态成功！"), QStringLiteral("提醒"));
}

// Two or more selected rows open the batch dialog. With one or none, the single dialog takes the
// current row, whether or not it is the selected one.
void CatalogueListWindow::withdrawSelected()
{
    const QVector<int> selected = grid()->selectedRows();
    const int current = grid()->currentRow();
    // Handed to the dialog, which calls it after a successful withdrawal while still open, so the
    // grid is already up to date behind the success message.
    auto refreshKeepingRow = [this] { refreshList(); };
    // The order is a contract with both dialogs, which read the values by position: 0 number, 1
    // title, 2 author, 3 publisher, 4 ISBN or ISSN, 5 status. Moving a field here means changing
    // setItem() and addItem() users as well.
    auto infoOf = [this](int r) {
        QStringList values;
        for (const QString& field : {kind_.tables->number, kind_.tables->title, kind_.author, QStringLiteral("cbs"),
                                     kind_.isbn, QStringLiteral("zt")})
            values << grid()->value(r, field).toString();
        return values;
    };
    if (selected.size() > 1) {
        // The unique_ptr deletes the dialog on leaving the block. Its parent alone would keep it
        // alive until the list window itself is destroyed.
        std::unique_ptr<BatchWithdrawalDialog> dialog(kind_.createBatch(this, refreshKeepingRow));
        {
            Hourglass wait;
            for (int r : selected)
                dialog->addItem(grid()->value(r, QStringLiteral("id")).toLongLong(), infoOf(r));
        }
        runModal(dialog.get());
        // Runs after cancelling too, so the selection is gone however the dialog ended.
        grid()->clearRowSelection();
        return;
    }
    std::unique_ptr<SingleWithdrawalDialog> dialog(kind_.createSingle(this, refreshKeepingRow));
    dialog->setItem(grid()->value(current, QStringLiteral("id")).toLongLong(), infoOf(current));
    runModal(dialog.get());
}

void CatalogueListWindow::TBtnSearchClick()
{
    *kind_.searchForManage = 1;
    openSearch();
}

// Refreshing is the full show routine, so a tree filter or search result gives way to the whole
// list.
void CatalogueListWindow::TBtnRefreshClick() { FormShow(); }

void CatalogueListWindow::TBtnViewLentInfoClick()
{
    if (!checkRight(this, kind_.lentRight))
        return;
    if (!requireRecord(kind_.text("表格里没有要查询借出情况的%1数据！")))
        return;
    const QString number = grid()->currentValue(kind_.tables->number).toString();
    int open = 0;
    try {
        // Loans are looked up by the item's number, not by its id; the same number is later handed
        // to the browse window.
        open = openLoans(DM->FDCon1, *kind_.tables, number);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (open == 0) {
        info(this, kind_.text("该%1没有被借出！"), QStringLiteral("提醒"));
        return;
    }
    // Set only after all early returns, so a refused or empty lookup leaves the shared key and the
    // one-item flag as they were.
    HandoverKey = number;
    *kind_.lentOneItem = 1;
    openLoanBrowse();
}

void CatalogueListWindow::TBtnExcelClick()
{
    if (!requireRows(kind_.text("表格内没有要导出到EXCEL的%1数据！")))
        return;
    exportGrid();
}

void CatalogueListWindow::TBtnInExcelClick()
{
    if (!checkRight(this, kind_.right("in_excel")))
        return;
    openImport();
}

// Goes through closeEvent(), so FormClose() runs for the button as for the window frame.
void CatalogueListWindow::TBtnCloseClick() { close(); }

// Passing the bare kind as template name is what makes printRequest() treat this as the full list
// report.
void CatalogueListWindow::Pop_PrintAllClick()
{
    if (requireRows(kind_.text("表格内没有要打印的%1数据！")))
        printReport(kind_.kind, false);
}

void CatalogueListWindow::Pop_ReportSjClick()
{
    designReport(kind_.kind, kind_.right("reportdesigner"));
}

void CatalogueListWindow::pop_barcode_printallClick() { printReport(kind_.kind + QStringLiteral("_barcode"), false); }

void CatalogueListWindow::pop_barcode_printselectClick()
{
    if (requireRecord(kind_.text("表格内没有要打印条码的%1数据！")))
        printReport(kind_.kind + QStringLiteral("_barcode"), true);
}

// The name is the kind, "_bq" and the style: style 2 gives a name ending in "_bq2". printRequest()
// recognises labels by that middle part.
void CatalogueListWindow::pop_barcode_allClick(int style) { printReport(QStringLiteral("%1_bq%2").arg(kind_.kind).arg(style), false); }

void CatalogueListWindow::pop_barcode_selectClick(int style)
{
    if (requireRecord(kind_.text("表格内没有要打印书标的%1数据！")))
        printReport(QStringLiteral("%1_bq%2").arg(kind_.kind).arg(style), true);
}

void CatalogueListWindow::pop_barcode_designerClick()
{
    designReport(kind_.kind + QStringLiteral("_barcode"), kind_.right("barcode_designer"));
}

void CatalogueListWindow::pop_barcode_designerStyleClick(int style)
{
    // Here arg() works on the right's name, so right() has to leave the %1 marker in place; style
    // 3 then asks for the right "designer_bq3" of this kind.
    designReport(QStringLiteral("%1_bq%2").arg(kind_.kind).arg(style), kind_.right("designer_bq%1").arg(style));
}

void CatalogueListWindow::closeEvent(QCloseEvent* e)
{
    FormClose();
    ListWindow::closeEvent(e);
}

// Clears the sort order before the grid closes, then closes the shared scratch queries, and last
// deactivates the model from the same listModel() call that supplied the window's model in
// listSpec().
void CatalogueListWindow::FormClose()
{
    grid()->clearSortOrder();
    grid()->close();
    DM->FDQuery8.close();
    DM->FDQuery9.close();
    kind_.listModel()->deactivate();
}

// ---- Call points of the windows and helpers of other tasks ----------------

void CatalogueListWindow::notInstalled() { info(this, notInstalledText()); }

// The editor: the kind's add mode says add (1, preset from categoryPreset) or
// modify (0, filled from the current row).
void CatalogueListWindow::openEditor()
{
    // Both strings stay empty when modifying, and when adding with the root or no node selected.
    QString code, name;
    if (*kind_.addMode == 1)
        categoryPreset(&code, &name);
    showCatalogueEditor(kind_, this, *grid()->model(), grid()->currentRow(), code, name);
}
// The search dialog rewrites the kind's list query, which the grid shows.
void CatalogueListWindow::openSearch()
{
    std::unique_ptr<QDialog> dialog(kind_.openSearch(this));
    runModal(dialog.get());
}
// Spreadsheet import: runs FormShow() after a successful import.
void CatalogueListWindow::openImport()
{
    // A kind may come without an import function; calling an empty one would throw, so its
    // presence is tested first.
    if (kind_.openImport)
        kind_.openImport(this, [this] { FormShow(); });
    else
        notInstalled();
}
// Loan browse window limited to HandoverKey while the one-item flag is 1.
void CatalogueListWindow::openLoanBrowse()
{
    // Compares the flag's address, not its value: the kind whose pointer leads to LentBookOneItem
    // is the book kind, and any other opens the periodical window.
    openWindow(kind_.lentOneItem == &LentBookOneItem ? opener::bookLoanBrowse : opener::qikanLoanBrowse, this);
}
void CatalogueListWindow::exportGrid()
{
    exportDataGrid(this, kind_.text("表格内没有要导出到EXCEL的%1数据！"), grid(), windowTitle());
}

// The request of a print over the grid's rows or the selected rows (through
// lenttemp), with what each template fills; none when those cannot be read.
std::optional<PrintRequest> CatalogueListWindow::printRequest(const QString& templateName, bool selectedRows)
{
    // Three sorts of template name arrive here: the bare kind for the list report, the kind with
    // "_barcode", and the kind with "_bq1" to "_bq3" for labels. Only the last sort starts with
    // this prefix.
    const bool labels = templateName.startsWith(kind_.kind + QStringLiteral("_bq"));
    PrintRequest r;
    if (selectedRows) {
        // Selected rows are identified by item number, so the field index must be that of the
        // kind's number column.
        const QStringList keys = selectedKeys(*grid()->view(), grid()->model()->fieldIndex(kind_.tables->number));
        r = PrintRequest::selected(templateName, keys, labels ? kind_.labelsSql : LentTempSql::barcodes,
                                   labels ? kind_.text("表格内没有要打印书标的%1数据！")
                                          : kind_.text("表格内没有要打印条码的%1数据！"));
    } else {
        // Only the list report brings a message for an empty grid; barcode and label templates
        // pass an empty string.
        r = PrintRequest::grid(templateName, grid()->model(), {},
                               templateName == kind_.kind ? kind_.text("表格内没有要打印的%1数据！") : QString());
    }
    // The list report needs just the count line and returns before the database read below, so
    // that read cannot fail it.
    if (templateName == kind_.kind) {
        r.countPrefix = QStringLiteral("  共打印记录数：");
        return r;
    }
    try {
        // The selected rows come through lenttemp, whose key column is tsbh.
        r.values = barcodeSheetValues(DM->FDCon1, selectedRows ? QStringLiteral("tsbh") : kind_.tables->number);
    } catch (const DbError& e) {
        error(this, e.text());
        // The error has been shown by now; the empty result makes printReport() and designReport()
        // stop without a second message.
        return std::nullopt;
    }
    return r;
}

void CatalogueListWindow::printReport(const QString& templateName, bool selectedRows)
{
    if (const auto request = printRequest(templateName, selectedRows))
        zorvik::printReport(this, *request);
}

// The designer checks the file before the right.
void CatalogueListWindow::designReport(const QString& templateName, const QString& right)
{
    // Designing uses the request over the grid's rows, never the selection, so lenttemp is not
    // involved.
    if (const auto request = printRequest(templateName, false))
        zorvik::designReport(this, *request, right);
}

} // namespace zorvik
