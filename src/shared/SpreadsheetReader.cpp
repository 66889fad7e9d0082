#include "shared/SpreadsheetReader.h"

#include "shared/XlsCellStream.h"
#include "shared/XmlScanner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace zorvik {

// A worksheet giving its rows in order, empty ones included or not.
class SheetSource {
public:
    virtual ~SheetSource() = default;
    virtual bool readRow(int* sheetRow, QVector<SheetCell>* cells) = 0;
    virtual bool restart() = 0;
    int lastRow = 0; // the last row the sheet says it uses; 0 when unknown
    bool dates1904 = false;
    QString error;
    std::function<void()> tick;
    void ticked()
    {
        if (tick && (++ticks_ & 0xFF) == 0)
            tick();
    }

private:
    unsigned ticks_ = 0;
};

namespace {

QString damaged(const QString& path)
{
    return QStringLiteral("无法读取Excel文件“%1”：文件已损坏或不是有效的Excel工作簿。").arg(QFileInfo(path).fileName());
}

bool cellHoldsData(const SheetCell& c)
{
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
        return receive() && restart();
    }

    bool readRow(int* sheetRow, QVector<SheetCell>* cells) override
    {
        ticked();
        xlsstream::Item item;
        if (pendingRow_ < 0) {
            if (ended_ || !nextItem(&item))
                return false;
            if (item.kind == xlsstream::Item::End) {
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
                ended_ = true;
                return true;
            default:
                return fail();
            }
        }
    }

