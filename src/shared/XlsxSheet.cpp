/*
 * Reads the first sheet of an .xlsx workbook row by row, inflating it as it goes. open() follows
 * the relations from the package to the workbook and on to the sheet, loads the shared strings and
 * the date styles, and has restart() open the sheet part. readRow() then pulls XML events until a
 * row is filled, turning string and style indexes into texts and dates. The parts share one
 * archive, which has one current entry at a time, so they are read one after another. Limits on
 * parts, strings and rows stop a file that inflates too far, with the reason left in `error`.
 */
#include "shared/XlsxSheet.h"

#include "shared/XmlScanner.h"

#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <algorithm>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace zorvik {

namespace {

// The built-in number formats that show a day (times alone are not days).
bool builtInDateFormat(int id)
{
    // 18 to 21 are left out as times alone, while 22 shows a day with its time.
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// Looks for a y or d once quoted text, escaped characters and bracketed sections are out.
// "[Red]0.00" is therefore no date, though Red holds a d. An m alone does not count, as it may
// stand for minutes.
bool dateFormatCode(QString code)
{
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]"));
    code.remove(quoted);
    code = code.toLower();
    return code.contains(u'y') || code.contains(u'd');
}

// Keeps the slash so that a name can be put straight after it: "xl/workbook.xml" gives "xl/", a
// part at the root an empty string.
QString partDir(const QString& part)
{
    const int slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target relative to the part that names it.
QString resolveTarget(const QString& base, const QString& target)
{
    // A leading slash counts from the archive's root, whose entry names have none. Otherwise
    // "xl/workbook.xml" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and
    // cleanPath() folds any "..".
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QDir::cleanPath(partDir(base) + target);
}

// Plain digits, as a sheet writes most numbers, read directly; anything else
// as QByteArray reads it.
bool plainDigits(QByteArrayView v, qsizetype most, qint64* out)
{
    // `most` keeps n from overflowing, so a caller must pass no more digits than its own type can
    // hold.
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
    // Nine digits always fit an int, whose limit is 2147483647; longer or signed values take the
    // slower way below.
    if (qint64 n = 0; plainDigits(v, 9, &n)) {
        *out = int(n);
        return true;
    }
    bool ok = false;
    const int n = v.toInt(&ok);
    // On failure *out keeps the caller's value.
    if (ok)
        *out = n;
    return ok;
}

bool toDouble(QByteArrayView v, double* out)
{
    // Fifteen digits stay below 2^53, so the double holds the number exactly.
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
        // Base 26 with A as 1: B gives 2, then C gives 2 * 26 + 3 = 55, which less one is the
        // 0-based 54. The cap keeps a long run of letters from overflowing c.
        c = std::min(c * 26 + letter + 1, 1 << 20);
    }
    if (c == 0)
        return false;
    *column = c - 1;
    int r = 0;
    // A reference without a readable row still gives its column, and *row stays as it was.
    if (row && toInt(ref.sliced(i), &r))
        *row = r;
    return true;
}

// One part of the archive, inflated as it is read and refused once it
// inflates past its limit: a small file may inflate to gigabytes.
class PartDevice : public QIODevice {
public:
    PartDevice(QuaZip* zip, qint64 limit) : file_(zip), limit_(limit) {}

