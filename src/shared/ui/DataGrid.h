#pragma once

#include <QColor>
#include <QFrame>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "shared/db/QueryModel.h"

class QAbstractItemView;
class QLabel;
class QTableView;
class QScrollBar;

namespace zorvik {

class Database;
class ExactNumberKeys;
class GridFooter;

// What an action on the current record says when none is chosen.
inline QString noRecordChosenText() { return QStringLiteral("表格内没有选中的记录，请先选择一条记录！"); }

// The grid of every list window: a table view over a lazily fetched query,
// laid out from the fieldshow rows of its kind, with a footer row of totals
// computed by the database, whole-row multi-selection, red rows, movable and
// resizable columns and sorting by the query on a click on a column title.
class DataGrid : public QFrame {
    Q_OBJECT
public:
    // model: the query the grid shows (for example one of the data module's
    // grid queries, which search dialogs rewrite); the grid makes its own
    // when it is null.
    explicit DataGrid(Database* db, QueryModel* model = nullptr, QWidget* parent = nullptr);
    ~DataGrid() override;

    QTableView* view() const { return view_; }
    QueryModel* model() const { return model_; }

    // Opens the grid on a statement: base "select ... from ... [where ...]",
    // order a fixed text of the code. Errors are thrown (DbError).
    void setQuery(const QString& base, const QString& orderBy, const QVariantMap& params = {});
    // Reads the rows again; the current record stays current, found by its
    // key, wherever the rows now put it (so does a new order). When it is
    // gone no row is current: an action on "the current row" must not fall
    // on another record.
    void refresh();
    // After a change made from the list: as refresh(), but when the change
    // removed the current record, the row that took its place becomes
    // current, and shows it.
    void refreshAfterChange();
    void close(); // releases the statement and the cached rows
    bool isOpen() const;
    bool hasRows() const;
    int rowCount() const;
    // True while the rows are sorted on the background connection.
    bool isSorting() const { return model_->isSorting(); }

    // Column settings: the fieldshow kind and the fields this window leaves out.
    void setColumnKind(const QString& table, const QStringList& leftOut = {});
    QString columnKind() const { return kind_; }
    // Lays the columns out from fieldshow; an error is shown and the columns
    // laid out before it keep their settings. False on an error.
    bool applyColumnSettings();
    // Writes the widths and positions of the visible columns (no right check).
    void saveColumnLayout();

    // Columns a window fixes in code instead of a fieldshow kind: only these
    // fields show, in this order; applyColumnSettings() lays them out.
    struct FixedColumn {
        QString field;
        QString caption;
        int width = 80;
        bool leftAligned = false;
    };
    void setFixedColumns(const QVector<FixedColumn>& columns);

    struct VisibleColumn {
        QString field;
        QString caption;
        int width = 0;
    };
    // The visible columns in their on-screen order, for export and printing.
    QVector<VisibleColumn> visibleColumns() const;

    // Footer: "合计：" under the first visible column, the row count under the
    // second, and the sums of the given fields under their own columns.
    struct FooterSum {
        QString field;
        bool money = false;
    };
    void setFooter(const QString& label, const QVector<FooterSum>& sums);
    // Whether the row count shows under the second column (it does by default).
    void setFooterCountShown(bool shown);
    // Recomputes the footer now on this connection (it is otherwise read in
    // the background after every new query, showing "…" meanwhile).
    void updateFooter();
    // A footer text the window sets itself (a ratio of sums); it stays
    // until set again, over any sum of the field. Empty text removes it.
    void setFooterText(const QString& field, const QString& text);
    // The footer text under a field's column ("" when none).
    QString footerText(const QString& field) const;
    QString footerLabelText() const;
    QString footerCountText() const;

    // Text colour of a row, e.g. red for books not in the library.
    void setRowColor(std::function<QColor(const QueryModel&, int row)> f);

