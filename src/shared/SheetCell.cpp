/*
 * Turns typed sheet cells into the text and dates an import works with. cellText takes a cell of
 * whatever kind, while cellDate accepts just what amounts to a real day, sending numbers through
 * serialDate; both write days through isoDay, so the two agree on the form.
 */
#include "shared/SheetCell.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace zorvik {

namespace {

// yyyy-mm-dd, written directly: an import formats a date or two per row.
QString isoDay(const QDate& d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // The digits below are worked out for four places; year 10000 would give 10 for the first one
    // and so a colon instead of a digit.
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
        // Whole numbers go through an integer because the general format may use an exponent, as
        // in 1e+08 for 100000000. The bound keeps the conversion to qint64 in range.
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

namespace {

// The last day a workbook holds, in either date system.
const QDate kLastDay(9999, 12, 31);

} // namespace

std::optional<QDate> serialDate(double serial, bool dates1904)
{
    // Bounded before the days are counted: the last day's serial is 2958465
    // in the 1900 system and 2957003 in the 1904 system.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    // The fraction is the time of day and is dropped: 45000.75 counts as day 45000, which is
    // 2023-03-15 in the 1900 system.
    const qint64 days = qint64(std::floor(serial));
    QDate d;
    if (dates1904) {
        d = QDate(1904, 1, 1).addDays(days);
    } else {
        // 1900 system: day 1 is 1900-01-01, and day 60 is the 29 February
        // 1900 that never was.
        if (days < 1 || days == 60)
            return std::nullopt;
        // The base moves back one day after the missing day: 59 gives 1900-02-28 and 61 gives
        // 1900-03-01.
        d = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    }
    // The bound above fits the 1900 system; in the 1904 system 2957004 passes it, gives
    // 10000-01-01 and is refused here.
    if (!d.isValid() || d > kLastDay)
        return std::nullopt;
    return d;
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
        // The \2 asks for the same separator twice, so 2024-3/5 does not match. A match such as
        // 2023-02-30 gives an invalid QDate and is refused below.
        static const QRegularExpression re(QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})$"));
        const auto m = re.match(cell.text.trimmed());
        if (m.hasMatch())
            d = QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    if (!d.isValid() || d > kLastDay)
        return std::nullopt;
    return isoDay(d);
}

qint64 rowBytes(const QVector<SheetCell>& cells)
{
    // Capacity is counted instead of size, since reserved but unused room takes memory too.
    qint64 bytes = cells.capacity() * qint64(sizeof(SheetCell));
    for (const SheetCell& c : cells)
        bytes += c.text.capacity() * qint64(sizeof(QChar));
    return bytes;
}

} // namespace zorvik
