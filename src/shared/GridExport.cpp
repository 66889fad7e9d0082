/*
 * Writes a grid's rows to an xlsx workbook through libxlsxwriter, one row at a time so that long
 * lists need little memory. A row source supplies the data: next() must return true before value()
 * is asked for, and rows cannot be revisited. GridExporter::write() pulls the rows, starts a new
 * sheet when one is full and hands each value to Workbook, which picks the cell type by the
 * column's kind. The file is produced only when the workbook is closed, so a cancelled export ends
 * without that step.
 */
#include "shared/GridExport.h"

#include "shared/Environment.h"
#include "shared/XlsxLibrary.h"
#include "shared/db/Query.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

namespace zorvik {

// ---- row sources ----------------------------------------------------------

CallbackRowSource::CallbackRowSource(Fill fill, qint64 expected) : fill_(std::move(fill)), expected_(expected) {}

// The row is emptied before each call, so the callback can simply append its values. A missing
// callback ends the rows at once.
bool CallbackRowSource::next()
{
    row_.clear();
    return fill_ && fill_(row_);
}

// A row shorter than the column list yields invalid values, which become blank cells.
QVariant CallbackRowSource::value(int column) const { return row_.value(column); }

// Only prepares the statement; it is opened by the first next(), so database errors surface there
// and not here.
QueryRowSource::QueryRowSource(Database& db, const QString& sql, const QVariantMap& params,
                               const QVector<ExportColumn>& columns, qint64 expected)
    : query_(std::make_unique<Query>(&db)), columns_(columns), expected_(expected)
{
    query_->setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        query_->setParam(it.key(), it.value());
}

// Builds a second query from the SQL and parameters of the first, so exporting does not move the
// cursor of the query behind a grid.
QueryRowSource::QueryRowSource(const Query& like, const QVector<ExportColumn>& columns, qint64 expected)
    : query_(std::make_unique<Query>(like.database())), columns_(columns), expected_(expected)
{
    query_->setSql(like.sql());
    const QVariantMap params = like.params();
    for (auto it = params.begin(); it != params.end(); ++it)
        query_->setParam(it.key(), it.value());
}

QueryRowSource::~QueryRowSource() = default;

// Looks up each column's field index once after opening, so value() needs no name search per cell.
// Case is ignored and the first field of that name wins. A missing field throws, which stops the
// export before a workbook exists.
void QueryRowSource::resolve()
{
    const QStringList names = query_->fieldNames();
    index_.clear();
    for (const ExportColumn& c : columns_) {
        int found = -1;
        for (int i = 0; i < names.size() && found < 0; ++i) {
            if (names.at(i).compare(c.field, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            throw DbError(QStringLiteral("field '%1' not found").arg(c.field));
        index_ << found;
    }
}

bool QueryRowSource::next()
{
    // Opening already stands on the first row, so the first call must not advance; calling next()
    // there as well would lose that row.
    if (!started_) {
        started_ = true;
        query_->open();
        resolve();
    } else {
        query_->next();
    }
    return !query_->eof();
}

QVariant QueryRowSource::value(int column) const { return query_->value(index_.value(column, -1)); }

ModelRowSource::ModelRowSource(const QAbstractItemModel* model, const QVector<int>& modelColumns)
    : model_(model), columns_(modelColumns)
{
}

qint64 ModelRowSource::expectedRows() const
{
    // While the model can still load more, its row count is only a part of the total, so -1
    // reports the total as unknown.
    if (!model_ || model_->canFetchMore(QModelIndex()))
        return -1;
    return model_->rowCount();
}

bool ModelRowSource::next()
{
    if (!model_)
        return false;
    ++row_;
    // A model fetching in batches has loaded only what was scrolled to.
    auto* m = const_cast<QAbstractItemModel*>(model_);
    // One batch may not reach the wanted row, hence the loop. The model has to add its rows before
    // fetchMore() returns, or the loop keeps asking. The const cast above is needed because
    // fetching changes the model.
    while (row_ >= m->rowCount() && m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    return row_ < m->rowCount();
}

QVariant ModelRowSource::value(int column) const
{
    if (column < 0 || column >= columns_.size())
        return {};
    return model_->data(model_->index(row_, columns_.at(column)), Qt::DisplayRole);
}

// Some columns may be dropped here, so the caller should pass the list in exported, not
// modelColumns, to ModelRowSource. Otherwise the values would shift against the captions.
QVector<ExportColumn> columnsFromModel(const QAbstractItemModel* model, const QVector<int>& modelColumns,
                                       const QVector<int>& widthsPixels, QVector<int>* exported)
{
    QVector<ExportColumn> out;
    if (exported)
        exported->clear();
    if (!model)
        return out;
    for (int i = 0; i < modelColumns.size(); ++i) {
        const int c = modelColumns.at(i);
        ExportColumn col;
        col.caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // No value at all means the model does not know this role, and the caption stands in as
        // field name; an empty name, by contrast, drops the column.
        const QVariant field = model->headerData(c, Qt::Horizontal, ExportFieldNameRole);
        // A column the model names no field for (a check box, a picture) is not data.
        if (field.isValid() && field.toString().isEmpty())
            continue;
        col.field = field.isValid() ? field.toString() : col.caption;
        const QVariant kind = model->headerData(c, Qt::Horizontal, ExportKindRole);
        if (kind.isValid())
            col.kind = static_cast<ExportKind>(kind.toInt());
        // Widths are matched by place in modelColumns, not in the result. If the second of three
        // columns is dropped, the third still takes widthsPixels[2].
        if (i < widthsPixels.size()) {
            col.widthPixels = widthsPixels.at(i);
        } else {
            const QSize hint = model->headerData(c, Qt::Horizontal, Qt::SizeHintRole).toSize();
            if (hint.isValid())
                col.widthPixels = hint.width();
        }
        out << col;
        if (exported)
            *exported << c;
    }
    return out;
}

// ---- the workbook ---------------------------------------------------------

namespace {

const char* const FontName = "宋体";
const double FontPoints = 9;
const uint8_t Gb2312Charset = 134;
// The row limit of an xlsx worksheet, header rows included.
const int MaxSheetRows = 1048576;
// The most characters an Excel cell can hold.
const int MaxCellText = 32767;
// Beyond 15 digits a spreadsheet number loses digits: such values stay text.
const qint64 MaxExactNumber = 999999999999999LL;

// A rectangle of cells whose corners r2 and c2 belong to it, so a single cell has r1 == r2 and c1
// == c2.
struct Area {
    int r1, c1, r2, c2;
    bool contains(int r, int c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
    bool meets(const Area& o) const { return r1 <= o.r2 && o.r1 <= r2 && c1 <= o.c2 && o.c1 <= c2; }
};

// The header as a grid of texts with merged areas. A caption "a|b" spans
// levels; equal neighbours on a level are merged, and a caption with fewer
// levels repeats its last part below and is merged down.
struct HeaderLayout {
    int levels = 1;
    QVector<QStringList> cells; // [level][column]
    // Never overlap, since merge() absorbs what a new area meets; areaOf() therefore finds at most
    // one.
    QVector<Area> merges;

    int areaOf(int r, int c) const
    {
        for (int k = 0; k < merges.size(); ++k) {
            if (merges.at(k).contains(r, c))
                return k;
        }
        return -1;
    }
    // True for the cells of an area other than its top left one, which alone carries the text.
    bool covered(int r, int c) const
    {
        const int k = areaOf(r, c);
        return k >= 0 && !(merges.at(k).r1 == r && merges.at(k).c1 == c);
    }
    // Merging into an area that meets others takes them in, as a spreadsheet
    // does; only the top left text survives.
    void merge(Area a)
    {
        // A grown area may now touch one that was already passed over, so the search restarts
        // after each one taken in and ends when a full pass finds none.
        for (bool grown = true; grown;) {
            grown = false;
            for (int k = 0; k < merges.size(); ++k) {
                const Area& m = merges.at(k);
                if (m.meets(a)) {
                    // The union has to be computed before removeAt(), because m refers to the
                    // element being removed.
                    a = {std::min(a.r1, m.r1), std::min(a.c1, m.c1), std::max(a.r2, m.r2), std::max(a.c2, m.c2)};
                    merges.removeAt(k);
                    grown = true;
                    break;
                }
            }
        }
        for (int r = a.r1; r <= a.r2; ++r) {
            for (int c = a.c1; c <= a.c2; ++c) {
                if (r != a.r1 || c != a.c1)
                    cells[r][c].clear();
            }
        }
        merges << a;
    }
};

// Goes column by column and, within each, from the top level down. The captions "a|b", "a|c" and
// "d" give two levels: "a" is merged across the first two columns, "b" and "c" stay below it, and
// "d" is merged over both rows.
HeaderLayout layoutHeader(const QVector<ExportColumn>& columns)
{
    HeaderLayout h;
    for (const ExportColumn& c : columns)
        h.levels = std::max<int>(h.levels, 1 + c.caption.count(u'|'));
    h.cells = QVector<QStringList>(h.levels, QStringList(columns.size(), QString()));
    for (int i = 0; i < columns.size(); ++i) {
        QString rest = columns.at(i).caption;
        for (int j = 0; j < h.levels; ++j) {
            QString text = rest;
            const int bar = rest.indexOf(u'|');
            // Without a bar left, rest stays as it is, so the last part is repeated on the levels
            // below.
            if (bar >= 0) {
                text = rest.left(bar);
                rest = rest.mid(bar + 1);
            }
            // Comes after the part was cut off, so the levels below a covered cell still get their
            // own text.
            if (h.covered(j, i))
                continue;
            h.cells[j][i] = text;
            // Empty texts do not start a merge; otherwise cells emptied by an earlier merge would
            // attract their neighbours.
            if (text.isEmpty())
                continue;
            if (i > 0 && h.cells[j][i - 1] == text) {
                h.merge({j, i - 1, j, i});
            } else if (j > 0 && h.cells[0][i] == text) {
                // With three levels, "d" is first merged over rows 0 and 1; on level 2 the area
                // from 0 to 2 takes that one in.
                h.merge({0, i, j, i});
            }
        }
    }
    return h;
}

// Text for a cell: a literal "_xHHHH_" would be read back as an escaped
// character, so its underscore is escaped itself.
QByteArray cellText(QString s)
{
    // Shortened before escaping, so that an escape sequence is not cut in half.
    if (s.size() > MaxCellText)
        s.truncate(MaxCellText);
    if (s.contains(QLatin1String("_x"))) {
        static const QRegularExpression escaped(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
        // "_x0041_" becomes "_x005F_x0041_", which a spreadsheet shows as the original text
        // instead of "A".
        s.replace(escaped, QStringLiteral("_x005F_\\1"));
    }
    return s.toUtf8();
}

QString textOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide the binary remainder, so 0.1 reads "0.1".
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString(); // pictures are no text
    default:
        return v.toString();
    }
}

bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isReal(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

// A whole number as an integer column holds it; "00458", "1e5" or a long
// digit string are no such number.
bool wholeNumber(const QVariant& v, double* out)
{
    if (isIntegral(v)) {
        const qint64 n = v.toLongLong();
        // Tested on the unsigned value, since a huge one turns negative as a qint64 and could pass
        // the range check below.
        if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(MaxExactNumber))
            return false;
        if (n > MaxExactNumber || n < -MaxExactNumber)
            return false;
        *out = double(n);
        return true;
    }
    if (isReal(v)) {
        const double d = v.toDouble();
        // NaN and infinity have no number cell to go to; refusing them sends the value down the
        // text path.
        if (!std::isfinite(d) || std::fabs(d) > double(MaxExactNumber))
            return false;
        *out = d;
        return true;
    }
    // Up to 15 digits with no leading zero, which keeps codes such as "00458" intact as text.
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]{0,14})$"));
    const QString s = v.toString();
    if (!plain.match(s).hasMatch())
        return false;
    *out = double(s.toLongLong());
    return true;
}

// Brings integers, doubles and texts to whole cents first, so the cell holds the same amount the
// program shows: "12.345" is written as 12.35.
bool moneyNumber(const QVariant& v, double* out)
{
    qint64 cents = 0;
    if (isIntegral(v)) {
        const qint64 n = v.toLongLong();
        // The limit is divided rather than n multiplied, so the check itself cannot overflow.
        if (n > MaxExactNumber / 100 || n < -MaxExactNumber / 100)
            return false;
        cents = n * 100;
    } else if (isReal(v)) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) * 100 > double(MaxExactNumber))
            return false;
        cents = toCents(d);
    } else if (!parseCents(v.toString(), &cents) || cents > MaxExactNumber || cents < -MaxExactNumber) {
        // Thirteen whole digits and 99 cents just meet the limit; only rounding up, as in
        // "9999999999999.995", exceeds it. Refused amounts are written as text.
        return false;
    }
    *out = double(cents) / 100.0;
    return true;
}

// Owns one libxlsxwriter workbook. Check valid() first, call newSheet() before any cell(), and
// call nothing after close(). The columns and header are held by reference, so they must outlive
// the object.
class Workbook {
public:
    Workbook(const QString& path, const QVector<ExportColumn>& columns, const HeaderLayout& header)
        : columns_(columns), header_(header)
    {
        const QByteArray file = QFile::encodeName(path);
        // Kept as a member because the options receive a bare pointer to its bytes.
        tmpdir_ = QFile::encodeName(QFileInfo(path).absolutePath());
        lxw_workbook_options options{};
        // Finished rows are flushed to a temporary file, so cells must be written in row order;
        // going back to an earlier row is not possible.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir_.data();
        wb_ = x_.workbook_new_opt(file.constData(), &options);
        if (!wb_)
            return;
        head_ = font(x_.workbook_add_format(wb_), true);
        headMerged_ = font(x_.workbook_add_format(wb_), true);
        x_.format_set_align(headMerged_, LXW_ALIGN_CENTER);
        x_.format_set_align(headMerged_, LXW_ALIGN_VERTICAL_CENTER);
        text_ = font(x_.workbook_add_format(wb_), false);
        x_.format_set_num_format(text_, "@");
        number_ = font(x_.workbook_add_format(wb_), false);
        money_ = font(x_.workbook_add_format(wb_), false);
        x_.format_set_num_format(money_, "0.00");
        // The default format of whole text columns, without font or border, so the frame ends with
        // the data while digits typed below it remain text.
        textColumn_ = x_.workbook_add_format(wb_);
        x_.format_set_num_format(textColumn_, "@");
    }
    ~Workbook()
    {
        if (wb_)
            x_.lxw_workbook_free(wb_); // not closed: nothing is written
    }
    bool valid() const { return wb_ != nullptr; }

