/*
 * Runs the window that lists fines, filters them by a tree and collects, deletes, exports or
 * prints them. A change of tree node reaches TreeView1Change, which sets SearchWhere and either
 * closes the grid or has openList load it with the matching condition. FormShow resets tree and
 * filter and loads the full list, at the first showing and at each refresh. The rows live in the
 * query model DM->FDQy_Fakuan, which belongs to DM and not to the window, so closeEvent has to
 * close it. DM must exist before the window is built.
 */
#include "circulation/Tfrmfakuanmanage.h"

#include "circulation/Fines.h"
#include "circulation/Tfrmfakuanmanage_fk.h"
#include "circulation/Tfrmfakuanmanage_search.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportDesigner.h"
#include "shared/ui/ReportPrinting.h"
#include "shared/ui/RightCheck.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStyle>
#include <QTreeWidget>

namespace zorvik {

namespace {
Tfrmfakuanmanage* g_instance = nullptr;

// The column a leaf of each group filters.
constexpr int kFilterRole = Qt::UserRole;

// The tick is added for the Selected mode only, so the chosen node shows it in place of its normal
// icon.
QIcon nodeIcon(QStyle::StandardPixmap normal)
{
    QStyle* s = QApplication::style();
    QIcon icon = s->standardIcon(normal);
    icon.addPixmap(s->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16), QIcon::Selected);
    return icon;
}

QTreeWidget* makeFineTree(QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return tree;
}

// The model is handed over by address, so the window's grid and other users of DM->FDQy_Fakuan see
// the same rows.
ListWindowSpec fineListSpec()
{
    ListWindowSpec s;
    s.name = QStringLiteral("Tfrmfakuanmanage");
    s.caption = QStringLiteral("罚款管理");
    s.kind = QStringLiteral("fakuan");
    s.groupCaption = QStringLiteral("罚款资料列表");
    s.redHint = QStringLiteral("红色表示未处罚");
    s.gridHint = QStringLiteral("双击记录所在栏，可以进行罚款！使用Ctrl(或Shift)键+鼠标左键连续多项选取删除！");
    s.treeWidthColumn = QStringLiteral("fakuanmanage_treeview_width");
    s.model = &DM->FDQy_Fakuan;
    s.makeTree = makeFineTree;
    return s;
}
} // namespace

Tfrmfakuanmanage* Tfrmfakuanmanage::instance() { return g_instance; }

Tfrmfakuanmanage::Tfrmfakuanmanage(QWidget* parent) : ListWindow(fineListSpec(), parent)
{
    g_instance = this;
    resize(1100, 640);
    addButton(QStringLiteral("TBtnFakuan"), QStringLiteral("罚款(&F)"), [this] { TBtnFakuanClick(); });
    addButton(QStringLiteral("TBtnDelete"), QStringLiteral("删除(&D)"), [this] { TBtnDeleteClick(); });
    addSeparator();
    addButton(QStringLiteral("TBtnExcel"), QStringLiteral("导出(&E)"), [this] { TBtnExcelClick(); });
    addButton(QStringLiteral("TBtnSearch"), QStringLiteral("查找(&S)"), [this] { TBtnSearchClick(); });
    addButton(QStringLiteral("TBtnRefresh"), QStringLiteral("刷新(&R)"), [this] { TBtnRefreshClick(); });
    addSeparator();
    addButton(QStringLiteral("TBtnPrint"), QStringLiteral("报表打印"), [this] { TBtnPrintClick(); });
    addButton(QStringLiteral("TBtnReportDesige"), QStringLiteral("报表设计"), [this] { TBtnReportDesigeClick(); });
    addSeparator();
    addButton(QStringLiteral("TBtnClose"), QStringLiteral("关闭(&X)"), [this] { TBtnCloseClick(); });

    keepFineListTotals();
    grid()->model()->setMoneyFields({QStringLiteral("fkje"), QStringLiteral("price")});
    grid()->setFooter(QStringLiteral("合计："), {{QStringLiteral("fkje"), true}, {QStringLiteral("price"), true}});
    // An invalid QColor means no colour of its own, so just the deferred fines stand out, as the
    // window's red hint says.
    grid()->setRowColor([](const QueryModel& m, int row) {
        return m.value(row, QStringLiteral("fjzf")).toString() == kFineDeferred ? QColor(255, 0, 0) : QColor();
    });
    // A double click with no current row is ignored here; otherwise it would end in the message
    // that there is nothing to fine.
    connect(grid(), &DataGrid::gridDoubleClicked, this, [this] {
        if (grid()->currentRow() >= 0)
            TBtnFakuanClick();
    });
    connect(treeWidget(), &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { TreeView1Change(node); });
}

