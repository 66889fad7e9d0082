/*
 * Turns pinyin initials typed into a combo box into the full name from a code table.
 * resolveQuickEntry picks the table and columns through quickEntrySpec and runs one lookup on the
 * caller's query, which it closes before and after. Text that went through quickEntryAcceptable
 * has no straight quotes left, so it never ends as Quote.
 */
#include "shared/QuickEntry.h"

#include "shared/db/Query.h"

namespace zorvik {

const QuickEntrySpec& quickEntrySpec(QuickEntryField field)
{
    // Indexed by the enum's value, so the rows must stay in the order of QuickEntryField: Shelf is
    // 1 and takes the "place" row.
    static const QuickEntrySpec specs[] = {
        {"publish", "pyjm", "cbs", QStringLiteral("输入出版社的拼音简码，软件自动识别。"),
         QStringLiteral("出版社栏里不能出现引号，否则无法快速查找！")},
        {"place", "spell", "placename", QStringLiteral("输入书架的拼音简码，软件自动识别。"),
         QStringLiteral("存放书架栏里不能出现引号，否则无法快速查找！")},
        {"dzbm", "pyjm", "bmmc", QStringLiteral("输入读者单位或部门的拼音简码，软件自动识别。"),
         QStringLiteral("读者单位或部门栏里不能出现引号，否则无法快速查找！")},
        {"dzlb", "pyjm", "lbmc", QStringLiteral("输入读者类别的拼音简码，软件自动识别。"),
         QStringLiteral("读者类别栏里不能出现引号，否则无法快速查找！")},
    };
    return specs[static_cast<int>(field)];
}

QString quickEntryAcceptable(QString text)
{
    text.replace(QLatin1Char('\''), QChar(0x2019));
    text.remove(QLatin1Char('"'));
    return text;
}

QuickEntryResult resolveQuickEntry(Query& query, QuickEntryField field, const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const QuickEntrySpec& spec = quickEntrySpec(field);
    if (text.contains(QLatin1Char('\'')))
        return {QuickEntryResult::Quote, spec.quoteMessage};
    // Table and column names come from the fixed list above.
    query.close();
    query.setSql(QStringLiteral("SELECT %1 AS name FROM %2 WHERE %3 = :initials")
                     .arg(QLatin1String(spec.nameColumn), QLatin1String(spec.table),
                          QLatin1String(spec.initialsColumn)));
    // Bound without blanks at its ends: " rmcb " looks up "rmcb".
    query.setParam(QStringLiteral("initials"), text);
    query.open();
    QuickEntryResult result;
    if (!query.eof())
        result = {QuickEntryResult::Replaced, query.text(QStringLiteral("name"))};
    query.close();
    return result;
}

} // namespace zorvik
