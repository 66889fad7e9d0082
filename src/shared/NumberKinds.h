#pragma once

#include <QString>

namespace zorvik {

class Database;

// What a scanned or typed number names is decided exactly, in every window
// where a number is entered: a reader's number names that reader, an item's
// number that item, anything else nothing. A near match never counts.

// A reader's number, exactly:
bool isReaderNumber(Database& db, const QString& text);
// Some reader's number or name initials, as the reader lookup matches:
bool findsReader(Database& db, const QString& text);
// A number (or ISBN / ISSN) of the item table `items`, exactly; the table and
// column names come from the code's own fixed item tables, never from input.
bool isItemNumberIn(Database& db, const QString& items, const QString& numberColumn, const QString& isbnColumn,
                    const QString& text);

} // namespace zorvik
