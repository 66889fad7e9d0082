/*
 * Puts a table view, a footer row of totals and a separate horizontal scroll bar over a
 * QueryModel. setQuery() hands the statement to the model, and the model's signals drive the rest:
 * a reset schedules the totals, a reload brings the current record back by its key, and the end of
 * a sort moves the header's arrow. Totals, sorts and number lookups may be answered later, so
 * sortKeys_ holds the order asked for and shownSortKeys_ the one on screen. applyColumnSettings()
 * needs the fields of the query and so belongs after setQuery().
 */
#include "shared/ui/DataGrid.h"

#include "shared/ColumnSettings.h"
#include "shared/Environment.h"
#include "shared/db/Database.h"
#include "shared/db/QueryModel.h"
#include "shared/db/TableWriter.h"
#include "shared/ui/ColumnWidths.h"
#include "shared/ui/GridFind.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ScanKeys.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace zorvik {

// The footer row: one cell under every visible column, following the
// columns as they are moved, resized and scrolled.
class GridFooter : public QWidget {
public:
    // Holds no data of its own: every paint reads the label, count, sums and texts from the grid,
    // so whoever changes those has to call update() on the footer.
    explicit GridFooter(DataGrid* grid) : QWidget(grid), grid_(grid) { setObjectName(QStringLiteral("GridFooter")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        QTableView* view = grid_->view_;
        QHeaderView* header = view->horizontalHeader();
        // The left edge of the first column, past the frame and the row header if one is shown.
        // Section positions count from there.
        const int x0 = view->frameWidth() + (view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0);
        const QStringList fields = grid_->model_->fieldNames();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        int shown = 0;
        // Walks the columns as they stand on screen, so the label is under the first visible
        // column and the count under the second, whichever fields the operator has dragged there.
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (header->isSectionHidden(logical))
                continue;
            const QRect cell(x0 + header->sectionViewportPosition(logical), 1, header->sectionSize(logical), height() - 1);
            QString text;
            if (shown == 0)
                text = grid_->footerLabel_;
            else if (shown == 1 && grid_->footerCountShown_)
                text = grid_->footerCount_;
            // Later assignments win: a sum replaces the label or count in its cell, and a text set
            // with setFooterText() replaces the sum.
            if (logical < fields.size() && grid_->footerValues_.contains(fields[logical].toLower()))
                text = grid_->footerValues_.value(fields[logical].toLower());
            if (logical < fields.size() && grid_->footerTexts_.contains(fields[logical].toLower()))
                text = grid_->footerTexts_.value(fields[logical].toLower());
            // Counted before the test below, so a column scrolled out to the left still keeps its
            // label; otherwise the label would jump to the next column while scrolling.
            ++shown;
            if (cell.right() < x0)
                continue;
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(cell.topRight(), cell.bottomRight());
            if (!text.isEmpty()) {
                p.setPen(palette().color(QPalette::ButtonText));
                p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignCenter, text);
            }
        }
    }

private:
    DataGrid* grid_;
};

