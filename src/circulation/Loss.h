#pragma once

#include "catalogue/ItemOperations.h"
#include "circulation/Lending.h"

#include <QDate>
#include <QString>

namespace zorvik {

class Database;

// A loss as the loss form confirms it: the reader, the item with the texts
// the fine row keeps, the fine, and the way of payment (wayGiven false while
// the form's way box is disabled, which leaves the loss row's way NULL).
struct LossEntry {
    QString reader;      // dzbh
    QString item;        // tsbh / qkbh
    QString title;       // for the fine row and the refusal
    QString readerName;  // for the refusal
    QString isbn, author;
    QString price;       // the form's price text
    qint64 fineCents = 0;
    bool wayGiven = false;
    QString way;         // trimmed
};

// What the loss form shows of an item beyond the lookup's columns.
struct LossItemDetails {
    QString publisher, classNumber, category, attachment; // cbs, flh, tslb / flmc, fujian
};
// The item of that number (the first by id) with its details; false when
// there is none. A null item reads the details only.
bool readLossItem(Database& db, const ItemTables& t, const QString& categoryColumn, const QString& number,
                  LendItem* item, LossItemDetails* details);

// "读者〖name〗没有借过《title》这本书！" / "…这本期刊！"
QString noOpenLoanText(const ItemTables& t, const QString& readerName, const QString& title);

// The loss's question: "读者“name” 遗失图书《title》，\r\r罚款：fine元，罚金支付方式为【way】，确定吗？",
// or "…罚款：fine元 吗？" when no way is paid (a fine of 0).
QString lossQuestion(const ItemTables& t, const QString& readerName, const QString& title, const QString& fine,
                     const QString& way);

// Whether the reader has the item on an open loan ("未还", not written off).
bool hasOpenLoan(Database& db, const ItemTables& t, const QString& reader, const QString& item);

// Registers the loss in one transaction (an open one is joined): on the
// reader's open loan of the item with the lowest id, a loss row with that
// loan's dates, a fine row when the fine is above 0, the item "遗失", that
// loan "遗失" and written off, the reader's current loans - 1 and, for
// "从押金里扣", the deposit less the fine (it may fall below zero). No open
// loan, or a reader update that does not change exactly one row, throws a
// DbError after the rollback.
void registerLoss(Database& db, const ItemTables& t, const LossEntry& e, const QDate& day, const QString& operatorName);

} // namespace zorvik
