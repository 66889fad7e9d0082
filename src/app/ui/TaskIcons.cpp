/*
 * Draws the task icons in code and picks one for a menu handler. A handler name is matched against
 * a rule table to get an icon name, which selects both the tile colour and the white picture on
 * it. The small draw functions share one painter and use the pen and brush that paintIcon has set,
 * so the order of those settings matters. Finished icons are kept by name, and each is painted
 * once.
 */
#include "app/ui/TaskIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zorvik {

namespace {

// A name that is not in the table gets a neutral grey-blue, so an unknown icon still has a tile.
QColor tileColor(const QString& name)
{
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("lock"), QColor(0x6b, 0x6f, 0x7a)},     {QStringLiteral("book-out"), QColor(0x2e, 0x7d, 0x32)},
        {QStringLiteral("book-renew"), QColor(0x1e, 0x88, 0xe5)}, {QStringLiteral("book-in"), QColor(0xef, 0x6c, 0x00)},
        {QStringLiteral("mag-out"), QColor(0x43, 0xa0, 0x47)},  {QStringLiteral("mag-renew"), QColor(0x03, 0x9b, 0xe5)},
        {QStringLiteral("mag-in"), QColor(0xfb, 0x8c, 0x00)},   {QStringLiteral("books"), QColor(0x5d, 0x40, 0x37)},
        {QStringLiteral("mags"), QColor(0x8e, 0x24, 0xaa)},     {QStringLiteral("readers"), QColor(0x00, 0x89, 0x7b)},
        {QStringLiteral("search"), QColor(0x39, 0x49, 0xab)},   {QStringLiteral("overdue"), QColor(0xc6, 0x28, 0x28)},
        {QStringLiteral("withdrawn"), QColor(0x54, 0x6e, 0x7a)}, {QStringLiteral("lost"), QColor(0xad, 0x14, 0x57)},
        {QStringLiteral("backup"), QColor(0x15, 0x65, 0xc0)},   {QStringLiteral("help"), QColor(0x00, 0x83, 0x8f)},
        {QStringLiteral("exit"), QColor(0xb7, 0x1c, 0x1c)},     {QStringLiteral("settings"), QColor(0x60, 0x7d, 0x8b)},
        {QStringLiteral("stats"), QColor(0x6a, 0x1b, 0x9a)},    {QStringLiteral("today"), QColor(0xf5, 0x7c, 0x00)},
        {QStringLiteral("money"), QColor(0xc0, 0x8b, 0x00)},    {QStringLiteral("person"), QColor(0x00, 0x79, 0x6b)},
    };
    return colors.value(name, QColor(0x45, 0x5a, 0x64));
}

// Outlines a book with a spine line at 22% of its width and two text lines at a quarter and half
// of its height. In the usual rectangle at 14, 12 of 30 by 38, the spine is at x 20.6 and the
// lines at y 21.5 and 31.
void drawBook(QPainter& p, const QRectF& r)
{
    p.drawRoundedRect(r, 2, 2);
    p.drawLine(QPointF(r.left() + r.width() * 0.22, r.top()), QPointF(r.left() + r.width() * 0.22, r.bottom()));
    for (int i = 1; i <= 2; ++i) {
        const qreal y = r.top() + r.height() * (0.25 * i);
        p.drawLine(QPointF(r.left() + r.width() * 0.38, y), QPointF(r.right() - r.width() * 0.15, y));
    }
}

// The title block is filled white whatever the brush is, while the outline and the text lines use
// the caller's pen. The margins of 4 and 6 are fixed pixels and do not shrink with the rectangle,
// so a very narrow one would leave no room for the lines.
void drawMagazine(QPainter& p, const QRectF& r)
{
    p.drawRoundedRect(r, 2, 2);
    p.fillRect(QRectF(r.left() + 4, r.top() + 4, r.width() - 8, r.height() * 0.22), Qt::white);
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + r.height() * (0.45 + 0.16 * i);
        p.drawLine(QPointF(r.left() + 6, y), QPointF(r.right() - 6, y));
    }
}

