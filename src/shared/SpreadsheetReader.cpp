/*
 * Opens a workbook by its first bytes and hands out its rows that hold data. An .xls goes through
 * XlsSource, which runs the helper once, spools its checked output to a temporary file and parses
 * the rows from there; an .xlsx comes from openXlsxSheet. Either way SpreadsheetReader sees a
 * SheetSource, takes the first row with data as captions and streams the rest. Going back restarts
 * the source and reads the header again, so the next row is the first data row. Failures travel up
 * through the source's error text.
 */
#include "shared/SpreadsheetReader.h"

#include "shared/Environment.h"
#include "shared/SheetSource.h"
#include "shared/XlsCellStream.h"
#include "shared/XlsxSheet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>

namespace zorvik {

namespace {

QString damaged(const QString& path)
{
    return damagedWorkbook(QFileInfo(path).fileName());
}

bool cellHoldsData(const SheetCell& c)
{
    // A number or a date counts as data even when it is 0; a text needs at least one character
    // that is not a space.
    if (c.kind != SheetCell::Text)
        return c.kind != SheetCell::Empty;
    for (const QChar ch : c.text)
        if (!ch.isSpace())
            return true;
    return false;
}

bool rowHoldsData(const QVector<SheetCell>& cells)
{
    return std::any_of(cells.begin(), cells.end(), cellHoldsData);
}

// ---- .xls through the reading helper ----------------------------------------

QString& xlsReaderOverride()
{
    static QString path;
    return path;
}

int& xlsTimeLimitOverride()
{
    // 0 stands for the default limit, which receive puts in.
    static int ms = 0;
    return ms;
}

// The helper reads the workbook in a process of its own (see
// tools/zorvik-xlsread.cpp); the stream it sends is kept in a temporary file,
// checked through once, so that the rows can be read again without reading
// the workbook again.
class XlsSource : public SheetSource {
public:
    bool open(const QString& path)
    {
        path_ = path;
        if (!spool_.open()) {
            error = refusal(QStringLiteral("无法建立临时文件（%1）。").arg(spool_.errorString()));
            return false;
        }
        // The order matters: receive leaves the file at its end, and restart goes back to its
        // start and reads the sheet item that sets columns_.
        return receive() && restart();
    }

    bool readRow(int* sheetRow, QVector<SheetCell>* cells) override
    {
        ticked();
        xlsstream::Item item;
        // The stream marks where a row starts, not where it ends, so a row is complete only when
        // the next row or the end is read. Given row 4, its cells, then row 7, this call returns
        // sheet row 5 and keeps 7 in pendingRow_; the next call begins with that and returns sheet
        // row 8.
        if (pendingRow_ < 0) {
            if (ended_ || !nextItem(&item))
                return false;
            if (item.kind == xlsstream::Item::End) {
                // False with error left as it was: at a plain end it is empty, and that is how the
                // callers tell the end from a failure.
                ended_ = true;
                return false;
            }
            if (item.kind != xlsstream::Item::Row)
                return fail();
            pendingRow_ = item.row;
        }
        *sheetRow = pendingRow_ + 1;
        pendingRow_ = -1;
        cells->clear();
        // The stream's cells are placed by column, so the row gets its full width first; a column
        // with no cell in the stream stays Empty.
        cells->resize(columns_);
        for (;;) {
            if (!nextItem(&item))
                return false;
            switch (item.kind) {
            case xlsstream::Item::Cell:
                (*cells)[item.column] = std::move(item.cell);
                break;
            case xlsstream::Item::Row:
                pendingRow_ = item.row;
                return true;
            case xlsstream::Item::End:
                // The last row is still handed out here; the call after it finds ended_ set and
                // returns false.
                ended_ = true;
                return true;
            default:
                return fail();
            }
        }
    }

    bool restart() override
    {
        // The old parser may be in the middle of the stream, so reading from the start needs a new
        // one.
        parser_ = xlsstream::Parser();
        chunk_.clear();
        at_ = 0;
        pendingRow_ = -1;
        ended_ = false;
        xlsstream::Item sheet;
        return spool_.seek(0) && nextItem(&sheet) && sheet.kind == xlsstream::Item::Sheet;
    }

private:
    static constexpr qint64 kChunk = 64 * 1024;
    // A full sheet of the format's largest size stays well below.
    static constexpr qint64 kMostStream = qint64(1) << 30;
    static constexpr int kDefaultTimeLimit = 60000;

    QString name() const { return QFileInfo(path_).fileName(); }

    QString refusal(const QString& why) const
    {
        return workbookRefusal(name(), why);
    }

    bool fail()
    {
        error = damaged(path_);
        return false;
    }

