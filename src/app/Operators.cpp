/*
 * Changes operators and their rights in table pass, where the name in czy is the key and each
 * right has a column. Input is checked before anything is written, and the first check that fails
 * decides the result. Adding an operator and changing a password trim the name, while deleting and
 * the rights functions take it as passed, so they need it exactly as stored. Passwords are written
 * enciphered with the caller's pass phrase, so later checks need the same one.
 */
#include "app/Operators.h"

#include "app/OperatorLogin.h"
#include "shared/PasswordCipher.h"
#include "shared/Rights.h"
#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"

#include <QStringList>

namespace zorvik {

PasswordChange changeOwnPassword(Database& db, const QString& name, const QString& oldPassword,
                                 const QString& newPassword, const QString& confirmPassword, const QString& passPhrase)
{
    const QString who = trimBlanks(name);
    // An unknown operator already ends here as WrongOldPassword; NoSuchOperator is left for a row
    // that disappears between this check and the update.
    if (!operatorPasswordMatches(db, who, oldPassword, passPhrase))
        return PasswordChange::WrongOldPassword;
    const QString n1 = trimBlanks(newPassword);
    const QString n2 = trimBlanks(confirmPassword);
    if (n1.isEmpty())
        return PasswordChange::NewEmpty;
    if (n2.isEmpty())
        return PasswordChange::ConfirmEmpty;
    // Compared after trimming, so "ab " and " ab" agree and "ab" is what gets enciphered.
    if (n1 != n2)
        return PasswordChange::Mismatch;
    const int n = execSql(db, QStringLiteral("update pass set pwd = :pwd where czy = :czy"),
                          {{QStringLiteral("pwd"), encipherPassword(n1, passPhrase)}, {QStringLiteral("czy"), who}});
    return n == 1 ? PasswordChange::Done : PasswordChange::NoSuchOperator;
}

OperatorAdd addOperator(Database& db, const QString& name, const QString& password, const QString& passPhrase)
{
    const QString who = trimBlanks(name);
    if (who.isEmpty())
        return OperatorAdd::NameEmpty;
    if (who.contains(u'\''))
        return OperatorAdd::NameHasQuote;
    const QString pwd = trimBlanks(password);
    if (pwd.isEmpty())
        return OperatorAdd::PasswordEmpty;
    if (scalar(db, QStringLiteral("select count(*) from pass where czy = :czy"), {{QStringLiteral("czy"), who}}).toInt() > 0)
        return OperatorAdd::Duplicate;
    TableWriter(db).append(QStringLiteral("pass"),
                           {{QStringLiteral("czy"), who}, {QStringLiteral("pwd"), encipherPassword(pwd, passPhrase)}});
    return OperatorAdd::Done;
}

OperatorDelete canDeleteOperator(const QString& name, const QString& currentOperator)
{
    if (name == currentOperator)
        return OperatorDelete::IsCurrentOperator;
    if (name == kSuperUser)
        return OperatorDelete::IsSuperUser;
    return OperatorDelete::Done;
}

OperatorDelete deleteOperator(Database& db, const QString& name, const QString& currentOperator)
{
    // Checked again here, so a caller that skipped canDeleteOperator still cannot delete the
    // current operator or the super user.
    const OperatorDelete check = canDeleteOperator(name, currentOperator);
    if (check != OperatorDelete::Done)
        return check;
    const int n = execSql(db, QStringLiteral("delete from pass where czy = :czy"), {{QStringLiteral("czy"), name}});
    return n > 0 ? OperatorDelete::Done : OperatorDelete::NotFound;
}

QSet<QString> grantedRights(Database& db, const QString& name)
{
    QSet<QString> out;
    Query q(&db);
    q.setSql(QStringLiteral("select * from pass where czy = :czy"));
    q.setParam(QStringLiteral("czy"), name);
    q.open();
    if (q.eof())
        return out;
    for (const RightInfo& r : rightsCatalogue()) {
        // Only an integer 1 grants the right; null, a text "1" or another number does not.
        const QVariant v = q.value(r.column);
        if (v.typeId() == QMetaType::LongLong && v.toLongLong() == 1)
            out.insert(r.column);
    }
    return out;
}

bool saveRights(Database& db, const QString& name, const QSet<QString>& granted)
{
    if (name == kSuperUser)
        return false;
    QStringList sets;
    QVariantMap params;
    // Column names cannot be bound as parameters, so they go into the text, and they come from the
    // catalogue alone. Each catalogue column is set, giving a list like "a = 1,b = 0": a right
    // missing from granted is withdrawn, and a name unknown to the catalogue is ignored.
    for (const RightInfo& r : rightsCatalogue())
        sets << QStringLiteral("%1 = %2").arg(r.column, granted.contains(r.column) ? QStringLiteral("1") : QStringLiteral("0"));
    params.insert(QStringLiteral(":czy"), name);
    Transaction t(db);
    const int n = execSql(db, QStringLiteral("update pass set %1 where czy = :czy").arg(sets.join(u',')), params);
    // n is 0 when no row has this name any more, so the count is tested before the commit.
    requireChanged(n, QStringLiteral("操作员【%1】已不存在！").arg(name));
    t.commit();
    return true;
}

} // namespace zorvik