DataGrid::DataGrid(Database* db, QueryModel* model, QWidget* parent) : QFrame(parent), db_(db)
{
    setFrameShape(QFrame::StyledPanel);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("GridView"));
    view_->setFrameShape(QFrame::NoFrame);
    // A model passed in is shared and stays with its owner; one created here is the grid's child
    // and goes with it.
    model_ = model ? model : new QueryModel(db, this);
    // A shared model may still name the fields of an earlier window's footer.
    model_->setFooterFields({});
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setDefaultAlignment(Qt::AlignCenter);

    footer_ = new GridFooter(this);
    footer_->setFixedHeight(fontMetrics().height() + 8);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->setObjectName(QStringLiteral("GridHorizontalBar"));
    hbar_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    layout->addWidget(hbar_);

    // The view's own horizontal bar is kept off so that the footer can sit
    // between the rows and the bar.
    QScrollBar* inner = view_->horizontalScrollBar();
    // Copies the inner bar's range and steps to the outer one, which is shown only when there is
    // something to scroll.
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int lo, int hi) {
        hbar_->setRange(lo, hi);
        hbar_->setPageStep(inner->pageStep());
        hbar_->setSingleStep(inner->singleStep());
        hbar_->setVisible(hi > lo);
    });
    // The two bars drive each other. This does not loop, because setValue() signals only when the
    // value really changes.
    connect(inner, &QScrollBar::valueChanged, hbar_, &QScrollBar::setValue);
    connect(hbar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(inner, &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, footer_, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::headerClicked);

    // A drag of the scroll bar passes over rows it shows only once.
    QScrollBar* vbar = view_->verticalScrollBar();
    connect(vbar, &QAbstractSlider::sliderPressed, model_, [this] { model_->setPassing(true); });
    connect(vbar, &QAbstractSlider::sliderReleased, model_, [this] { model_->setPassing(false); });

    // Comes with every reset, for a new statement as well as for a reload of the same one.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        paintedSinceReset_ = false;
        scheduleFooter();
    });
    // The footer follows the rows the window changes in place.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // An empty list of roles means that anything may have changed. A change of other
                // roles alone, such as a colour, does not fetch the totals again.
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                    scheduleFooter();
            });
    // The key has to be taken now, while row numbers still mean the old rows; findHeldRecord()
    // uses it once the new ones are there.
    connect(model_, &QueryModel::aboutToReload, this, [this] {
        const int row = currentRow();
        held_ = row >= 0;
        heldKey_ = held_ ? model_->keyOf(row) : QVariant();
    });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!model_->isReloading()) {
            // Another statement: its first row is current, as on opening.
            held_ = false;
            lost_ = false;
            replaceLostAt_ = -1;
        }
    });
    connect(model_, &QueryModel::reloaded, this, &DataGrid::findHeldRecord);
    connect(model_, &QueryModel::totalsReady, this, &DataGrid::showTotals);
    connect(model_, &QueryModel::totalsFailed, this, [this] { clearTotals(QString()); });
    connect(model_, &QueryModel::sortingChanged, this, &DataGrid::showSorting);
    // Going back to the shown order makes the next header click start from what the operator sees,
    // not from the order that failed.
    connect(model_, &QueryModel::sortFailed, this, [this](const QString& text) {
        sortKeys_ = shownSortKeys_;
        showSortIndicator();
        error(this, QStringLiteral("排序失败：") + text);
    });
    connect(model_, &QueryModel::countChanged, footer_, qOverload<>(&QWidget::update));
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) { emit currentRowChanged(cur.isValid() ? cur.row() : -1); });
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) { emit cellClicked(i.row()); });
    // Paints and double clicks of the rows arrive at the viewport, not at the view itself.
    view_->viewport()->installEventFilter(this);

    // Scans and typed numbers never move the rows by type-ahead.
    numberKeys_ = new ExactNumberKeys(
        view_, QString(), [this](const QString& number) { return lookNumberUp(number); },
        [this](int row) { setCurrentRow(row); });
    // On a long list the database looks the number up on its second
    // connection while the grid paints; a new statement drops the lookup.
    connect(model_, &QueryModel::rowWithTextFound, numberKeys_, &ExactNumberKeys::answer);
    connect(model_, &QueryModel::rowWithTextFailed, numberKeys_, &ExactNumberKeys::answerFailed);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, numberKeys_, &ExactNumberKeys::dropAsked);
    // The noun can depend on which number fields the statement has, so it is worked out again
    // after each reset.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { numberKeys_->setNoun(numberNoun()); });

    auto* find = new QShortcut(QKeySequence::Find, this);
    // Limits the key to this grid and its children, so that two grids in one window do not compete
    // for it.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { GridFind::open(this); });
}

DataGrid::~DataGrid()
{
    // A shared model outlives a grid closed in the middle of a drag.
    if (view_->verticalScrollBar()->isSliderDown())
        model_->setPassing(false);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches; the event goes on to the view in either case.
    if (watched == view_->viewport() && event->type() == QEvent::Paint) {
        paintedSinceReset_ = true;
        if (footerAfterPaint_) {
            // Cleared first so that one paint starts one fetch. The timer is needed because the
            // filter sees the event before the rows are drawn.
            footerAfterPaint_ = false;
            QTimer::singleShot(0, this, [this] { scheduleFooter(); });
        }
    }
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Let the view move to the clicked row first.
        QTimer::singleShot(0, this, [this] { emit gridDoubleClicked(); });
    }
    return QFrame::eventFilter(watched, event);
}

