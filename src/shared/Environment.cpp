/*
 * Gives the rest of the program its folder, its date and its money arithmetic. Folder and date can
 * be overridden through hidden statics that last for the whole process, so a test that sets one
 * has to reset it. Amounts travel as whole cents and become text or doubles only at the edges.
 */
#include "shared/Environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace zorvik {

namespace {
// A static inside a function is constructed on first use, so it is ready even for callers that run
// during static initialisation.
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
    // An empty override means the real folder, so setProgramFolder with an empty string undoes an
    // earlier one.
    if (f.isEmpty())
        f = QCoreApplication::applicationDirPath();
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

void setProgramFolder(const QString& folder) { folderOverride() = folder; }

QString programPath(const QString& relative) { return programFolder() + relative; }

QString shippedFile(const QString& name)
{
    // Starts from the executable's folder, not programFolder(), so an override does not affect it.
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString beside = dir.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString inProgramFolder = dir.filePath(QStringLiteral("zorvik/") + name);
    return QFileInfo::exists(inProgramFolder) ? inProgramFolder : beside;
}

QDate today()
{
    const QDate d = dateOverride();
    return d.isValid() ? d : QDate::currentDate();
}

QString todayText() { return today().toString(QStringLiteral("yyyy-MM-dd")); }

void setToday(const QDate& date) { dateOverride() = date; }

// Rounds halves away from zero: 0.125 becomes 13 cents and -0.125 becomes -13.
qint64 toCents(double amount) { return static_cast<qint64>(std::llround(amount * 100.0)); }

double fromCents(qint64 cents) { return static_cast<double>(cents) / 100.0; }

qint64 storedCents(const QVariant& amount) { return amount.isNull() ? 0 : toCents(amount.toDouble()); }

QString centsText(qint64 cents)
{
    const bool neg = cents < 0;
    // Negating as unsigned keeps the smallest qint64 valid, whose positive value does not fit in a
    // qint64.
    const quint64 a = neg ? 0 - quint64(cents) : quint64(cents);
    const QString sign = neg ? QStringLiteral("-") : QString();
    const QString yuan = QString::number(a / 100);
    const quint64 fen = a % 100;
    // The padding turns 5 cents into "0.05" rather than "0.5".
    return sign + yuan + QLatin1Char('.') + QString::number(fen).rightJustified(2, QLatin1Char('0'));
}

bool parseCents(const QString& text, qint64* cents)
{
    // Up to thirteen whole digits and four decimals, as a currency amount
    // takes them, blanks around; kept to whole cents, rounded half away from
    // zero. Read by hand: an import reads one or two amounts per row.
    const auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = p + text.size();
    while (p < end && blank(*p))
        ++p;
    while (end > p && blank(end[-1]))
        --end;
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-'))
        negative = *p++ == u'-';
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; p < end && digit(*p); ++p) {
        if (++wholeDigits > 13)
            return false;
        whole = whole * 10 + (*p - u'0');
    }
    int decimals[4] = {0, 0, 0, 0};
    int decimalDigits = 0;
    if (p < end && *p == u'.')
        for (++p; p < end && digit(*p); ++p) {
            if (decimalDigits == 4)
                return false;
            decimals[decimalDigits++] = *p - u'0';
        }
    // Leftover characters or a missing digit refuse the text, so "." and "-" fail while "5." and
    // ".5" pass. On false, *cents is left untouched.
    if (p != end || (wholeDigits == 0 && decimalDigits == 0))
        return false;
    qint64 v = whole * 100 + decimals[0] * 10 + decimals[1];
    // The third and fourth decimals decide the rounding: "12.345" gives 45 and 50, hence 1235,
    // while "12.3449" gives 49 and stays 1234.
    if (decimals[2] * 10 + decimals[3] >= 50)
        ++v;
    *cents = negative ? -v : v;
    return true;
}

} // namespace zorvik
