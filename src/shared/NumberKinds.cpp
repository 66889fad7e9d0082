#include "shared/NumberKinds.h"

#include "shared/db/Query.h"

namespace zorvik {

bool isReaderNumber(Database& db, const QString& text)
{
    return scalar(db, QStringLiteral("select count(*) from reader where dzbh = :t"), {{QStringLiteral("t"), text}}).toLongLong()
        > 0;
}

QString readerNumberAtEnd(Database& db, const QString& text)
{
    // Every end of the text in one statement, each found through the index on dzbh.
    return scalar(db,
                  QStringLiteral("with recursive ends(i) as (select 1 union all select i + 1 from ends where i < length(:t))"
                                 " select dzbh from reader where dzbh in (select substr(:t, i) from ends)"
                                 " order by length(dzbh) desc limit 1"),
                  {{QStringLiteral("t"), text}})
        .toString();
}

bool findsReader(Database& db, const QString& text)
{
    return scalar(db, QStringLiteral("select count(*) from reader where dzbh = :t or pyjm = :t"), {{QStringLiteral("t"), text}})
               .toLongLong()
        > 0;
}

bool isItemNumberIn(Database& db, const QString& items, const QString& numberColumn, const QString& isbnColumn,
                    const QString& text)
{
    return scalar(db, QStringLiteral("select count(*) from %1 where %2 = :t or %3 = :t").arg(items, numberColumn, isbnColumn),
                  {{QStringLiteral("t"), text}})
               .toLongLong()
        > 0;
}

} // namespace zorvik
