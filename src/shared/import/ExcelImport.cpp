#include "shared/import/ExcelImport.h"

#include "shared/Environment.h"
#include "shared/Pinyin.h"
#include "shared/RowSpill.h"
#include "shared/SpreadsheetReader.h"
#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"

#include <QHash>
#include <QSet>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zorvik {

namespace {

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
    case ImportCheck::InTable:
    case ImportCheck::Equals:
        break;
    }
    return c.tail;
}

std::optional<qint64> cellCents(const SheetCell& cell)
{
    qint64 cents = 0;
    if (!parseCents(cellText(cell), &cents))
        return std::nullopt;
    return cents;
}

// The row being checked or written, its cells by caption.
class RowValues {
public:
    RowValues(const SpreadsheetReader& reader, const QStringList& captions) : dates1904_(reader.dates1904())
    {
        for (const QString& c : captions)
            columns_.insert(c, reader.column(c));
    }
    void set(const SheetRow* row) { row_ = row; }
    // Looked up once per import, not once per cell.
    int column(const QString& caption) const { return columns_.value(caption, -1); }
    SheetCell cell(int column) const { return row_->cell(column); }
    bool dates1904() const { return dates1904_; }

private:
    QHash<QString, int> columns_;
    const SheetRow* row_ = nullptr;
    bool dates1904_ = false;
};

// The sheet's rows read ahead on a thread of their own while the rows before
// them are checked: reading the XML costs about as much as the checks. The
// reader is not touched elsewhere until the feed is gone.
class RowFeed {
public:
    explicit RowFeed(SpreadsheetReader& reader) : reader_(reader), worker_([this] { produce(); }) {}
    ~RowFeed()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    bool next(SheetRow* row)
    {
        if (pos_ == batch_.size()) {
            batch_.clear();
            pos_ = 0;
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || finished_; });
            if (queue_.empty())
                return false;
            batch_ = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
        }
        *row = std::move(batch_[pos_++]);
        return true;
    }

