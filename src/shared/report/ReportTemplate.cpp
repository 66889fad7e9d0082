/*
 * Turns report templates from XML into ReportTemplate objects and back. load hands a file's bytes
 * to parse, which walks the elements under report and passes each band to readBand, which passes
 * its objects to readObject. The first message put into the shared error string stops the read,
 * and the caller's template is assigned only once the whole document has passed. toXml writes the
 * same vocabulary from the same name tables, and save puts the result on disk.
 */
#include "shared/report/ReportTemplate.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zorvik {

namespace {

// Ties a band kind to its spelling in the type attribute. readBand searches the table by name and
// toXml by kind, so a kind without a row is refused on reading and written without a type.
struct BandName {
    BandKind kind;
    const char* name;
};
constexpr BandName bandNames[] = {
    {BandKind::ReportTitle, "ReportTitle"}, {BandKind::PageHeader, "PageHeader"},
    {BandKind::ColumnHeader, "ColumnHeader"}, {BandKind::MasterData, "MasterData"},
    {BandKind::Summary, "Summary"}, {BandKind::PageFooter, "PageFooter"},
};

// The same pairing for objects, where the name is the element's tag. toXml opens an element only
// on a match but closes one regardless, so a kind without a row would close its band too early.
struct ObjectName {
    ObjectKind kind;
    const char* name;
};
constexpr ObjectName objectNames[] = {
    {ObjectKind::Text, "text"}, {ObjectKind::Barcode, "barcode"}, {ObjectKind::Picture, "picture"},
    {ObjectKind::Line, "line"}, {ObjectKind::Frame, "frame"},
};

// The position in each array is the number kept in hAlign or vAlign, so the order is part of the
// format: "right" is 2.
constexpr const char* alignNames[] = {"left", "center", "right"};
constexpr const char* vAlignNames[] = {"top", "center", "bottom"};

// A template is outside input: every number is held to what the designer
// allows, and one outside that (or not a number) refuses the file.
struct Numbers {
    const QXmlStreamAttributes& a;
    QString* bad;

    // An absent or empty attribute gives the fallback, which is not checked against the range. The
    // bounds are inclusive: with 0 to 200, "200" passes, while "200.5" and "9pt" record a message
    // and also give the fallback. Callers must therefore test the string afterwards, as the
    // returned number does not show a refusal.
    double operator()(const char* name, double fallback, double min, double max) const
    {
        const QString v = a.value(QLatin1String(name)).toString();
        if (v.isEmpty())
            return fallback;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && d >= min && d <= max) // NaN fails both
            return d;
        // The first refused number keeps its message; later ones do not overwrite it.
        if (bad->isEmpty())
            *bad = QStringLiteral("%1=\"%2\" 超出允许的范围（%3 至 %4）")
                       .arg(QLatin1String(name), v.left(40), QString::number(min), QString::number(max));
        return fallback;
    }
};

// The designer's limits, in millimetres and points.
constexpr double kMaxMm = 2000;
// Bounds a band's height and also its column width, column gap and row gap.
constexpr double kMaxBandMm = 1000;
constexpr double kMaxFontSize = 200;
constexpr int kMaxDecimals = 6;
constexpr int kMaxColumns = 50;
constexpr int kMaxRows = 1000;

// Only the exact texts "true" and "1" mean true. Any other non-empty text, such as "yes" or
// "TRUE", is false even where the fallback is true, and it does not refuse the file.
bool flag(const QXmlStreamAttributes& a, const char* name, bool fallback)
{
    const QString v = a.value(QLatin1String(name)).toString();
    if (v.isEmpty())
        return fallback;
    return v == QLatin1String("true") || v == QLatin1String("1");
}

// An unknown word gives the fallback without an error, so align="middle" is read as left and
// valign="middle" as centre. count must not exceed the length of names.
int indexOf(const char* const* names, int count, const QString& v, int fallback)
{
    for (int i = 0; i < count; ++i)
        if (v == QLatin1String(names[i]))
            return i;
    return fallback;
}

