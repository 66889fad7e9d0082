#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <optional>

namespace zorvik {

class Database;
class Query;

// A query shown in a grid. Rows are fetched in pages as the view asks for
// them and only a bounded number of pages is kept, however far the user
// scrolls. The row count is taken after the first page is on screen, except
// where the database keeps it (KeptTotals.h): then it is read with the first
// page, and a view takes in every row at once in the same reset, far cheaper
// for it than a million rows inserted after the first page.
//
// The statement is given as its select-from-where part and its order, so the
// model can count and total without sorting and can fetch deep pages by key
// instead of by ever larger offsets when the order is by the key column.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(Database* db, QObject* parent = nullptr);

    // base: "select ... from ... [where ...]" without order or limit.
    // orderBy: "id", "id desc", "tsmc desc, id"... (fixed text of the code).
    // The statement it already runs, with the same parameters, is a reload.
    void setQuery(const QString& base, const QString& orderBy, const QVariantMap& params = {});
    // Runs the same statement again (after a change), keeping nothing cached.
    // A reload: the rows are the same records, read anew (reloaded() follows).
    void refresh();
    // True while a reload replaces the rows (between the reset's two signals).
    bool isReloading() const { return reloading_; }
    void clear();
    // Releases the statement and the cached rows (a window closing).
    void deactivate() { clear(); }

    Database* database() const { return db_; }
    QString baseSql() const { return base_; }
    QString orderBy() const { return order_; }
    QVariantMap params() const { return params_; }
    // Another order of the same records. Where the rows are not all in
    // memory and the order is not the key's, the keys in the new order are
    // read on the background connection (a sort of the whole result can take
    // seconds): the rows shown stay until they come, then the list is
    // reloaded in that order (reloaded() follows). A newer order or query
    // drops the older one. Errors throw, or come as sortFailed.
    void setOrderBy(const QString& orderBy);
    // True while such a sort is read.
    bool isSorting() const { return sortTicket_ != 0; }
    // The order being read, else the order shown.
    QString wantedOrder() const { return isSorting() ? sortOrder_ : order_; }

    // The key column (default "id") used for deep pages when the order is by
    // it, and by which a view finds its current record again after a reload.
    void setKeyColumn(const QString& column) { key_ = column; }
    // The key of a row; invalid when the query has no key column.
    QVariant keyOf(int row) const { return keyIndex_ < 0 ? QVariant() : value(row, keyIndex_); }
    // The first row holding this key in the current order, or -1 when no row
    // does. Taken from the rows in memory, else counted or stepped through by
    // the database (then the row count is known afterwards). Errors throw.
    int rowOfKey(const QVariant& key);
    // The first row, in the current order, whose field holds exactly this
    // text (no pattern, no case folding), or -1. Errors throw.
    int rowWithText(const QString& field, const QString& text);
    // The same, for the first of these fields that holds the text, without
    // holding up the interface: answered at once (the row, or -1) when every
    // row is in memory or the order cannot be compared in a statement;
    // otherwise asked of the background connection, and rowWithTextFound
    // follows unless a newer lookup or query comes first. Errors throw, or
    // come as rowWithTextFailed.
    std::optional<int> requestRowWithText(const QStringList& fields, const QString& text);
    void cancelRowWithText();

    bool isActive() const { return active_; }
    // True once the full row count is known.
    bool countKnown() const { return countKnown_; }
    // Forces the count now (the footer, a jump to the end, export).
    void ensureCount();
    int totalRows() { ensureCount(); return rowCount_; }