    // Selection in the grid's row order; the current row when at most one is
    // selected (the rule of every action on selected rows).
    QVector<int> selectedRows() const;
    QVector<int> actionRows() const;
    // The row the cursor is on: the first one of a new query until another
    // is chosen; -1 when there is none, or when a reload lost the record.
    int currentRow() const;
    void setCurrentRow(int row);
    void clearRowSelection();
    QVariant value(int row, const QString& field) const;
    QVariant currentValue(const QString& field) const;

    // A number typed or scanned into the grid (or into a view handed to it
    // with takeScansFrom) makes current only the row whose number field holds
    // exactly that text, looked for by the database beyond the rows fetched
    // (on its second connection when the list is longer than a page: the grid
    // paints meanwhile and takes no keys but a newer number's, which replaces
    // the lookup, as a new statement drops it); else no row moves and the
    // grid says "表格内没有编号为…". The number
    // fields are, unless set here, those of the query among the item and
    // reader numbers (the item's first); noun names them in the message.
    void setNumberFields(const QStringList& fields, const QString& noun);
    QStringList numberFields() const;
    void takeScansFrom(QAbstractItemView* other);
    ExactNumberKeys* numberKeys() const { return numberKeys_; }

    // Sort by fields of the query: pairs of (field, descending). Unknown
    // fields are ignored. An empty list goes back to the statement's order.
    // A long list is sorted on the background connection: its rows stay,
    // under a sign, until the sorted ones come, and the header shows the
    // order once the rows are in it.
    void sortBy(const QVector<QPair<QString, bool>>& keys);
    void clearSortOrder();
    QVector<QPair<QString, bool>> sortKeys() const { return sortKeys_; }

signals:
    void currentRowChanged(int row);
    void cellClicked(int row);
    // A double click anywhere below the column titles.
    void gridDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first row, in the grid's order, whose number is exactly the text;
    // -1 when none is; ExactNumberKeys::asked when the answer comes from the
    // background connection. Errors are thrown (DbError).
    int lookNumberUp(const QString& number);
    void headerClicked(int logical);
    void findHeldRecord();
    void scheduleFooter();
    QVector<QueryModel::TotalField> totalFields() const;
    void showTotals(const QueryModel::Totals& totals);
    // The footer without totals: empty, or "…" while they are read.
    void clearTotals(const QString& shown);
    void applyOrder();
    // The header's indicator for the order the rows are shown in.
    void showSortIndicator();
    void showSorting(bool sorting);
    struct LaidColumn;
    void layColumns(const QVector<LaidColumn>& columns);

    QString numberNoun() const;

    Database* db_;
    QTableView* view_;
    ExactNumberKeys* numberKeys_ = nullptr;
    QStringList numberFields_;
    QString numberNoun_;
    QueryModel* model_;
    GridFooter* footer_;
    QScrollBar* hbar_;
    QString kind_;
    QStringList leftOut_;
    QVector<FixedColumn> fixed_;
    QStringList designFields_; // fields of the kind's rows, in grid order
    QString baseOrder_;
    QVector<QPair<QString, bool>> sortKeys_;
    // The keys of the order on screen, which a failed sort goes back to.
    QVector<QPair<QString, bool>> shownSortKeys_;
    QLabel* sortingSign_ = nullptr;
    QString footerLabel_;
    QVector<FooterSum> footerSums_;
    QString footerCount_;
    bool footerCountShown_ = true;
    QMap<QString, QString> footerValues_;
    QMap<QString, QString> footerTexts_;
    int generation_ = 0;
    // No paint of the rows since the last reset; a footer waiting for it.
    bool paintedSinceReset_ = false;
    bool footerAfterPaint_ = false;
    // The current record's key across a reload, and whether one was held.
    QVariant heldKey_;
    bool held_ = false;
    // A reload did not find the current record again.
    bool lost_ = false;
    // After a change, the row whose place a lost record's successor takes.
    int replaceLostAt_ = -1;
    friend class GridFooter;
};

} // namespace zorvik