void DataGrid::setQuery(const QString& base, const QString& orderBy, const QVariantMap& params)
{
    // Kept for the day the operator's keys are gone: applyOrder() then falls back to it.
    baseOrder_ = orderBy;
    model_->setQuery(base, orderBy, params);
    // Sort keys chosen earlier outlive the statement and are put on the new one. Keys that should
    // not carry over have to be dropped with clearSortOrder() first.
    if (!sortKeys_.isEmpty())
        applyOrder();
}

void DataGrid::refresh() { model_->refresh(); }

// Runs after a reload. A record that is no longer there leaves no row current, unless
// refreshAfterChange() asked for a neighbour.
void DataGrid::findHeldRecord()
{
    if (!held_)
        return;
    held_ = false;
    int row = -1;
    try {
        row = model_->rowOfKey(heldKey_);
    } catch (const DbError&) {
        // Not found is the safe reading: nothing is current.
    }
    // lost_ makes currentRow() answer -1 instead of falling back to row 0, so an action cannot hit
    // a record that the operator did not choose.
    lost_ = row < 0;
    if (row >= 0)
        setCurrentRow(row);
    else if (replaceLostAt_ >= 0 && rowCount() > 0)
        setCurrentRow(qMin(replaceLostAt_, rowCount() - 1));
    replaceLostAt_ = -1;
}

// Like refresh(), but when the current record has gone, the row now at its place becomes current.
// If row 7 of eight rows (0 to 7) is deleted, seven remain and qMin(7, 6) picks row 6.
void DataGrid::refreshAfterChange()
{
    const int row = currentRow();
    // Set before the refresh, because findHeldRecord() may already run inside it.
    replaceLostAt_ = row;
    model_->refresh();
    // A list sorted aside comes back later, through findHeldRecord.
    if (model_->isSorting())
        return;
    // Reset so that a later plain refresh() does not move to a neighbour. The test after it still
    // finds a row when the refresh left none current.
    replaceLostAt_ = -1;
    if (currentRow() < 0 && row >= 0 && rowCount() > 0)
        setCurrentRow(qMin(row, rowCount() - 1));
}

void DataGrid::close()
{
    ++generation_;
    model_->deactivate();
    clearTotals(QString());
}

bool DataGrid::isOpen() const { return model_->isActive(); }
bool DataGrid::hasRows() const { return model_->isActive() && model_->rowCount() > 0; }
int DataGrid::rowCount() const { return model_->rowCount(); }

// Only notes the settings' table and the fields to leave out; the columns change with the next
// applyColumnSettings().
void DataGrid::setColumnKind(const QString& table, const QStringList& leftOut)
{
    kind_ = table;
    leftOut_ = leftOut;
}

void DataGrid::setFixedColumns(const QVector<FixedColumn>& columns) { fixed_ = columns; }

struct DataGrid::LaidColumn {
    QString field;
    QString caption;
    int width = 0;
    bool shown = false;
    bool leftAligned = false;
};

// Fixed columns take precedence over stored settings. An error is shown here, and false tells the
// caller that the layout may be incomplete.
bool DataGrid::applyColumnSettings()
{
    bool ok = true;
    try {
        QVector<LaidColumn> columns;
        // Stored and designed widths are for the original's smaller font.
        const ColumnWidths widths(view_);
        if (!fixed_.isEmpty()) {
            for (const FixedColumn& f : fixed_)
                columns.append({f.field, f.caption, widths.onScreen(f.width), true, f.leftAligned});
        } else {
            // This branch dereferences db_, as saveColumnLayout() does; fixed columns do without
            // it. With no GridKind for the table, all its columns are centred.
            const GridKind* kind = gridKind(kind_);
            for (const ColumnRow& r : readColumnRows(*db_, kind_, leftOut_))
                columns.append({r.field, r.caption, widths.onScreen(r.width), r.shown,
                                kind && kind->leftAligned.contains(r.field, Qt::CaseInsensitive)});
        }
        layColumns(columns);
    } catch (const DbError& e) {
        error(this, e.text());
        ok = false;
    }
    footer_->update();
    return ok;
}

