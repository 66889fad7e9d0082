#pragma once

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

namespace zorvik_test {

// A statement written with the book names, for periodical issues when asked:
// tables, columns and the kind's word in texts.
inline QString kindSql(QString s, bool qikan)
{
    if (!qikan)
        return s;
    static const QList<QPair<QString, QString>> names{
        {"lentbook", "lentqikan"}, {"lostbook", "lostqikan"}, {"zxbook", "zxqikan"}, {"tszt", "qkzt"},
        {"tsbh", "qkbh"},          {"tsmc", "qkmc"},           {"tsjg", "qkjg"},     {"jsrq", "jcrq"},
        {"jsjsr", "jcjsr"},        {"isbn", "issn"},           {"yzz", "zhubian"},   {"book", "qikan"}};
    for (const auto& [from, to] : names)
        s.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(from)), to);
    return s.replace(QStringLiteral("图书"), QStringLiteral("期刊"));
}

} // namespace zorvik_test