// Combines the listed sides bit by bit: "left, bottom" gives 1 | 8 = 9. Empty text gives FrameNone
// and unknown words are ignored. "all" counts only as the whole value, not as one entry of a list.
int parseFrame(const QString& v)
{
    if (v == QLatin1String("all"))
        return FrameAll;
    int sides = FrameNone;
    for (const QString& s : v.split(u',', Qt::SkipEmptyParts)) {
        const QString t = s.trimmed();
        if (t == QLatin1String("left")) sides |= FrameLeft;
        else if (t == QLatin1String("top")) sides |= FrameTop;
        else if (t == QLatin1String("right")) sides |= FrameRight;
        else if (t == QLatin1String("bottom")) sides |= FrameBottom;
    }
    return sides;
}

// The inverse of parseFrame: 9 becomes "left,bottom" and 15 becomes "all".
QString frameText(int sides)
{
    if (sides == FrameAll)
        return QStringLiteral("all");
    QStringList parts;
    if (sides & FrameLeft) parts << QStringLiteral("left");
    if (sides & FrameTop) parts << QStringLiteral("top");
    if (sides & FrameRight) parts << QStringLiteral("right");
    if (sides & FrameBottom) parts << QStringLiteral("bottom");
    return parts.join(u',');
}

// Expects the reader on the object's start tag and an empty *error, and on success leaves the
// reader on the matching end tag. False with *error still empty means the XML itself is broken;
// parse then takes the reader's own message.
bool readObject(QXmlStreamReader& xml, ObjectKind kind, ReportObject* o, QString* error)
{
    // A copy is needed because the reader's attributes change as it advances, and num keeps a
    // reference to it.
    const QXmlStreamAttributes a = xml.attributes();
    const Numbers num{a, error};
    o->kind = kind;
    o->name = a.value(QLatin1String("name")).toString();
    if (kind == ObjectKind::Line) {
        // The ends are stored as corners without normalizing, so a line running left or up has a
        // negative width or height: x1=50 and x2=20 give a width of -30. toXml gets the ends back
        // from left() and right().
        o->rect = QRectF(QPointF(num("x1", 0, -kMaxMm, kMaxMm), num("y1", 0, -kMaxMm, kMaxMm)),
                         QPointF(num("x2", 0, -kMaxMm, kMaxMm), num("y2", 0, -kMaxMm, kMaxMm)));
    } else {
        o->rect = QRectF(num("x", 0, -kMaxMm, kMaxMm), num("y", 0, -kMaxMm, kMaxMm), num("w", 0, -kMaxMm, kMaxMm),
                         num("h", 0, -kMaxMm, kMaxMm));
    }
    o->fontFamily = a.value(QLatin1String("font")).toString();
    o->fontSize = num("size", 0, 0, kMaxFontSize);
    o->bold = flag(a, "bold", false);
    o->hAlign = indexOf(alignNames, 3, a.value(QLatin1String("align")).toString(), 0);
    o->vAlign = indexOf(vAlignNames, 3, a.value(QLatin1String("valign")).toString(), 1);
    o->wrap = flag(a, "wrap", false);
    // A frame object has all four sides whatever its attribute says, and toXml writes no frame
    // attribute for it.
    o->frame = kind == ObjectKind::Frame ? FrameAll : parseFrame(a.value(QLatin1String("frame")).toString());
    o->lineWidth = num("width", 0.2, 0.05, 5);
    // -1 means that no number of decimals is set, so it lies inside the range. The cast drops a
    // fraction: "2.9" gives 2.
    o->decimals = int(num("decimals", -1, -1, kMaxDecimals));
    o->field = a.value(QLatin1String("field")).toString();
    // Tested by presence, so a missing attribute keeps the struct's default while an empty one
    // clears it.
    if (a.hasAttribute(QLatin1String("symbology")))
        o->symbology = a.value(QLatin1String("symbology")).toString();
    o->showText = flag(a, "showtext", true);
    if (!error->isEmpty())
        return false;
    // Needed even for kinds without a body: it moves the reader to this object's end tag.
    // Otherwise readBand's loop would meet that tag next and take it for the end of the band. Text
    // inside nested tags is included instead of raising an error.
    const QString body = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    if (xml.hasError())
        return false;
    // Text keeps its spaces and line breaks, while picture data is trimmed before decoding. A
    // picture without a body keeps an empty image, and the bodies of other kinds are dropped.
    if (kind == ObjectKind::Text)
        o->text = body;
    else if (kind == ObjectKind::Picture && !body.trimmed().isEmpty())
        o->image = QByteArray::fromBase64(body.trimmed().toLatin1());
    return true;
}

