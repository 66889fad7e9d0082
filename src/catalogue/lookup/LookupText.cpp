/*
 * Cuts, filters and tests page text by plain, case-sensitive character comparison. The functions
 * return new values and leave the caller's string as it was. SubstringCount works through
 * removeAll; the others stand alone.
 */
#include "catalogue/lookup/LookupText.h"

namespace zorvik {

QString GetStr(const QString& text, const QString& start, const QString& end)
{
    const qsizetype p = text.indexOf(start) + 1; // 1-based, 0 when absent
    const qsizetype q = text.indexOf(end) + 1;
    const qsizetype m = start.size();
    // In "a<b>c" cut between "<" and ">", p is 2, q is 4 and m is 1, so one character is taken
    // from index 2: "b".
    const qsizetype count = q - p - m;
    if (count <= 0)
        return QString();
    const qsizetype from = p + m - 1; // 0-based
    if (from < 0)
        return text.left(count + from);
    return text.mid(from, count);
}

QString RemoveBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() > 32)
            out.append(c);
    return out;
}

QString asciiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

int SubstringCount(const QString& text, const QString& part)
{
    // An empty part would divide by zero below.
    if (part.isEmpty())
        return 0;
    // The length lost by the removal over the part's length: "aaa" with "aa" loses 2 and counts 1,
    // so overlaps do not add.
    return int((text.size() - removeAll(text, part).size()) / part.size());
}

QString removeAll(QString text, const QString& part)
{
    return text.remove(part, Qt::CaseSensitive);
}

QString textBefore(const QString& text, QChar c)
{
    const qsizetype i = text.indexOf(c);
    return i < 0 ? text : text.left(i);
}

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace zorvik
