/*
 * Imports a spreadsheet into one table in two passes that share a transaction. Importer::run first
 * makes sure there is a data row and that the needed captions exist. checkPass then takes rows
 * from the RowFeed thread, tests them through RowCells and packs their values into PackedRows.
 * insertPass replays those blocks into a prepared INSERT once the last row has passed, so a
 * refused row ends the import before anything is written. Database and temporary file errors
 * raised in the passes become a Failed result, while a bad field name throws from runImport.
 */
#include "shared/import/ExcelImport.h"

#include "shared/Environment.h"
#include "shared/Pinyin.h"
#include "shared/RowSpill.h"
#include "shared/SpreadsheetReader.h"
#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/db/TotalsAside.h"
#include "shared/db/Transaction.h"

#include <QHash>
#include <QStringEncoder>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zorvik {

namespace {

// The row number and a tail complete this text: for sheet row 5 and an empty title it reads
// "要导入的EXCEL数据中，第5行的图书名称栏为空，不能导入！".
const QString kRowText = QStringLiteral("要导入的EXCEL数据中，第");

QString defaultTail(const ImportCheck& c)
{
    switch (c.kind) {
    case ImportCheck::Required:
        return QStringLiteral("行的%1栏为空，不能导入！").arg(c.caption);
    case ImportCheck::NoQuote:
        return QStringLiteral("行的%1中出现了引号，不能导入！").arg(c.caption);
    case ImportCheck::Date:
        return QStringLiteral("行的%1格式不是日期型，日期格式为“yyyy-mm-dd”！").arg(c.caption);
    case ImportCheck::Money:
    case ImportCheck::Price:
        return QStringLiteral("行的%1格式不是货币型数据！").arg(c.caption);
    // These two kinds have no derived wording, so such a check must bring its own tail. checkPass
    // takes an empty tail to mean that the row passed.
    case ImportCheck::InTable:
    case ImportCheck::Equals:
        break;
    }
    return c.tail;
}

// The cells of the row at hand, each turned to text, date or amount once: a
// check and a field often read the same cell.
class RowCells {
public:
    explicit RowCells(bool dates1904) : dates1904_(dates1904) {}

    // Must be called after each refill of the row, even though the pointer stays the same: the
    // raised stamp is what makes the values derived from the previous row stale.
    void set(const SheetRow* row)
    {
        row_ = row;
        ++stamp_;
    }
    const QString& text(int column)
    {
        Derived& d = derived(column);
        if (d.textStamp != stamp_) {
            d.text = cellText(cell(column));
            d.textStamp = stamp_;
        }
        return d.text;
    }
    const std::optional<QString>& date(int column)
    {
        Derived& d = derived(column);
        if (d.dateStamp != stamp_) {
            d.date = cellDate(cell(column), dates1904_);
            d.dateStamp = stamp_;
        }
        return d.date;
    }
    const std::optional<qint64>& cents(int column)
    {
        // The nested text() call asks for the same column, whose slot exists by then, so it cannot
        // grow the vector and leave `d` dangling.
        Derived& d = derived(column);
        if (d.centsStamp != stamp_) {
            qint64 c = 0;
            d.cents = parseCents(text(column), &c) ? std::optional<qint64>(c) : std::nullopt;
            d.centsStamp = stamp_;
        }
        return d.cents;
    }

private:
    // A value is current when its stamp equals stamp_. Zero marks a slot never filled, because
    // set() has raised stamp_ to at least 1 before the first read.
    struct Derived {
        unsigned textStamp = 0, dateStamp = 0, centsStamp = 0;
        QString text;
        std::optional<QString> date;
        std::optional<qint64> cents;
    };

    const SheetCell& cell(int column) const { return row_->cell(column); }
    // Growing the vector moves its elements, so a reference returned by text(), date() or cents()
    // holds only until a higher column is first asked for. Column -1 uses slot 0, column 0 slot 1,
    // column 4 slot 5.
    Derived& derived(int column)
    {
        const size_t i = size_t(column + 1); // a missing column (-1) reads as empty
        if (i >= derived_.size())
            derived_.resize(i + 1);
        return derived_[i];
    }