// Takes the band's attributes first, then its objects in document order. It also returns true when
// the XML breaks off between two objects; parse finds that afterwards through hasError.
bool readBand(QXmlStreamReader& xml, ReportBand* band, QString* error)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QString type = a.value(QLatin1String("type")).toString();
    bool known = false;
    for (const BandName& b : bandNames)
        if (type == QLatin1String(b.name)) {
            band->kind = b.kind;
            known = true;
        }
    if (!known) {
        *error = QStringLiteral("未知的栏类型“%1”").arg(type);
        return false;
    }
    const Numbers num{a, error};
    band->height = num("height", 0, 0, kMaxBandMm);
    // Counts are read as doubles and cut to whole numbers, so "2.5" gives 2 columns. The minimum
    // of 1 keeps zero out of a division of the page width by the columns.
    band->columns = int(num("columns", 1, 1, kMaxColumns));
    band->columnWidth = num("columnwidth", 0, 0, kMaxBandMm);
    band->columnGap = num("columngap", 0, 0, kMaxBandMm);
    band->rows = int(num("rows", 0, 0, kMaxRows));
    band->rowGap = num("rowgap", 0, 0, kMaxBandMm);
    if (!error->isEmpty())
        return false;
    while (xml.readNextStartElement()) {
        bool found = false;
        for (const ObjectName& n : objectNames)
            if (xml.name() == QLatin1String(n.name)) {
                ReportObject o;
                if (!readObject(xml, n.kind, &o, error))
                    return false;
                band->objects.append(o);
                found = true;
                break;
            }
        // An unknown tag refuses the file; if it were skipped, the object would vanish at the next
        // save.
        if (!found) {
            *error = QStringLiteral("未知的对象“%1”").arg(xml.name().toString());
            return false;
        }
    }
    return true;
}

} // namespace

