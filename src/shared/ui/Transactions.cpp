/*
 * Runs a caller's change between opening and committing a transaction, and turns exceptions into a
 * message and a false result.
 */
#include "shared/ui/Transactions.h"

#include "shared/Hourglass.h"
#include "shared/db/Database.h"
#include "shared/db/Transaction.h"
#include "shared/ui/Messages.h"

namespace zorvik {

bool runTransaction(QWidget* parent, Database& db, const std::function<void()>& body,
                    const QString& successMessage, const QString& successTitle)
{
    // Carries the text out of the try block, so the transaction and then the hourglass are gone
    // before a message box waits.
    QString failure;
    try {
        Hourglass wait;
        Transaction t(db);
        body();
        t.commit();
    } catch (const DbError& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        error(parent, failure, QStringLiteral("出错了"));
        return false;
    }
    if (!successMessage.isEmpty())
        info(parent, successMessage, successTitle);
    return true;
}

} // namespace zorvik