// The columns laid out before a field that the query lacks keep their settings.
void DataGrid::layColumns(const QVector<LaidColumn>& columns)
{
    QHeaderView* header = view_->horizontalHeader();
    QMap<QString, QString> captions;
    QMap<QString, int> alignments;
    // Called at the end and also just before the throw, so the columns laid so far get their
    // captions and alignments in both cases.
    auto settle = [&] {
        model_->setCaptions(captions);
        model_->setFieldAlignments(alignments);
    };
    // Holds every described field, hidden ones too. saveColumnLayout() later uses it to leave out
    // fields the settings do not know.
    designFields_.clear();
    for (const LaidColumn& c : columns)
        designFields_ << c.field.toLower();
    // The view hears of the columns once they are all laid, and only when
    // they changed: told of each move, it lays out its geometry again and
    // measures every header text, which made laying a grid of twenty columns
    // cost more than reading its rows.
    bool changed = false;
    // Runs on every way out, the throw included. updateGeometries() is a protected slot of the
    // view, hence the call by name.
    auto told = qScopeGuard([this, &changed] {
        if (!changed)
            return;
        QMetaObject::invokeMethod(view_, "updateGeometries");
        view_->viewport()->update();
        footer_->update();
    });
    // Declared after the guard on purpose: it is destroyed first, so the header's signals flow
    // again by the time the guard updates the view.
    const QSignalBlocker quiet(header);
    const auto hide = [&](int logical, bool hidden) {
        changed |= header->isSectionHidden(logical) != hidden;
        header->setSectionHidden(logical, hidden);
    };
    // Fields of the query that no column describes are not shown.
    const QStringList fields = model_->fieldNames();
    for (int logical = 0; logical < fields.size(); ++logical)
        if (!designFields_.contains(fields[logical].toLower()))
            hide(logical, true);
    for (int k = 0; k < columns.size(); ++k) {
        const LaidColumn& c = columns[k];
        const int logical = model_->fieldIndex(c.field);
        if (logical < 0) {
            settle();
            throw DbError(QStringLiteral("字段“%1”（%2）在数据集中不存在！").arg(c.field, c.caption));
        }
        // Columns are placed from the left, so a move never disturbs those already placed. With a,
        // b, c on screen and c, a wanted, c moves to 0 and gives c, a, b; a is then already at 1.
        changed |= header->visualIndex(logical) != k;
        header->moveSection(header->visualIndex(logical), k);
        // A hidden column still takes its position, so the places of the following ones agree with
        // the settings.
        if (!c.shown) {
            hide(logical, true);
            continue;
        }
        hide(logical, false);
        captions.insert(c.field, c.caption);
        changed |= header->sectionSize(logical) != c.width;
        header->resizeSection(logical, c.width);
        alignments.insert(c.field, int(c.leftAligned ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter));
    }
    settle();
}

// Saves the visible, described columns only, each with its position on screen and its width turned
// back into stored pixels. Hidden columns are skipped but still count in the position v.
void DataGrid::saveColumnLayout()
{
    QHeaderView* header = view_->horizontalHeader();
    const QStringList fields = model_->fieldNames();
    QVector<ColumnLayout> columns;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical) || logical >= fields.size())
            continue;
        if (!designFields_.contains(fields[logical].toLower()))
            continue;
        columns.append({fields[logical], ColumnWidths(view_).stored(header->sectionSize(logical)), v});
    }
    // The qualifier is needed: without it the name would mean this method.
    zorvik::saveColumnLayout(*db_, kind_, columns);
}

QVector<DataGrid::VisibleColumn> DataGrid::visibleColumns() const
{
    QVector<VisibleColumn> out;
    QHeaderView* header = view_->horizontalHeader();
    const QStringList fields = model_->fieldNames();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical) || logical >= fields.size())
            continue;
        // The width here is the one on screen, not scaled back.
        out.append({fields[logical], model_->headerData(logical, Qt::Horizontal).toString(), header->sectionSize(logical)});
    }
    return out;
}

