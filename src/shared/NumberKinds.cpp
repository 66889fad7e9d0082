/*
 * Answers by counting matching rows whether a text names a reader or an item; the text is bound as
 * a parameter and compared for equality.
 */
#include "shared/NumberKinds.h"

#include "shared/db/Query.h"

namespace zorvik {

bool isReaderNumber(Database& db, const QString& text)
{
    return scalar(db, QStringLiteral("select count(*) from reader where dzbh = :t"), {{QStringLiteral("t"), text}}).toLongLong()
        > 0;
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
    // Table and column names cannot be bound, so they are inserted into the statement; the text
    // stays a bound value.
    return scalar(db, QStringLiteral("select count(*) from %1 where %2 = :t or %3 = :t").arg(items, numberColumn, isbnColumn),
                  {{QStringLiteral("t"), text}})
               .toLongLong()
        > 0;
}

} // namespace zorvik
