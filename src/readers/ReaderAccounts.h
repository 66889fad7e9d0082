#pragma once

#include "readers/ReaderChoice.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace zorvik {

class Database;

// The reader as an account window shows it: the data a deposit movement copies.
struct AccountReader {
    QString dzbh, dzxm, dzxb, dzlb, dzbm;
};

// "读者〖number〗不存在，可能已被其它客户端删除！": the reader's row was not
// there to change (deleted or renumbered meanwhile).
QString readerGoneText(const QString& number);

// A top-up (positive) or refund (negative) in one transaction: the reader's
// balance and one chongzhi row. Returns the balance the reader now has.
qint64 changeDeposit(Database& db, const AccountReader& reader, qint64 amountCents, const QString& operatorName,
                     const QDate& day);

// The four actions of the status window, in their list order.
inline const QStringList& statusActions()
{
    static const QStringList a{QStringLiteral("挂失"), QStringLiteral("解除挂失"), QStringLiteral("停用"),
                               QStringLiteral("启用")};
    return a;
}
// What an action does to a reader of that status: the new status, or the
// refusal's message (empty status then).
struct StatusTransition {
    QString status;
    QString refusal;
};
StatusTransition statusTransition(const QString& current, const QString& action);
// Sets the status of the reader with that number; DbError when it is gone.
void setReaderStatus(Database& db, const QString& number, const QString& status);

// Why a new reader number is not taken (Done: it was, or it may be).
// Departed: the number still carries the history of a reader who is gone.
enum class NumberChange { Done, Empty, Quote, Taken, Departed };
// The checks of a new number (trimmed by the caller), in order.
NumberChange checkNewReaderNumber(Database& db, const QString& newNumber);
// The message of a refusal and its title.
QString numberChangeText(NumberChange refusal, const QString& newNumber);
QString numberChangeTitle(NumberChange refusal);
// Renumbers the reader in reader and the seven tables that carry its number,
// in one transaction, checking the new number again inside it. DbError when
// the old number is gone. tableDone hears how many of the
// readerNumberTables() tables are done, as each is.
NumberChange changeReaderNumber(Database& db, const QString& oldNumber, const QString& newNumber,
                                const std::function<void(int tables)>& tableDone = {});
int readerNumberTables();

// The card return of a shown reader: the balance paid out (or arrears paid
// in) as shown, and its text as typed.
struct CardReturn {
    AccountReader reader;
    qint64 amountCents = 0;
    QString amountText;
};
// The refusal for open loans, empty when there is none.
QString openLoanRefusal(const QString& number, const QString& name, const OpenLoans& open);
// The chongzhi remark of a card return with a non-zero amount.
QString cardReturnRemark(const CardReturn& c);
// In one transaction: the open loans counted again (any: nothing done, they
// are returned), the deposit movement when the amount is not 0, then the
// reader's fines, loans, losses, lending statistics and the reader deleted.
// Earlier movements stay. DbError when the reader is gone.
OpenLoans returnCard(Database& db, const CardReturn& c, const QString& operatorName, const QDate& day);

} // namespace zorvik
