/*
 * Adds, changes and deletes values in the code tables a CodeTableSpec describes. The spec supplies
 * table and column names, so the same code serves every such table. Callers trim the value and
 * pass it through codeValueRefusal first, since the save functions check only for duplicates.
 */
#include "shared/CodeTable.h"

#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"

namespace zorvik {

QString codeValueRefusal(const CodeTableSpec& spec, const QString& trimmedValue)
{
    if (trimmedValue.isEmpty())
        return spec.emptyValue;
    if (trimmedValue.contains(u'\''))
        return spec.quoteInValue;
    return {};
}

namespace {
bool valueExists(Database& db, const CodeTableSpec& spec, const QString& value)
{
    // Names cannot be bound as parameters and go into the SQL text, so anything but a plain
    // identifier is stopped here.
    if (!isIdentifier(spec.table) || !isIdentifier(spec.valueColumn))
        throw DbError(QStringLiteral("invalid name: %1.%2").arg(spec.table, spec.valueColumn));
    return scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :value").arg(spec.table, spec.valueColumn),
                  {{QStringLiteral("value"), value}})
               .toLongLong()
        > 0;
}
} // namespace

CodeSaveResult addCodeValue(Database& db, const CodeTableSpec& spec, const QVariantMap& fields, qint64* newId)
{
    Transaction t(db);
    // Checked in the same transaction as the insert; a duplicate returns with nothing written and
    // newId untouched.
    if (valueExists(db, spec, fields.value(spec.valueColumn).toString()))
        return CodeSaveResult::Duplicate;
    const qint64 id = TableWriter(db).append(spec.table, fields);
    t.commit();
    if (newId)
        *newId = id;
    return CodeSaveResult::Saved;
}

CodeSaveResult modifyCodeValue(Database& db, const CodeTableSpec& spec, qint64 id, const QVariantMap& fields)
{
    Transaction t(db);
    const QVariant old = scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE id = :id").arg(spec.valueColumn, spec.table),
                                {{QStringLiteral("id"), id}});
    if (!old.isValid())
        return CodeSaveResult::Missing;
    const QString oldValue = old.toString();
    const QString value = fields.value(spec.valueColumn).toString();
    // The duplicate check runs only for a changed value, as an unchanged one would find its own
    // row.
    if (value != oldValue) {
        if (valueExists(db, spec, value))
            return CodeSaveResult::Duplicate;
        // Needs the old text, by which the copies are found; it shares the transaction with the
        // row update, so both are committed together.
        renameCopies(db, spec.copies, oldValue, value);
    }
    if (updateRowById(db, spec.table, id, fields) == 0)
        return CodeSaveResult::Missing;
    t.commit();
    return CodeSaveResult::Saved;
}

void deleteCodeValue(Database& db, const CodeTableSpec& spec, qint64 id)
{
    if (!isIdentifier(spec.table))
        throw DbError(QStringLiteral("invalid name: %1").arg(spec.table));
    // The number of deleted rows is handed on with the message for a record that is already gone.
    requireChanged(execSql(db, QStringLiteral("DELETE FROM %1 WHERE id = :id").arg(spec.table), {{QStringLiteral("id"), id}}),
                   QStringLiteral("准备删除的记录已不存在，请检查！"));
}

} // namespace zorvik