    bool restart() override
    {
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
        return QStringLiteral("无法读取该Excel文件“%1”：%2").arg(name(), why);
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
            if (tick)
                tick();
            if (deadline.hasExpired()) {
                stopped = QStringLiteral("读取超过%1秒仍未完成，文件可能已损坏。").arg((limit + 999) / 1000);
                break;
            }
            const QByteArray bytes = helper.read(kChunk);
            if (bytes.isEmpty()) {
                if (helper.state() == QProcess::NotRunning)
                    break;
                if (!helper.waitForReadyRead(50))
                    helper.waitForFinished(50); // nothing more to read: it may still be running
                continue;
            }
            const char* p = bytes.constData();
            const char* end = p + bytes.size();
            xlsstream::Parser::Status s = xlsstream::Parser::NeedMore;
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
            helper.kill();
            helper.waitForFinished();
            error = refusal(stopped);
            return false;
        }
        if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
            error = refusal(QStringLiteral("读取时意外中断，文件可能已损坏。"));
            return false;
        }
        if (!parser.done()) {
            error = refusal(malformedStream());
            return false;
        }
        if (refused) {
            switch (*refused) {
            case xlsstream::Refusal::Password:
                error = QStringLiteral("Excel文件“%1”设有密码，不能读取。").arg(name());
                return false;
            case xlsstream::Refusal::NoSheet:
                error = QStringLiteral("Excel文件“%1”中没有工作表。").arg(name());
                return false;
            case xlsstream::Refusal::Damaged:
                break;
            }
            return fail();
        }
        return sheet || fail();
    }

    static QString malformedStream() { return QStringLiteral("读取到的数据不完整或有误，文件可能已损坏。"); }

    // The next item of the kept stream; it was checked when kept, so a fault
    // here is the temporary file's.
    bool nextItem(xlsstream::Item* item)
    {
        for (;;) {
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
    QTemporaryFile spool_;
    xlsstream::Parser parser_;
    QByteArray chunk_;
    qsizetype at_ = 0;
    int columns_ = 0;
    int pendingRow_ = -1; // the row whose start was read with the last cells
    bool ended_ = false;
};

// ---- .xlsx through QuaZip, the large parts through XmlScanner --------------

// The built-in number formats that show a day (times alone are not days).
bool builtInDateFormat(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

bool dateFormatCode(QString code)
{
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]"));
    code.remove(quoted);
    code = code.toLower();
    return code.contains(u'y') || code.contains(u'd');
}

QString partDir(const QString& part)
{
    const int slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target relative to the part that names it.
QString resolveTarget(const QString& base, const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QDir::cleanPath(partDir(base) + target);
}

// The text of an <si> or <is> element, its start just read, phonetic runs
// left out.
bool stringItem(XmlScanner& x, std::string* utf8, QString* out)
{
    utf8->clear();
    const bool read = x.walkElement([&] {
        if (x.nameIs("rPh"))
            return x.skipElement() ? XmlScanner::Child::ReadThrough : XmlScanner::Child::Fail;
        if (!x.nameIs("t"))
            return XmlScanner::Child::Descend;
        QByteArrayView t;
        if (!x.readText(&t))
            return XmlScanner::Child::Fail;
        utf8->append(t.data(), size_t(t.size()));
        return XmlScanner::Child::ReadThrough;
    });
    *out = QString::fromUtf8(utf8->data(), qsizetype(utf8->size()));
    return read;
}

// Plain digits, as a sheet writes most numbers, read directly; anything else
// as QByteArray reads it.
bool plainDigits(QByteArrayView v, qsizetype most, qint64* out)
{
    if (v.isEmpty() || v.size() > most)
        return false;
    qint64 n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    *out = n;
    return true;
}

bool toInt(QByteArrayView v, int* out)
{
    if (qint64 n = 0; plainDigits(v, 9, &n)) {
        *out = int(n);
        return true;
    }
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}

bool toDouble(QByteArrayView v, double* out)
{
    if (qint64 n = 0; plainDigits(v, 15, &n)) {
        *out = double(n);
        return true;
    }
    bool ok = false;
    *out = v.toDouble(&ok);
    return ok;
}

// "BC12" -> column 54 (0-based 54), row 12.
bool parseReference(QByteArrayView ref, int* column, int* row)
{
    int c = 0, i = 0;
    for (; i < ref.size(); ++i) {
        const char ch = ref[i];
        const int letter = ch >= 'a' && ch <= 'z' ? ch - 'a' : ch >= 'A' && ch <= 'Z' ? ch - 'A' : -1;
        if (letter < 0)
            break;
        c = std::min(c * 26 + letter + 1, 1 << 20);
    }
    if (c == 0)
        return false;
    *column = c - 1;
    int r = 0;
    if (row && toInt(ref.sliced(i), &r))
        *row = r;
    return true;
}

class XlsxSource : public SheetSource {
public:
    ~XlsxSource() override
    {
        file_.reset();
        zip_.close();
    }

    bool open(const QString& path)
    {
        path_ = path;
        zip_.setZipName(path);
        if (!zip_.open(QuaZip::mdUnzip))
            return fail();
        QString workbook = QStringLiteral("xl/workbook.xml");
        for (const Rel& r : rels(QStringLiteral("_rels/.rels")))
            if (r.type.endsWith(QLatin1String("/officeDocument")))
                workbook = resolveTarget(QString(), r.target);
        QByteArray wb;
        if (!readPart(workbook, &wb))
            return fail();
        QString firstSheetRel;
        QXmlStreamReader x(wb);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                const QString v = x.attributes().value(QLatin1String("date1904")).toString();
                dates1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet") && firstSheetRel.isEmpty()) {
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        firstSheetRel = a.value().toString();
            }
        }
        if (x.hasError())
            return fail();
        if (firstSheetRel.isEmpty()) {
            error = QStringLiteral("Excel文件“%1”中没有工作表。").arg(QFileInfo(path).fileName());
            return false;
        }
        const QString workbookRels = partDir(workbook) + QStringLiteral("_rels/")
            + workbook.mid(partDir(workbook).size()) + QStringLiteral(".rels");
        QString strings, styles;
        for (const Rel& r : rels(workbookRels)) {
            if (r.id == firstSheetRel)
                sheet_ = resolveTarget(workbook, r.target);
            else if (r.type.endsWith(QLatin1String("/sharedStrings")))
                strings = resolveTarget(workbook, r.target);
            else if (r.type.endsWith(QLatin1String("/styles")))
                styles = resolveTarget(workbook, r.target);
        }
        if (sheet_.isEmpty() || !readStrings(strings) || !readStyles(styles))
            return fail();
        return restart();
    }

    bool restart() override
    {
        sheetXml_.reset();
        file_.reset();
        if (!zip_.setCurrentFile(sheet_)) {
            fail();
            return false;
        }
        file_ = std::make_unique<QuaZipFile>(&zip_);
        if (!file_->open(QIODevice::ReadOnly)) {
            fail();
            return false;
        }
        sheetXml_ = std::make_unique<XmlScanner>(file_.get());
        lastRow_ = 0;
        ended_ = false;
        return true;
    }

    bool readRow(int* sheetRow, QVector<SheetCell>* cells) override
    {
        ticked();
        while (sheetXml_ && !ended_) {
            XmlScanner& x = *sheetXml_;
            switch (x.next()) {
            case XmlScanner::StartElement:
                if (x.nameIs("dimension")) {
                    // "A1:Q100001": the last row the sheet uses.
                    QByteArrayView ref;
                    int column = 0, row = 0;
                    if (x.attribute("ref", &ref) && parseReference(ref.sliced(ref.indexOf(':') + 1), &column, &row))
                        lastRow = row;
                } else if (x.nameIs("row")) {
                    QByteArrayView v;
                    int r = 0;
                    lastRow_ = x.attribute("r", &v) && toInt(v, &r) ? r : lastRow_ + 1;
                    *sheetRow = lastRow_;
                    cells->clear();
                    cells->reserve(width_);
                    const bool read = readCells(cells);
                    width_ = std::max(width_, int(cells->size()));
                    return read || fail();
                }
                break;
            case XmlScanner::EndDocument:
                // Read through, so that the archive checks the part's checksum.
                ended_ = true;
                file_->close();
                return file_->getZipError() == UNZ_OK ? false : fail();
            case XmlScanner::Invalid:
                ended_ = true;
                return fail();
            case XmlScanner::Characters:
            case XmlScanner::EndElement:
                break;
            }
        }
        return false;
    }

private:
    struct Rel {
        QString id, type, target;
    };

    bool fail()
    {
        error = damaged(path_);
        return false;
    }

    bool readPart(const QString& name, QByteArray* out)
    {
        if (!zip_.setCurrentFile(name))
            return false;
        QuaZipFile f(&zip_);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        *out = f.readAll();
        f.close();
        return f.getZipError() == UNZ_OK;
    }

    QVector<Rel> rels(const QString& part)
    {
        QVector<Rel> out;
        QByteArray data;
        if (!readPart(part, &data))
            return out;
        QXmlStreamReader x(data);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                const auto a = x.attributes();
                out.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                            a.value(QLatin1String("Target")).toString()});
            }
        }
        return out;
    }

    bool readStrings(const QString& part)
    {
        if (part.isEmpty())
            return true;
        if (!zip_.setCurrentFile(part))
            return false;
        QuaZipFile f(&zip_);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        XmlScanner x(&f);
        std::string utf8;
        for (;;) {
            switch (x.next()) {
            case XmlScanner::StartElement:
                if (x.nameIs("si")) {
                    QString text;
                    if (!stringItem(x, &utf8, &text))
                        return false;
                    strings_.append(std::move(text));
                    ticked();
                } else if (QByteArrayView count; x.nameIs("sst") && x.attribute("uniqueCount", &count)) {
                    strings_.reserve(std::clamp(count.toInt(), 0, 1 << 20));
                }
                break;
            case XmlScanner::EndDocument:
                f.close();
                return f.getZipError() == UNZ_OK;
            case XmlScanner::Invalid:
                return false;
            case XmlScanner::Characters:
            case XmlScanner::EndElement:
                break;
            }
        }
    }

    bool readStyles(const QString& part)
    {
        if (part.isEmpty())
            return true;
        QByteArray data;
        if (!readPart(part, &data))
            return false;
        QHash<int, bool> customDate;
        QXmlStreamReader x(data);
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                const auto a = x.attributes();
                if (x.name() == QLatin1String("numFmt"))
                    customDate.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                      dateFormatCode(a.value(QLatin1String("formatCode")).toString()));
                else if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    dateStyles_.append(customDate.contains(id) ? customDate.value(id) : builtInDateFormat(id));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        return !x.hasError();
    }

    enum class CellType { Number, Shared, Text, IsoDate };

    static CellType cellType(QByteArrayView t)
    {
        if (t == "s")
            return CellType::Shared;
        if (t == "str" || t == "e" || t == "inlineStr")
            return CellType::Text;
        if (t == "d")
            return CellType::IsoDate;
        return CellType::Number;
    }

    // The cells of a row, its start just read.
    bool readCells(QVector<SheetCell>* cells)
    {
        XmlScanner& x = *sheetXml_;
        int nextColumn = 0;
        return x.walkElement([&] {
            if (!x.nameIs("c"))
                return XmlScanner::Child::Descend;
            int column = nextColumn, style = 0;
            QByteArrayView v;
            if (x.attribute("r", &v))
                parseReference(v, &column, nullptr);
            const CellType type = x.attribute("t", &v) ? cellType(v) : CellType::Number;
            if (x.attribute("s", &v) && !toInt(v, &style))
                style = 0;
            SheetCell cell;
            if (!readCell(type, style, &cell))
                return XmlScanner::Child::Fail;
            nextColumn = column + 1;
            if (column < 16384) {
                if (cells->size() <= column)
                    cells->resize(column + 1);
                (*cells)[column] = std::move(cell);
            }
            return XmlScanner::Child::ReadThrough;
        });
    }

    // The cell's content, its start just read.
    bool readCell(CellType type, int style, SheetCell* cell)
    {
        XmlScanner& x = *sheetXml_;
        return x.walkElement([&] {
            bool read = true;
            if (x.nameIs("v")) {
                QByteArrayView text;
                read = x.readText(&text);
                *cell = !read || text.isEmpty() ? SheetCell() : toCell(type, style, text);
            } else if (x.nameIs("is")) {
                QString text;
                read = stringItem(x, &utf8_, &text);
                *cell = text.isEmpty() ? SheetCell() : SheetCell::ofText(text);
            } else {
                read = x.skipElement();
            }
            return read ? XmlScanner::Child::ReadThrough : XmlScanner::Child::Fail;
        });
    }

    // The cell from the text of its <v> element.
    SheetCell toCell(CellType type, int style, QByteArrayView value) const
    {
        switch (type) {
        case CellType::Shared: {
            int i = 0;
            return toInt(value, &i) && i >= 0 && i < strings_.size() ? SheetCell::ofText(strings_[i]) : SheetCell();
        }
        case CellType::Text:
            return SheetCell::ofText(QString::fromUtf8(value));
        case CellType::IsoDate: {
            const QString text = QString::fromUtf8(value);
            const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
            return d.isValid() ? SheetCell::ofDate(d) : SheetCell::ofText(text);
        }
        case CellType::Number:
            break;
        }
        double n = 0;
        if (!toDouble(value, &n))
            return SheetCell::ofText(QString::fromUtf8(value));
        if (style >= 0 && style < dateStyles_.size() && dateStyles_[style])
            if (const auto d = serialDate(n, dates1904))
                return SheetCell::ofDate(*d);
        return SheetCell::ofNumber(n);
    }

    QString path_;
    QuaZip zip_;
    std::unique_ptr<QuaZipFile> file_;
    std::unique_ptr<XmlScanner> sheetXml_;
    bool ended_ = false;
    int width_ = 0; // the most cells a row had: rows are handed on, not reused
    std::string utf8_;
    QString sheet_;
    QStringList strings_;
    QVector<bool> dateStyles_;
    int lastRow_ = 0;
};

} // namespace