    // Returns the library's error, LXW_NO_ERROR when written.
    lxw_error close()
    {
        lxw_workbook* wb = wb_;
        // workbook_close() frees the workbook even when it fails, so the pointer is cleared first
        // to keep the destructor from freeing it again.
        wb_ = nullptr;
        return x_.workbook_close(wb);
    }

    // Sets widths and writes the header rows from row 0; data must start at row header_.levels.
    // The column references are reused, so each sheet repeats the same header.
    void newSheet()
    {
        ws_ = x_.workbook_add_worksheet(wb_, nullptr);
        for (int c = 0; c < columns_.size(); ++c) {
            // The grid's pixels in character widths, as the spreadsheet counts them.
            int width = std::max(0, columns_.at(c).widthPixels) / 7;
            // Seven pixels count as one character, so 140 pixels give 20. The cap is 255, the
            // widest a worksheet column can be.
            if (width > 254)
                width = 255;
            x_.worksheet_set_column(ws_, c, c, width, textLike(columns_.at(c).kind) ? textColumn_ : nullptr);
        }
        for (int r = 0; r < header_.levels; ++r) {
            for (int c = 0; c < columns_.size(); ++c) {
                const QByteArray t = cellText(header_.cells.at(r).at(c));
                const int k = header_.areaOf(r, c);
                if (k >= 0 && header_.merges.at(k).r1 == r && header_.merges.at(k).c1 == c) {
                    // Merged with no format: the area's other cells are written
                    // in row order below, which the streaming writer needs.
                    const Area& a = header_.merges.at(k);
                    x_.worksheet_merge_range(ws_, a.r1, a.c1, a.r2, a.c2, t.constData(), nullptr);
                    // Writes the text again with the centred format, as the merge call was given
                    // none.
                    x_.worksheet_write_string(ws_, r, c, t.constData(), headMerged_);
                } else if (k >= 0) {
                    // The blank cell carries the border, so the frame runs around the entire
                    // merged area.
                    x_.worksheet_write_blank(ws_, r, c, headMerged_);
                } else if (t.isEmpty()) {
                    x_.worksheet_write_blank(ws_, r, c, head_);
                } else {
                    x_.worksheet_write_string(ws_, r, c, t.constData(), head_);
                }
            }
        }
    }

