#pragma once

#include "circulation/DeskLoans.h"
#include "readers/ReaderChoice.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zorvik {

class Database;

// What tells the book return desk from the periodical one: the tables, the
// reader caller, the window names and every text.
struct ReturnKind {
    const ItemTables* tables = nullptr;
    ReaderCaller caller = ReaderCaller::HuanBook;
    bool booksFirst = true; // Lblhackinfo names the desk's own kind first

    QString deskName;     // "Tfrmhuanbook"
    QString caption;      // "图书归还"
    QString itemGroup;    // "本次欲归还图书"
    QString itemField;    // "Edtsearchbookid"
    QString itemLabel;
    QString itemHint;
    QString returnButton; // "BtnReturnBook"
    QStringList columns;  // the nine captions of LV1
    QList<int> widths;

    QString chooserName;  // "Tfrmhuanbook_select_book"
    QString chooserCaption;
    QString chooserGroup;
    QString chooserHint;
    QStringList chooserColumns;
    QList<int> chooserWidths;

    QString noLoans;        // "该读者没有借过图书！"
    QString itemNotLent;    // "该图书未借出或已归还！"
    QString noReader;
    QString emptyList;
    QString noneChecked;
    QString emptyToSelect;  // "全选" / "全清" on an empty list
    QString emptyToCancel;
    QString questionStart;  // "归还图书【"
    QString success;
    QString fineReason;     // fakuan.fkyy
};
const ReturnKind& bookReturn();
const ReturnKind& qikanReturn();

inline const QString kReturnWayNeeded = QStringLiteral("请选择超期罚金支付方式！");
inline const QString kTotalCaption = QStringLiteral("【合计】");

// "读者【name】未还图书n本，未还期刊m本", the desk's kind first.
QString returnDeskLoanLine(const ReturnKind& k, const QString& name, const OpenLoans& open);

// An open loan found by the item-first lookup.
struct LoanMatch {
    QString loanDate, loanOperator, dzbh, readerName, department, number, title, isbn, attachment, dueDate;
};
// The open loans whose item number or ISBN / ISSN equals the text, or whose
// title initials hold it (ASCII case ignored), with their readers.
QVector<LoanMatch> openLoansByItem(Database& db, const ReturnKind& k, const QString& text);
// Its statement, with the parameters :t (the text) and :part (containsPattern
// of the text).
QString openLoansByItemSql(const ReturnKind& k);

// The listed loans with their fines at the kind's current rate.
QVector<DeskLoan> loansWithFines(Database& db, const ReturnKind& k, const QString& dzbh, const QDate& day);

// A return as the desk asks for it: the checked rows with the days and fines
// they showed.
struct ReturnRequest {
    QString dzbh;
    int listed = 0;           // loan rows in the list
    QVector<DeskLoan> checked;
    QString way;              // trimmed text of Cmbzffs
    QDate day;
    QString operatorName;
};

enum class ReturnRefusal { None, NoReader, EmptyList, NothingChecked, NoWay, LoanGone, ReaderGone };
struct ReturnOutcome {
    ReturnRefusal refusal = ReturnRefusal::None;
    QString message;
    bool ok() const { return refusal == ReturnRefusal::None; }
};

qint64 checkedFineCents(const QVector<DeskLoan>& checked);
// The checks before the question, in their order.
ReturnOutcome checkReturn(const ReturnKind& k, const ReturnRequest& r);
// "归还图书【k】本，超期罚款〖f〗元，罚金支付\r\r方式为【way】，确定吗？" or without fine.
QString returnQuestion(const ReturnKind& k, const ReturnRequest& r);

// The checked loans as the database holds them when the return is asked
// for: another window may have booked a listed loan lost, returned it or
// removed it since the list was read.
struct FreshReturn {
    QVector<DeskLoan> loans;   // the reader's open loans now, with fines
    QVector<DeskLoan> checked; // the checked loans still open as listed
    QStringList changed;       // for each other checked loan, what happened
};
FreshReturn refreshReturn(Database& db, const ReturnKind& k, const QString& dzbh, const QVector<DeskLoan>& checked,
                          const QDate& day);

// Returns the checked loans in one transaction, in order: each loan closed
// (it must still be open for the reader, as listed), the reader's counters
// and deposit, a fine row for a fined overdue loan, the item back in the
// library. A loan or reader no longer there refuses and nothing is written;
// a database error is thrown after the rollback.
ReturnOutcome returnLoans(Database& db, const ReturnKind& k, const ReturnRequest& r);

} // namespace zorvik