private:
    static constexpr size_t kBatch = 256;
    static constexpr size_t kQueued = 8;

    void produce()
    {
        for (;;) {
            std::vector<SheetRow> rows;
            rows.reserve(kBatch);
            SheetRow row;
            while (rows.size() < kBatch && reader_.next(&row))
                rows.push_back(std::move(row));
            const bool end = rows.size() < kBatch;
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return queue_.size() < kQueued || stop_; });
            if (stop_)
                return;
            if (!rows.empty())
                queue_.push_back(std::move(rows));
            finished_ = end;
            changed_.notify_all();
            if (end)
                return;
        }
    }

    SpreadsheetReader& reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<SheetRow>> queue_;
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
        SheetRow first;
        if (total == 0 || !reader_.next(&first) || !reader_.rewind()) {
            if (!reader_.error().isEmpty())
                return unreadable(reader_.error());
            return r; // an empty sheet: nothing, silently
        }
        for (const QString& caption : m_.captions)
            if (reader_.column(caption) < 0) {
                r.outcome = ImportResult::MissingCaption;
                r.message = QStringLiteral("要导入的EXCEL数据中缺少“%1”列，不能导入！").arg(caption);
                return r;
            }
        RowValues values(reader_, m_.captions);
        try {
            Transaction tr(db_);
            if (!checkPass(total, values, &r))
                return r;
            if (!insertPass(r.read, &r))
                return r;
            tr.commit();
        } catch (const DbError& e) {
            r.outcome = ImportResult::Failed;
            r.message = e.text();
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

    bool checkPass(int total, RowValues& values, ImportResult* r)
    {
        if (observer_)
            observer_->stage(ImportObserver::Checking, total);
        Query taken(&db_);
        taken.setSql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(m_.table, m_.numberField));
        taken.setKeepPrepared(true);
        // The values of every row read, for the insert pass (none for a row
        // without a number): the sheet is read once.
        spilled_ = spill_.open();
        QHash<QString, int> seen; // number -> first sheet row; compared as the text column does
        const int numberColumn = values.column(m_.numberCaption);
        QVector<int> checkColumns, fieldColumns;
        for (const ImportCheck& c : m_.checks)
            checkColumns << values.column(c.caption);
        for (const ImportField& f : m_.fields)
            fieldColumns << values.column(f.caption);
        SheetRow row;
        int done = 0;
        auto feed = std::make_unique<RowFeed>(reader_);
        while (feed->next(&row)) {
            ++r->read;
            values.set(&row);
            const QString number = cellText(values.cell(numberColumn));
            if (!number.isEmpty()) {
                QString tail;
                const QString noun = m_.numberCaption;
                if (number.contains(u'\''))
                    tail = QStringLiteral("行的%1中出现了引号，不能导入！").arg(noun);
                if (tail.isEmpty()) {
                    taken.setParamValues({number});
                    taken.open();
                    if (!taken.eof())
                        tail = QStringLiteral("行的%1在数据库中重复，请检查！").arg(noun);
                    taken.close();
                }
                if (tail.isEmpty()) {
                    const auto it = seen.constFind(number);
                    if (it != seen.constEnd())
                        tail = QStringLiteral("行的%1与第%2行重复，请检查！").arg(noun).arg(it.value());
                    else
                        seen.insert(number, row.sheetRow);
                }
                for (int i = 0; tail.isEmpty() && i < m_.checks.size(); ++i)
                    if (!passes(m_.checks[i], values.cell(checkColumns[i]), values.dates1904()))
                        tail = m_.checks[i].tail.isEmpty() ? defaultTail(m_.checks[i]) : m_.checks[i].tail;
                if (!tail.isEmpty()) {
                    r->outcome = ImportResult::RowRefused;
                    r->sheetRow = row.sheetRow;
                    r->message = kRowText + QString::number(row.sheetRow) + tail;
                    return false;
                }
                QVariantList out;
                out.reserve(m_.fields.size() + 1);
                out << row.sheetRow;
                for (int i = 0; i < m_.fields.size(); ++i)
                    out << fieldValue(m_.fields[i], values.cell(fieldColumns[i]), values.dates1904());
                keep(out);
            } else {
                keep({});
            }
            if (observer_)
                observer_->progress(std::min(++done, total));
        }
        feed.reset(); // the reader's error, once its thread is done
        return !readFailed(r);
    }

    bool passes(const ImportCheck& c, const SheetCell& cell, bool dates1904)
    {
        const QString text = cellText(cell);
        switch (c.kind) {
        case ImportCheck::Required:
            return !text.isEmpty();
        case ImportCheck::NoQuote:
            return !text.contains(u'\'');
        case ImportCheck::Date:
            return text.isEmpty() || cellDate(cell, dates1904).has_value();
        case ImportCheck::Money:
            return text.isEmpty() || cellCents(cell).has_value();
        case ImportCheck::Price: {
            const auto cents = cellCents(cell);
            return text.isEmpty() || (cents && *cents >= 0);
        }
        case ImportCheck::Equals:
            return text == c.value;
        case ImportCheck::InTable: {
            const QString key = c.table + u'.' + c.column + u'\n' + text;
            auto it = known_.constFind(key);
            if (it == known_.constEnd())
                it = known_.insert(key, scalar(db_, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :v LIMIT 1")
                                                        .arg(c.table, c.column),
                                               {{QStringLiteral("v"), text}})
                                            .isValid());
            return it.value();
        }
        }
        return false;
    }

    QVariant fieldValue(const ImportField& f, const SheetCell& cell, bool dates1904) const
    {
        switch (f.kind) {
        case ImportField::Text:
            return cellText(cell);
        case ImportField::Title:
            return cellText(cell).replace(u'\'', QChar(0x2019));
        case ImportField::Initials:
            return pinyinInitials(cellText(cell));
        case ImportField::Money:
            return fromCents(cellCents(cell).value_or(0));
        case ImportField::Date:
            return cellDate(cell, dates1904).value_or(QString());
        case ImportField::Fixed:
            return f.fixed;
        }
        return {};
    }

    void keep(const QVariantList& row)
    {
        if (spilled_)
            spill_.append(row);
        else
            held_ << row;
    }

    bool insertPass(int total, ImportResult* r)
    {
        if (observer_)
            observer_->stage(ImportObserver::Inserting, total);
        if (spilled_)
            spill_.flush();
        QStringList columns, marks;
        for (const ImportField& f : m_.fields) {
            columns << f.field;
            marks << QStringLiteral("?");
        }
        Query insert(&db_);
        insert.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(m_.table, columns.join(u','), marks.join(u',')));
        insert.setKeepPrepared(true);
        for (int i = 0; i < r->read; ++i) {
            const QVariantList& row = spilled_ ? spill_.row(i) : held_.at(i);
            if (!row.isEmpty()) {
                insert.setParamValues(row.mid(1));
                if (insert.exec() <= 0) // the message built only when needed: once per row was measurable
                    requireChanged(0, QStringLiteral("导入第%1行时没有写入数据。").arg(row.first().toInt()));
                ++r->imported;
            }
            if (observer_)
                observer_->progress(i + 1);
        }
        return true;
    }

    Database& db_;
    const ImportMember& m_;
    ImportObserver* observer_;
    SpreadsheetReader reader_;
    QHash<QString, bool> known_;
    RowSpill spill_;
    bool spilled_ = false;
    QVector<QVariantList> held_; // when no temporary file can be made
};

} // namespace

QString ImportResult::successText() const
{
    return QStringLiteral("数据导入成功！本次共导入正确数据 %1 条，摒弃 %2条。").arg(imported).arg(discarded());
}

ImportResult runImport(Database& db, const ImportMember& member, const QString& path, ImportObserver* observer)
{
    for (const ImportField& f : member.fields)
        if (!isIdentifier(f.field))
            throw DbError(QStringLiteral("invalid name: %1").arg(f.field));
    Importer importer(db, member, observer);
    return importer.run(path);
}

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