    void cell(int row, int c, const QVariant& v)
    {
        const ExportKind kind = columns_.at(c).kind;
        // The format follows the column's kind and not the value, so a text in a money column
        // still gets that column's format.
        lxw_format* f = kind == ExportKind::Money ? money_ : kind == ExportKind::Integer ? number_ : text_;
        if (!v.isValid() || v.isNull()) {
            // A blank with a format keeps the border, which a skipped cell would lack.
            x_.worksheet_write_blank(ws_, row, c, f);
            return;
        }
        double n = 0;
        // A value that does not convert falls through to text rather than being lost: "00458" in
        // an integer column is written as it stands.
        if ((kind == ExportKind::Integer && wholeNumber(v, &n)) || (kind == ExportKind::Money && moneyNumber(v, &n))) {
            x_.worksheet_write_number(ws_, row, c, n, f);
            return;
        }
        const QByteArray t = cellText(textOf(v));
        if (t.isEmpty())
            x_.worksheet_write_blank(ws_, row, c, f);
        else
            x_.worksheet_write_string(ws_, row, c, t.constData(), f);
    }

private:
    static bool textLike(ExportKind k) { return k == ExportKind::Text || k == ExportKind::Date; }
    lxw_format* font(lxw_format* f, bool bold) const
    {
        x_.format_set_font_name(f, FontName);
        x_.format_set_font_size(f, FontPoints);
        x_.format_set_font_charset(f, Gb2312Charset);
        x_.format_set_border(f, LXW_BORDER_THIN);
        if (bold)
            x_.format_set_bold(f);
        return f;
    }

