#pragma once

#include "shared/db/QueryModel.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace zorvik {

class Database;

// The reader grid's statement: every column of reader but the photo, which
// the grid never caches (the card print reads it itself).
const QString& readerListSelect();
// The same rows with every column, the photo included, from a statement that
// starts with readerListSelect().
QString withPhotos(const QString& listStatement);

// The reader lists' footer: the deposits and the three loan counters.
QVector<QueryModel::TotalField> readerFooterFields();
// The columns the reader tree's nodes filter on, and a node's condition.
QStringList readerNodeColumns();
QString readerNodeCondition(const QString& column);
// The reader lists' footers, of all readers and of each node, read from what
// the database keeps.
void keepReaderListTotals();

// A reader as the list showed it.
struct ListedReader {
    qint64 id = 0;
    QString number; // dzbh
    QString name;   // dzxm
};

// Why a delete did not run; index is the first reader that failed, in the
// given order. Nothing was deleted.
enum class ReaderRefusal { None, Missing, OpenBooks, OpenQikan };
struct ReaderCheck {
    ReaderRefusal refusal = ReaderRefusal::None;
    int index = -1;
    bool ok() const { return refusal == ReaderRefusal::None; }
};

// Deletes the readers (rows by id) after checking all of them: each must
// still exist and have no book or periodical loan "未还". The number's
// deposit, fine, loan, loss and lending-statistics rows go only when no other
// reader carries the number. All or nothing.
ReaderCheck deleteReaders(Database& db, const QVector<ListedReader>& readers);

// Loans "未还" of a reader number, by loan status alone.
struct OpenLoanCount {
    int books = 0;
    int qikan = 0;
};
OpenLoanCount countOpenLoans(Database& db, const QString& number);
int countFines(Database& db, const QString& number);

} // namespace zorvik