// The direction is a sign that mirrors the arrow about the badge's centre at 48. Pointing right,
// the shaft runs from 42 to a tip at 54 and the head reaches back to 49; pointing left, the tip is
// at 42 and the head reaches back to 47.
void drawArrow(QPainter& p, bool right)
{
    // A small badge in the lower right corner.
    p.save();
    p.setBrush(QColor(255, 255, 255));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(36, 36, 24, 24));
    p.setPen(QPen(QColor(40, 40, 40), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal s = right ? 1 : -1;
    p.drawLine(QPointF(48 - 6 * s, 48), QPointF(48 + 6 * s, 48));
    p.drawLine(QPointF(48 + 6 * s, 48), QPointF(48 + 1 * s, 43));
    p.drawLine(QPointF(48 + 6 * s, 48), QPointF(48 + 1 * s, 53));
    p.restore();
}

void drawRenew(QPainter& p)
{
    // The badge changes pen and brush; save and restore give the caller its own back.
    p.save();
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(36, 36, 24, 24));
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at 30 degrees and sweeps 280, leaving a gap of 80 on the right, and the two short
    // lines put the arrow head near its start.
    p.drawArc(QRectF(41, 41, 14, 14), 30 * 16, 280 * 16);
    p.drawLine(QPointF(54, 43), QPointF(55, 48));
    p.drawLine(QPointF(54, 43), QPointF(50, 45));
    p.restore();
}

// The figure is 34 units high before scaling, and top is the upper end of that box, not the centre
// of the head. With top 12 and scale 1.1 the head's centre is at y 20.8 and the shoulders end at
// 49.4. The body path is left open, so no line is drawn along the bottom.
void drawPerson(QPainter& p, qreal cx, qreal top, qreal scale)
{
    p.drawEllipse(QPointF(cx, top + 8 * scale), 7 * scale, 7 * scale);
    QPainterPath body;
    body.moveTo(cx - 13 * scale, top + 34 * scale);
    body.cubicTo(cx - 13 * scale, top + 18 * scale, cx + 13 * scale, top + 18 * scale, cx + 13 * scale, top + 34 * scale);
    p.drawPath(body);
}

void drawText(QPainter& p, const QString& text, qreal size)
{
    QFont f;
    // Sized in pixels, not points, so the text fills the same part of the tile at any screen
    // resolution.
    f.setPixelSize(int(size));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, text);
}

// All coordinates are for a tile of 64 by 64. The tile is painted first without an outline, then
// one branch adds the picture; a name that matches no branch leaves the plain tile.
QPixmap paintIcon(const QString& name)
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = tileColor(name);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // From here on shapes are white outlines. A branch that needs solid shapes sets the brush
    // itself.
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF bookRect(14, 12, 30, 38);
    if (name == QLatin1String("lock")) {
        // The arc is the upper half of its rectangle and ends at y 23, where the two straight legs
        // of the shackle take over.
        p.drawArc(QRectF(20, 10, 24, 26), 0, 180 * 16);
        p.drawLine(QPointF(20, 23), QPointF(20, 28));
        p.drawLine(QPointF(44, 23), QPointF(44, 28));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(15, 28, 34, 24), 4, 4);
        // The keyhole uses the tile's colour, since white would vanish on the filled body.
        p.setPen(QPen(base, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 36), QPointF(32, 43));
    } else if (name.startsWith(QLatin1String("book-"))) {
        drawBook(p, bookRect);
        // Names ending in "renew" get the circular arrow. Of the rest, "out" points right and
        // anything else, such as "book-in", points left.
        name.endsWith(QLatin1String("renew")) ? drawRenew(p) : drawArrow(p, name.endsWith(QLatin1String("out")));
    } else if (name.startsWith(QLatin1String("mag-"))) {
        drawMagazine(p, bookRect);
        name.endsWith(QLatin1String("renew")) ? drawRenew(p) : drawArrow(p, name.endsWith(QLatin1String("out")));
    } else if (name == QLatin1String("books")) {
        drawBook(p, QRectF(10, 16, 24, 34));
        drawBook(p, QRectF(30, 12, 24, 38));
    } else if (name == QLatin1String("mags")) {
        drawMagazine(p, QRectF(12, 14, 26, 36));
        drawMagazine(p, QRectF(26, 18, 26, 36));
    } else if (name == QLatin1String("readers")) {
        drawPerson(p, 24, 14, 0.9);
        drawPerson(p, 40, 18, 0.9);
    } else if (name == QLatin1String("person")) {
        drawPerson(p, 32, 12, 1.1);
    } else if (name == QLatin1String("search")) {
        p.drawEllipse(QRectF(12, 12, 26, 26));
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(35, 35), QPointF(50, 50));
    } else if (name == QLatin1String("overdue")) {
        p.drawEllipse(QRectF(12, 12, 40, 40));
        p.drawLine(QPointF(32, 32), QPointF(32, 19));
        p.drawLine(QPointF(32, 32), QPointF(42, 37));
    } else if (name == QLatin1String("withdrawn")) {
        drawBook(p, bookRect);
        // The cross lies over the book's lower right corner, so it has to be drawn after the book,
        // with a thicker pen to stand out.
        p.setPen(QPen(QColor(255, 235, 238), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(38, 38), QPointF(52, 52));
        p.drawLine(QPointF(52, 38), QPointF(38, 52));
    } else if (name == QLatin1String("lost") || name == QLatin1String("help")) {
        // Both names share the question mark; the ring tells help from lost.
        if (name == QLatin1String("help"))
            p.drawEllipse(QRectF(10, 10, 44, 44));
        drawText(p, QStringLiteral("?"), 34);
    } else if (name == QLatin1String("backup")) {
        p.drawRoundedRect(QRectF(12, 12, 40, 40), 4, 4);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(20, 12, 24, 14));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(19, 34, 26, 18));
    } else if (name == QLatin1String("exit")) {
        p.drawRoundedRect(QRectF(12, 10, 24, 44), 2, 2);
        p.drawLine(QPointF(30, 32), QPointF(54, 32));
        p.drawLine(QPointF(54, 32), QPointF(47, 25));
        p.drawLine(QPointF(54, 32), QPointF(47, 39));
    } else if (name == QLatin1String("settings")) {
        p.drawEllipse(QRectF(22, 22, 20, 20));
        for (int i = 0; i < 8; ++i) {
            // Each tooth is drawn upright from the centre and turned by 45 degrees times its
            // number. Without save and restore the shifts and turns would add up from one tooth to
            // the next.
            p.save();
            p.translate(32, 32);
            p.rotate(45 * i);
            p.drawLine(QPointF(0, 12), QPointF(0, 19));
            p.restore();
        }
    } else if (name == QLatin1String("stats")) {
        // The three bars differ in height but all end at y 50: 34 + 16, 22 + 28 and 28 + 22.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(14, 34, 8, 16));
        p.drawRect(QRectF(28, 22, 8, 28));
        p.drawRect(QRectF(42, 28, 8, 22));
    } else if (name == QLatin1String("today")) {
        p.drawRoundedRect(QRectF(12, 14, 40, 38), 4, 4);
        p.drawLine(QPointF(12, 24), QPointF(52, 24));
        // The day on the calendar sheet is a fixed picture, not the current date; a live one would
        // go stale in the icon cache.
        drawText(p, QString::number(17), 18);
    } else if (name == QLatin1String("money")) {
        drawText(p, QStringLiteral("¥"), 36);
    }
    return pm;
}

