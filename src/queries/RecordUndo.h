#pragma once

#include "shared/db/Database.h"

#include <QString>

namespace zorvik {

struct ItemTables;

// The row an undo or a delete was asked for is gone, or no longer what the
// operator was asked about, or what it needs is no longer there (the text
// says which); nothing was written.
inline const QString kRowGone = QStringLiteral("所选记录已不存在，请刷新后再试！");
class RowGone : public DbError {
public:
    explicit RowGone(const QString& why = kRowGone) : DbError(why) {}
};

// A loss row as the list showed it and the question named it.
struct ListedLoss {
    qint64 id = 0;   // the loss row's own id
    QString way;     // fjzf, trimmed
    qint64 cents = 0; // fkje
};

// Undoes a loss in one transaction, from the loss row re-read by its id: the
// lost copy of the number (only a copy "遗失") goes back to "借出", the loan
// it wrote off is open again, the reader has one more current loan and, for
// a fine taken from the deposit, the fine back; the loss fines of the item,
// reader and way and the loss row go. Throws RowGone (the loss row gone or
// changed; or, saying why, no copy of the number lost any more, the
// written-off loan or the reader no longer there) or DbError; either way
// nothing is written.
void undoLoss(Database& db, const ItemTables& t, const ListedLoss& loss);

// Deletes a deposit movement by its id and takes its signed amount back out
// of the reader's balance; a reader gone since (card returned) keeps no
// balance to change. Throws RowGone or DbError; nothing is written then.
void deleteDepositMovement(Database& db, qint64 id);

} // namespace zorvik
