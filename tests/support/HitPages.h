#pragma once

// Second-search pages of the catalogue service that list many hits, in the
// layout of tests/catalogue/lookup/pages/book_hits.html: entry i has the title
// "第i本书 (C语言版)", the author "作者i", the year 2000 + i % 20, the
// publisher "出版社i" and the set number 004711.

#include <QByteArray>
#include <QString>

namespace zorvik_test {

inline QByteArray hitListEntry(int i)
{
    const QString e = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
    return QStringLiteral(
               "<!-- set-entry(2000)=%1 set-number(3200)=004711 doc-number(3300)=%1 -->\n"
               "<tr><td class=col1><a href=\"/F/?func=full-set-set&set_number=004711&set_entry=%1&format=999\">%2</a>"
               "<td class=col2><div class=itemtitle><a href=/F/?func=full-set-set&set_number=004711&set_entry=%1"
               "&format=999>第%2本书 (C语言版)&nbsp;;</a><script>fmt_issn(\"\")</script></div>\n"
               "<table><tr><td class=label>作者：<td class=content>作者%2&nbsp;<td class=label>年份：<td class=content>%3"
               "<tr><td class=label1>出版社：<td class=content>出版社%2<td class=label1>原编馆：<td class=content>NLC"
               "</table></tr>\n")
        .arg(e)
        .arg(i)
        .arg(2000 + i % 20)
        .toUtf8();
}

// A page listing entries 1 to `hits`, or, with `minBytes`, as many as it
// takes to reach that size.
inline QByteArray hitListPage(int hits, qsizetype minBytes = 0)
{
    QByteArray body;
    int n = 0;
    while (n < hits || body.size() < minBytes)
        body += hitListEntry(++n);
    return QByteArrayLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                             "</head><body>\n<script>var x = 1;</script></div> 记录 1 - ")
        + QByteArray::number(n) + " of " + QByteArray::number(n) + " (最大显示记录 " + QByteArray::number(n)
        + " 条)\n<!-- filename: short-lcl-head -->\n<table>\n" + body
        + "</table>\n<!-- filename: short-lcl-tail -->\n<!-- filename: short-tail -->\n</body></html>\n";
}

} // namespace zorvik_test