void DataGrid::setFooter(const QString& label, const QVector<FooterSum>& sums)
{
    footerLabel_ = label;
    // Taken before the list is rebuilt, to tell below whether the sums really changed.
    const QVector<QueryModel::TotalField> before = totalFields();
    footerSums_.clear();
    // Names that are not plain identifiers are dropped here, before the model gets the list. The
    // totals are matched by index, so footerSums_ must be the very list the model was given.
    for (const FooterSum& s : sums)
        if (isIdentifier(s.field))
            footerSums_ << s;
    model_->setFooterFields(totalFields());
    // The same sums again (a window settling its footer after its query):
    // the totals shown or on their way still hold.
    if (model_->isActive() && totalFields() != before)
        scheduleFooter();
    else
        footer_->update();
}

void DataGrid::setFooterCountShown(bool shown)
{
    footerCountShown_ = shown;
    footer_->update();
}

QVector<QueryModel::TotalField> DataGrid::totalFields() const
{
    QVector<QueryModel::TotalField> fields;
    for (const FooterSum& s : footerSums_)
        fields.append({s.field, s.money});
    return fields;
}

// totals.sums follows the order of footerSums_; the loop stops at the shorter of the two. Fields
// are keyed in lower case, as the footer looks them up.
void DataGrid::showTotals(const QueryModel::Totals& totals)
{
    footerValues_.clear();
    footerCount_ = QString::number(totals.rows);
    for (int i = 0; i < footerSums_.size() && i < totals.sums.size(); ++i)
        footerValues_.insert(footerSums_[i].field.toLower(),
                             footerSums_[i].money ? centsText(totals.sums[i]) : QString::number(totals.sums[i]));
    footer_->update();
}

// An empty text blanks the count and the sums, so nothing old is left standing. "…" marks them as
// on their way, under each summed column.
void DataGrid::clearTotals(const QString& shown)
{
    footerCount_ = shown;
    footerValues_.clear();
    if (!shown.isEmpty())
        for (const FooterSum& s : footerSums_)
            footerValues_.insert(s.field.toLower(), shown);
    footer_->update();
}

void DataGrid::scheduleFooter()
{
    // The rows are painted first; the totals follow from the background
    // connection (at once when the whole result is in memory).
    ++generation_;
    // Without an open statement there is nothing to add up.
    if (!model_->isActive()) {
        clearTotals(QString());
        return;
    }
    // A kept count normally comes with the first page (QueryModel). When it
    // could not be read then, the count that grows the list from its first
    // page costs the view its layout of every row: the rows of a new
    // statement are painted first.
    footerAfterPaint_ = !paintedSinceReset_ && !model_->countKnown() && view_->isVisible()
        && model_->totalsKept(totalFields());
    // The fetch is put off until eventFilter() sees the first paint. A view that is not visible
    // never paints, which is why the condition asks for visibility.
    if (footerAfterPaint_) {
        clearTotals(QStringLiteral("…"));
        return;
    }
    // A value means the totals were at hand. Otherwise they arrive through totalsReady, or
    // totalsFailed clears the marks.
    if (const auto totals = model_->requestTotals(totalFields()))
        showTotals(*totals);
    else
        clearTotals(QStringLiteral("…"));
}

// The waiting counterpart of scheduleFooter(): the count and sums are in place when it returns,
// for windows that read the footer right away.
void DataGrid::updateFooter()
{
    if (!model_->isActive()) {
        clearTotals(QString());
        return;
    }
    try {
        showTotals(model_->totalsNow(totalFields()));
    } catch (const DbError&) {
        // A failing total leaves the footer empty; the rows are still shown.
        clearTotals(QString());
    }
}


void DataGrid::setFooterText(const QString& field, const QString& text)
{
    // An empty text takes the entry out, and the sum beneath shows again. These texts survive new
    // totals, since clearTotals() does not touch them.
    if (text.isEmpty())
        footerTexts_.remove(field.toLower());
    else
        footerTexts_.insert(field.toLower(), text);
    footer_->update();
}

QString DataGrid::footerText(const QString& field) const
{
    return footerTexts_.value(field.toLower(), footerValues_.value(field.toLower()));
}
QString DataGrid::footerLabelText() const { return footerLabel_; }
QString DataGrid::footerCountText() const { return footerCount_; }

void DataGrid::setRowColor(std::function<QColor(const QueryModel&, int)> f) { model_->setRowColor(std::move(f)); }

