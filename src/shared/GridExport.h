#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QAbstractItemModel;

namespace zorvik {

class Database;
class Query;

// How a grid column's values go into the workbook.
enum class ExportKind {
    Text,    // always a text cell; the column is formatted as text ("00458", ISBNs stay as typed)
    Integer, // a number cell when the value is a whole number, a text cell otherwise
    Money,   // a number cell with two decimals
    Date,    // the date text as it stands, never turned into a spreadsheet date
};

// One visible grid column, in grid order.
struct ExportColumn {
    QString field;      // the field name behind the column
    QString caption;    // "|" separates the levels of a multi-level header
    int widthPixels = 64;
    ExportKind kind = ExportKind::Text;
};

// Header roles a grid model may answer so that an export knows its columns
// without the window describing them again.
constexpr int ExportFieldNameRole = Qt::UserRole + 0x4a0; // QString
constexpr int ExportKindRole = Qt::UserRole + 0x4a1;      // int value of ExportKind

// Yields the rows to export one at a time, so that a large list is never held
// in memory a second time.
class ExportRowSource {
public:
    virtual ~ExportRowSource() = default;
    // Rows expected, for the progress display; -1 when not known in advance.
    virtual qint64 expectedRows() const { return -1; }
    // Moves to the next row (the first call to the first row); false at the end.
    virtual bool next() = 0;
    // The current row's value of export column `column`; a null or invalid
    // value is an empty cell.
    virtual QVariant value(int column) const = 0;
    // True when the rows may be read from a thread other than the interface
    // thread (a statement of its own); false for rows that widgets own.
    virtual bool readsOnAnyThread() const { return false; }
};

// Rows from a function that fills one row (one value per export column) and
// returns false when there are no more.
class CallbackRowSource : public ExportRowSource {
public:
    using Fill = std::function<bool(QVariantList& row)>;
    explicit CallbackRowSource(Fill fill, qint64 expected = -1);
    qint64 expectedRows() const override { return expected_; }
    bool next() override;
    QVariant value(int column) const override;

private:
    Fill fill_;
    qint64 expected_;
    QVariantList row_;
};

// Rows of a statement run on its own (the grid's statement and parameters),
// columns read by field name.
class QueryRowSource : public ExportRowSource {
public:
    QueryRowSource(Database& db, const QString& sql, const QVariantMap& params,
                   const QVector<ExportColumn>& columns, qint64 expected = -1);
    // The statement and parameters of a query the grid uses; that query itself
    // is left where it stands.
    QueryRowSource(const Query& like, const QVector<ExportColumn>& columns, qint64 expected = -1);
    ~QueryRowSource() override;
    qint64 expectedRows() const override { return expected_; }
    bool next() override;
    QVariant value(int column) const override;
    bool readsOnAnyThread() const override { return true; }

private:
    void resolve();

    std::unique_ptr<Query> query_;
    QVector<ExportColumn> columns_;
    QVector<int> index_;
    qint64 expected_;
    bool started_ = false;
};

// Rows of an item model as it displays them; a model that fetches in batches
// is asked for more as the export reaches its end.
class ModelRowSource : public ExportRowSource {
public:
    // modelColumns: the model column of each export column.
    ModelRowSource(const QAbstractItemModel* model, const QVector<int>& modelColumns);
    qint64 expectedRows() const override;
    bool next() override;
    QVariant value(int column) const override;

private:
    const QAbstractItemModel* model_;
    QVector<int> columns_;
    int row_ = -1;
};

// The export columns of a model: caption from the header text, field name and
// kind from the export roles (the caption and text when the model has none),
// width from widthsPixels (one per listed column) or the header's size hint.
// A column whose field-name role is an empty text is no data and is left out;
// exported receives the model columns that were kept, for a ModelRowSource.
QVector<ExportColumn> columnsFromModel(const QAbstractItemModel* model, const QVector<int>& modelColumns,
                                       const QVector<int>& widthsPixels = {}, QVector<int>* exported = nullptr);

struct GridExportResult {
    enum Status { Done, Empty, TooManyColumns, Cancelled, Failed };
    Status status = Empty;
    qint64 rows = 0;  // records written
    int sheets = 0;
    QString path;     // the workbook, when done
    QString error;    // the failure's text, when failed
};

// Writes a grid into a new .xlsx workbook, streaming: header in row 1, the
// data below, a new sheet repeating the header once a sheet is full.
class GridExporter {
public:
    static constexpr int MaxColumns = 255;
    static constexpr int SheetRows = 65536; // rows per sheet, header included
    static QString tooManyColumnsMessage();
    // The workbook could not be written (the result's error when it failed so).
    static QString cannotWriteMessage();

    // done and total (total -1 when not known); returning false cancels.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    void setProgress(Progress progress) { progress_ = std::move(progress); }
    // Called once every row is in, before the workbook is compressed and
    // written, a step with nothing to count that lasts seconds for a large list.
    void setClosing(std::function<void()> closing) { closing_ = std::move(closing); }
    void setSheetRowLimit(int rows) { sheetRows_ = rows; }
    int sheetRowLimit() const { return sheetRows_; }

    // Writes the workbook at path. Nothing is left at path unless it is done.
    // Throws what the row source throws (a database error), after removing
    // the unfinished file.
    GridExportResult write(const QString& path, const QVector<ExportColumn>& columns, ExportRowSource& rows);

private:
    Progress progress_;
    std::function<void()> closing_;
    int sheetRows_ = SheetRows;
};

// A private folder of the current user for exported workbooks, kept for the
// program's life; empty when it cannot be made.
QString exportFolder();
// A new, unused workbook path in that folder named after the list.
QString newExportPath(const QString& title);

} // namespace zorvik
