/*
 * Opens a transaction only if none is running, and undoes the work from the destructor unless
 * commit or rollback has already ended the scope.
 */
#include "shared/db/Transaction.h"

#include "shared/db/Database.h"

namespace zorvik {

Transaction::Transaction(Database& db) : db_(db)
{
    if (!db_.inTransaction()) {
        db_.begin();
        owner_ = true;
    }
}

Transaction::~Transaction()
{
    if (!done_)
        db_.rollback();
}

void Transaction::commit()
{
    if (db_.inTransaction())
        db_.commit();
    done_ = true;
}

void Transaction::rollback()
{
    db_.rollback();
    done_ = true;
}

} // namespace zorvik