    const XlsxLibrary& x_ = xlsxLibrary();
    const QVector<ExportColumn>& columns_;
    const HeaderLayout& header_;
    QByteArray tmpdir_;
    lxw_workbook* wb_ = nullptr;
    lxw_worksheet* ws_ = nullptr;
    lxw_format* head_ = nullptr;
    lxw_format* headMerged_ = nullptr;
    lxw_format* text_ = nullptr;
    lxw_format* number_ = nullptr;
    lxw_format* money_ = nullptr;
    lxw_format* textColumn_ = nullptr;
};

} // namespace

QString GridExporter::tooManyColumnsMessage() { return QStringLiteral("字段太多或者字段开始行太大"); }
QString GridExporter::cannotWriteMessage() { return QStringLiteral("路径不存在或者文件不可写(其它程序已经打开了此文件！)"); }

GridExportResult GridExporter::write(const QString& path, const QVector<ExportColumn>& columns, ExportRowSource& rows)
{
    GridExportResult result;
    // The first row is fetched before anything is created, so an empty source returns the default
    // result and leaves no file.
    if (columns.isEmpty() || !rows.next())
        return result;
    if (columns.size() > MaxColumns) {
        result.status = GridExportResult::TooManyColumns;
        return result;
    }
    const qint64 total = rows.expectedRows();
    // Asked once before the work starts; a total of -1 tells the callback that the number of rows
    // is unknown.
    if (progress_ && !progress_(0, total)) {
        result.status = GridExportResult::Cancelled;
        return result;
    }

    const HeaderLayout header = layoutHeader(columns);
    // Counts header rows too: a limit of 1000 with two levels leaves 998 data rows per sheet. The
    // lower bound guarantees room for one data row, without which each row would demand a new
    // sheet.
    const int limit = std::clamp(sheetRows_, header.levels + 1, MaxSheetRows);
    // Must precede the Workbook, whose constructor already calls into the library.
    if (!xlsxLibrary().loaded) {
        result.status = GridExportResult::Failed;
        result.error = xlsxLibrary().error;
        return result;
    }
    Workbook book(path, columns, header);
    if (!book.valid()) {
        result.status = GridExportResult::Failed;
        result.error = cannotWriteMessage();
        return result;
    }

    // Starting at the limit makes the first pass open the first sheet through the same branch as
    // later ones.
    int row = limit;
    // The test comes last because the first row was already fetched above; a plain while loop
    // would skip it.
    do {
        if (row >= limit) {
            book.newSheet();
            ++result.sheets;
            row = header.levels;
        }
        for (int c = 0; c < columns.size(); ++c)
            book.cell(row, c, rows.value(c));
        ++row;
        ++result.rows;
        // Reports at rows 256, 512 and so on, to keep the callback cheap. On a cancel, the book's
        // destructor frees the workbook without writing the file.
        if (progress_ && (result.rows & 0xff) == 0 && !progress_(result.rows, total)) {
            result.status = GridExportResult::Cancelled;
            return result;
        }
    } while (rows.next());

    // Announces the closing step, during which the file is put together and a cancel is no longer
    // possible; the result of the last progress call below is ignored.
    if (closing_)
        closing_();
    const lxw_error err = book.close();
    if (err != LXW_NO_ERROR) {
        // Removes what a failed close may have left, so no broken workbook stays at the path.
        QFile::remove(path);
        result.status = GridExportResult::Failed;
        result.error = cannotWriteMessage();
        return result;
    }
    if (progress_)
        progress_(result.rows, total);
    result.status = GridExportResult::Done;
    result.path = path;
    return result;
}

