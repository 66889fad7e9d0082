#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

namespace zorvik {

class Database;

// The ledger's rows: every fine with its reader's name, sex, category and
// department; a fine whose reader is gone is not listed.
QString fineListSelect();
QString fineListOrder(); // newest first
// The columns the ledger's tree groups by, and a leaf's condition on one.
QStringList fineGroupColumns(); // fakuan.zllb, fakuan.fkyy, fakuan.fjzf
QString fineLeafCondition(const QString& column); // "<column>=:leaf"
// The ledger's count and sums, whole and per leaf, are kept by the database.
void keepFineListTotals();

// An empty text goes into a fine or loss row as NULL.
inline QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

inline const QString kFineDeferred = QStringLiteral("以后再罚");
inline const QString kFineFromDeposit = QStringLiteral("从押金里扣");
inline const QString kFineCash = QStringLiteral("现金支付");
// The ways a fine is paid, in the order every list of them shows.
inline QStringList fineWays() { return {kFineFromDeposit, kFineCash, kFineDeferred}; }

// A deferred fine as the ledger shows it, and what was received for it.
struct FineCollection {
    qint64 id = 0;
    QString reader;        // dzbh
    QString item;          // zlid
    QString reason;        // fkyy
    qint64 dueCents = 0;   // the fine as recorded
    qint64 receivedCents = 0;
    QString way;           // kFineFromDeposit or kFineCash
};

// Collects a deferred fine in one transaction: the fine gets the amount
// received, the way, the day and the operator; the deposit pays when the way
// says so; the loss row of a loss fine follows. A fine no longer deferred
// (already collected elsewhere) is refused with a DbError and nothing changes.
void collectFine(Database& db, const FineCollection& c, const QString& operatorName, const QDate& day);

// Deletes the fines by id in one transaction; each must still exist.
void deleteFines(Database& db, const QVector<qint64>& ids);

} // namespace zorvik
