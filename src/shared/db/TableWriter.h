#pragma once

#include <QString>
#include <QVariantMap>

namespace zorvik {

class Database;

// Appends rows to the tables written "through a table object" and reads and
// edits the single settings row. Field and table names come from the code;
// values are always bound.
class TableWriter {
public:
    explicit TableWriter(Database& db) : db_(db) {}

    // Appends one row with the given fields; returns its id.
    qint64 append(const QString& table, const QVariantMap& fields);

    // The settings row.
    QVariantMap readSettings();
    // Updates the named columns of the settings row; a missing row is an error.
    void updateSettings(const QVariantMap& fields);

private:
    Database& db_;
};

// True for a plain identifier (letters, digits, underscore): the only names
// that may enter statement text.
bool isIdentifier(const QString& name);

} // namespace zorvik