QVector<int> DataGrid::selectedRows() const
{
    // A selection may consist of several ranges that touch the same row, so rows are sorted and
    // repeats removed: ranges 3 to 4 and 1 to 3 give 1, 2, 3, 4.
    QVector<int> rows;
    for (const QItemSelectionRange& r : view_->selectionModel()->selection())
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows << row;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Several selected rows are taken together; with one or none the current row counts, and without
// that the result is empty.
QVector<int> DataGrid::actionRows() const
{
    const QVector<int> sel = selectedRows();
    if (sel.size() > 1)
        return sel;
    const int cur = currentRow();
    return cur >= 0 ? QVector<int>{cur} : QVector<int>{};
}

int DataGrid::currentRow() const
{
    const QModelIndex i = view_->currentIndex();
    if (i.isValid())
        return i.row();
    // With rows but no chosen one the first row counts as current, except after the current record
    // was lost in a reload.
    return hasRows() && !lost_ ? 0 : -1;
}

// A row outside the model is ignored, so callers may pass -1 for an empty list. lost_ is cleared
// only once a row has really been set.
void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    QHeaderView* header = view_->horizontalHeader();
    // The current cell goes into the leftmost visible column, because logical column 0 may be
    // hidden.
    int column = 0;
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v))) {
            column = header->logicalIndex(v);
            break;
        }
    view_->selectionModel()->setCurrentIndex(model_->index(row, column),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lost_ = false;
}

// The current index stays, so currentRow() still answers afterwards.
void DataGrid::clearRowSelection() { view_->selectionModel()->clearSelection(); }

QVariant DataGrid::value(int row, const QString& field) const { return model_->value(row, field); }
QVariant DataGrid::currentValue(const QString& field) const
{
    const int row = currentRow();
    return row >= 0 ? model_->value(row, field) : QVariant();
}

namespace {
// The numbers a row can be named by, the item's before the reader's (a loan
// row holds both), with what they name.
const QPair<const char*, const char*> kNumberFields[] = {
    {"tsbh", "图书"}, {"qkbh", "期刊"}, {"zlid", "资料"}, {"dzbh", "读者"}};
} // namespace

// Replaces the search through the usual number fields; an empty list brings it back. The noun is
// passed on at once, since no reset may follow.
void DataGrid::setNumberFields(const QStringList& fields, const QString& noun)
{
    numberFields_ = fields;
    numberNoun_ = noun;
    numberKeys_->setNoun(numberNoun());
}

QStringList DataGrid::numberFields() const
{
    if (!numberFields_.isEmpty())
        return numberFields_;
    // Only those usual fields that the query really has, in the order of the table above.
    QStringList out;
    for (const auto& [field, noun] : kNumberFields)
        if (model_->fieldIndex(QLatin1String(field)) >= 0)
            out << QLatin1String(field);
    return out;
}

QString DataGrid::numberNoun() const
{
    if (!numberNoun_.isEmpty())
        return numberNoun_;
    // A query with tsbh and dzbh gives "图书或读者"; one with none of the usual fields gives "记录".
    QStringList nouns;
    const QStringList fields = numberFields();
    for (const auto& [field, noun] : kNumberFields)
        if (fields.contains(QLatin1String(field)))
            nouns << QString::fromUtf8(noun);
    return nouns.isEmpty() ? QStringLiteral("记录") : nouns.join(QStringLiteral("或"));
}

void DataGrid::takeScansFrom(QAbstractItemView* other) { numberKeys_->collectFrom(other); }

int DataGrid::lookNumberUp(const QString& number)
{
    if (number.isEmpty() || !model_->isActive())
        return -1;
    // No value means the lookup is still running, and asked tells the key handler to wait for
    // rowWithTextFound. An empty number or a closed grid is answered with -1 at once.
    return model_->requestRowWithText(numberFields(), number).value_or(ExactNumberKeys::asked);
}

