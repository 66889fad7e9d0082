/*
 * Draws prepared reports onto a painter and writes them out as images or PDF files. Objects come
 * placed in millimetres; for each page a drawer takes the scale from the painter's device and
 * sends each object to the drawing for its kind, barcodes going through Zint. Printing and PDF
 * writing share one page loop, which a progress callback can stop. A PDF goes through two passes
 * on a staged file: the pages are drawn and the writer closed, then the text maps are corrected in
 * place, and only after that does the file take its final name.
 */
#include "shared/report/ReportRenderer.h"

#include "shared/StagedFile.h"

#include <QFile>
#include <QFontMetricsF>
#include <QLibrary>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>
#include <algorithm>
#include <iterator>
#include <utility>

#include <zint.h>

namespace zorvik {

namespace {

// Case is ignored, and a name not listed here, an empty one included, is encoded as Code 128
// rather than refused.
int symbologyId(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("code39"))
        return BARCODE_CODE39;
    if (n == QLatin1String("ean13"))
        return BARCODE_EANX;
    if (n == QLatin1String("qrcode"))
        return BARCODE_QRCODE;
    return BARCODE_CODE128;
}

QFont objectFont(const ReportObject& o)
{
    QFont f(o.fontFamily);
    // A size of zero or less falls back to 9 points, since Qt accepts only positive point sizes.
    f.setPointSizeF(o.fontSize > 0 ? o.fontSize : 9);
    f.setBold(o.bold);
    // Shaped, the CJK font substitutes digit glyphs in Latin runs that no
    // code point maps to: the PDF's text layer would lose "00001" of "CD00001".
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Lives for one page and borrows the painter, so the painter must already be active on its device
// when this is built. The scale is read once, in dots per millimetre for each axis: 600 dpi gives
// 600 / 25.4, about 23.6.
class PageDrawer {
public:
    explicit PageDrawer(QPainter& p) : p_(p)
    {
        const QPaintDevice* dev = p.device();
        dotsX_ = dev->logicalDpiX() / 25.4;
        dotsY_ = dev->logicalDpiY() / 25.4;
    }

    void draw(const PreparedObject& o)
    {
        const QRectF r(o.rect.x() * dotsX_, o.rect.y() * dotsY_, o.rect.width() * dotsX_, o.rect.height() * dotsY_);
        // The style points into the report's template, which must stay alive while its pages are
        // drawn.
        const ReportObject& s = *o.style;
        switch (s.kind) {
        case ObjectKind::Text:
            // The frame goes on after the text and outside its clipping, so an empty text still
            // gets its frame.
            drawText(r, o.text, s, objectFont(s));
            drawFrame(r, s.frame, s.lineWidth);
            break;
        case ObjectKind::Barcode:
            if (!o.text.isEmpty())
                drawBarcode(p_, r, o.text, s.symbology, s.showText, objectFont(s));
            break;
        case ObjectKind::Picture:
            drawPicture(r, o.image);
            break;
        case ObjectKind::Line:
            p_.setPen(pen(s.lineWidth));
            // The line runs from the rectangle's top-left to its bottom-right corner, so zero
            // height makes it horizontal and zero width vertical.
            p_.drawLine(QLineF(o.rect.left() * dotsX_, o.rect.top() * dotsY_, o.rect.right() * dotsX_,
                               o.rect.bottom() * dotsY_));
            break;
        case ObjectKind::Frame:
            drawFrame(r, FrameAll, s.lineWidth);
            break;
        }
    }

private:
    QPen pen(double widthMm) const
    {
        QPen pen(Qt::black);
        // Half a dot is the least width: at 150 dpi a 0.05 mm line would come to about 0.3 dots
        // and is raised to 0.5. The square cap carries each side half a pen width past its end,
        // which closes the corners of a frame.
        pen.setWidthF(qMax(0.5, widthMm * dotsX_));
        pen.setCapStyle(Qt::SquareCap);
        return pen;
    }

    void drawFrame(const QRectF& r, int sides, double width)
    {
        if (sides == FrameNone)
            return;
        p_.setPen(pen(width));
        if (sides & FrameLeft) p_.drawLine(r.topLeft(), r.bottomLeft());
        if (sides & FrameTop) p_.drawLine(r.topLeft(), r.topRight());
        if (sides & FrameRight) p_.drawLine(r.topRight(), r.bottomRight());
        if (sides & FrameBottom) p_.drawLine(r.bottomLeft(), r.bottomRight());
    }

    // Fits the text in three steps: measure it at the template's size, shrink the font until it
    // fits or reaches the minimum, then cut what is still too long. Wrapped text loses whole lines
    // at the bottom; a single line ends in an ellipsis.
    void drawText(const QRectF& r, const QString& text, const ReportObject& s, const QFont& font)
    {
        if (text.isEmpty())
            return;
        const double pad = 0.8 * dotsX_;
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        p_.setPen(Qt::black);
        Qt::Alignment align = s.hAlign == 1 ? Qt::AlignHCenter : s.hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
        align |= s.vAlign == 0 ? Qt::AlignTop : s.vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
        QString line = text;
        if (!s.wrap)
            line.replace(u'\n', u' ').replace(u'\r', u' ');
        const int wrapFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;
        // A text that does not fit its frame (a long title on a label) is
        // drawn smaller, down to a size still readable, then cut to the frame.
        QFont f = font;
        auto fits = [&](const QFont& candidate) {
            // Measured against the painter's device, so the widths are in the same dots as the
            // rectangle.
            const QFontMetricsF fm(candidate, p_.device());
            if (!s.wrap)
                return fm.horizontalAdvance(line) <= inner.width();
            // The height offered is practically unlimited, so the result tells how much the
            // wrapped text needs, and the half dot allowed below absorbs rounding.
            const QRectF need = fm.boundingRect(QRectF(inner.topLeft(), QSizeF(inner.width(), 1e6)), wrapFlags, line);
            return need.height() <= inner.height() + 0.5 && need.width() <= inner.width() + 0.5;
        };
        constexpr double minimumPoints = 5;
        // Goes down in half points and stops exactly at the minimum: 5.3 becomes 5, not 4.8. A
        // font that starts at 5 points or less is never shrunk.
        while (!fits(f) && f.pointSizeF() > minimumPoints)
            f.setPointSizeF(std::max(minimumPoints, f.pointSizeF() - 0.5));
        p_.setFont(f);
        const QFontMetricsF fm(f, p_.device());
        p_.save();
        p_.setClipRect(r);
        if (s.wrap) {
            QRectF box = inner;
            if (!fits(f)) {
                // Only whole lines, from the first.
                const int lines = std::max(1, int(inner.height() / fm.lineSpacing()));
                // With 50 dots of height and lines of 20, two lines fit and the box becomes 40
                // high, so no third line shows cut in half. When not even one line fits, the box
                // keeps its full height and the one line is clipped. Aligning to the top keeps the
                // beginning of the text whatever the template asked for.
                box.setHeight(std::min(inner.height(), lines * fm.lineSpacing()));
                align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
                p_.setClipRect(box.adjusted(-pad, 0, pad, 0));
            }
            QTextOption opt(align);
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            p_.drawText(box, line, opt);
        } else {
            p_.drawText(inner, int(align) | Qt::TextSingleLine, fm.elidedText(line, Qt::ElideRight, inner.width()));
        }
        p_.restore();
    }

    // Bytes that are empty or that Qt cannot decode as an image leave the place blank.
    void drawPicture(const QRectF& r, const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        QImage img = QImage::fromData(bytes);
        if (img.isNull())
            return;
        QSizeF size = img.size();
        // Scaled to the largest size that keeps its proportions, then centred: a 300 by 400
        // picture in a 200 by 200 rectangle becomes 150 by 200, with 25 left free on either side.
        size.scale(r.size(), Qt::KeepAspectRatio);
        const QRectF target(r.x() + (r.width() - size.width()) / 2, r.y() + (r.height() - size.height()) / 2,
                            size.width(), size.height());
        p_.drawImage(target, img);
    }

    QPainter& p_;
    double dotsX_ = 1;
    double dotsY_ = 1;
};

// The report's width and height are already those of the turned page. Landscape A4 comes in as 297
// by 210, is swapped back to 210 by 297 for the page size, and the orientation turns it again.
QPageLayout reportLayout(const PreparedReport& report)
{
    // The page size is the paper upright; the orientation turns it.
    const double w = report.landscape ? report.paperHeight : report.paperWidth;
    const double h = report.landscape ? report.paperWidth : report.paperHeight;
    const QPageSize size(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Qt writes each font's glyph-to-text map by looking the glyphs up in the
// font's character map from the lowest code point up, so a glyph shared by
// several characters takes the first: the Kangxi radicals (U+2F00...) before
// the ideographs they look like (日 read back as ⽇), the tab before the blank.
// The map is written unpacked, four hex digits per character, so each wrong
// character is replaced in place by the one it stands for; no offset moves.
QByteArray canonicalText(const QByteArray& hex)
{
    bool ok = false;
    const uint uc = hex.toUInt(&ok, 16);
    // Only a single four-digit unit is looked up; longer texts, such as surrogate pairs, pass
    // through unchanged.
    if (!ok || hex.size() != 4)
        return hex;
    if (uc == 0x09)
        return QByteArrayLiteral("0020");
    static const std::pair<ushort, ushort> equivalents[] = {
#include "shared/report/IdeographEquivalents.inc"
    };
    // A binary search, so the included table must stay sorted by its first column. Pairing the
    // code with 0 finds the first entry whose code is not below it, and the test that follows
    // rejects a neighbour.
    const auto it = std::lower_bound(std::begin(equivalents), std::end(equivalents), std::pair<ushort, ushort>(ushort(uc), 0));
    if (it != std::end(equivalents) && it->first == uc)
        return QByteArray::number(it->second, 16).toUpper().rightJustified(4, '0');
    return hex;
}

// Works on any stretch of the file, not only a whole PDF. A block whose end marker is not in the
// stretch is left alone, and every replacement has the length of what it replaces, so the
// positions held in the loops stay valid.
void fixTextMaps(QByteArray& pdf)
{
    for (const QByteArray& kind : {QByteArrayLiteral("bfrange"), QByteArrayLiteral("bfchar")}) {
        const QByteArray begin = "begin" + kind, end = "end" + kind;
        qsizetype at = 0;
        while ((at = pdf.indexOf(begin, at)) >= 0) {
            const qsizetype stop = pdf.indexOf(end, at);
            if (stop < 0)
                break;
            qsizetype line = pdf.indexOf('\n', at) + 1;
            while (line > 0 && line < stop) {
                const qsizetype eol = std::min(pdf.indexOf('\n', line) < 0 ? stop : pdf.indexOf('\n', line), stop);
                // Codes first (two in a range, one in a char line), then the text.
                int field = 0;
                for (qsizetype i = line; i < eol; ++i) {
                    if (pdf[i] != '<')
                        continue;
                    const qsizetype close = pdf.indexOf('>', i);
                    if (close < 0 || close > eol)
                        break;
                    // In a range line such as "<0003> <0003> <0041>" the first two fields are
                    // glyph codes and stay; from the third on they are text. In a char line the
                    // text starts at the second.
                    if (field++ >= (kind == "bfrange" ? 2 : 1)) {
                        const QByteArray hex = pdf.mid(i + 1, close - i - 1);
                        const QByteArray fixed = canonicalText(hex);
                        if (fixed != hex)
                            pdf.replace(i + 1, hex.size(), fixed);
                    }
                    i = close;
                }
                line = eol + 1;
            }
            at = stop;
        }
    }
}

// Zint, loaded when the first barcode is drawn, not at every start of the
// program; kept loaded from then on. Null calls when it cannot be loaded.
struct ZintCalls {
    decltype(&ZBarcode_Create) create = nullptr;
    decltype(&ZBarcode_Encode_and_Buffer_Vector) encode = nullptr;
    decltype(&ZBarcode_Delete) remove = nullptr;
    // All three calls are needed together, so a library lacking one of them counts as not loaded.
    bool loaded() const { return create && encode && remove; }
};

const ZintCalls& zint()
{
    static const ZintCalls calls = [] {
        ZintCalls c;
        // The QLibrary object going out of scope does not unload the library, so the resolved
        // addresses stay valid.
        QLibrary library(QStringLiteral(ZORVIK_ZINT_LIBRARY));
        if (library.load()) {
            c.create = reinterpret_cast<decltype(c.create)>(library.resolve("ZBarcode_Create"));
            c.encode = reinterpret_cast<decltype(c.encode)>(library.resolve("ZBarcode_Encode_and_Buffer_Vector"));
            c.remove = reinterpret_cast<decltype(c.remove)>(library.resolve("ZBarcode_Delete"));
        }
        return c;
    }();
    return calls;
}

} // namespace

bool drawBarcode(QPainter& painter, const QRectF& rect, const QString& data, const QString& symbology,
                 bool showText, const QFont& font)
{
    const ZintCalls& z = zint();
    // Without the library, nothing is drawn, not even the number, and the painter's state is
    // untouched.
    zint_symbol* symbol = z.loaded() ? z.create() : nullptr;
    if (!symbol)
        return false;
    symbol->symbology = symbologyId(symbology);
    symbol->input_mode = UNICODE_MODE;
    // Zint's own text is switched off because the number is drawn below with the caller's font, in
    // the strip kept free under the bars.
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    const QByteArray utf8 = data.toUtf8();
    const int rc = z.encode(
        symbol, reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
    painter.save();
    painter.setFont(font);
    const QFontMetricsF fm(font, painter.device());
    const double textHeight = showText ? fm.height() : 0;
    QRectF bars = rect;
    bars.setHeight(qMax(0.0, rect.height() - textHeight));
    bool ok = false;
    // Codes below ZINT_ERROR are warnings, and a symbol that came with one is still drawn. The
    // size checks keep the divisions below from dividing by zero.
    if (rc < ZINT_ERROR && symbol->vector && symbol->vector->width > 0 && symbol->vector->height > 0) {
        const zint_vector* v = symbol->vector;
        // Square symbols keep their shape; linear ones fill the rectangle.
        double sx = bars.width() / v->width;
        double sy = bars.height() / v->height;
        double ox = bars.x();
        double oy = bars.y();
        if (symbol->symbology == BARCODE_QRCODE) {
            // A 50 by 50 symbol in a 300 by 200 area could scale by 6 across and 4 down; it takes
            // 4 both ways and is moved 50 to the right to stand in the middle.
            sx = sy = qMin(sx, sy);
            ox += (bars.width() - v->width * sx) / 2;
            oy += (bars.height() - v->height * sy) / 2;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
            if (r->colour == 8) // white
                continue;
            painter.drawRect(QRectF(ox + r->x * sx, oy + r->y * sy, r->width * sx, r->height * sy));
        }
        ok = true;
    }
    // The number is printed even when encoding failed, so the label can still be read by eye; the
    // result is false all the same.
    if (showText) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        const QRectF textRect(rect.x(), rect.bottom() - textHeight, rect.width(), textHeight);
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, data);
    }
    painter.restore();
    z.remove(symbol);
    return ok;
}

void renderPage(QPainter& painter, const PreparedReport& report, int page)
{
    if (page < 0 || page >= report.pages.size())
        return;
    painter.save();
    // Without smoothing, bars and rules keep hard edges; text is smoothed separately.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    PageDrawer drawer(painter);
    // The page is a reference into the report's small page cache, so drawing must not ask for
    // other pages in this loop.
    for (const PreparedObject& o : report.pages.at(page).objects)
        drawer.draw(o);
    painter.restore();
}

void setReportPageLayout(QPagedPaintDevice& device, const PreparedReport& report)
{
    device.setPageLayout(reportLayout(report));
}

bool renderReport(QPagedPaintDevice& device, const PreparedReport& report, const RenderProgress& progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const int pages = report.pageCount();
    for (int p = 0; p < pages; ++p) {
        // A new page is started only before the second and later ones, since the device opens on
        // its first page; this leaves no blank sheet at the end.
        if (p > 0)
            device.newPage();
        renderPage(painter, report, p);
        if (progress && !progress(p + 1, pages)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

QImage renderPageImage(const PreparedReport& report, int page, int dpi)
{
    const double dots = dpi / 25.4;
    QImage img(qRound(report.paperWidth * dots), qRound(report.paperHeight * dots), QImage::Format_RGB32);
    // The painter reads its scale from these values, so they must be set before it begins on the
    // image; at 150 dpi an A4 page is 1240 by 1754 pixels.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter painter(&img);
    renderPage(painter, report, page);
    painter.end();
    return img;
}

bool writePdf(const PreparedReport& report, const QString& path, QString* error, const RenderProgress& progress)
{
    const QString failed = QStringLiteral("无法写入文件“%1”。").arg(path);
    auto fail = [&] {
        if (error)
            *error = failed;
        return false;
    };
    if (error)
        error->clear();
    StagedFile staged(path);
    if (staged.path().isEmpty())
        return fail();
    bool stopped = false;
    {
        // This block ends the writer's life before the file is opened again below, so the whole
        // PDF is on disk by then.
        QPdfWriter pdf(staged.path());
        pdf.setResolution(600);
        pdf.setTitle(report.name);
        pdf.setCreator(QStringLiteral("zorvik"));
        setReportPageLayout(pdf, report);
        const auto step = [&](int done, int total) {
            // Remembers that the caller asked to stop, because renderReport returns false for a
            // stop and for a failed start alike, and only the second sets an error.
            stopped = progress && !progress(done, total);
            return !stopped;
        };
        if (!renderReport(pdf, report, step))
            return stopped ? false : fail();
    }
    // The text maps are mended in place, a piece of the file at a time: a
    // long list's PDF is never read whole. A map is far shorter than the
    // overlap, so each is whole in some piece; mending one twice changes nothing.
    {
        QFile f(staged.path());
        if (!f.open(QIODevice::ReadWrite))
            return fail();
        constexpr qint64 kPiece = 4 << 20, kOverlap = 256 << 10;
        // Each piece begins 3.75 MiB after the last and reads 4 MiB. A 10 MiB file is read at 0,
        // 3.75 and 7.5 MiB, and the last, shorter read ends the loop.
        for (qint64 at = 0;; at += kPiece - kOverlap) {
            if (!f.seek(at))
                return fail();
            QByteArray bytes = f.read(kPiece);
            const QByteArray before = bytes;
            fixTextMaps(bytes);
            // Only a changed piece is written back, at the offset it came from; reading moved the
            // file position, hence the second seek.
            if (bytes != before && (!f.seek(at) || f.write(bytes) != bytes.size()))
                return fail();
            if (bytes.size() < kPiece)
                break;
        }
        if (!f.flush())
            return fail();
    }
    // The target path is replaced only here, after both passes have succeeded; each earlier return
    // leaves without committing.
    return staged.commit() || fail();
}

} // namespace zorvik
