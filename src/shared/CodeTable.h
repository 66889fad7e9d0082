#pragma once

#include "shared/db/RowEdits.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zorvik {

class Database;

// A small table of code values (formats, languages, shelves, publishers ...)
// whose value is copied as text into the items, with the texts its windows
// show. The value is unique in its table and holds no apostrophe.
struct CodeTableSpec {
    QString table;
    QString valueColumn;
    QStringList otherColumns;  // stored trimmed as typed
    QList<ColumnRef> copies;   // rewritten by a rename, in this order

    // Dialog messages.
    QString emptyValue;        // "请填写书籍开本名称！"
    QString quoteInValue;      // "书籍开本名称中不能出现引号！"
    QString addExistsPrefix;   // "您添加的书籍开本名称〖"
    QString addExistsSuffix;   // "〗已经存在，请核对！"
    QString modifyExists;      // "所修改的书籍开本名称重复！"
    // List window messages.
    QString noRowsToModify;
    QString noRowsToDelete;
    QString deletePrefix;      // "确实要删除图书开本〖" + value + "〗吗？"
    QString noRowsToExport;
    QString noRowsToPick;
};

// The message that refuses a value before anything is looked up, or empty.
QString codeValueRefusal(const CodeTableSpec& spec, const QString& trimmedValue);

enum class CodeSaveResult { Saved, Duplicate, Missing };

// Appends a row (fields by column, the value included) unless the value
// exists; *newId receives the row's id.
CodeSaveResult addCodeValue(Database& db, const CodeTableSpec& spec, const QVariantMap& fields, qint64* newId = nullptr);

// Rewrites row `id` in one transaction. A changed value must not exist yet
// and is renamed in every copy first; an unchanged value leaves the copies alone.
CodeSaveResult modifyCodeValue(Database& db, const CodeTableSpec& spec, qint64 id, const QVariantMap& fields);

// Deletes row `id`; the items keep their copies of the value.
void deleteCodeValue(Database& db, const CodeTableSpec& spec, qint64 id);

} // namespace zorvik
