#include "shared/Environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <cmath>

namespace zorvik {

namespace {
QString& folderOverride()
{
    static QString f;
    return f;
}
QDate& dateOverride()
{
    static QDate d;
    return d;
}
} // namespace

QString programFolder()
{
    QString f = folderOverride();
    if (f.isEmpty())
        f = QCoreApplication::applicationDirPath();
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

void setProgramFolder(const QString& folder) { folderOverride() = folder; }

QString programPath(const QString& relative) { return programFolder() + relative; }

QDate today()
{
    const QDate d = dateOverride();
    return d.isValid() ? d : QDate::currentDate();
}

QString todayText() { return today().toString(QStringLiteral("yyyy-MM-dd")); }

void setToday(const QDate& date) { dateOverride() = date; }

qint64 toCents(double amount) { return static_cast<qint64>(std::llround(amount * 100.0)); }

double fromCents(qint64 cents) { return static_cast<double>(cents) / 100.0; }

QString centsText(qint64 cents)
{
    const bool neg = cents < 0;
    const qint64 a = neg ? -cents : cents;
    return QStringLiteral("%1%2.%3").arg(neg ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

bool parseCents(const QString& text, qint64* cents)
{
    // Up to four decimals, as a currency amount takes them; kept to whole
    // cents, rounded half away from zero.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d{0,13})(?:\\.(\\d{0,4}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    const QString frac = m.captured(3).leftJustified(4, u'0');
    qint64 v = m.captured(2).toLongLong() * 100 + frac.left(2).toLongLong();
    if (frac.mid(2).toInt() >= 50)
        ++v;
    *cents = m.captured(1) == QStringLiteral("-") ? -v : v;
    return true;
}

} // namespace zorvik
