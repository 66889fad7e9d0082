/*
 * Checks that an operator row whose stored password is NULL, empty or a blank opens for no typed
 * text, at login or in a password change. Each stored value is paired with each typed one, and the
 * row is read back after every refused change.
 */
#include "app/OperatorLogin.h"
#include "app/Operators.h"
#include "shared/PasswordCipher.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

class OperatorPasswords : public zorvik_test::Fixture {};

// An operator row written by an outside tool with no password: no typed text
// opens it, at login and lock screen (one check) or in the password change.
TEST_F(OperatorPasswords, AnEmptyOrNullStoredPasswordMatchesNothing)
{
    const QString name = QStringLiteral("张三");
    const QString typed[] = {QString(), QStringLiteral(" "), QStringLiteral("\t\x01"), QStringLiteral("x")};
    const QVariant stored[] = {QVariant(), QString(), QStringLiteral(" ")};
    for (const QVariant& pwd : stored) {
        // Clearing the row first leaves one row for the name, so the checks and the read-back see
        // only the value under test.
        exec(QStringLiteral("delete from pass where czy = :c"), {{QStringLiteral("c"), name}});
        exec(QStringLiteral("insert into pass (czy, pwd) values (:c, :p)"), {{QStringLiteral("c"), name}, {QStringLiteral("p"), pwd}});
        for (const QString& t : typed) {
            const std::string what = "stored " + pwd.toString().toStdString() + (pwd.isNull() ? "NULL" : "") +
                                     ", typed '" + t.toStdString() + "'";
            EXPECT_FALSE(operatorPasswordMatches(dm().FDCon1, name, t, CipherPassPhrase)) << what;
            EXPECT_EQ(changeOwnPassword(dm().FDCon1, name, t, QStringLiteral("new"), QStringLiteral("new"), CipherPassPhrase),
                      PasswordChange::WrongOldPassword) << what;
            // A refused change must leave the stored value as it was, not enciphered anew.
            EXPECT_EQ(scalar(QStringLiteral("select pwd from pass where czy = :c"), {{QStringLiteral("c"), name}}), pwd) << what;
        }
    }
    // Even correctly enciphered empty text does not match empty typed text.
    EXPECT_FALSE(passwordMatches(QString(), encipherPassword(QString(), CipherPassPhrase), CipherPassPhrase));
}

} // namespace
