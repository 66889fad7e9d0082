#pragma once

#include <QString>
#include <QStringList>

namespace zorvik {

class Database;

// The tables that record what happened under a reader number: deposit
// movements, fines, loans, losses and lending statistics.
const QStringList& readerHistoryTables();

// A statement that yields a row when a history table still holds the number
// given as `placeholder` (":n", "?1").
QString readerHistorySql(const QString& placeholder);

// A card return deletes the reader and keeps its deposit movements, and a
// reissued IC card brings the same number back. Such a number, held by no
// reader but still in the history, is given to no other reader: every save
// and delete by number would take the departed reader's records along.
bool departedReaderNumber(Database& db, const QString& number);
QString departedNumberText(const QString& number);
// The import's text after "第N行".
QString departedNumberRowTail();

} // namespace zorvik
