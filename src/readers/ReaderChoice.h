#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

namespace zorvik {

class Database;

// The twelve windows that take a reader through the reader choosers, in the
// order the choosers test their flags.
enum class ReaderCaller {
    LentBook,
    XujieBook,
    HuanBook,
    LentQikan,
    XujieQikan,
    HuanQikan,
    BookLost,
    QikanLost,
    Yajin,
    Zhuangtai,
    IdChange,
    Tuika,
};

enum class ReaderCallerItems { Book, Qikan, None };

// One caller as both choosers and the caller's key lookup see it.
struct ReaderCallerInfo {
    ReaderCaller caller;
    QString window;         // class and objectName of the caller window
    uint8_t* selectFlag;    // ReaderSelectFor...
    uint8_t* pickFlag;      // ReaderPickFor...
    ReaderCallerItems items; // book or periodical callers show Lbllimit_bs
    QString emptyPrompt;    // Enter with no key typed
    bool idleIsKey;         // the idle text is looked up like any key
    QString noMatch;        // the lookup found no reader
    QString noPhoto;        // double click on an empty photo
    // After the search dialog / after the pick list.
    bool searchResetsKey;
    QString searchFocus;    // control focused after the search dialog, may be empty
    QString pickFocus;      // control focused after the pick list, may be empty
    bool lossForm;          // the loss steps after the search dialog
    bool openLoanLine;      // the open-loan message into Lblhackinfo
    bool balanceIntoAmount; // Edtyajin := the balance
    bool stopsAfterPick;    // the lookup stops once the pick list closes
    QString refusal;        // pick list: end of the refusal of a reader not "正常"
    bool isAccount() const { return items == ReaderCallerItems::None; }
};

const QVector<ReaderCallerInfo>& readerCallers();
const ReaderCallerInfo& readerCaller(ReaderCaller caller);
// Zeroes the twelve flags of one chooser.
void clearReaderSelectFlags();
void clearReaderPickFlags();

// A reader as the choosers write it into a caller.
struct ChosenReader {
    qint64 id = 0;
    QString dzbh, dzxm, dzxb, zt, dzlb, lxdh, dzbm, regdate, zhjsrq, picType;
    qint64 bcjs = 0, ljjs = 0, cqcs = 0;
    qint64 syyjCents = 0;
    QByteArray photo;
};

// The readers whose number or name initials equal the key (a parameter), in
// the order the database returns them.
QVector<ChosenReader> readersByKey(Database& db, const QString& key);
// The reader of that row id; false when it is gone.
bool readerById(Database& db, qint64 id, ChosenReader* reader);

// Limit and loan days of a category for one item kind; not found, 0 days and
// an empty limit when the category is gone (or for an account caller).
struct CategoryLoanRule {
    bool found = false;
    QString limit; // ts_limit_bs / qk_limit_bs as text
    int days = 0;  // ts_limit_ts / qk_limit_ts
};
CategoryLoanRule categoryLoanRule(Database& db, const QString& category, ReaderCallerItems items);
// "读者类别“category”不存在，请检查读者类别设置！"
QString missingCategoryText(const QString& category);

// Loans "未还" not written off by a loss.
struct OpenLoans {
    int books = 0;
    int qikan = 0;
};
OpenLoans openLoans(Database& db, const QString& dzbh);
// "读者【name】未还图书N本，期刊M本"
QString openLoanMessage(const QString& name, const OpenLoans& loans);

} // namespace zorvik
