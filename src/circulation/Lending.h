#pragma once

#include "catalogue/ItemOperations.h"
#include "readers/ReaderChoice.h"

#include <QDate>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

namespace zorvik {

class Database;
class SearchCondition;

// One condition of an item search grid: the caption in the condition box, the
// column it searches and the input it takes.
struct PickerCondition {
    enum Input { Text, Number, DateRange };
    QString caption;
    QString column;
    Input input = Text;
    bool money = false;
    QString missingPrompt; // number input left empty
};

// Everything that tells the book lending desk and its pickers from the
// periodical ones: the tables through ItemTables, the reader caller, the
// window names, and every text.
struct LendingKind {
    const ItemTables* tables = nullptr;
    ReaderCaller caller = ReaderCaller::LentBook;
    uint8_t* lossPickFlag = nullptr;     // BookPickForBookLost: 1 the pickers serve the loss form
    QString gridKind;                    // fieldshow table of the search grid: "book"

    // Desk.
    QString deskName;       // "Tfrmlentbook"
    QString deskCaption;    // "图书借阅"
    QString keyField;       // "Edtsearchbookid"
    QString keyLabel;       // "图书编号/ISBN号/书名首拼"
    QString itemGroup;      // "本次欲借图书"
    QString lendButton;     // "BtnLentBook"
    QString searchButton;   // "BtnBookInfo"
    QString searchHint;     // "查找图书资料"
    QString clearButton;    // "BtnClearBookInfo"
    QString clearHint;      // "清掉当前表格内的图书资料"
    QStringList columns;    // the seven captions of LV1
    QList<int> widths;
    QSize deskSize;

    // Pickers.
    QString gridName;       // "Tfrmlentbookselect"
    QString gridCaption;    // "图书查询系统"
    QString gridHint;
    QString pickName;       // "Tfrmlentbook_bookinfo"
    QString pickCaption;    // "请选取图书 (按Esc键退出)"
    QString pickGroup;
    QString pickHint;
    QStringList pickColumns;
    QList<int> pickWidths;
    QSize pickSize;
    QVector<PickerCondition> conditions;

    // Messages of the desk.
    QString emptyKey;         // Enter with no item key
    QString noReaderAdd;      // adding without a reader
    QString noReaderSearch;   // the search grid without a reader
    QString statusRefusalEnd; // "”状态，暂时不能借书！"
    QString notFound;
    QString notInLibrary;     // "该图书处于“%1”状态，请另选！"
    QString duplicate;        // "该图书已经在欲借书栏内了！"
    QString limitOut;         // N >= L, with S = 0: %1 N, %2 L
    QString pickLimitOut;     // the same in the pick list, worded apart for periodicals
    QString limitListed;      // N = 0: %1 L, %2 S
    QString limitBoth;        // %1 L, %2 S, %3 N
    QString confirmNoReader;
    QString confirmEmpty;
    QString confirmNoneTicked;
    QString confirmOverLimit;      // N = 0: %1 S
    QString confirmOverLimitOpen;  // %1 N, %2 S, %3 L
    QString question;         // %1 the reader's name, %2 S, %3 P
    QString success;
    QString goneAtConfirm;    // %1 title
    QString goneTitle;        // "请另选！"
    QString emptyToSelect;    // popup on an empty list
    QString emptyToCancel;
    // Messages of the pickers.
    QString gridEmpty;        // "表格内没有可选择的图书资料！"
    QString gridDuplicate;    // "所选择的图书已经在欲借书栏内了！"
    QString pickNotInLibrary; // %1 title, %2 status
};
const LendingKind& bookLending();
const LendingKind& qikanLending();

// An item as the lookup and the pickers hand it to the desk.
struct LendItem {
    QString number, title, isbn, author, shelf, status;
    qint64 priceCents = 0;
};
inline const QString kInLibrary = QStringLiteral("在馆");
inline const QString kLent = QStringLiteral("借出");
inline const QString kReaderNormal = QStringLiteral("正常");

// The items whose number or ISBN equals the key, or whose title initials hold
// it (literally, ASCII case ignored), in insertion order.
QVector<LendItem> lookupLendItems(Database& db, const LendingKind& k, const QString& key);

// The reader's open loans of the kind (by the reader's index).
int openItemLoans(Database& db, const LendingKind& k, const QString& dzbh);

// The loan rule of a reader category for the kind; found is false when the
// category has no row or no limit, which nothing may read as 0.
struct LoanRule {
    bool found = false;
    int limit = 0;
    int days = 0;
};
LoanRule loanRule(Database& db, const LendingKind& k, const QString& category);
// missingCategoryText(category) of readers/ReaderChoice.h refuses a rule not found.

// The due date of an item lent today under the rule.
QString dueDate(const QDate& day, const LoanRule& rule);

// Adding one more item: N open loans, S ticked rows, L the limit. Empty when
// N + S < L, else the message that refuses, as worded where it is added (the
// desk and the search grid share their wording).
enum class LimitPlace { Desk, PickList };
QString addLimitRefusal(const LendingKind& k, int open, int ticked, int limit, LimitPlace place = LimitPlace::Desk);
// Confirming S ticked rows: empty when N + S <= L.
QString confirmLimitRefusal(const LendingKind& k, int open, int ticked, int limit);
// "读者〖name〗处于“status”状态，暂时不能借书！"
QString readerStatusRefusal(const LendingKind& k, const QString& name, const QString& status);

// One ticked row of the desk at confirmation.
struct LoanLine {
    QString number;
    QString title; // for the message
    QString due;   // yyyy-mm-dd as listed
};

// What a lending did. Nothing is stored unless refusal is None.
struct LendOutcome {
    enum Refusal { None, ReaderGone, ReaderNotNormal, ItemGone };
    Refusal refusal = None;
    QString message;
    int index = -1; // the line that refused
    bool ok() const { return refusal == None; }
};

// Lends the lines to the reader in one transaction: the reader re-read by
// number (gone or not "正常" refuses), each item "在馆" → "借出" with its
// times lent + 1 and a loan row, the reader's counters + S and last loan date,
// one lending-statistics row of S, lenttemp emptied. A database error is
// thrown after the rollback.
LendOutcome lendItems(Database& db, const LendingKind& k, const QString& dzbh, const QVector<LoanLine>& lines,
                      const QDate& day, const QString& operatorName);

// One grid search: the condition chosen (index into k.conditions), the text
// comparison (0 contains, 1 equals, 2 differs), the number operator (index
// into SearchCondition::operators(), 1 to 6) and the values. Returns the
// prompt to show instead when a number is missing, or "" when built.
enum class PickerTextMode { Contains, Equals, Differs };
QString buildPickerCondition(const LendingKind& k, int condition, PickerTextMode mode, const QString& text,
                             int numberOperator, const QString& number, const QDate& from, const QDate& to,
                             SearchCondition* out);
// The grid's statement without condition.
QString pickerGridBase(const LendingKind& k);

} // namespace zorvik
