/*
 * Turns a BrowseSpec into a working list window. The constructor builds the toolbar and sets up
 * the grid; the first show runs FormShow, which fills the tree, opens the list and then fits the
 * columns. Tree nodes, searches and refreshes load the same grid again, and open() builds its
 * statement from the spec each time. The grid's query is shared with other windows, so the
 * constructor sets its own rules on it and closeEvent puts the sort order and key column back.
 * Database errors caught here are shown to the user and not passed on.
 */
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
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

namespace zorvik {

namespace {
// In a spec's toolbar list this entry stands for a gap between buttons.
const QString kSeparator = QStringLiteral("|");
// One area for all browse windows; while it is empty, the window's own screen is used.
QRect screenArea;
} // namespace

void BrowseWindow::setScreenArea(const QRect& area) { screenArea = area; }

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
        // A spec's extra button replaces the standard one of the same name. A name found in
        // neither map gives a default Button, whose empty click the test below guards against.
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
    // Copied into locals so that the colour rule holds its own values and no pointer to this
    // window, as the grid query it is set on is shared.
    const QString field = spec_.statusField;
    const QString normal = spec_.normalStatus;
    // The grid query is shared: a window without red rows clears the rule.
    if (field.isEmpty())
        g->setRowColor({});
    else
        g->setRowColor([field, normal](const QueryModel& m, int row) {
            // Anything other than the normal status is red, an empty status included.
            return m.value(row, field).toString() != normal ? QColor(255, 0, 0) : QColor();
        });
    if (treeWidget()) {
        // A tree that is not a CategoryTree is known here only as a QTreeWidget, so its
        // nodeChanged signal is connected by name. A wrong signature would show only at run time,
        // and TreeView1Change has to remain a slot.
        if (tree())
            connect(tree(), &CategoryTree::nodeChanged, this, &BrowseWindow::TreeView1Change);
        else
            connect(treeWidget(), SIGNAL(nodeChanged(QTreeWidgetItem*)), this, SLOT(TreeView1Change(QTreeWidgetItem*)));
    }
}

QString BrowseWindow::statement(const QString& where) const
{
    // The parts are joined without brackets, so a condition with an "or" at its top level must
    // bring its own: "a or b" with joins j would read as a or (b and j).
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
    // Qt sends a show event each time a hidden window comes back, and the list should load only
    // for the first.
    if (firstShow(this))
        FormShow();
}

