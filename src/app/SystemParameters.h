#pragma once

#include <QImage>
#include <QString>

namespace zorvik {

class Database;

// The pages of the settings row; each save writes only its own columns.

// A refusal: the message and which field gets the focus (its objectName).
struct ParameterRefusal {
    QString message;
    QString field;
    bool ok() const { return message.isEmpty(); }
};

ParameterRefusal saveNames(Database& db, const QString& title, const QString& libraryName);

ParameterRefusal saveOtherParameters(Database& db, const QString& bookFine, const QString& qikanFine, bool exactSearch,
                                     bool backupHint);

struct NumberingInput {
    QString length; // as typed
    QString prefix;
    bool automatic = false;
};
// Books, periodicals, readers, in that order.
ParameterRefusal saveNumbering(Database& db, const NumberingInput rules[3]);
// The message for a length above 10 when its field is left; empty when fine.
QString lengthLeaveMessage(int kind, const QString& length);

// Writes the picture as pic/<name> (JPEG) and stores the name.
ParameterRefusal saveBackground(Database& db, const QImage& picture, const QString& fileName);
// The picture the settings name: the default for an empty name or "731".
QString backgroundPath(const QString& picpath);

void saveIcSettings(Database& db, bool on, int port, int speed);

} // namespace zorvik