    const SheetRow* row_ = nullptr;
    unsigned stamp_ = 0;
    bool dates1904_;
    std::vector<Derived> derived_;
};

// The values of the checked rows for the insert pass, packed (texts in UTF-8)
// in blocks on a temporary file: the insert binds them as they stand. A row
// without a number keeps its place with no values.
class PackedRows {
public:
    void open() { file_.open(); }

    // Exactly `values` add calls must follow before endRow, since read() trusts this count to find
    // where the next row starts. It is stored in 16 bits.
    void beginRow(int sheetRow, int values)
    {
        putRaw(block_, qint32(sheetRow));
        putRaw(block_, quint16(values));
    }
    void endRow()
    {
        ++rows_;
        // Blocks are cut only between rows, so a row never spans two of them and each block can be
        // read by itself. The last row may carry a block past kBlockBytes.
        if (block_.size() >= kBlockBytes)
            flushBlock();
    }
    // Encodes straight into the block: room for the longest possible result is reserved behind a
    // length field, the text is written, then the true length is filled in and the surplus cut
    // off. "图书" becomes 6 bytes of UTF-8, so the value takes 1 + 4 + 6 = 11 bytes. `start` is
    // taken after the resize because that may move the buffer.
    void addText(QStringView s)
    {
        block_ += char(ParamValue::Text);
        const size_t at = block_.size();
        block_.resize(at + sizeof(quint32) + size_t(encoder_.requiredSpace(s.size())));
        char* start = block_.data() + at + sizeof(quint32);
        char* end = encoder_.appendToBuffer(start, s);
        const auto n = quint32(end - start);
        std::memcpy(block_.data() + at, &n, sizeof n);
        block_.resize(size_t(end - block_.data()));
    }
    void addReal(double d)
    {
        block_ += char(ParamValue::Real);
        putRaw(block_, d);
    }
    // An invalid variant is stored as NULL, and types without a case of their own go in as their
    // text. A fixed 0 therefore stays an integer and a fixed "在馆" a text.
    void addVariant(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            block_ += char(ParamValue::Null);
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            block_ += char(ParamValue::Integer);
            putRaw(block_, qint64(v.toLongLong()));
            return;
        case QMetaType::Double:
            addReal(v.toDouble());
            return;
        default:
            addText(v.toString());
            return;
        }
    }
    // Writes out the last, partly filled block; until then blockCount() does not include it.
    void finish() { flushBlock(); }
    int rowCount() const { return rows_; }

    int blockCount() const { return file_.blockCount(); }
    QByteArray block(int i) { return file_.block(i); }

    // One row out of a block, its texts left where they are; false when the
    // block is damaged.
    static bool read(const char*& p, const char* end, int* sheetRow, std::vector<ParamValue>* values)
    {
        qint32 row = 0;
        quint16 n = 0;
        if (!takeRaw(p, end, &row) || !takeRaw(p, end, &n))
            return false;
        *sheetRow = row;
        values->resize(n);
        for (ParamValue& v : *values) {
            char kind = 0;
            if (!takeRaw(p, end, &kind))
                return false;
            switch (kind) {
            case ParamValue::Null:
                v = ParamValue();
                break;
            case ParamValue::Text: {
                quint32 size = 0;
                // The size is compared with the bytes left before `p` moves, so a damaged length
                // cannot carry it past the end of the block.
                if (!takeRaw(p, end, &size) || quint64(end - p) < size)
                    return false;
                v = ParamValue::ofText(QByteArrayView(p, size));
                p += size;
                break;
            }
            case ParamValue::Integer: {
                qint64 i = 0;
                if (!takeRaw(p, end, &i))
                    return false;
                v = ParamValue::ofInteger(i);
                break;
            }
            case ParamValue::Real: {
                double d = 0;
                if (!takeRaw(p, end, &d))
                    return false;
                v = ParamValue::ofReal(d);
                break;
            }
            default:
                return false;
            }
        }
        return true;
    }

private:
    static constexpr size_t kBlockBytes = 1 << 20;

    void flushBlock()
    {
        if (block_.empty())
            return;
        file_.append(QByteArray(block_.data(), qsizetype(block_.size())));
        block_.clear();
    }

