#pragma once

#include "circulation/DeskLoans.h"
#include "readers/ReaderChoice.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zorvik {

class Database;

// What tells the book renewal desk from the periodical one.
struct RenewalKind {
    const ItemTables* tables = nullptr;
    ReaderCaller caller = ReaderCaller::XujieBook;
    bool booksFirst = true; // Lblhackinfo names the desk's own kind first

    QString deskName;     // "Tfrmxujiebook"
    QString caption;      // "图书续借"
    QString listGroup;    // "读者已借图书"
    QString hint;         // Lblhint
    QString renewButton;  // "BtnxujieBook"
    QStringList columns;  // the nine captions of LV1
    QList<int> widths;

    QString noLoans;         // "该读者没有借过图书！"
    QString itemWord;        // "图书" / "期刊": "图书《title》已经超期了…"
    QString noReader;
    QString emptyList;
    QString noneChecked;
    QString emptyToSelect;   // "全选" on an empty list
    QString emptyToUnselect; // "全清" on an empty list
    QString emptyToCancel;
    QString question;        // "确实要续借表格内选择的图书吗（共"
    QString success;
};
const RenewalKind& bookRenewal();
const RenewalKind& qikanRenewal();

// "未还图书n本，未还期刊m本", the desk's kind first.
QString renewalLoanLine(const RenewalKind& k, const OpenLoans& open);
// "图书《title》已经超期了，不能再续借！", and at the renewal "…请去除选择。"
QString overdueRenewalText(const RenewalKind& k, const QString& title, bool atRenewal);

struct RenewalRequest {
    QString dzbh;
    QString category;          // Lbldzlx as shown
    int listed = 0;            // rows in the list
    QVector<DeskLoan> checked; // in list order, with the days they showed
    QDate day;
    QString operatorName;
};

enum class RenewalRefusal {
    None,
    Overdue,
    NoReader,
    EmptyList,
    NothingChecked,
    NoCategory,
    NothingExtended,
    LoanGone,
    ReaderGone
};
struct RenewalOutcome {
    RenewalRefusal refusal = RenewalRefusal::None;
    QString message; // a refusal, or the success naming the loans left as they were
    bool ok() const { return refusal == RenewalRefusal::None; }
};

// The checks before the question, in their order: a checked overdue row
// first, then the reader, the list and the check marks.
RenewalOutcome checkRenewal(const RenewalKind& k, const RenewalRequest& r);

// The due date a renewal on the day gives: the day + the category's renewal
// days; invalid when the category or its renewal days are gone.
QDate renewedDueDate(Database& db, const RenewalKind& k, const QString& category, const QDate& day);
// A renewal never shortens a loan, so it moves only a due date before the
// renewed one (and one that is no date at all).
bool renewalMoves(const QString& dueDate, const QDate& renewed);
// The loans, in order, whose due dates a renewal to `renewed` would not move.
QVector<DeskLoan> loansNotMoved(const QVector<DeskLoan>& loans, const QDate& renewed);

// "确实要续借表格内选择的图书吗（共k本）？", the new due date, and how many of
// them it would leave as they are.
QString renewalQuestion(const RenewalKind& k, const RenewalRequest& r, const QDate& renewed, int notMoved);
// Nothing of the checked loans would move: the message naming their due dates.
QString nothingExtendedText(const RenewalKind& k, const QVector<DeskLoan>& kept);
// The success message, naming the checked loans that were not renewed.
QString renewedText(const RenewalKind& k, const QVector<DeskLoan>& kept);

// Renews the checked loans in one transaction: the category's renewal days
// read there (a category without them refuses), then per loan, in order, the
// loan still open as listed gets the renewal date and operator and the due
// date day + renewal days, the item's times lent + 1, the reader's total
// loans + 1 and one lending-statistics row of one item. A loan whose stored
// due date that would not move is left alone and counts nowhere; when none
// moves the renewal is refused. A refusal writes nothing; a database error is
// thrown after the rollback.
RenewalOutcome renewLoans(Database& db, const RenewalKind& k, const RenewalRequest& r);

} // namespace zorvik