// Gives the first band of the kind, or null. parse accepts several bands of one kind, and the
// later ones are reached only through bands. The pointer goes into the vector, so adding or
// removing bands can invalidate it.
const ReportBand* ReportTemplate::band(BandKind kind) const
{
    for (const ReportBand& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Searches the bands in order and returns the first match. An empty name finds nothing, as it
// would otherwise match any unnamed object. Changes through the pointer alter this template;
// adding or removing bands or objects can invalidate it.
ReportObject* ReportTemplate::findObject(const QString& name)
{
    for (ReportBand& b : bands)
        for (ReportObject& o : b.objects)
            if (!name.isEmpty() && o.name == name)
                return &o;
    return nullptr;
}

const ReportObject* ReportTemplate::findObject(const QString& name) const
{
    return const_cast<ReportTemplate*>(this)->findObject(name);
}

bool ReportTemplate::parse(const QByteArray& data, ReportTemplate* out, QString* error)
{
    // Numbers and the readers take a non-empty string as a failure, so they get this fresh one.
    // Text left over in the caller's string would otherwise refuse a good file.
    QString err;
    ReportTemplate t;
    QXmlStreamReader xml(data);
    // Empty data and XML that breaks before the root element end here too, with the same message
    // as a foreign root.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("report")) {
        *error = QStringLiteral("不是报表模板");
        return false;
    }
    t.name = xml.attributes().value(QLatin1String("name")).toString();
    if (xml.attributes().hasAttribute(QLatin1String("dataset")))
        t.dataset = xml.attributes().value(QLatin1String("dataset")).toString();
    // Visits the direct children of report. Each accepted branch must consume its element up to
    // the end tag, or the next call would meet that tag and end the loop early.
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes a = xml.attributes();
        const Numbers num{a, &err};
        if (xml.name() == QLatin1String("page")) {
            // Missing attributes keep the values already in t: a page with only left="20" stays
            // 210 by 297 with the other margins at 10.
            t.pageWidth = num("width", t.pageWidth, 10, kMaxMm);
            t.pageHeight = num("height", t.pageHeight, 10, kMaxMm);
            // Width and height are stored unturned; paperWidth and paperHeight swap them for
            // landscape.
            t.landscape = a.value(QLatin1String("orientation")) == QLatin1String("landscape");
            t.marginLeft = num("left", t.marginLeft, 0, kMaxMm);
            t.marginTop = num("top", t.marginTop, 0, kMaxMm);
            t.marginRight = num("right", t.marginRight, 0, kMaxMm);
            t.marginBottom = num("bottom", t.marginBottom, 0, kMaxMm);
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("font")) {
            if (a.hasAttribute(QLatin1String("family")))
                t.fontFamily = a.value(QLatin1String("family")).toString();
            // The minimum is 1 here, while an object may have 0, because this is the size such an
            // object falls back to.
            t.fontSize = num("size", t.fontSize, 1, kMaxFontSize);
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("band")) {
            ReportBand band;
            if (!readBand(xml, &band, &err)) {
                *error = err.isEmpty() ? xml.errorString() : err;
                return false;
            }
            t.bands.append(band);
        } else {
            *error = QStringLiteral("未知的元素“%1”").arg(xml.name().toString());
            return false;
        }
        // Catches numbers refused in page and font; a failed band has already returned above.
        if (!err.isEmpty()) {
            *error = err;
            return false;
        }
    }
    // The loop ends in the same way at the end of report and at broken XML, such as a truncated
    // file; only this check tells them apart.
    if (xml.hasError()) {
        *error = xml.errorString();
        return false;
    }
    // Must wait until size, margins and orientation are all known. With 210 by 297 paper, side
    // margins of 150 and 140 pass in landscape, leaving 7, but are refused in portrait. Equality
    // is refused too, so some printable area remains.
    if (t.paperWidth() <= t.marginLeft + t.marginRight || t.paperHeight() <= t.marginTop + t.marginBottom) {
        *error = QStringLiteral("页边距占满了纸张");
        return false;
    }
    *out = t;
    return true;
}

bool ReportTemplate::load(const QString& path, ReportTemplate* out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    return parse(f.readAll(), out, error);
}