Tfrmfakuanmanage::~Tfrmfakuanmanage()
{
    // Cleared only if it still points here: a newer window may have registered itself before this
    // one is destroyed.
    if (g_instance == this)
        g_instance = nullptr;
}

void Tfrmfakuanmanage::showEvent(QShowEvent* e)
{
    // Later showings, such as after minimising, keep the filter and the rows, because FormShow
    // runs for the first one only.
    ListWindow::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void Tfrmfakuanmanage::BuildFakuanTree()
{
    QTreeWidget* tree = treeWidget();
    // Clearing and refilling must not reach TreeView1Change, which would query or close the list
    // for nodes that are about to go. The block ends with this method, so FormShow's own selection
    // is signalled again.
    const QSignalBlocker quiet(tree);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("所有罚款记录")});
    root->setIcon(0, nodeIcon(QStyle::SP_DirHomeIcon));
    // A leaf's caption is also the value its filter compares with, so rewording one changes which
    // fines it finds. Root and groups get no column under kFilterRole, and TreeView1Change tells
    // the levels apart by that.
    const struct {
        QString caption;
        QString column;
        QStringList leaves;
    } groups[] = {
        {QStringLiteral("资料类别"), fineGroupColumns().at(0), {QStringLiteral("图书"), QStringLiteral("期刊")}},
        {QStringLiteral("罚款原因"), fineGroupColumns().at(1),
         {QStringLiteral("图书逾期归还"), QStringLiteral("期刊逾期归还"), QStringLiteral("图书遗失"), QStringLiteral("期刊遗失")}},
        {QStringLiteral("罚金支付"), fineGroupColumns().at(2), fineWays()},
    };
    for (const auto& g : groups) {
        auto* group = new QTreeWidgetItem(root, {g.caption});
        group->setIcon(0, nodeIcon(QStyle::SP_DirIcon));
        for (const QString& leaf : g.leaves) {
            auto* item = new QTreeWidgetItem(group, {leaf});
            item->setIcon(0, nodeIcon(QStyle::SP_FileIcon));
            item->setData(0, kFilterRole, g.column);
        }
    }
    root->setExpanded(true);
}

void Tfrmfakuanmanage::FormShow()
{
    Hourglass wait;
    SearchWhere.clear();
    BuildFakuanTree();
    // Selecting the root here would load the whole list through TreeView1Change, and the openList
    // below would load it a second time. The group closes the grid instead, so openList finds it
    // closed and lays the columns out as well.
    QTreeWidgetItem* kinds = treeWidget()->topLevelItem(0)->child(0);
    treeWidget()->setCurrentItem(kinds); // a group: closes the list
    kinds->setExpanded(true);
    // A width that cannot be read is reported, but the list still opens.
    try {
        applyTreeWidth();
    } catch (const DbError& e) {
        error(this, e.text());
    }
    openList(QString(), {});
}