    // Runs the helper on the workbook and keeps what it sends, checked.
    bool receive()
    {
        const QString program = xlsReaderProgram();
        QProcess helper;
        helper.setProgram(program);
        helper.setArguments({path_});
        helper.setStandardInputFile(QProcess::nullDevice());
        helper.setStandardErrorFile(QProcess::nullDevice());
        helper.start(QIODevice::ReadOnly);
        if (!helper.waitForStarted()) {
            error = refusal(QStringLiteral("无法启动读取程序“%1”。").arg(QDir::toNativeSeparators(program)));
            return false;
        }
        const int limit = xlsTimeLimitOverride() > 0 ? xlsTimeLimitOverride() : kDefaultTimeLimit;
        const QDeadlineTimer deadline(limit);
        xlsstream::Parser parser;
        xlsstream::Item item;
        std::optional<xlsstream::Refusal> refused;
        bool sheet = false;
        QString stopped; // why the helper was stopped before its end
        qint64 kept = 0;
        for (;;) {
            // Called on each round, before anything that waits, so the window is served even while
            // the helper sends nothing.
            if (tick)
                tick();
            if (deadline.hasExpired()) {
                // Rounded up to whole seconds: 60000 ms reads as 60 and 1500 ms as 2.
                stopped = QStringLiteral("读取超过%1秒仍未完成，文件可能已损坏。").arg((limit + 999) / 1000);
                break;
            }
            const QByteArray bytes = helper.read(kChunk);
            if (bytes.isEmpty()) {
                // An empty read alone may just mean that the helper is busy. Only when it has also
                // ended is the output complete.
                if (helper.state() == QProcess::NotRunning)
                    break;
                // Both waits are kept to 50 ms so that the tick and the deadline get their turn.
                // The second one keeps the loop from spinning when the first returns at once.
                if (!helper.waitForReadyRead(50))
                    helper.waitForFinished(50); // nothing more to read: it may still be running
                continue;
            }
            const char* p = bytes.constData();
            const char* end = p + bytes.size();
            xlsstream::Parser::Status s = xlsstream::Parser::NeedMore;
            // One chunk can hold several items, and an item can run on into the next chunk; the
            // parser keeps its place between the reads.
            while ((s = parser.step(p, end, &item)) == xlsstream::Parser::GotItem) {
                if (item.kind == xlsstream::Item::Sheet)
                    sheet = true;
                else if (item.kind == xlsstream::Item::Refused)
                    refused = item.refusal;
            }
            if (s == xlsstream::Parser::Malformed) {
                stopped = malformedStream();
                break;
            }
            // Counted before the write, so the temporary file never grows past the limit.
            kept += bytes.size();
            if (kept > kMostStream) {
                stopped = QStringLiteral("其中的数据超过%1MB，不能读取。").arg(kMostStream >> 20);
                break;
            }
            if (spool_.write(bytes) != bytes.size()) {
                stopped = QStringLiteral("无法写入临时文件（%1）。").arg(spool_.errorString());
                break;
            }
        }
        if (!stopped.isEmpty()) {
            // A stopped helper may still be running or blocked on its output, so it is killed and
            // waited for before the QProcess goes out of scope.
            helper.kill();
            helper.waitForFinished();
            error = refusal(stopped);
            return false;
        }
        // Looked at before the stream, so that a helper that crashed halfway is reported as an
        // interruption and not as incomplete data.
        if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
            error = refusal(QStringLiteral("读取时意外中断，文件可能已损坏。"));
            return false;
        }
        if (!parser.done()) {
            error = refusal(malformedStream());
            return false;
        }
        // A refusal arrives as an item in a complete stream from a helper that exited with 0,
        // which is why it is handled after those checks.
        if (refused) {
            switch (*refused) {
            case xlsstream::Refusal::Password:
                error = refusal(QStringLiteral("文件设有密码，不能读取。"));
                return false;
            case xlsstream::Refusal::NoSheet:
                error = workbookWithoutSheet(name());
                return false;
            case xlsstream::Refusal::Damaged:
                break;
            }
            return fail();
        }
        // A complete stream that names neither a sheet nor a refusal counts as a damaged workbook.
        return sheet || fail();
    }

    static QString malformedStream() { return QStringLiteral("读取到的数据不完整或有误，文件可能已损坏。"); }

    // The next item of the kept stream; it was checked when kept, so a fault
    // here is the temporary file's.
    bool nextItem(xlsstream::Item* item)
    {
        for (;;) {
            // Reads the next chunk only when the current one is used up. An empty read here means
            // the file ended or failed before the end item, since readRow asks for nothing after
            // that item.
            if (at_ == chunk_.size()) {
                chunk_ = spool_.read(kChunk);
                at_ = 0;
                if (chunk_.isEmpty())
                    return fail();
            }
            const char* p = chunk_.constData() + at_;
            const char* end = chunk_.constData() + chunk_.size();
            const xlsstream::Parser::Status s = parser_.step(p, end, item);
            at_ = p - chunk_.constData();
            if (s == xlsstream::Parser::GotItem) {
                // Taken over on every pass, restarts included, before any row is read.
                if (item->kind == xlsstream::Item::Sheet) {
                    dates1904 = item->dates1904;
                    lastRow = item->rows;
                    columns_ = item->columns;
                }
                return true;
            }
            if (s == xlsstream::Parser::Malformed)
                return fail();
        }
    }