    SpillFile file_;
    std::string block_;
    int rows_ = 0;
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// The sheet's rows read ahead on a thread of their own while the rows before
// them are checked: reading the XML costs about as much as the checks. The
// reader is not touched elsewhere until the feed is gone.
class RowFeed {
public:
    explicit RowFeed(SpreadsheetReader& reader) : reader_(reader), worker_([this] { produce(); }) {}
    // Stops the worker wherever it is, also when the consumer leaves early over a refused row. The
    // flag is set under the mutex so that a worker about to wait cannot miss it, and the join
    // ensures the reader is no longer in use afterwards.
    ~RowFeed()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    // Hands out rows from batch_ without locking and takes the mutex only when that batch is used
    // up, which is also the state at the first call. Waits for the worker if nothing is queued,
    // and returns false once the queue is empty and reading has finished, whether at the end of
    // the sheet or on a reader error.
    bool next(SheetRow* row)
    {
        if (pos_ == batch_.size()) {
            batch_.clear();
            pos_ = 0;
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || finished_; });
            if (queue_.empty())
                return false;
            queuedBytes_ -= queue_.front().bytes;
            batch_ = std::move(queue_.front().rows);
            queue_.pop_front();
            // Wakes the worker, which may be waiting for room in the queue.
            changed_.notify_all();
        }
        *row = std::move(batch_[pos_++]);
        return true;
    }

private:
    static constexpr size_t kBatch = 256;
    static constexpr size_t kQueued = 8;
    static constexpr qint64 kBatchBytes = qint64(8) << 20;
    static constexpr qint64 kQueuedBytes = qint64(32) << 20;

    struct Batch {
        std::vector<SheetRow> rows;
        qint64 bytes = 0;
    };

    // The rows waiting are bounded by their memory as well as their number:
    // a sheet's row may hold thousands of cells.
    void produce()
    {
        for (;;) {
            Batch batch;
            batch.rows.reserve(kBatch);
            SheetRow row;
            bool more = true;
            // The limits are tested before the reader is asked, so a full batch leaves `more` true
            // and the next one reads on. A sheet of 600 rows gives batches of 256, 256 and 88; one
            // of 512 gives two full batches and then an empty one, which is not queued but still
            // sets finished_.
            while (batch.rows.size() < kBatch && batch.bytes < kBatchBytes && (more = reader_.next(&row))) {
                batch.bytes += rowBytes(row.cells);
                batch.rows.push_back(std::move(row));
            }
            std::unique_lock lock(mutex_);
            // Reading and accounting are done outside the lock; only the handover waits. At most 8
            // batches, or 2048 rows, are queued, and fewer when their cells reach 32 MiB. The byte
            // limit is tested before a batch is added, so the last one may exceed it.
            changed_.wait(lock, [this] {
                return (queue_.size() < kQueued && queuedBytes_ < kQueuedBytes) || queue_.empty() || stop_;
            });
            if (stop_)
                return;
            if (!batch.rows.empty()) {
                queuedBytes_ += batch.bytes;
                queue_.push_back(std::move(batch));
            }
            finished_ = !more;
            changed_.notify_all();
            if (!more)
                return;
        }
    }

    SpreadsheetReader& reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    qint64 queuedBytes_ = 0;
    bool finished_ = false;
    bool stop_ = false;
    std::vector<SheetRow> batch_; // the consumer's own
    size_t pos_ = 0;
    std::thread worker_; // last: starts once the rest is built
};

class Importer {
public:
    Importer(Database& db, const ImportMember& m, ImportObserver* o) : db_(db), m_(m), observer_(o) {}