// ---- where the workbooks go ----------------------------------------------

QString exportFolder()
{
    // Made once with owner-only rights; the lists may hold readers' data.
    static std::unique_ptr<QTemporaryDir> dir;
    // A failed attempt is not final: the next call tries again. QTemporaryDir deletes the folder
    // with its contents when the static is destroyed at normal exit, so exports do not outlive the
    // program.
    if (!dir || !dir->isValid()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        dir = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("zorvik-export-XXXXXX")));
        if (!dir->isValid())
            return QString();
    }
    return dir->path();
}

// Only picks a free name and creates no file, so two calls without a write between them can return
// the same path. An empty string means that there is no folder to write to.
QString newExportPath(const QString& title)
{
    const QString folder = exportFolder();
    if (folder.isEmpty())
        return QString();
    QString name;
    for (const QChar ch : title.trimmed()) {
        // Drops control characters and those Windows forbids in file names, so "A/B:C" becomes
        // "ABC".
        if (ch.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(ch))
            continue;
        name += ch;
    }
    // A name that is empty or begins with a dot, which Unix systems hide, gets a visible start.
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("导出"));
    name += u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(name + QStringLiteral(".xlsx"));
    // The time has a resolution of one second, so another export of the same title within it gets
    // "-2", then "-3".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.xlsx").arg(name).arg(n));
    return path;
}

} // namespace zorvik
