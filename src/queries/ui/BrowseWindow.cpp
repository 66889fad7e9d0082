#include "queries/ui/BrowseWindow.h"

#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/CategoryTree.h"
#include "shared/state.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ReportDesigner.h"
#include "shared/ui/ReportPrinting.h"

#include <QCloseEvent>
#include <QTreeWidget>

namespace zorvik {

namespace {
const QString kSeparator = QStringLiteral("|");
}

BrowseWindow::BrowseWindow(const BrowseSpec& spec, QWidget* parent) : ListWindow(spec.list, parent), spec_(spec)
{
    resize(1100, 640);
    const QMap<QString, BrowseSpec::Button> own = {
        {QStringLiteral("TBtnSearch"), {QStringLiteral("查找(&S)"), [](BrowseWindow& w) { w.TBtnSearchClick(); }}},
        {QStringLiteral("TBtnRefresh"), {QStringLiteral("刷新(&R)"), [](BrowseWindow& w) { w.TBtnRefreshClick(); }}},
        {QStringLiteral("TBtnExcel"), {QStringLiteral("导出(&E)"), [](BrowseWindow& w) { w.TBtnExcelClick(); }}},
        {QStringLiteral("TBtnPrint"), {QStringLiteral("报表打印(&P)"), [](BrowseWindow& w) { w.TBtnPrintClick(); }}},
        {QStringLiteral("TBtnDesiger"), {QStringLiteral("报表设计(&D)"), [](BrowseWindow& w) { w.TBtnDesigerClick(); }}},
        {QStringLiteral("TBtnClose"), {QStringLiteral("关闭(&X)"), [](BrowseWindow& w) { w.TBtnCloseClick(); }}},
    };
    for (const QString& name : spec_.toolbar) {
        if (name == kSeparator) {
            addSeparator();
            continue;
        }
        const BrowseSpec::Button b = spec_.extra.contains(name) ? spec_.extra.value(name) : own.value(name);
        const auto click = b.click;
        addButton(name, b.caption, [this, click] {
            if (click)
                click(*this);
        });
    }

    DataGrid* g = grid();
    g->model()->setKeyColumn(spec_.keyColumn);
    g->model()->setMoneyFields(spec_.moneyFields);
    g->model()->setCheckFields(spec_.checkFields);
    if (!spec_.fixedColumns.isEmpty())
        g->setFixedColumns(spec_.fixedColumns);
    g->setFooter(QStringLiteral("合计："), spec_.sums);
    // Kept on the model, so the totals of a search dialog's rewrite use it too.
    if (!spec_.totalsSelect.isEmpty())
        g->model()->setTotalsSelect(spec_.select, spec_.totalsSelect);
    const QString field = spec_.statusField;
    const QString normal = spec_.normalStatus;
    // The grid query is shared: a window without red rows clears the rule.
    if (field.isEmpty())
        g->setRowColor({});
    else
        g->setRowColor([field, normal](const QueryModel& m, int row) {
            return m.value(row, field).toString() != normal ? QColor(255, 0, 0) : QColor();
        });
    if (treeWidget()) {
        if (tree())
            connect(tree(), &CategoryTree::nodeChanged, this, &BrowseWindow::TreeView1Change);
        else
            connect(treeWidget(), SIGNAL(nodeChanged(QTreeWidgetItem*)), this, SLOT(TreeView1Change(QTreeWidgetItem*)));
    }
}

QString BrowseWindow::statement(const QString& where) const
{
    QStringList conditions;
    if (!where.isEmpty())
        conditions << where;
    if (!spec_.joins.isEmpty())
        conditions << spec_.joins;
    return conditions.isEmpty() ? spec_.select
                                : spec_.select + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

void BrowseWindow::showEvent(QShowEvent* e)
{
    ListWindow::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void BrowseWindow::FormShow()
{
    Hourglass wait;
    SearchWhere.clear();
    if (spec_.fillTree) {
        try {
            spec_.fillTree(*this);
        } catch (const DbError& e) {
            error(this, e.text());
        }
    }
    const ItemFilter fixed = spec_.fixedFilter ? spec_.fixedFilter() : ItemFilter{};
    open(fixed.where, fixed.params);
    applyColumns();
    try {
        applyTreeWidth();
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void BrowseWindow::open(const QString& where, const QVariantMap& params)
{
    Hourglass wait;
    grid()->close();
    try {
        QVariantMap all = params;
        if (spec_.params)
            all.insert(spec_.params());
        grid()->setQuery(statement(where), spec_.orderBy, all);
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void BrowseWindow::TreeView1Change(QTreeWidgetItem* node)
{
    if (!spec_.treeFilter)
        return;
    ItemFilter f;
    const bool lists = spec_.treeFilter(*this, node, &f);
    SearchWhere = f.where;
    if (lists)
        open(f.where, f.params);
    else
        grid()->close();
}

void BrowseWindow::TBtnSearchClick()
{
    const bool wasOpen = grid()->isOpen();
    if (spec_.search)
        spec_.search(*this);
    // A list closed by a group node gets its columns with its new rows.
    if (!wasOpen && grid()->isOpen())
        applyColumns();
}

void BrowseWindow::TBtnRefreshClick()
{
    if (spec_.oneItem)
        *spec_.oneItem = 0;
    FormShow();
}

void BrowseWindow::TBtnExcelClick()
{
    exportDataGrid(this,
                   spec_.exportMessage.isEmpty()
                       ? QStringLiteral("表格内没有要导出到EXCEL的") + spec_.subject + QStringLiteral("数据！")
                       : spec_.exportMessage,
                   grid(), windowTitle());
}

void BrowseWindow::TBtnPrintClick()
{
    PrintRequest r = PrintRequest::grid(spec_.templateName, grid()->model(), {},
                                        spec_.printMessage.isEmpty()
                                            ? QStringLiteral("表格内没有要打印的") + spec_.subject + QStringLiteral("数据！")
                                            : spec_.printMessage);
    r.countPrefix = spec_.countPrefix;
    if (!spec_.printTitle.isEmpty())
        r.values.insert(QStringLiteral("Meo_title"), spec_.printTitle);
    printReport(this, r);
}

void BrowseWindow::TBtnDesigerClick()
{
    PrintRequest r = PrintRequest::grid(spec_.templateName, grid()->model(), {}, QString());
    r.countPrefix = spec_.countPrefix;
    designReport(this, r, spec_.designRight);
}

void BrowseWindow::TBtnCloseClick() { close(); }

void BrowseWindow::closeEvent(QCloseEvent* e)
{
    grid()->clearSortOrder();
    grid()->close();
    grid()->model()->setKeyColumn(QStringLiteral("id"));
    DM->FDQuery9.close();
    if (tree())
        DM->FDQuery8.close();
    ListWindow::closeEvent(e);
}

} // namespace zorvik