QString xlsReaderProgram()
{
    if (!xlsReaderOverride().isEmpty())
        return xlsReaderOverride();
    const QString name = QStringLiteral("zorvik-xlsread");
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString beside = dir.filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    // The build tree: tests and benchmarks run beside the program folder.
    const QString inProgramFolder = dir.filePath(QStringLiteral("zorvik/") + name);
    return QFileInfo(inProgramFolder).isExecutable() ? inProgramFolder : beside;
}

void setXlsReaderProgram(const QString& path) { xlsReaderOverride() = path; }

void setXlsReaderTimeLimit(int milliseconds) { xlsTimeLimitOverride() = milliseconds; }

SpreadsheetReader::SpreadsheetReader() = default;
SpreadsheetReader::~SpreadsheetReader() = default;

void SpreadsheetReader::setTick(std::function<void()> tick) { tick_ = std::move(tick); }

bool SpreadsheetReader::open(const QString& path)
{
    close();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("找不到或无法打开文件“%1”。").arg(path);
        return false;
    }
    const QByteArray head = f.read(8);
    f.close();
    static const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bool ok = false;
    if (head == ole) {
        auto s = std::make_unique<XlsSource>();
        s->tick = tick_;
        ok = s->open(path);
        source_ = std::move(s);
    } else if (head.startsWith("PK\x03\x04")) {
        auto s = std::make_unique<XlsxSource>();
        s->tick = tick_;
        ok = s->open(path);
        source_ = std::move(s);
    } else {
        error_ = QStringLiteral("文件“%1”不是Excel工作簿（.xls或.xlsx），不能读取。").arg(QFileInfo(path).fileName());
        return false;
    }
    if (!ok || !readHeader()) {
        error_ = source_->error.isEmpty() ? QStringLiteral("无法读取文件“%1”。").arg(path) : source_->error;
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
        for (const SheetCell& c : cells)
            captions_ << cellText(c);
        return true;
    }
    return source_->error.isEmpty(); // an empty sheet: no captions, no rows
}

