/*
 * Decides whether a reader number is burdened by the history of a reader who is gone, and words
 * the refusals for it. One generated statement checks the history tables, so a new table joins the
 * check by being added to the list.
 */
#include "shared/DepartedReaders.h"

#include "shared/db/Query.h"

namespace zorvik {

namespace {
const QString kWhy = QStringLiteral("仍留有已退卡或已删除读者的押金充退等历史记录，不能再给其他读者使用");
}

const QStringList& readerHistoryTables()
{
    static const QStringList t = {QStringLiteral("chongzhi"),  QStringLiteral("fakuan"),    QStringLiteral("lentbook"),
                                  QStringLiteral("lostbook"),  QStringLiteral("lentqikan"), QStringLiteral("lostqikan"),
                                  QStringLiteral("readerlent_tj")};
    return t;
}

QString readerHistorySql(const QString& placeholder)
{
    QStringList any;
    // Each listed table must have a dzbh column, or the whole statement fails.
    for (const QString& table : readerHistoryTables())
        any << QStringLiteral("exists (select 1 from %1 where dzbh = %2)").arg(table, placeholder);
    return QStringLiteral("select 1 where ") + any.join(QStringLiteral(" or "));
}

bool departedReaderNumber(Database& db, const QString& number)
{
    const QVariantMap p{{QStringLiteral("n"), number}};
    // A number held by a current reader is not a departed one, whatever its history.
    if (scalar(db, QStringLiteral("select count(*) from reader where dzbh = :n"), p).toLongLong() > 0)
        return false;
    return scalar(db, readerHistorySql(QStringLiteral(":n")), p).isValid();
}

QString departedNumberText(const QString& number)
{
    return QStringLiteral("读者编号【") + number + QStringLiteral("】") + kWhy + QStringLiteral("，请换一个编号！");
}

QString departedNumberRowTail() { return QStringLiteral("行的读者编号") + kWhy + QStringLiteral("，请检查！"); }

} // namespace zorvik