// Many attributes are left out when they hold the value that readBand or readObject falls back to,
// so a condition here and the fallback there must change together.
QByteArray ReportTemplate::toXml() const
{
    QByteArray data;
    QXmlStreamWriter w(&data);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("name"), name);
    w.writeAttribute(QStringLiteral("dataset"), dataset);
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), QString::number(pageWidth));
    w.writeAttribute(QStringLiteral("height"), QString::number(pageHeight));
    w.writeAttribute(QStringLiteral("orientation"), landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), QString::number(marginLeft));
    w.writeAttribute(QStringLiteral("top"), QString::number(marginTop));
    w.writeAttribute(QStringLiteral("right"), QString::number(marginRight));
    w.writeAttribute(QStringLiteral("bottom"), QString::number(marginBottom));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("font"));
    w.writeAttribute(QStringLiteral("family"), fontFamily);
    w.writeAttribute(QStringLiteral("size"), QString::number(fontSize));
    w.writeEndElement();
    for (const ReportBand& b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        for (const BandName& n : bandNames)
            if (n.kind == b.kind)
                w.writeAttribute(QStringLiteral("type"), QLatin1String(n.name));
        w.writeAttribute(QStringLiteral("height"), QString::number(b.height));
        // A band with one column reads back with column width and gap at 0.
        if (b.columns > 1) {
            w.writeAttribute(QStringLiteral("columns"), QString::number(b.columns));
            w.writeAttribute(QStringLiteral("columnwidth"), QString::number(b.columnWidth));
            w.writeAttribute(QStringLiteral("columngap"), QString::number(b.columnGap));
        }
        if (b.rows > 0)
            w.writeAttribute(QStringLiteral("rows"), QString::number(b.rows));
        if (b.rowGap > 0)
            w.writeAttribute(QStringLiteral("rowgap"), QString::number(b.rowGap));
        for (const ReportObject& o : b.objects) {
            for (const ObjectName& n : objectNames)
                if (n.kind == o.kind)
                    w.writeStartElement(QLatin1String(n.name));
            if (!o.name.isEmpty())
                w.writeAttribute(QStringLiteral("name"), o.name);
            if (o.kind == ObjectKind::Line) {
                w.writeAttribute(QStringLiteral("x1"), QString::number(o.rect.left()));
                w.writeAttribute(QStringLiteral("y1"), QString::number(o.rect.top()));
                w.writeAttribute(QStringLiteral("x2"), QString::number(o.rect.right()));
                w.writeAttribute(QStringLiteral("y2"), QString::number(o.rect.bottom()));
            } else {
                w.writeAttribute(QStringLiteral("x"), QString::number(o.rect.x()));
                w.writeAttribute(QStringLiteral("y"), QString::number(o.rect.y()));
                w.writeAttribute(QStringLiteral("w"), QString::number(o.rect.width()));
                w.writeAttribute(QStringLiteral("h"), QString::number(o.rect.height()));
            }
            // Without a line or a framed side the width is left out and reads back as 0.2.
            if (o.kind == ObjectKind::Line || o.kind == ObjectKind::Frame || o.frame != FrameNone)
                w.writeAttribute(QStringLiteral("width"), QString::number(o.lineWidth));
            // A barcode's number is printed in its font too.
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) {
                if (!o.fontFamily.isEmpty()) w.writeAttribute(QStringLiteral("font"), o.fontFamily);
                if (o.fontSize > 0) w.writeAttribute(QStringLiteral("size"), QString::number(o.fontSize));
                if (o.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
            }
            if (o.kind == ObjectKind::Text) {
                // The names are indexed without a check, so code that sets hAlign or vAlign must
                // keep them within 0 to 2, as readObject does.
                if (o.hAlign != 0) w.writeAttribute(QStringLiteral("align"), QLatin1String(alignNames[o.hAlign]));
                if (o.vAlign != 1) w.writeAttribute(QStringLiteral("valign"), QLatin1String(vAlignNames[o.vAlign]));
                if (o.wrap) w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("true"));
                if (o.frame != FrameNone) w.writeAttribute(QStringLiteral("frame"), frameText(o.frame));
                if (o.decimals >= 0) w.writeAttribute(QStringLiteral("decimals"), QString::number(o.decimals));
                // Must follow the attributes, since the first text closes the start tag. The
                // writer escapes characters such as < and &.
                w.writeCharacters(o.text);
            } else if (o.kind == ObjectKind::Barcode) {
                w.writeAttribute(QStringLiteral("field"), o.field);
                w.writeAttribute(QStringLiteral("symbology"), o.symbology);
                if (!o.showText) w.writeAttribute(QStringLiteral("showtext"), QStringLiteral("false"));
            } else if (o.kind == ObjectKind::Picture) {
                if (!o.field.isEmpty()) w.writeAttribute(QStringLiteral("field"), o.field);
                if (!o.image.isEmpty()) w.writeCharacters(QString::fromLatin1(o.image.toBase64()));
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return data;
}

bool ReportTemplate::save(const QString& path, QString* error) const
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure
    // before that leaves the previous template in place. The chain stops at the first failing
    // step.
    if (!f.open(QIODevice::WriteOnly) || f.write(toXml()) < 0 || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace zorvik