    bool openPart()
    {
        // The base class must be open too, or read() would not reach readData(). Unbuffered spares
        // a second copy of the bytes in QIODevice's own buffer.
        return file_.open(QIODevice::ReadOnly) && QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool tooLarge() const { return tooLarge_; }
    // After the part is read through: whether it inflated whole, its checksum right.
    bool closePart()
    {
        QIODevice::close();
        // minizip compares the checksum when an entry that was read to its end is closed, so the
        // error is asked for only afterwards.
        file_.close();
        return file_.getZipError() == UNZ_OK;
    }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        if (tooLarge_)
            return -1;
        // One byte past the limit tells a part that ends at it from one that goes on.
        const qint64 n = file_.read(data, std::min(most, limit_ + 1 - read_));
        // With a limit of 100, a part of 100 bytes passes and the 101st byte refuses it. The flag
        // then makes later reads fail at once.
        if (n > 0 && (read_ += n) > limit_) {
            tooLarge_ = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QuaZipFile file_;
    qint64 limit_;
    qint64 read_ = 0;
    bool tooLarge_ = false;
};

// An open part and its scanner.
struct PartReader {
    PartReader(QuaZip* zip, qint64 limit) : device(zip, limit), xml(&device) {}
    // Declared before xml, whose constructor takes its address, and so destroyed after it.
    PartDevice device;
    XmlScanner xml;
};

// open() comes first, then readRow() until it gives false; restart() goes back to the first row
// and keeps the strings and styles already loaded.
class XlsxSource : public SheetSource {
public:
    ~XlsxSource() override
    {
        // The sheet's reader uses zip_, and zip_ uses device_, so they are let go in that order.
        sheet_.reset();
        zip_.close();
    }

    bool open(std::unique_ptr<QIODevice> device, const QString& fileName)
    {
        device_ = std::move(device);
        fileName_ = fileName;
        zip_.setIoDevice(device_.get());
        if (!zip_.open(QuaZip::mdUnzip))
            return fail();
        // The usual place, kept when the package relations are missing or name no other.
        QString workbook = QStringLiteral("xl/workbook.xml");
        bool read = readRels(QStringLiteral("_rels/.rels"), [&](const Rel& r) {
            // Only the end of the type is compared, because the strict and transitional forms of
            // the format differ in what comes before it.
            if (r.type.endsWith(QLatin1String("/officeDocument")))
                workbook = resolveTarget(QString(), r.target);
        });
        if (!read)
            return false;
        QByteArray firstSheetRel;
        // Takes the date system and the relation id of the first sheet that has one. The id goes
        // by its local name, as a workbook may choose its own namespace prefix.
        read = readPart(workbook, kXlsxPartBytes, [&](XmlScanner& x) {
            QByteArrayView v;
            if (x.nameIs("workbookPr") && x.attribute("date1904", &v))
                dates1904 = v == "1" || v == "true";
            else if (x.nameIs("sheet") && firstSheetRel.isEmpty() && x.attributeByLocalName("id", &v))
                firstSheetRel = v.toByteArray();
            return true;
        });
        if (!read)
            return false;
        if (firstSheetRel.isEmpty()) {
            error = workbookWithoutSheet(fileName_);
            return false;
        }
        const QString sheetRel = QString::fromUtf8(firstSheetRel);
        // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
        const QString workbookRels = partDir(workbook) + QStringLiteral("_rels/")
            + workbook.mid(partDir(workbook).size()) + QStringLiteral(".rels");
        QString strings, styles;
        read = readRels(workbookRels, [&](const Rel& r) {
            if (r.id == sheetRel)
                sheetPart_ = resolveTarget(workbook, r.target);
            else if (r.type.endsWith(QLatin1String("/sharedStrings")))
                strings = resolveTarget(workbook, r.target);
            else if (r.type.endsWith(QLatin1String("/styles")))
                styles = resolveTarget(workbook, r.target);
        });
        if (!read)
            return false;
        // A sheet relation that points at the workbook itself, or at another
        // part read for what it is, would read as a sheet without rows.
        const auto same = [this](const QString& part) {
            return !part.isEmpty() && sheetPart_.compare(part, Qt::CaseInsensitive) == 0;
        };
        // Empty here means that no relation of the workbook bears the sheet's id.
        if (sheetPart_.isEmpty() || same(workbook) || same(workbookRels) || same(strings) || same(styles)
            || sheetPart_.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive)
            || same(QStringLiteral("[Content_Types].xml")))
            return fail();
        // Strings and styles have to be loaded before any row, since cells name both by index.
        // Each of the three sets the error itself when it fails.
        return readStrings(strings) && readStyles(styles) && restart();
    }

    bool restart() override
    {
        // The old reader goes before the archive is moved to another entry, as it reads through
        // the same archive.
        sheet_.reset();
        if (!zip_.setCurrentFile(sheetPart_))
            return fail();
        sheet_ = std::make_unique<PartReader>(&zip_, kXlsxSheetBytes);
        if (!sheet_->device.openPart())
            return fail();
        lastRow_ = 0;
        ended_ = false;
        return true;
    }

    bool readRow(int* sheetRow, QVector<SheetCell>* cells) override
    {
        ticked();
        // Carries on where the last call left the scanner, passing over whatever lies between two
        // rows.
        while (sheet_ && !ended_) {
            XmlScanner& x = sheet_->xml;
            switch (x.next()) {
            case XmlScanner::StartElement:
                if (x.nameIs("dimension")) {
                    // "A1:Q100001": the last row the sheet says it uses, for
                    // the progress only.
                    QByteArrayView ref;
                    int column = 0, row = 0;
                    // Without a colon indexOf() gives -1, so the whole reference is parsed. One
                    // without a row number leaves row at 0.
                    if (x.attribute("ref", &ref) && parseReference(ref.sliced(ref.indexOf(':') + 1), &column, &row))
                        lastRow = std::clamp(row, 0, kSheetRows);
                } else if (x.nameIs("row")) {
                    QByteArrayView v;
                    // A row without a number follows the one before: after row 7 it is row 8. A
                    // numbered one may leave a gap, which the caller sees from *sheetRow.
                    int r = lastRow_ + 1;
                    const bool numbered = x.attribute("r", &v);
                    if ((numbered && !toInt(v, &r)) || r < 1 || r > kSheetRows)
                        return stop(workbookRefusal(
                            fileName_, QStringLiteral("工作表的行号%1超出了工作表的范围（1至%2行）。")
                                           .arg(numbered ? QString::fromUtf8(v) : QString::number(r),
                                                QString::number(kSheetRows))));
                    // Set before the cells are read, because sheetError() names this row.
                    lastRow_ = r;
                    *sheetRow = r;
                    cells->clear();
                    cells->reserve(width_);
                    if (!readCells(cells))
                        return stop(sheetError());
                    width_ = std::max(width_, int(cells->size()));
                    return true;
                }
                break;
            case XmlScanner::EndDocument:
                // Read through, so that the archive checks the part's checksum.
                ended_ = true;
                // The normal end gives false without setting an error; a part that fails its check
                // gives false with one.
                return sheet_->device.closePart() ? false : fail();
            case XmlScanner::Invalid:
                return stop(sheetError());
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
        error = damagedWorkbook(fileName_);
        return false;
    }

    bool stop(const QString& why)
    {
        // Later readRow() calls then give false without going back to the scanner, until
        // restart().
        ended_ = true;
        error = why;
        return false;
    }

    QString tooLarge(const QString& part, qint64 limit) const
    {
        // The shift turns bytes into MB: 1 << 28 becomes 256.
        return workbookRefusal(fileName_, QStringLiteral("其中的“%1”解压后超过%2 MB，文件异常，不能读取。")
                                              .arg(part, QString::number(limit >> 20)));
    }

    // Why a part could not be read: a limit passed, or damage.
    QString partError(const PartReader& p, const QString& part, qint64 limit) const
    {
        // Asked first, because a device past its limit just fails its reads, and the result would
        // otherwise pass for damage.
        if (p.device.tooLarge())
            return tooLarge(part, limit);
        if (p.xml.exceeded())
            return workbookRefusal(fileName_,
                                   QStringLiteral("其中的“%1”含有过长的内容或嵌套过深，文件异常，不能读取。").arg(part));
        return damagedWorkbook(fileName_);
    }

    QString sheetError() const
    {
        // rowTooLarge_ is set by readCells() on its own count, of which neither the scanner nor
        // the device knows.
        return rowTooLarge_ ? workbookRefusal(fileName_, QStringLiteral("工作表第%1行的内容超过%2 MB，文件异常，不能读取。")
                                                             .arg(QString::number(lastRow_),
                                                                  QString::number(kXlsxRowBytes >> 20)))
                            : partError(*sheet_, sheetPart_, kXlsxSheetBytes);
    }

    // Scans a part through, calling onStart() at every element that starts;
    // false with the error set when the part or onStart() fails. A missing
    // part reads as an empty one when `needed` is false.
    template<typename F>
    bool readPart(const QString& part, qint64 limit, F&& onStart, bool needed = true)
    {
        if (!zip_.setCurrentFile(part)) {
            if (!needed)
                return true;
            return fail();
        }
        PartReader p(&zip_, limit);
        if (!p.device.openPart())
            return fail();
        for (;;) {
            switch (p.xml.next()) {
            case XmlScanner::StartElement:
                if (!onStart(p.xml)) {
                    // A more exact reason set by onStart(), such as the total in readStrings(), is
                    // kept.
                    if (error.isEmpty())
                        error = partError(p, part, limit);
                    return false;
                }
                break;
            case XmlScanner::EndDocument:
                // Well-formed XML is not enough: the part also has to close with its checksum
                // right.
                return p.device.closePart() || fail();
            case XmlScanner::Invalid:
                error = partError(p, part, limit);
                return false;
            case XmlScanner::Characters:
            case XmlScanner::EndElement:
                break;
            }
        }
    }

    // The relationships of a part, each handed on as read: only the few the
    // reader needs are kept.
    template<typename F>
    bool readRels(const QString& part, F&& onRel)
    {
        // A missing relations part counts as one without relations: open() then keeps its default
        // workbook, or fails for want of a sheet part.
        return readPart(
            part, kXlsxPartBytes,
            [&](XmlScanner& x) {
                if (!x.nameIs("Relationship"))
                    return true;
                QByteArrayView v;
                Rel r;
                if (x.attribute("Id", &v))
                    r.id = QString::fromUtf8(v);
                if (x.attribute("Type", &v))
                    r.type = QString::fromUtf8(v);
                if (x.attribute("Target", &v))
                    r.target = QString::fromUtf8(v);
                onRel(r);
                return true;
            },
            false);
    }

    // The text of an <si> or <is> element, its start just read, phonetic
    // runs left out; no longer than the scanner's longest text.
    bool stringItem(XmlScanner& x, QString* out)
    {
        utf8_.clear();
        // Formatted text is split into runs, each with a text element of its own. Descending into
        // whatever is not named here reaches them all, and their texts are joined in order.
        const bool read = x.walkElement([&] {
            if (x.nameIs("rPh"))
                return x.skipElement() ? XmlScanner::Child::ReadThrough : XmlScanner::Child::Fail;
            if (!x.nameIs("t"))
                return XmlScanner::Child::Descend;
            QByteArrayView t;
            if (!x.readText(&t))
                return XmlScanner::Child::Fail;
            // Tested on the sum before appending, since many short runs may add up to more than
            // one text is allowed.
            if (qsizetype(utf8_.size()) + t.size() > XmlScanner::kMostText) {
                x.refuseTooLarge();
                return XmlScanner::Child::Fail;
            }
            utf8_.append(t.data(), size_t(t.size()));
            return XmlScanner::Child::ReadThrough;
        });
        *out = QString::fromUtf8(utf8_.data(), qsizetype(utf8_.size()));
        return read;
    }

    bool readStrings(const QString& part)
    {
        if (part.isEmpty())
            return true;
        qint64 held = 0;
        return readPart(part, kXlsxPartBytes, [&](XmlScanner& x) {
            if (!x.nameIs("si"))
                return true;
            QString text;
            if (!stringItem(x, &text))
                return false;
            // The list's slot and the string's block as well as its characters.
            held += 64 + text.size() * qint64(sizeof(QChar));
            // A text of 10 characters counts 64 + 20 = 84 bytes, so a huge list of empty strings
            // meets the limit as well.
            if (held > kXlsxStringsBytes) {
                error = workbookRefusal(fileName_, QStringLiteral("其中的共享字符串合计超过%1 MB，文件异常，不能读取。")
                                                       .arg(kXlsxStringsBytes >> 20));
                return false;
            }
            // Empty strings are appended too, because cells name a string by its position in the
            // list.
            strings_.append(std::move(text));
            ticked();
            return true;
        });
    }

    bool readStyles(const QString& part)
    {
        if (part.isEmpty())
            return true;
        // Whether each custom format shows a day, by its id. The format puts these before the cell
        // styles, so a style can be settled as soon as it is read.
        QHash<int, bool> customDate;
        bool inCellXfs = false;
        int cellXfsDepth = 0;
        QByteArrayView v;
        // A missing or unreadable id counts as 0, which builtInDateFormat() does not take for a
        // day.
        auto id = [&](XmlScanner& x) {
            int n = 0;
            return x.attribute("numFmtId", &v) && toInt(v, &n) ? n : 0;
        };
        // The end of <cellXfs> is not an element that starts: it is told by
        // the next element that starts outside it.
        return readPart(part, kXlsxPartBytes, [&](XmlScanner& x) {
            if (x.nameIs("numFmt")) {
                const int n = id(x);
                customDate.insert(n, x.attribute("formatCode", &v) && dateFormatCode(QString::fromUtf8(v)));
            } else if (x.nameIs("cellXfs")) {
                inCellXfs = true;
                cellXfsDepth = x.depth();
            } else if (inCellXfs && x.depth() <= cellXfsDepth) {
                inCellXfs = false;
            }
            // Other lists in the part hold xf elements too; a cell's style index counts only the
            // direct children of cellXfs.
            if (inCellXfs && x.nameIs("xf") && x.depth() == cellXfsDepth + 1) {
                const int n = id(x);
                // One entry for each xf, date or not, so that the positions match the cells'
                // indexes. A custom code goes before the built-in meaning of the same id.
                dateStyles_.append(customDate.contains(n) ? customDate.value(n) : builtInDateFormat(n));
            }
            return true;
        });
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
        // Booleans come here as well, their 1 or 0 read as a number.
        return CellType::Number;
    }

    // The cells of a row, its start just read; no more than a row may hold.
    bool readCells(QVector<SheetCell>* cells)
    {
        XmlScanner& x = sheet_->xml;
        int nextColumn = 0;
        qint64 texts = 0;
        rowTooLarge_ = false;
        return x.walkElement([&] {
            if (!x.nameIs("c"))
                return XmlScanner::Child::Descend;
            int column = nextColumn, style = 0;
            QByteArrayView v;
            // With a missing or unreadable reference the cell takes the place after the previous
            // one: after C comes D.
            if (x.attribute("r", &v))
                parseReference(v, &column, nullptr);
            const CellType type = x.attribute("t", &v) ? cellType(v) : CellType::Number;
            if (x.attribute("s", &v) && !toInt(v, &style))
                style = 0;
            SheetCell cell;
            // Read even when the column turns out to be past the last one, so that the scanner
            // moves on; such a cell is then dropped.
            if (!readCell(type, style, &cell))
                return XmlScanner::Child::Fail;
            nextColumn = column + 1;
            if (column < kSheetColumns) {
                if (type != CellType::Shared) // a shared string's text is held once, by the list
                    texts += cell.text.size() * qint64(sizeof(QChar));
                // Columns passed over become empty cells, which keeps the index equal to the
                // column: a row with only A and D gives four cells.
                if (cells->size() <= column)
                    cells->resize(column + 1);
                (*cells)[column] = std::move(cell);
                // The slots count as well as the texts, since a single cell far to the right makes
                // room for all those before it.
                if (texts + cells->size() * qint64(sizeof(SheetCell)) > kXlsxRowBytes) {
                    rowTooLarge_ = true;
                    return XmlScanner::Child::Fail;
                }
            }
            return XmlScanner::Child::ReadThrough;
        });
    }

    // The cell's content, its start just read.
    bool readCell(CellType type, int style, SheetCell* cell)
    {
        XmlScanner& x = sheet_->xml;
        // Takes the stored value or the inline text and skips the rest, such as a formula, whose
        // last result is in the value. A cell with neither stays empty.
        return x.walkElement([&] {
            bool read = true;
            if (x.nameIs("v")) {
                QByteArrayView text;
                read = x.readText(&text);
                *cell = !read || text.isEmpty() ? SheetCell() : toCell(type, style, text);
            } else if (x.nameIs("is")) {
                QString text;
                read = stringItem(x, &text);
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
            // An index that is unreadable or outside the list gives an empty cell; the workbook is
            // not refused for it.
            return toInt(value, &i) && i >= 0 && i < strings_.size() ? SheetCell::ofText(strings_[i]) : SheetCell();
        }
        case CellType::Text:
            return SheetCell::ofText(QString::fromUtf8(value));
        case CellType::IsoDate: {
            const QString text = QString::fromUtf8(value);
            // A time after the day is cut off; a value that does not start with a valid day is
            // kept whole as text.
            const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
            return d.isValid() ? SheetCell::ofDate(d) : SheetCell::ofText(text);
        }
        case CellType::Number:
            break;
        }
        double n = 0;
        // What does not read as a number is kept as text, so the user's content is not lost.
        if (!toDouble(value, &n))
            return SheetCell::ofText(QString::fromUtf8(value));
        // The style may lie outside the list, as when the workbook has no styles part. The value
        // then stays a number, as does one for which serialDate() gives no day.
        if (style >= 0 && style < dateStyles_.size() && dateStyles_[style])
            if (const auto d = serialDate(n, dates1904))
                return SheetCell::ofDate(*d);
        return SheetCell::ofNumber(n);
    }

    std::unique_ptr<QIODevice> device_; // first, so that it outlives the archive that reads it
    QString fileName_;
    QuaZip zip_;
    std::unique_ptr<PartReader> sheet_;
    QString sheetPart_;
    bool ended_ = false;
    bool rowTooLarge_ = false;
    int width_ = 0; // the most cells a row had: rows are handed on, not reused
    std::string utf8_;
    QStringList strings_;
    QVector<bool> dateStyles_;
    // The number of the row read last, 0 before the first; lastRow is another value, the extent
    // the sheet states.
    int lastRow_ = 0;
};

} // namespace

// Gives a source that stands before its first row, or null with the reason in *error, which must
// not be a null pointer.
std::unique_ptr<SheetSource> openXlsxSheet(std::unique_ptr<QIODevice> device, const QString& fileName,
                                           std::function<void()> tick, QString* error)
{
    auto source = std::make_unique<XlsxSource>();
    // Set before open(), which already calls ticked() for each shared string.
    source->tick = std::move(tick);
    if (!source->open(std::move(device), fileName)) {
        *error = source->error;
        return nullptr;
    }
    return source;
}

} // namespace zorvik
