#pragma once

#include <QString>
#include <QStringList>

namespace zorvik {

class Database;

// The operator names of table pass in id order, as the login lists them.
QStringList operatorNames(Database& db);

// True when the operator exists and the typed password, trimmed, equals the
// deciphered stored one. The name is trimmed as the login trims it.
bool operatorPasswordMatches(Database& db, const QString& operatorName, const QString& typed,
                             const QString& passPhrase);

// True when the operator's stored password deciphers to the installation's
// initial password (the lock screen then reminds to change it).
bool operatorHasInitialPassword(Database& db, const QString& operatorName, const QString& passPhrase,
                                const QString& initialPassword);

// Creates the folders "backup" and "pic" in the program folder where missing;
// false with the system's reason when one cannot be made.
bool ensureProgramFolders(QString* error);

} // namespace zorvik