    ImportResult run(const QString& path)
    {
        ImportResult r;
        // The window is ticked from its own thread only; the rows are read
        // ahead on another during the check pass.
        if (observer_)
            reader_.setTick([this, owner = std::this_thread::get_id()] {
                if (std::this_thread::get_id() == owner)
                    observer_->tick();
            });
        if (!reader_.open(path))
            return unreadable(reader_.error());
        // The check pass counts the rows; until then the sheet's own
        // dimensions size the progress.
        int total = reader_.estimatedRows();
        if (total == 0)
            total = reader_.countRows();
        // Reads one row only to learn whether there is data, then rewinds so that the check pass
        // starts from it again. An error recorded by the reader tells an unreadable file from an
        // empty sheet.
        SheetRow first;
        if (total == 0 || !reader_.next(&first) || !reader_.rewind()) {
            if (!reader_.error().isEmpty())
                return unreadable(reader_.error());
            return r; // an empty sheet: nothing, silently
        }
        // Done before the transaction begins. The first missing caption, in the member's order, is
        // the one named.
        for (const QString& caption : m_.captions)
            if (reader_.column(caption) < 0) {
                r.outcome = ImportResult::MissingCaption;
                r.message = QStringLiteral("要导入的EXCEL数据中缺少“%1”列，不能导入！").arg(caption);
                return r;
            }
        try {
            // Spans both passes, so the lookups that found a number free and the inserts that use
            // it belong to one transaction. Leaving the block by a return or an exception destroys
            // `tr` uncommitted, and that rollback is complete before a handler below runs.
            Transaction tr(db_);
            if (!checkPass(total, &r))
                return r;
            // The write pass adds rows only: the footers' totals take them
            // in a few set statements instead of a trigger program per row.
            insertWithTotalsAside(db_, m_.table, [&] { insertPass(r.read, &r); });
            tr.commit();
        } catch (const DbError& e) {
            r.outcome = ImportResult::Failed;
            r.message = e.text();
            // insertPass may have counted rows that the rollback has since removed.
            r.imported = 0;
            return r;
        } catch (const std::runtime_error& e) { // the temporary file of the rows
            r.outcome = ImportResult::Failed;
            r.message = QString::fromUtf8(e.what());
            r.imported = 0;
            return r;
        }
        r.outcome = ImportResult::Imported;
        return r;
    }

private:
    ImportResult unreadable(const QString& why)
    {
        ImportResult r;
        r.outcome = ImportResult::Unreadable;
        r.message = why;
        return r;
    }

    bool readFailed(ImportResult* r)
    {
        if (reader_.error().isEmpty())
            return false;
        r->outcome = ImportResult::Unreadable;
        r->message = reader_.error();
        return true;
    }