    QStringList fieldNames() const { return fields_; }
    int fieldIndex(const QString& name) const; // -1 when absent
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& field) const;

    // Captions per field name; fields without one show their name.
    void setCaptions(const QMap<QString, QString>& captions);
    // Fields shown as money (two decimals).
    void setMoneyFields(const QStringList& fields);
    QStringList moneyFields() const { return money_; }
    // Fields shown as a percentage: two decimals followed by "%".
    void setPercentFields(const QStringList& fields);
    // Flag fields shown as a check box (ticked for 1), without text.
    void setCheckFields(const QStringList& fields);
    // Shows new values of a loaded row that the window itself wrote, without
    // running the query again; they hold until the next query. The list keeps
    // its rows, and its footer counts the row as shown, even where the record
    // no longer meets the statement.
    void setRowValues(int row, const QVariantMap& values);
    // Colour of a row's text, for example red for open loans; invalid = default.
    void setRowColor(std::function<QColor(const QueryModel&, int row)> f);

    // Count and sums over the whole result, computed by the database:
    // exprs are fixed aggregate expressions such as "sum(tsjg)". When the row
    // count is not known yet it is taken in the same statement.
    QVariantList aggregate(const QStringList& exprs);

    // Totals for a footer: the row count and a sum per field, money in whole
    // cents, the rest rounded to whole numbers.
    struct TotalField {
        QString field;
        bool money = false;
        bool operator==(const TotalField&) const = default;
    };
    struct Totals {
        int rows = 0;
        QVector<qint64> sums;
    };
    // From the rows in memory when the whole result is there (then returned
    // at once); otherwise read on the background connection, and
    // totalsReady() follows unless a newer query comes first.
    std::optional<Totals> requestTotals(const QVector<TotalField>& fields);
    // From the rows in memory, when the whole result is there.
    std::optional<Totals> totalsFromMemory(const QVector<TotalField>& fields) const;
    // The fields a footer over this model sums: each new query reads them
    // with its count in one statement, not the count first and then both.
    void setFooterFields(const QVector<TotalField>& fields) { footerFields_ = fields; }
    // Read now on this connection.
    Totals totalsNow(const QVector<TotalField>& fields);
    // True when the database keeps this statement's count and these sums:
    // requestTotals then reads them at once, a handful of rows.
    bool totalsKept(const QVector<TotalField>& fields) const;
    // "count(*)" and each field's sum, money in whole cents row by row.
    static QString totalsExprs(const QVector<TotalField>& fields);
    // The statement the totals are read with: the kept totals where the
    // database keeps them for this statement (see KeptTotals.h).
    QString totalsSql(const QVector<TotalField>& fields) const;

    // A narrower statement for the count and totals: where the statement is
    // `select` (followed by its where part), they are read through `narrow`,
    // the same from part selecting only the summed fields, which the engine
    // can serve from covering indexes ("select *" or "t.*" in a subquery keeps
    // every column of the table in use). An empty narrow removes it.
    void setTotalsSelect(const QString& select, const QString& narrow);

    // Alignment of a field's cells; fields without one take the default
    // (money right, the rest the view's).
    void setFieldAlignments(const QMap<QString, int>& alignments);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Cache limits (pages of pageSize rows).
    static constexpr int pageSize = 256;
    static constexpr int maxPages = 40;
    int cachedPages() const { return pages_.size(); }

    // Set while the view's scroll bar is dragged: the rows of every position
    // the drag passes are read to paint it once. Over a list in key order,
    // or shown from its sorted keys, longer than the kept pages, only the
    // last passingPages of the pages read meanwhile stay, and as the drag walks the table through the
    // connection's page cache, filling it with pages no one reads again,
    // the cache is held to passingCacheKib until the drag ends; then it gets
    // its size back and the memory freed is handed back to the system.
    void setPassing(bool passing);
    static constexpr int passingPages = 4;
    static constexpr int passingCacheKib = 8192;

    // Statements run so far (for tests and the benchmark).
    int fetchCount() const { return fetches_; }

signals:
    // Around a reload, the reset that reads the same records anew.
    void aboutToReload();
    void reloaded();
    void countChanged(int rows);
    void totalsReady(const zorvik::QueryModel::Totals& totals);
    // The background totals failed (the footer stays empty).
    void totalsFailed();
    void rowWithTextFound(const QString& text, int row);
    void rowWithTextFailed(const QString& text, const QString& error);
    // A sort on the background connection started or ended (reloaded,
    // dropped or failed).
    void sortingChanged(bool sorting);
    void sortFailed(const QString& error);