    QString path_;
    // Deleted from disk together with this object, so the rows can be read again for as long as
    // the source exists.
    QTemporaryFile spool_;
    xlsstream::Parser parser_;
    QByteArray chunk_;
    qsizetype at_ = 0;
    int columns_ = 0;
    int pendingRow_ = -1; // the row whose start was read with the last cells
    bool ended_ = false;
};

} // namespace

QString xlsReaderProgram()
{
    if (!xlsReaderOverride().isEmpty())
        return xlsReaderOverride();
    return shippedFile(QStringLiteral("zorvik-xlsread"));
}

void setXlsReaderProgram(const QString& path) { xlsReaderOverride() = path; }

void setXlsReaderTimeLimit(int milliseconds) { xlsTimeLimitOverride() = milliseconds; }

SpreadsheetReader::SpreadsheetReader() = default;
SpreadsheetReader::~SpreadsheetReader() = default;

void SpreadsheetReader::setTick(std::function<void()> tick) { tick_ = std::move(tick); }

bool SpreadsheetReader::open(const QString& path)
{
    // Also clears the captions and the error of an earlier workbook, so neither outlives a failed
    // open.
    close();
    // Whatever keeps a file from being read, the refusal names the file and says why.
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile()) {
        error_ = workbookRefusal(name, QStringLiteral("找不到该文件。"));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = workbookRefusal(name, QStringLiteral("无法打开该文件，可能没有读取它的权限。"));
        return false;
    }
    // The content decides, not the file extension: an .xlsx renamed to .xls still takes the .xlsx
    // path. A file shorter than 8 bytes cannot match the first signature.
    const QByteArray head = f.read(8);
    f.close();
    static const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bool ok = false;
    if (head == ole) {
        auto s = std::make_unique<XlsSource>();
        // Set before the open, because the helper runs inside it and that is where most of the
        // waiting happens.
        s->tick = tick_;
        ok = s->open(path);
        // Kept even when the open failed, since the error text is taken from source_ below.
        source_ = std::move(s);
    } else if (head.startsWith("PK\x03\x04")) {
        source_ = openXlsxSheet(std::make_unique<QFile>(path), name, tick_, &error_);
        if (!source_)
            return false;
        ok = true;
    } else {
        error_ = head.isEmpty() ? workbookRefusal(name, QStringLiteral("文件内容为空。")) : damaged(path);
        return false;
    }
    if (!ok || !readHeader()) {
        // The text must be copied before the reset, which destroys the source that holds it.
        error_ = source_->error.isEmpty() ? damaged(path) : source_->error;
        source_.reset();
        return false;
    }
    return true;
}

void SpreadsheetReader::close()
{
    source_.reset();
    captions_.clear();
    error_.clear();
}

bool SpreadsheetReader::readHeader()
{
    captions_.clear();
    int sheetRow = 0;
    QVector<SheetCell> cells;
    while (source_->readRow(&sheetRow, &cells)) {
        if (!rowHoldsData(cells))
            continue;
        // Blank cells give empty captions instead of being skipped, so a caption's index is also
        // its column in the rows.
        for (const SheetCell& c : cells)
            captions_ << cellText(c);
        return true;
    }
    return source_->error.isEmpty(); // an empty sheet: no captions, no rows
}

int SpreadsheetReader::column(const QString& caption) const
{
    const QString wanted = caption.trimmed();
    // When two columns carry the same caption, the leftmost one is found.
    for (int i = 0; i < captions_.size(); ++i)
        if (captions_[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool SpreadsheetReader::dates1904() const { return source_ && source_->dates1904; }

int SpreadsheetReader::estimatedRows() const
{
    // One row is taken off for the header: a last row of 501 gives 500, and a last row of 1 or 0
    // gives 0.
    return source_ && source_->lastRow > 1 ? source_->lastRow - 1 : 0;
}

bool SpreadsheetReader::next(SheetRow* row)
{
    if (!source_ || captions_.isEmpty())
        return false;
    // Blank rows are passed over, but sheetRow keeps the sheet's own numbering. The caller's row
    // is filled in place, so after a false result it may hold leftovers and must not be used.
    while (source_->readRow(&row->sheetRow, &row->cells))
        if (rowHoldsData(row->cells))
            return true;
    // Empty at a plain end, so after false an empty error() means that the rows ran out.
    error_ = source_->error;
    return false;
}

bool SpreadsheetReader::rewind()
{
    if (!source_)
        return false;
    // Reading the header again moves past it; without that, next would return the header as a data
    // row.
    if (!source_->restart() || !readHeader()) {
        error_ = source_->error;
        return false;
    }
    return true;
}

int SpreadsheetReader::countRows()
{
    // Starts from the first data row wherever the reader stood, so the caller's position is lost;
    // afterwards reading begins again at the top.
    if (!rewind())
        return 0;
    int n = 0;
    SheetRow row;
    while (next(&row))
        ++n;
    rewind();
    return n;
}

} // namespace zorvik