// Also does the work of a refresh, so it drops the current search and goes back to the fixed
// filter.
void BrowseWindow::FormShow()
{
    Hourglass wait;
    SearchWhere.clear();
    if (spec_.fillTree) {
        try {
            // A tree that cannot be filled is reported, and the list still opens.
            spec_.fillTree(*this);
        } catch (const DbError& e) {
            error(this, e.text());
        }
    }
    const ItemFilter fixed = spec_.fixedFilter ? spec_.fixedFilter() : ItemFilter{};
    // The list is opened before the columns are laid out, since their positions are looked up from
    // the fields of the open query.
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
    // Closed first, so that a failing statement does not leave the old rows standing under a new
    // condition.
    grid()->close();
    try {
        QVariantMap all = params;
        // The spec's parameters are asked for at each opening, so they can change between two
        // loads. Under a name used twice, the spec's value replaces the caller's.
        if (spec_.params)
            all.insert(spec_.params());
        grid()->setQuery(statement(where), spec_.orderBy, all);
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void BrowseWindow::applyColumns()
{
    ListWindow::applyColumns();
    if (!spec_.keepInView.isEmpty())
        keepColumnsInView();
}

// Brings the right edge of the kept columns into the visible width, first by widening the window
// once and then by narrowing other columns. With that edge at 1200, a viewport of 1000 and 16 for
// a scroll bar not yet shown, 216 pixels have to be found.
void BrowseWindow::keepColumnsInView()
{
    QTableView* view = grid()->view();
    QHeaderView* header = view->horizontalHeader();
    const QueryModel* model = grid()->model();
    int end = 0;
    for (const QString& field : spec_.keepInView) {
        const int logical = model->fieldIndex(field);
        if (logical >= 0 && !header->isSectionHidden(logical))
            end = std::max(end, header->sectionPosition(logical) + header->sectionSize(logical));
    }
    // Room is kept for a vertical scroll bar that more rows would bring.
    int room = view->viewport()->width();
    if (!view->verticalScrollBar()->isVisible())
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    int overflow = end - room;
    if (overflow <= 0)
        return;
    // The window grows once, when it opens; a size the user gave it later stays.
    if (!grown_) {
        grown_ = true;
        // Without a set area or a screen the rectangle is empty, so grow comes out negative and
        // the window keeps its size.
        const QRect area = screenArea.isEmpty() && screen() ? screen()->availableGeometry() : screenArea;
        // width() leaves out the window frame, but the frame has to fit in the area too.
        const int frame = std::max(0, frameGeometry().width() - width());
        const int grow = std::min(overflow, area.width() - frame - width());
        if (grow > 0) {
            resize(width() + grow, height());
            // The furthest left edge at which the window still fits. In an area from 0 to 1366,
            // with a frame of 16 and a width of 1300, it is 50, so a window at 100 moves to 50. It
            // never goes left of the area.
            const int right = area.x() + area.width() - frame - width();
            move(std::max(area.x(), std::min(x(), right)), y());
            overflow -= grow;
        }
    }
    // The other columns give up width widest first: a long text (shown left
    // aligned) down to its caption, a short value (a date, a number) down to
    // what keeps it whole.
    struct Column {
        int logical;
        int floor;
    };
    QVector<Column> columns;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical) || spec_.keepInView.contains(model->fieldNames().value(logical), Qt::CaseInsensitive))
            continue;
        // The first row's alignment stands for the whole column. With no rows every column counts
        // as short.
        const bool longText = model->rowCount() > 0
            && (model->data(model->index(0, logical), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
        int floor = header->sectionSizeHint(logical);
        // sizeHintForColumn is protected in QTableView but public in QAbstractItemView, hence the
        // cast.
        if (!longText)
            floor = std::max(floor, static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(logical));
        if (header->sectionSize(logical) > floor)
            columns.append({logical, floor});
    }
    // Each pass narrows the widest column to the next widest, then equal ones lose a pixel in
    // turn. Widths 200 and 150 with floors of 60 and 120 to lose: the first drops to 150, leaving
    // 70, and both end at 115.
    while (overflow > 0) {
        auto widest = columns.end();
        int next = 0; // the width of the next widest column
        for (auto c = columns.begin(); c != columns.end(); ++c) {
            const int size = header->sectionSize(c->logical);
            if (size <= c->floor)
                continue;
            if (widest == columns.end() || size > header->sectionSize(widest->logical)) {
                if (widest != columns.end())
                    next = std::max(next, header->sectionSize(widest->logical));
                widest = c;
            } else {
                next = std::max(next, size);
            }
        }
        // All columns are at their floors; what is left of the overflow stays out of view.
        if (widest == columns.end())
            break;
        const int size = header->sectionSize(widest->logical);
        // The largest of three bounds: the floor, the width that ends the overflow, and the next
        // column's width. The "size - 1" makes a tie shrink as well, so each pass takes at least
        // one pixel and the loop ends.
        const int target = std::max({widest->floor, size - overflow, std::min(next, size - 1)});
        header->resizeSection(widest->logical, target);
        overflow -= size - target;
    }
}

void BrowseWindow::TreeView1Change(QTreeWidgetItem* node)
{
    if (!spec_.treeFilter)
        return;
    ItemFilter f;
    const bool lists = spec_.treeFilter(*this, node, &f);
    // The node's condition is kept even when the node lists nothing and the grid is closed.
    SearchWhere = f.where;
    if (lists)
        open(f.where, f.params);
    else
        grid()->close();
}

void BrowseWindow::TBtnSearchClick()
{
    // Read before the search runs, as the search may open the grid. A list already open keeps its
    // column widths.
    const bool wasOpen = grid()->isOpen();
    if (spec_.search)
        spec_.search(*this);
    // A list closed by a group node gets its columns with its new rows.
    if (!wasOpen && grid()->isOpen())
        applyColumns();
}

void BrowseWindow::TBtnRefreshClick()
{
    // Reset through the pointer before FormShow asks the spec for its filter again.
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
    // Without a title in the spec, no Meo_title value is sent with the report.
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
    // The sort order and the key column belong to the shared grid query, so they are put back for
    // the next window: no sorting, and "id" as the key.
    grid()->clearSortOrder();
    grid()->close();
    grid()->model()->setKeyColumn(QStringLiteral("id"));
    DM->FDQuery9.close();
    // FDQuery8 is closed only for a window with a CategoryTree; other trees leave it alone.
    if (tree())
        DM->FDQuery8.close();
    ListWindow::closeEvent(e);
}

} // namespace zorvik