int SpreadsheetReader::column(const QString& caption) const
{
    const QString wanted = caption.trimmed();
    for (int i = 0; i < captions_.size(); ++i)
        if (captions_[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool SpreadsheetReader::dates1904() const { return source_ && source_->dates1904; }

int SpreadsheetReader::estimatedRows() const
{
    return source_ && source_->lastRow > 1 ? source_->lastRow - 1 : 0;
}

bool SpreadsheetReader::next(SheetRow* row)
{
    if (!source_ || captions_.isEmpty())
        return false;
    while (source_->readRow(&row->sheetRow, &row->cells))
        if (rowHoldsData(row->cells))
            return true;
    error_ = source_->error;
    return false;
}

bool SpreadsheetReader::rewind()
{
    if (!source_)
        return false;
    if (!source_->restart() || !readHeader()) {
        error_ = source_->error;
        return false;
    }
    return true;
}

int SpreadsheetReader::countRows()
{
    if (!rewind())
        return 0;
    int n = 0;
    SheetRow row;
    while (next(&row))
        ++n;
    rewind();
    return n;
}

// ---- Cell rules ---------------------------------------------------------------

namespace {

// yyyy-mm-dd, written directly: an import formats a date or two per row.
QString isoDay(const QDate& d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1 || y > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    const char16_t text[10] = {char16_t(u'0' + y / 1000),     char16_t(u'0' + y / 100 % 10),
                               char16_t(u'0' + y / 10 % 10),  char16_t(u'0' + y % 10),
                               u'-',                          char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10),       u'-',
                               char16_t(u'0' + day / 10),     char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

} // namespace

QString cellText(const SheetCell& cell)
{
    switch (cell.kind) {
    case SheetCell::Text:
        return cell.text.trimmed();
    case SheetCell::Number: {
        const double n = cell.number;
        if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15)
            return QString::number(qint64(n));
        return QString::number(n, 'g', QLocale::FloatingPointShortest);
    }
    case SheetCell::Date:
        return isoDay(cell.date);
    case SheetCell::Empty:
        break;
    }
    return {};
}

std::optional<QDate> serialDate(double serial, bool dates1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    const qint64 days = qint64(std::floor(serial));
    if (dates1904)
        return QDate(1904, 1, 1).addDays(days);
    // 1900 system: day 1 is 1900-01-01, and day 60 is the 29 February 1900
    // that never was.
    if (days < 1 || days == 60)
        return std::nullopt;
    return days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
}

std::optional<QString> cellDate(const SheetCell& cell, bool dates1904)
{
    QDate d;
    if (cell.kind == SheetCell::Date) {
        d = cell.date;
    } else if (cell.kind == SheetCell::Number) {
        if (const auto s = serialDate(cell.number, dates1904))
            d = *s;
    } else if (cell.kind == SheetCell::Text) {
        static const QRegularExpression re(QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})$"));
        const auto m = re.match(cell.text.trimmed());
        if (m.hasMatch())
            d = QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    if (!d.isValid())
        return std::nullopt;
    return isoDay(d);
}

} // namespace zorvik
