/*
 * Adds and rewrites catalogue items of either kind: the SQL takes its table and column names from
 * ItemTables and binds the values. Both entry points open a Transaction first, ask countOthers
 * whether another row stands in the way, write, and commit last, so the check and the writes share
 * one transaction and a refusal returns before the commit.
 */
#include "catalogue/CatalogueItems.h"

#include "shared/db/Query.h"
#include "shared/db/RowEdits.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"

namespace zorvik {

namespace {

// Items other than `exceptId` holding the number (and, when title is given, that title).
qint64 countOthers(Database& db, const ItemTables& t, const QString& number, const QString* title,
                   qint64 exceptId)
{
    QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :number AND id <> :id").arg(t.items, t.number);
    QVariantMap params{{QStringLiteral("number"), number}, {QStringLiteral("id"), exceptId}};
    if (title) {
        sql += QStringLiteral(" AND %1 = :title").arg(t.title);
        params.insert(QStringLiteral("title"), *title);
    }
    return scalar(db, sql, params).toLongLong();
}

} // namespace

ItemSaveResult addCatalogueItem(Database& db, const ItemTables& t, const QVariantMap& fields)
{
    Transaction tr(db);
    // The new item has no id yet, so -1 is given as the row to leave out.
    if (countOthers(db, t, fields.value(t.number).toString(), nullptr, -1) > 0)
        return ItemSaveResult::Duplicate;
    TableWriter(db).append(t.items, fields);
    tr.commit();
    return ItemSaveResult::Saved;
}

ItemSaveResult modifyCatalogueItem(Database& db, const ItemTables& t, qint64 id, const QVariantMap& fields)
{
    Transaction tr(db);
    Query q(&db);
    q.setSql(QStringLiteral("SELECT %1 AS number, %2 AS title FROM %3 WHERE id = :id")
                 .arg(t.number, t.title, t.items));
    q.setParam(QStringLiteral("id"), id);
    q.open();
    if (q.eof())
        return ItemSaveResult::Missing;
    const QString oldNumber = q.text(QStringLiteral("number"));
    const QString oldTitle = q.text(QStringLiteral("title"));
    q.close();

    // Both columns must be in fields: a missing one reads as an empty string and counts as a
    // change.
    const QString number = fields.value(t.number).toString();
    const QString title = fields.value(t.title).toString();
    if (number != oldNumber || title != oldTitle) {
        // Changing A1 to A2 is refused if another item has A2; changing only the title under A1 is
        // refused only if another A1 has that title, so copies may share a number.
        const bool numberChanged = number != oldNumber;
        if (countOthers(db, t, number, numberChanged ? nullptr : &title, id) > 0)
            return ItemSaveResult::Duplicate;
    }
    // The loans, losses and withdrawals of a number another copy still
    // carries belong to that copy too: they keep the number.
    if (number != oldNumber && countOthers(db, t, oldNumber, nullptr, id) == 0)
        renameCopies(db, {{t.loans, t.number}, {t.losses, t.number}, {t.withdrawals, t.number}}, oldNumber, number);
    // With no row left to update this returns before the commit, so the renaming above is not
    // committed either.
    if (updateRowById(db, t.items, id, fields) == 0)
        return ItemSaveResult::Missing;
    tr.commit();
    return ItemSaveResult::Saved;
}

} // namespace zorvik