// Finds the icon name by looking for a known part inside the handler name.
// "Menu_base_manage_lentbookClick" contains "manage_lentbook" and so gives "book-out".
QString iconNameForHandler(const QString& h)
{
    struct Rule {
        const char* part;
        const char* icon;
    };
    // First match wins: the specific parts before the general ones.
    static const Rule rules[] = {
        {"likai", "lock"},           {"relogin", "person"},      {"passedit", "lock"},
        {"czy_", "readers"},         {"xtcs", "settings"},        {"system_exit", "exit"},
        {"Menu_stsz", "settings"},   {"manage_lentbook", "book-out"}, {"manage_xujiebook", "book-renew"},
        {"manage_returbook", "book-in"}, {"manage_lentqikan", "mag-out"}, {"manage_xujieqikan", "mag-renew"},
        {"manage_returqikan", "mag-in"}, {"lost", "lost"},        {"yajin", "money"},
        {"MemberMoney", "money"},    {"zhuangtai", "person"},     {"manage_change", "person"},
        {"tuika", "person"},         {"bookmanage", "books"},     {"qikanmanage", "mags"},
        {"readermanage", "readers"}, {"fakuanmanage", "money"},   {"Chao", "overdue"},
        {"zhuxiao", "withdrawn"},    {"Menu_View", "search"},     {"Menu_Today", "today"},
        {"Menu_Index", "stats"},     {"Menu_data", "backup"},     {"help_help", "help"},
        {"help_about", "help"},
    };
    // The search is case-sensitive. A handler that contains both "lost" and "Menu_View" gets
    // "lost", because that rule stands earlier; a new rule must go above any broader one that
    // would also match.
    for (const Rule& r : rules)
        if (h.contains(QLatin1String(r.part)))
            return QString::fromLatin1(r.icon);
    // No match gives a null name, which taskIcon turns into a plain tile in the fallback colour.
    return QString();
}

} // namespace

// Call it on the interface thread only: QPixmap belongs there and the cache has no lock. The key
// is the icon name, so handlers with the same picture share one icon.
QIcon taskIcon(const QString& name)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, QIcon(paintIcon(name)));
    return *it;
}

QIcon taskIconForHandler(const QString& handler) { return taskIcon(iconNameForHandler(handler)); }

} // namespace zorvik