private:
    using Row = QVector<QVariant>;
    const QVector<Row>* page(int p) const;
    QVector<Row> fetchPage(int p) const;
    QVector<Row> runPage(const QString& sql, const QVariantMap& extra) const;
    void startQuery();
    void reload();
    // "select <exprs>" over the rows of the statement that meet `condition`.
    QString whereSql(const QString& exprs, const QString& condition) const;
    void readTotalsAhead();
    // The kept count of a statement the database keeps, as the row count;
    // false when it is not kept or cannot be read.
    bool readKeptCount();
    // The count and sums read now on this connection with this statement.
    Totals readTotalsWith(const QString& sql, const QVector<TotalField>& fields);
    void readTotals(const QVector<TotalField>& fields);
    bool orderIsKey(bool* descending) const { return orderIsKey(order_, descending); }
    bool orderIsKey(const QString& order, bool* descending) const;
    void adoptCount(int n);
    void bindParams(Query& q) const;
    // "select * from <table> [where ...]": the table and the condition.
    bool singleTable(QString* table, QString* where) const;
    QString aggregateSql(const QString& exprs) const;
    Totals totalsFromValues(const QVector<TotalField>& fields, const QVariantList& values) const;
    // Totals read from the database, made to count the rows changed in
    // place as the list shows them. Errors throw.
    void countEditsAsShown(Totals& t, const QVector<TotalField>& fields);
    void totalsArrived(quint64 ticket, const QVariantList& values, const QString& error);
    void cancelTotals();
    // One statement giving the first row, in the list's order, whose field
    // holds :zv_text (-1 for none); empty when the order is not a list of
    // the query's columns that reaches the key.
    QString rowWithTextSql(const QString& field) const;
    void askRowWithText();
    void rowWithTextArrived(quint64 ticket, const QVariantList& values, const QString& error);
    void keysArrived(quint64 ticket, const QVector<qint64>& keys, const QString& error);
    // The text of the lookup an answer is for; nothing for an older lookup's
    // answer, or for a failure (then reported).
    std::optional<QString> lookupAnswered(quint64 ticket, const QString& error);
    // When a lookup found nothing in its field: asks the next, true if any.
    bool askNextField(qint64 row);
    // Forgets every row read and every row changed in place.
    void dropRows();
    // The first row, in the sorted keys, of any of these records, or -1.
    qint64 firstRowOfKeys(const QVector<qint64>& keys) const;
    void connectReader();
    // The rows are shown from a list of their keys, sorted on the
    // background connection, and each page is read by its keys.
    bool sortsAside(const QString& order) const;
    void askSort(const QString& order);
    void cancelSort();
    void sortArrived(const QVector<qint64>& keys);
    QString sortedKeysSql(const QString& order) const;
    QVector<Row> sortedPage(int first, int count) const;
    void dropSortedKeys();
    // A page in key order, after an optional condition on the key.
    QString keyedPageSql(const QString& keyCondition, const QString& direction, int limit, qint64 offset) const;

    Database* db_;
    QString base_, order_, key_ = QStringLiteral("id");
    QVariantMap params_;
    QHash<QString, QString> totalsSelects_;
    QStringList fields_;
    QHash<QString, int> fieldIndex_;
    QMap<QString, QString> captions_;
    QStringList money_;
    QVector<bool> moneyColumn_;
    QStringList percent_;
    QVector<bool> percentColumn_;
    QStringList check_;
    QVector<bool> checkColumn_;
    QMap<QString, int> alignments_;
    QVector<int> columnAlignment_;
    void mapColumns();
    bool isCheckColumn(int column) const { return column < checkColumn_.size() && checkColumn_[column]; }
    std::function<QColor(const QueryModel&, int)> rowColor_;
    QHash<int, QHash<int, QVariant>> rowEdits_;

    bool active_ = false;
    bool reloading_ = false;
    bool countKnown_ = false;
    int rowCount_ = 0;
    int generation_ = 0;
    // The background read of the current query's totals (0: none).
    quint64 totalsTicket_ = 0;
    QVector<TotalField> totalsFields_;
    QVector<TotalField> footerFields_;
    // Set while the read asked for by a new query awaits the footer's own
    // request, which then takes it over instead of starting again.
    bool totalsFromQuery_ = false;
    QMetaObject::Connection readerConnection_;
    // The background lookup of a number (0: none) and the fields still to try.
    quint64 lookupTicket_ = 0;
    QStringList lookupFields_, lookupAllFields_;
    QString lookupText_;
    QMetaObject::Connection lookupConnection_;
    QMetaObject::Connection keysConnection_;
    // The background sort (0: none) and the order it reads.
    quint64 sortTicket_ = 0;
    QString sortOrder_;
    // The keys of every row in the order shown, while the rows come from
    // them (empty otherwise).
    QVector<qint64> sortedKeys_;
    bool keyed_ = false;

    // Cached pages and their last use; anchors hold the key of each fetched
    // page's first and last rows for keyed deep fetches.
    mutable QHash<int, QVector<Row>> pages_;
    mutable QHash<int, quint64> lastUse_;
    mutable quint64 useClock_ = 0;
    mutable QMap<int, QPair<QVariant, QVariant>> anchors_;
    // Rows whose key a lookup found, in key order (row, key).
    QMap<qint64, QVariant> points_;
    mutable int fetches_ = 0;
    bool passing_ = false;
    // The pages read while passing, oldest first.
    mutable QList<int> passed_;
    // The cache's limit before a drag held it small; 0 while not held.
    int heldCacheKib_ = 0;
    void giveCacheBack();
    int keyIndex_ = -1;
};

} // namespace zorvik