// An empty where loads all fines; otherwise params must hold a value for each placeholder in it.
// Rows come with the highest id first. If the query fails, the error is shown and the columns are
// left alone.
void Tfrmfakuanmanage::openList(const QString& where, const QVariantMap& params)
{
    Hourglass wait;
    // A closed list lost its columns with its fields: they are laid out anew.
    const bool wasOpen = grid()->isOpen();
    try {
        grid()->setQuery(where.isEmpty() ? fineListSelect() : fineListSelect() + QStringLiteral(" where ") + where,
                         QStringLiteral("id desc"), params);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (!wasOpen)
        applyColumns();
}

void Tfrmfakuanmanage::TreeView1Change(QTreeWidgetItem* node)
{
    // The tree reports a null node when it no longer has a current one.
    if (!node)
        return;
    const QString column = node->data(0, kFilterRole).toString();
    // This test has to come before the one for an empty column: the root has no column either, but
    // it opens the full list where a group closes it.
    if (!node->parent()) {
        SearchWhere.clear();
        openList(QString(), {});
    } else if (column.isEmpty()) {
        SearchWhere.clear();
        grid()->close();
    } else {
        // For the leaf "现金" or "图书", say, the condition names the group's column and :leaf carries
        // the caption itself.
        SearchWhere = fineLeafCondition(column);
        openList(SearchWhere, {{QStringLiteral("leaf"), node->text(0)}});
    }
}

void Tfrmfakuanmanage::TBtnFakuanClick()
{
    if (!checkRight(this, QStringLiteral("sjgl_fakuanmanage_fk")))
        return;
    if (!requireRecord(QStringLiteral("表格内没有要罚款的记录！")))
        return;
    const int row = grid()->currentRow();
    // Only a deferred fine can be collected, which keeps a fine from being taken twice from this
    // list.
    if (grid()->value(row, QStringLiteral("fjzf")).toString() != kFineDeferred) {
        info(this, QStringLiteral("该罚款记录已经支付过罚金了！"), QStringLiteral("提醒"));
        return;
    }
    // The dialog gets a copy of the row keyed by field name, so it needs no access to the grid and
    // later fills its labels from these names.
    QVariantMap values;
    for (const QString& field : grid()->model()->fieldNames())
        values.insert(field, grid()->value(row, field));
    Tfrmfakuanmanage_fk dialog(values, this);
    if (runModal(&dialog) != QDialog::Accepted)
        return;
    // The row changes in place (a reload could drop it from the filter); the
    // footer follows it.
    grid()->model()->setRowValues(row, dialog.collected());
    grid()->setCurrentRow(row);
}

void Tfrmfakuanmanage::TBtnDeleteClick()
{
    if (!requireRecord(QStringLiteral("表格内没有要删除的罚款记录！")))
        return;
    if (!checkRight(this, QStringLiteral("sjgl_fakuanmanage_delete")))
        return;
    const QVector<int> rows = grid()->actionRows();
    const QString question = rows.size() > 1
        ? QStringLiteral("确实要删除这些选择的罚款数据吗？  (共：%1条)").arg(rows.size())
        : QStringLiteral("确实要删除当前选中的这条罚款记录吗？");
    if (!ask(this, question))
        return;
    // The ids are gathered before anything is deleted, since row numbers stop being valid once the
    // grid refreshes. With three rows selected the question above shows "共：3条".
    QVector<qint64> ids;
    for (int r : rows)
        ids << grid()->value(r, QStringLiteral("id")).toLongLong();
    try {
        Hourglass wait;
        deleteFines(DM->FDCon1, ids);
        grid()->refreshAfterChange();
    } catch (const DbError& e) {
        // Leaving here keeps the row selection, so the same rows can be tried again.
        error(this, e.text());
        return;
    }
    grid()->clearRowSelection();
    info(this, QStringLiteral("所选罚款记录删除成功！"));
}

void Tfrmfakuanmanage::TBtnExcelClick()
{
    exportDataGrid(this, QStringLiteral("表格内没有要导出的罚款资料数据！"), grid(), windowTitle());
}

void Tfrmfakuanmanage::TBtnSearchClick()
{
    const bool wasOpen = grid()->isOpen();
    Tfrmfakuanmanage_search dialog(this);
    // The dialog's result is not used. What counts is whether the grid went from closed to open
    // while it ran.
    runModal(&dialog);
    // A list closed by a group node gets its columns with its new rows.
    if (!wasOpen && grid()->isOpen())
        applyColumns();
}

void Tfrmfakuanmanage::TBtnRefreshClick() { FormShow(); }

void Tfrmfakuanmanage::TBtnPrintClick()
{
    if (requireRows(QStringLiteral("当前表格内没有要打印的罚款信息数据！")))
        printReport(this, PrintRequest::grid(QStringLiteral("fakuan"), grid()->model(), {}, QString()));
}

void Tfrmfakuanmanage::TBtnReportDesigeClick()
{
    // Uses the same request as TBtnPrintClick, so both work on the same report, but asks for no
    // rows: a layout can be edited while the list is empty. The right's name is passed along.
    designReport(this, PrintRequest::grid(QStringLiteral("fakuan"), grid()->model(), {}, QString()),
                 QStringLiteral("sjgl_fakuanmanage_report_designer"));
}

void Tfrmfakuanmanage::TBtnCloseClick() { close(); }

void Tfrmfakuanmanage::closeEvent(QCloseEvent* e)
{
    // The sort order is dropped first, so that it does not carry over to the next opening, and the
    // shared queries are released before the base class handles the close.
    grid()->clearSortOrder();
    grid()->close();
    DM->FDQuery9.close();
    DM->FDQy_Fakuan.deactivate();
    ListWindow::closeEvent(e);
}

} // namespace zorvik
