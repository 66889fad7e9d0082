#pragma once

#include <QString>

namespace zorvik {

// The installation's secrets and addresses, kept in "zorvik.ini" beside the
// program (owner-only permissions), never in the database.
struct InstallSettings {
    QString databasePassword;   // 12 characters
    QString cipherPassPhrase;   // 8 digits
    QString initialPassword;    // 3 digits, the super user's first password
    QString lookupAddress1;
    QString lookupAddress2;
    QString icPorts[8];         // device of COM1 .. COM8

    static QString fileName() { return QStringLiteral("zorvik.ini"); }
    static QString defaultInitialPassword() { return QStringLiteral("123"); }

    // Reads the file; false with a reason when it is missing or incomplete. A
    // file other users could read is made owner-only first, and *warning
    // (when given) says so.
    static bool load(const QString& path, InstallSettings* out, QString* error, QString* warning = nullptr);
    // Writes a new file with fresh random secrets; never replaces one.
    static bool createNew(const QString& path, InstallSettings* out, QString* error);

    // The settings read at start (program folder); tests replace them.
    static const InstallSettings& current();
    static void setCurrent(const InstallSettings& s);
};

} // namespace zorvik
