#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zorvik {

class Database;
class TDM;

// Compacts the open database in place (VACUUM) after finishing every open
// statement, the shared queries and those of open windows alike. Throws
// DbError; a failed compaction leaves the file as it was and the connection
// usable.
void compactDatabase(TDM& dm);
// Its first half, on the interface thread (the grids' queries belong to it):
// every statement finished, so that the connection's vacuum() can follow on
// any one thread.
void prepareCompaction(TDM& dm);

// One check box of the clearing window and what it deletes.
struct ClearItem {
    QString box;        // the check box's name
    QString caption;
    QStringList tables; // emptied or cleared, in this order
    QString dateColumn; // clearing by date: the row's date
    QString stateColumn; // and, where set, the state the row must have
    QString stateValue;
};

// The history cleared by date and the base tables emptied whole, each in the
// order the deletions run.
const std::vector<ClearItem>& historyClearItems();
const std::vector<ClearItem>& baseClearItems();

// Reports the number of items of the list handled so far, chosen or not.
using ClearProgress = std::function<void(int)>;

// Deletes, for every chosen item in list order, the rows whose date lies from
// `from` to `to` (both included), in one transaction (an open one is joined).
// Returns the rows deleted. Throws DbError after rolling everything back.
int clearHistory(Database& db, const QSet<QString>& chosenBoxes, const QDate& from, const QDate& to,
                 const ClearProgress& progress = {});
// Empties the tables of every chosen item in list order, in one transaction.
int clearBaseTables(Database& db, const QSet<QString>& chosenBoxes, const ClearProgress& progress = {});

} // namespace zorvik