    // Tests each row in a fixed order: apostrophe in the number, number already in the table,
    // history, number seen earlier in the sheet, then the member's own checks. The first failure
    // fills the result and returns false, so the user sees one message for one row. Values are
    // packed only after the whole row has passed.
    bool checkPass(int total, ImportResult* r)
    {
        if (observer_)
            observer_->stage(ImportObserver::Checking, total);
        // Table and column names cannot be bound as parameters, so they are built into the
        // statement; the number itself is bound for each row.
        Query taken(&db_);
        taken.setSql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(m_.table, m_.numberField));
        taken.setKeepPrepared(true);
        Query history(&db_);
        if (!m_.historySql.isEmpty()) {
            history.setSql(m_.historySql);
            history.setKeepPrepared(true);
        }
        // The values of every row read, for the insert pass: the sheet is read once.
        rows_.open();
        // Grown with the rows read: the sheet's own dimensions may claim anything.
        QHash<QString, int> seen; // number -> first sheet row; compared as the text column does
        const int numberColumn = reader_.column(m_.numberCaption);
        // Captions are resolved once, in lists parallel to m_.checks and m_.fields. Fixed fields
        // get -1, as keepField reads no cell for them.
        QVector<int> checkColumns, fieldColumns;
        for (const ImportCheck& c : m_.checks)
            checkColumns << reader_.column(c.caption);
        for (const ImportField& f : m_.fields)
            fieldColumns << (f.kind == ImportField::Fixed ? -1 : reader_.column(f.caption));
        known_.resize(m_.checks.size());
        RowCells cells(reader_.dates1904());
        SheetRow row;
        int done = 0;
        // Started only after the columns and the date system have been taken from the reader,
        // since the loop must not touch it while the worker does. Held by pointer so that it can
        // be ended before the reader's error is read.
        auto feed = std::make_unique<RowFeed>(reader_);
        while (feed->next(&row)) {
            ++r->read;
            cells.set(&row);
            const QString& number = cells.text(numberColumn);
            // A row without a number is counted as read and skips the checks. Of 10 rows with 2
            // such, 8 are imported, and discarded() gives 10 - 8 = 2.
            if (number.isEmpty()) {
                rows_.beginRow(row.sheetRow, 0);
                rows_.endRow();
            } else {
                QString tail;
                const QString& noun = m_.numberCaption;
                if (number.contains(u'\''))
                    tail = QStringLiteral("行的%1中出现了引号，不能导入！").arg(noun);
                if (tail.isEmpty()) {
                    // Kept in a variable because the key refers to these bytes in both lookups.
                    const QByteArray utf8 = number.toUtf8();
                    const ParamValue key = ParamValue::ofText(utf8);
                    taken.open({&key, 1});
                    if (!taken.eof())
                        tail = QStringLiteral("行的%1在数据库中重复，请检查！").arg(noun);
                    taken.close();
                    if (tail.isEmpty() && !m_.historySql.isEmpty()) {
                        history.open({&key, 1});
                        if (!history.eof())
                            tail = m_.historyTail;
                        history.close();
                    }
                }
                if (tail.isEmpty()) {
                    // `number` is last used here: the checks that follow may read further columns
                    // and so move the storage it refers to. If rows 3 and 7 share a number, row 7
                    // is refused and its message names row 3.
                    const auto it = seen.constFind(number);
                    if (it != seen.constEnd())
                        tail = QStringLiteral("行的%1与第%2行重复，请检查！").arg(noun).arg(it.value());
                    else
                        seen.insert(number, row.sheetRow);
                }
                // A filled tail ends the loop, so the order of the member's checks decides which
                // message a row with several faults gets.
                for (int i = 0; tail.isEmpty() && i < m_.checks.size(); ++i)
                    if (!passes(i, cells, checkColumns[i]))
                        tail = m_.checks[i].tail.isEmpty() ? defaultTail(m_.checks[i]) : m_.checks[i].tail;
                if (!tail.isEmpty()) {
                    r->outcome = ImportResult::RowRefused;
                    r->sheetRow = row.sheetRow;
                    r->message = kRowText + QString::number(row.sheetRow) + tail;
                    return false;
                }
                rows_.beginRow(row.sheetRow, int(m_.fields.size()));
                for (int i = 0; i < m_.fields.size(); ++i)
                    keepField(m_.fields[i], cells, fieldColumns[i]);
                rows_.endRow();
            }
            // `total` may be only the sheet's own estimate, so the count is capped to keep
            // progress from passing the announced end.
            if (observer_)
                observer_->progress(std::min(++done, total));
        }
        feed.reset(); // the reader's error, once its thread is done
        return !readFailed(r);
    }

    // Date, Money and Price accept an empty cell, so a column that must be filled needs a Required
    // check as well, placed first if a blank is to be reported as such.
    bool passes(int index, RowCells& cells, int column)
    {
        const ImportCheck& c = m_.checks[index];
        const QString& text = cells.text(column);
        switch (c.kind) {
        case ImportCheck::Required:
            return !text.isEmpty();
        case ImportCheck::NoQuote:
            return !text.contains(u'\'');
        case ImportCheck::Date:
            return text.isEmpty() || cells.date(column).has_value();
        case ImportCheck::Money:
            return text.isEmpty() || cells.cents(column).has_value();
        // An amount of -1 cent passes Money but fails here, as does text that is not an amount.
        case ImportCheck::Price: {
            const auto& cents = cells.cents(column);
            return text.isEmpty() || (cents && *cents >= 0);
        }
        case ImportCheck::Equals:
            return text == c.value;
        // Each distinct value is looked up once per check and the answer kept: 10,000 readers in 3
        // categories cost 3 queries. An empty text is looked up like any other.
        case ImportCheck::InTable: {
            QHash<QString, bool>& known = known_[index];
            auto it = known.constFind(text);
            if (it == known.constEnd())
                it = known.insert(text, scalar(db_, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :v LIMIT 1")
                                                          .arg(c.table, c.column),
                                               {{QStringLiteral("v"), text}})
                                            .isValid());
            return it.value();
        }
        }
        return false;
    }

    // Has to add exactly one value per field, because beginRow has already announced
    // m_.fields.size() of them. An amount or date that cannot be read is stored as 0 or empty text
    // without complaint, so a column where that matters needs its own check.
    void keepField(const ImportField& f, RowCells& cells, int column)
    {
        switch (f.kind) {
        case ImportField::Text:
            rows_.addText(cells.text(column));
            return;
        case ImportField::Title: {
            const QString& text = cells.text(column);
            // The copy is made only when there is an apostrophe to replace: "O'Neil" is stored as
            // "O’Neil".
            if (text.contains(u'\''))
                rows_.addText(QString(text).replace(u'\'', QChar(0x2019)));
            else
                rows_.addText(text);
            return;
        }
        case ImportField::Initials:
            rows_.addText(pinyinInitials(cells.text(column)));
            return;
        case ImportField::Money:
            rows_.addReal(fromCents(cells.cents(column).value_or(0)));
            return;
        case ImportField::Date:
            rows_.addText(cells.date(column).value_or(QString()));
            return;
        case ImportField::Fixed:
            rows_.addVariant(f.fixed);
            return;
        }
    }

    // Replays the packed rows without going back to the sheet. Rows without values are counted in
    // `done` though not inserted, so progress reaches `total` and the final comparison with
    // rowCount() holds.
    void insertPass(int total, ImportResult* r)
    {
        if (observer_)
            observer_->stage(ImportObserver::Inserting, total);
        rows_.finish();
        // Columns and marks follow the order of m_.fields, the same order in which checkPass
        // packed the values. Two fields a and b of table t give "INSERT INTO t (a,b) VALUES
        // (?,?)".
        QStringList columns, marks;
        for (const ImportField& f : m_.fields) {
            columns << f.field;
            marks << QStringLiteral("?");
        }
        Query insert(&db_);
        insert.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(m_.table, columns.join(u','), marks.join(u',')));
        insert.setKeepPrepared(true);
        std::vector<ParamValue> values;
        int done = 0;
        for (int b = 0; b < rows_.blockCount(); ++b) {
            // The texts in `values` point into this block, so it has to live until its last row
            // has been executed.
            const QByteArray block = rows_.block(b);
            const char* p = block.constData();
            const char* end = p + block.size();
            int sheetRow = 0;
            // A damaged record makes read() return false and leaves the rest of the block
            // uncounted, which the comparison after the loops turns into an error that rolls the
            // import back.
            while (p < end && PackedRows::read(p, end, &sheetRow, &values)) {
                if (!values.empty()) {
                    if (insert.exec(values) <= 0) // the message built only when needed: once per row was measurable
                        requireChanged(0, QStringLiteral("导入第%1行时没有写入数据。").arg(sheetRow));
                    ++r->imported;
                }
                ++done;
                if (observer_)
                    observer_->progress(done);
            }
        }
        // A row the temporary file did not give back is not passed over.
        if (done != rows_.rowCount())
            throw std::runtime_error(QStringLiteral("无法读取临时文件中要导入的数据。").toStdString());
    }

    Database& db_;
    const ImportMember& m_;
    ImportObserver* observer_;
    SpreadsheetReader reader_;
    QVector<QHash<QString, bool>> known_; // by check: the values found in its table
    PackedRows rows_;
};

} // namespace

QString ImportResult::successText() const
{
    return QStringLiteral("数据导入成功！本次共导入正确数据 %1 条，摒弃 %2条。").arg(imported).arg(discarded());
}

ImportResult runImport(Database& db, const ImportMember& member, const QString& path, ImportObserver* observer)
{
    // Field names become part of the INSERT text, so they must be plain identifiers. This throws
    // to the caller instead of returning a Failed result, since it happens outside run().
    for (const ImportField& f : member.fields)
        if (!isIdentifier(f.field))
            throw DbError(QStringLiteral("invalid name: %1").arg(f.field));
    Importer importer(db, member, observer);
    return importer.run(path);
}

// Uses a reader of its own on the calling thread. The error is looked at again after counting,
// because reading can fail midway and leave a number that means nothing; *error is left alone on
// success.
int countSheetRows(const QString& path, QString* error, const std::function<void()>& tick)
{
    SpreadsheetReader reader;
    reader.setTick(tick);
    if (!reader.open(path)) {
        *error = reader.error();
        return -1;
    }
    const int n = reader.countRows();
    if (!reader.error().isEmpty()) {
        *error = reader.error();
        return -1;
    }
    return n;
}

} // namespace zorvik