// A plain click sorts by that column alone, and Ctrl keeps the others. From name ascending, a
// click on name gives name descending; Ctrl and a click on price then adds price ascending, and
// Ctrl and another on name turns name back in its place.
void DataGrid::headerClicked(int logical)
{
    const QStringList fields = model_->fieldNames();
    if (logical < 0 || logical >= fields.size())
        return;
    const QString field = fields[logical];
    // Works on a copy, as sortBy() empties sortKeys_ before it reads the keys it is given.
    QVector<QPair<QString, bool>> keys = sortKeys_;
    const bool add = QApplication::keyboardModifiers() & Qt::ControlModifier;
    int at = -1;
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i].first.compare(field, Qt::CaseInsensitive) == 0)
            at = i;
    if (at >= 0) {
        const bool desc = !keys[at].second;
        if (!add)
            keys = {{field, desc}};
        else
            keys[at].second = desc;
    } else if (add) {
        keys.append({field, false});
    } else {
        keys = {{field, false}};
    }
    try {
        sortBy(keys);
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void DataGrid::sortBy(const QVector<QPair<QString, bool>>& keys)
{
    sortKeys_.clear();
    // Only names of the query's own fields enter the statement.
    const QStringList fields = model_->fieldNames();
    // Unknown fields are left out without a message, and the name is taken as the query spells it.
    // If none remain, the base order applies.
    for (const auto& k : keys) {
        const int i = model_->fieldIndex(k.first);
        if (i >= 0 && isIdentifier(fields[i]))
            sortKeys_.append({fields[i], k.second});
    }
    applyOrder();
}

// Does not reorder the rows on screen; the base order comes with the next setQuery().
void DataGrid::clearSortOrder()
{
    sortKeys_.clear();
    shownSortKeys_.clear();
    view_->horizontalHeader()->setSortIndicatorShown(false);
}

void DataGrid::applyOrder()
{
    // Before the first query the keys are only kept; setQuery() applies them later.
    if (model_->baseSql().isEmpty())
        return;
    if (sortKeys_.isEmpty()) {
        model_->setOrderBy(baseOrder_);
        showSortIndicator();
        return;
    }
    QStringList parts;
    bool hasKey = false;
    for (const auto& k : sortKeys_) {
        parts << (k.second ? k.first + QStringLiteral(" DESC") : k.first);
        hasKey = hasKey || k.first.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0;
    }
    // Ties are broken by id, so that rows with equal values keep one definite order: price
    // descending becomes "price DESC, id". An id the operator already sorts by is not added twice.
    if (!hasKey && model_->fieldIndex(QStringLiteral("id")) >= 0)
        parts << QStringLiteral("id");
    model_->setOrderBy(parts.join(QStringLiteral(", ")));
    showSortIndicator();
}

void DataGrid::showSortIndicator()
{
    // While the sorted rows are read the header keeps the order shown.
    if (model_->isSorting())
        return;
    shownSortKeys_ = sortKeys_;
    QHeaderView* header = view_->horizontalHeader();
    if (sortKeys_.isEmpty()) {
        header->setSortIndicatorShown(false);
        return;
    }
    // The header can mark one column only, so with several keys it marks the last, which is the
    // one added latest.
    const auto& last = sortKeys_.last();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(model_->fieldIndex(last.first), last.second ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DataGrid::showSorting(bool sorting)
{
    // The rows shown stay usable meanwhile: a busy cursor, not the
    // hourglass, and a sign over them.
    if (!sorting) {
        if (sortingSign_)
            sortingSign_->hide();
        view_->viewport()->unsetCursor();
        showSortIndicator();
        return;
    }
    // Made at the first sort and reused. As a child of the viewport it lies over the rows.
    if (!sortingSign_) {
        sortingSign_ = new QLabel(QStringLiteral("正在排序，请稍候……"), view_->viewport());
        sortingSign_->setObjectName(QStringLiteral("SortingSign"));
        sortingSign_->setFrameShape(QFrame::Box);
        sortingSign_->setAutoFillBackground(true);
        sortingSign_->setContentsMargins(12, 6, 12, 6);
        sortingSign_->setAlignment(Qt::AlignCenter);
    }
    // Placed anew each time, as the grid may have been resized: centred, a third of the way down.
    // A viewport of 600 by 330 and a sign of 200 by 30 give 200, 100; the lower bound 0 keeps its
    // left and top edges in view in a small grid.
    sortingSign_->adjustSize();
    sortingSign_->move(std::max(0, (view_->viewport()->width() - sortingSign_->width()) / 2),
                       std::max(0, (view_->viewport()->height() - sortingSign_->height()) / 3));
    sortingSign_->show();
    sortingSign_->raise();
    view_->viewport()->setCursor(Qt::BusyCursor);
}

} // namespace zorvik
