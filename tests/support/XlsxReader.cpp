/*
 * Unzips a workbook's XML parts one at a time and walks each with a stream reader. The shared
 * strings are loaded before the sheets, because a string cell holds only an index into them and is
 * resolved as it is read. The styles fill lists that share one index, the position in cellXfs,
 * which numberFormat looks up later. The result is marked ok only when at least one sheet is named
 * and every named sheet could be read.
 */
#include "support/XlsxReader.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <quazip.h>
#include <quazipfile.h>

namespace zorvik_test {

namespace {

// An entry that is absent or cannot be opened gives an empty array, the same as an empty entry.
// The XML loops then find no elements, so a workbook without shared strings still loads.
QByteArray part(QuaZip& zip, const QString& name)
{
    if (!zip.setCurrentFile(name))
        return {};
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// "_xHHHH_" stands for the character HHHH.
QString unescape(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    // Matches do not overlap: "_x005F_x0041_" becomes "_x0041_", since the first match takes the
    // underscore the second would need.
    for (auto it = escaped.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    return out + s.mid(from);
}

// Text of an <si> or <is>: every <t> inside it.
QString innerText(QXmlStreamReader& x)
{
    // The reader stands on the opening tag here. Its name is copied because the reader moves on,
    // and stopping at the matching end tag leaves the caller's loop just past this element.
    const QString end = x.name().toString();
    QString s;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t"))
            s += unescape(x.readElementText());
        else if (x.isEndElement() && x.name() == end)
            break;
    }
    return s;
}

QStringList readSharedStrings(const QByteArray& xml)
{
    QStringList out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        // An <si> without text still adds an empty entry, so that the later indexes stay right.
        if (x.isStartElement() && x.name() == QLatin1String("si"))
            out << innerText(x);
    }
    return out;
}

void readStyles(const QByteArray& xml, XlsxBook& book)
{
    QXmlStreamReader x(xml);
    // The flags tell where an element stands: <xf> also occurs under cellStyleXfs and <font> under
    // dxfs, and counting those would shift the indexes.
    bool inXfs = false, inFonts = false, inFont = false;
    QStringList fontNames;
    QVector<bool> fontBold;
    QVector<int> xfFont;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto n = x.name();
            if (n == QLatin1String("numFmt")) {
                book.numFmtCodes.insert(x.attributes().value("numFmtId").toInt(),
                                        x.attributes().value("formatCode").toString());
            } else if (n == QLatin1String("fonts")) {
                inFonts = true;
            } else if (inFonts && n == QLatin1String("font")) {
                inFont = true;
                fontNames << QString();
                fontBold << false;
            } else if (inFont && n == QLatin1String("name")) {
                fontNames.last() = x.attributes().value("val").toString();
            } else if (inFont && n == QLatin1String("b")) {
                fontBold.last() = true;
            } else if (n == QLatin1String("cellXfs")) {
                inXfs = true;
            } else if (inXfs && n == QLatin1String("xf")) {
                book.styleNumFmt << x.attributes().value("numFmtId").toInt();
                xfFont << x.attributes().value("fontId").toInt();
            }
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("cellXfs"))
                inXfs = false;
            else if (x.name() == QLatin1String("fonts"))
                inFonts = false;
            else if (x.name() == QLatin1String("font"))
                inFont = false;
        }
    }
    // Fonts are resolved after the whole part is read, one entry per xf, to stay in step with
    // styleNumFmt. A fontId out of range gives an empty name and not bold.
    for (int f : xfFont) {
        book.styleFonts << fontNames.value(f);
        book.styleBold << fontBold.value(f);
    }
}

XlsxSheet readSheet(const QByteArray& xml, const QStringList& shared)
{
    XlsxSheet sheet;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto n = x.name();
        if (n == QLatin1String("row")) {
            ++sheet.rowCount;
        } else if (n == QLatin1String("col")) {
            const auto a = x.attributes();
            // One <col> can cover a range: min 2 and max 4 set columns 2, 3 and 4 alike.
            for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c) {
                sheet.widths.insert(c, a.value("width").toDouble());
                if (a.hasAttribute("style"))
                    sheet.columnStyles.insert(c, a.value("style").toInt());
            }
        } else if (n == QLatin1String("mergeCell")) {
            sheet.merges << x.attributes().value("ref").toString();
        } else if (n == QLatin1String("c")) {
            XlsxCell cell;
            const QString ref = x.attributes().value("r").toString();
            cell.type = x.attributes().value("t").toString();
            // A cell without "s" gets 0, the first cellXfs entry.
            cell.style = x.attributes().value("s").toInt();
            // Reads on to the cell's own end tag, so the outer loop never sees the elements inside
            // it. A cell with no value is still stored, with empty text.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v")) {
                    cell.value = x.readElementText();
                    // The number is a position in the shared strings: "1" gives the second one,
                    // and a position past the end gives empty text.
                    if (cell.type == QLatin1String("s"))
                        cell.value = shared.value(cell.value.toInt());
                } else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                    cell.value = innerText(x);
                } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                    break;
                }
            }
            sheet.cells.insert(ref, cell);
        }
    }
    return sheet;
}

} // namespace

QString XlsxBook::numberFormat(int style) const
{
    // A style out of range falls back to id 0, "General".
    const int id = styleNumFmt.value(style, 0);
    // The file's own codes come first, so they win over the built-in ids below.
    if (numFmtCodes.contains(id))
        return numFmtCodes.value(id);
    switch (id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 49:
        return QStringLiteral("@");
    default:
        // Other ids come back as their digits: 14 without a code of its own gives "14".
        return QString::number(id);
    }
}

XlsxBook readXlsx(const QString& path)
{
    XlsxBook book;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return book;
    book.sharedStrings = readSharedStrings(part(zip, QStringLiteral("xl/sharedStrings.xml")));
    readStyles(part(zip, QStringLiteral("xl/styles.xml")), book);
    // Sheet names in workbook order; libxlsxwriter numbers the parts the same way.
    QXmlStreamReader w(part(zip, QStringLiteral("xl/workbook.xml")));
    QStringList names;
    while (!w.atEnd()) {
        w.readNext();
        if (w.isStartElement() && w.name() == QLatin1String("sheet"))
            names << w.attributes().value("name").toString();
    }
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray xml = part(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1));
        // Leaves ok false, while the sheets read so far stay in the book.
        if (xml.isEmpty())
            return book;
        XlsxSheet s = readSheet(xml, book.sharedStrings);
        s.name = names.at(i);
        book.sheets << s;
    }
    book.ok = !book.sheets.isEmpty();
    return book;
}

QString columnName(int column)
{
    QString s;
    // There is no zero digit, hence the c - 1: 26 gives "Z" and stops, 28 gives "B" and then "A"
    // in front, "AB". Zero or less gives an empty string.
    for (int c = column; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

} // namespace zorvik_test
