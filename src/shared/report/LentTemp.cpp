/*
 * Clears the scratch table, then inserts the keys one statement at a time in list order; an empty
 * list just leaves the table empty.
 */
#include "shared/report/LentTemp.h"

#include "shared/db/Database.h"
#include "shared/db/Query.h"

namespace zorvik {

void refillLentTemp(Database& db, const QStringList& keys)
{
    execSql(db, QStringLiteral("delete from lenttemp"));
    Query insert(&db);
    for (const QString& key : keys) {
        insert.close();
        insert.setSql(QStringLiteral("insert into lenttemp (tsbh) values (:tsbh)"));
        insert.setParam(QStringLiteral("tsbh"), key);
        insert.exec();
    }
}

} // namespace zorvik
