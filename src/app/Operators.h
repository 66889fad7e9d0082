#pragma once

#include <QSet>
#include <QString>

namespace zorvik {

class Database;

inline const QString kSuperUser = QStringLiteral("系统管理员");

// Password change of an operator by the operator.
enum class PasswordChange { Done, WrongOldPassword, NewEmpty, ConfirmEmpty, Mismatch, NoSuchOperator };
PasswordChange changeOwnPassword(Database& db, const QString& name, const QString& oldPassword,
                                 const QString& newPassword, const QString& confirmPassword, const QString& passPhrase);

enum class OperatorAdd { Done, NameEmpty, NameHasQuote, PasswordEmpty, Duplicate };
// Appends an operator with its enciphered password only: its rights are the
// table's defaults.
OperatorAdd addOperator(Database& db, const QString& name, const QString& password, const QString& passPhrase);

enum class OperatorDelete { Done, IsCurrentOperator, IsSuperUser, NotFound };
// Checks only; the window asks before it deletes.
OperatorDelete canDeleteOperator(const QString& name, const QString& currentOperator);
OperatorDelete deleteOperator(Database& db, const QString& name, const QString& currentOperator);

// The right columns holding 1 for the operator.
QSet<QString> grantedRights(Database& db, const QString& name);
// Writes all 127 columns (1 for granted, 0 otherwise) in one transaction.
// The super user's rights are never written: false for it.
bool saveRights(Database& db, const QString& name, const QSet<QString>& granted);

} // namespace zorvik
