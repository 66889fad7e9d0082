#pragma once

#include "catalogue/ItemOperations.h"

#include <QString>
#include <QVariantMap>

namespace zorvik {

class Database;

enum class ItemSaveResult {
    Saved,
    Duplicate, // another item already has the number
    Missing,   // the item being modified is no longer there
};

// Appends a new item (fields by column, number and title included). A number
// that another item already has is refused: loans, losses and withdrawals
// find an item by its number.
ItemSaveResult addCatalogueItem(Database& db, const ItemTables& t, const QVariantMap& fields);

// Rewrites item `id` in one transaction. When number or title changed, the
// new number must not belong to another item (with an unchanged number, only
// another item with the same number and title refuses). The new number is
// written into the loans, losses and withdrawals first, unless another copy
// still carries the old number.
// Database errors throw DbError; nothing is then changed.
ItemSaveResult modifyCatalogueItem(Database& db, const ItemTables& t, qint64 id, const QVariantMap& fields);

} // namespace zorvik
