/*
 * Changes a reader's deposit, status or number, and removes the reader when the card is returned.
 * Each public function that writes opens its own transaction, and requireChanged stops it before
 * the commit when the reader's row is gone. The functions that word a message or work out a status
 * touch no database, so a window can use them around the write. Amounts travel as whole cents and
 * become decimal numbers where they are bound to SQL.
 */
#include "readers/ReaderAccounts.h"

#include "shared/DepartedReaders.h"
#include "shared/Environment.h"
#include "shared/db/Query.h"
#include "shared/db/Transaction.h"

#include <iterator>

namespace zorvik {

namespace {
// These are values of reader.zt. The first two are also action names, which lets statusTransition
// return the action itself as the new status.
const QString kLost = QStringLiteral("挂失");
const QString kSuspended = QStringLiteral("停用");
const QString kNormal = QStringLiteral("正常");

// Relies on the caller's transaction, so that the row stands or falls with the change it records.
// The reader's name, sex, category and department are copied from the window's data, not read
// again from the reader table.
void addMovement(Database& db, const AccountReader& r, qint64 cents, const QString& operatorName, const QDate& day,
                 const QVariant& remark)
{
    requireChanged(execSql(db,
                           QStringLiteral("insert into chongzhi (czrq, dzbh, dzxm, dzxb, dzlb, dzbm, czje, czjsr, shuming) "
                                          "values (:d, :n, :xm, :xb, :lb, :bm, round(:je, 2), :op, :sm)"),
                           {{QStringLiteral("d"), day.toString(Qt::ISODate)},
                            {QStringLiteral("n"), r.dzbh},
                            {QStringLiteral("xm"), r.dzxm},
                            {QStringLiteral("xb"), r.dzxb},
                            {QStringLiteral("lb"), r.dzlb},
                            {QStringLiteral("bm"), r.dzbm},
                            {QStringLiteral("je"), fromCents(cents)},
                            {QStringLiteral("op"), operatorName},
                            {QStringLiteral("sm"), remark}}),
                   QStringLiteral("押金充退记录没有写入！"));
}

// Leaves the sentence open; the caller appends the ending that suits the refused action.
QString alreadyText(const QString& status) { return QStringLiteral("该读者状态已经是“") + status + QStringLiteral("”状态下"); }
} // namespace

QString readerGoneText(const QString& number)
{
    return QStringLiteral("读者〖") + number + QStringLiteral("〗不存在，可能已被其它客户端删除！");
}

qint64 changeDeposit(Database& db, const AccountReader& reader, qint64 amountCents, const QString& operatorName,
                     const QDate& day)
{
    Transaction t(db);
    const QVariantMap number{{QStringLiteral("n"), reader.dzbh}};
    QVariantMap p = number;
    p.insert(QStringLiteral("je"), fromCents(amountCents));
    // The sum is made in the database, so a top-up saved by another client meanwhile is not
    // overwritten by the balance the window showed. A null balance counts as 0: null plus 2000
    // cents gives 20.00.
    requireChanged(execSql(db, QStringLiteral("update reader set syyj=round(coalesce(syyj, 0) + :je, 2) where dzbh=:n"), p),
                   readerGoneText(reader.dzbh));
    addMovement(db, reader, amountCents, operatorName, day, QVariant());
    // Read back inside the transaction, because the stored balance may differ from the one shown
    // plus this amount.
    const qint64 balance = toCents(scalar(db, QStringLiteral("select syyj from reader where dzbh=:n"), number).toDouble());
    t.commit();
    return balance;
}

// Refusals are tested first, and what passes them gets a status. 挂失 on a reader who is 停用 gives
// 挂失, and 启用 on a reader who is 挂失 gives 正常; 解除挂失 on a reader who is 停用 is refused.
StatusTransition statusTransition(const QString& current, const QString& action)
{
    if ((action == kLost || action == kSuspended) && action == current)
        return {{}, alreadyText(current) + QStringLiteral("！")};
    if (action == QStringLiteral("解除挂失") && (current == kNormal || current == kSuspended))
        return {{}, alreadyText(current) + QStringLiteral("，不能解除挂失！")};
    if (action == QStringLiteral("启用") && current == kNormal)
        return {{}, alreadyText(current) + QStringLiteral("，不能进行启用！")};
    return {action == kLost || action == kSuspended ? action : kNormal, {}};
}

// Writes the status as given. Whether the change is allowed is for statusTransition to say
// beforehand.
void setReaderStatus(Database& db, const QString& number, const QString& status)
{
    Transaction t(db);
    requireChanged(execSql(db, QStringLiteral("update reader set zt=:zt where dzbh=:n"),
                           {{QStringLiteral("zt"), status}, {QStringLiteral("n"), number}}),
                   readerGoneText(number));
    t.commit();
}

// The text checks come first and need no query. A number in use answers Taken even if it would
// also count as departed, since the departed check runs last. Done here means only that the number
// is free.
NumberChange checkNewReaderNumber(Database& db, const QString& newNumber)
{
    if (newNumber.isEmpty())
        return NumberChange::Empty;
    // A number with an apostrophe could not be saved again in the editor.
    if (newNumber.contains(u'\''))
        return NumberChange::Quote;
    const qint64 taken =
        scalar(db, QStringLiteral("select count(*) from reader where dzbh=:n"), {{QStringLiteral("n"), newNumber}}).toLongLong();
    if (taken > 0)
        return NumberChange::Taken;
    return departedReaderNumber(db, newNumber) ? NumberChange::Departed : NumberChange::Done;
}

QString numberChangeText(NumberChange refusal, const QString& newNumber)
{
    switch (refusal) {
    case NumberChange::Empty:
        return QStringLiteral("请填写要更换的新读者编号！");
    case NumberChange::Quote:
        return QStringLiteral("读者编号中不能出现引号！");
    case NumberChange::Taken:
        return QStringLiteral("新读者编号【") + newNumber + QStringLiteral("】已经在读者库中启用，请重新填写！");
    case NumberChange::Departed:
        return departedNumberText(newNumber);
    case NumberChange::Done:
        break;
    }
    return {};
}

// Empty and Quote share the general title. Done would get it too, so ask for a title only when
// there is a refusal.
QString numberChangeTitle(NumberChange refusal)
{
    if (refusal == NumberChange::Taken)
        return QStringLiteral("此读者编号已启用！");
    return refusal == NumberChange::Departed ? QStringLiteral("此读者编号不能使用！") : QStringLiteral("提醒");
}

namespace {
// The selection scratch table and the names copied into movements stay.
const char* const kReaderNumberTables[] = {"reader",  "chongzhi",  "fakuan",    "lentbook",
                                           "lentqikan", "lostbook", "lostqikan", "readerlent_tj"};
} // namespace

// The total for a progress display, taken from the array so that it follows when a table is added
// there; now 8.
int readerNumberTables() { return int(std::size(kReaderNumberTables)); }

NumberChange changeReaderNumber(Database& db, const QString& oldNumber, const QString& newNumber,
                                const std::function<void(int)>& tableDone)
{
    Transaction t(db);
    // Repeated inside the transaction because the number may have been taken since the window
    // checked it. A refusal returns before anything is written.
    const NumberChange check = checkNewReaderNumber(db, newNumber);
    if (check != NumberChange::Done)
        return check;
    const QVariantMap p{{QStringLiteral("new"), newNumber}, {QStringLiteral("old"), oldNumber}};
    int done = 0;
    for (const char* table : kReaderNumberTables) {
        // A table name cannot be a bound parameter, so it is spliced in from the fixed list; both
        // numbers are bound.
        const int n = execSql(db, QStringLiteral("update %1 set dzbh=:new where dzbh=:old").arg(QLatin1String(table)), p);
        // Only the reader row has to exist. The other tables may hold nothing for this reader, and
        // 0 changed rows is normal there.
        if (qstrcmp(table, "reader") == 0)
            requireChanged(n, readerGoneText(oldNumber));
        // Called before the commit, so even the last count does not yet mean that the change is
        // stored.
        if (tableDone)
            tableDone(++done);
    }
    t.commit();
    return NumberChange::Done;
}

// Names only the kinds that are still out: 2 books and 0 periodicals give the books text, and 0 of
// both give an empty string, meaning no refusal.
QString openLoanRefusal(const QString& number, const QString& name, const OpenLoans& open)
{
    const QString who = QStringLiteral("读者〖") + number + QStringLiteral("〗，【") + name + QStringLiteral("】还有：");
    if (open.books > 0 && open.qikan > 0)
        return who + QString::number(open.books) + QStringLiteral("本图书、") + QString::number(open.qikan)
            + QStringLiteral("本期刊 未还，\r\r请先归还再退卡！");
    if (open.books > 0)
        return who + QString::number(open.books) + QStringLiteral("本图书未还，\r\r请先归还图书再退卡！");
    if (open.qikan > 0)
        return who + QString::number(open.qikan) + QStringLiteral("本期刊未还，\r\r请先归还期刊再退卡！");
    return {};
}

// The sign of amountCents picks the wording, refund above 0 and arrears otherwise. That is why it
// suits non-zero amounts only.
QString cardReturnRemark(const CardReturn& c)
{
    const QString who = QStringLiteral("读者〖") + c.reader.dzbh + QStringLiteral("〗，【") + c.reader.dzxm + QStringLiteral("】退卡，");
    const QString what = c.amountCents > 0 ? QStringLiteral("退还押金【") : QStringLiteral("因欠押金，故补交押金【");
    return who + what + c.amountText + QStringLiteral("】元，退卡后该读者所有相关资料被删除");
}

OpenLoans returnCard(Database& db, const CardReturn& c, const QString& operatorName, const QDate& day)
{
    Transaction t(db);
    // Deleting an open loan would leave its item lent with no loan.
    const OpenLoans open = openLoans(db, c.reader.dzbh);
    if (open.books > 0 || open.qikan > 0)
        return open;
    // The movement is seen from the deposit, so the sign turns: 5000 cents paid out are recorded
    // as -50.00, and arrears of -300 paid in as 3.00.
    if (c.amountCents != 0)
        addMovement(db, c.reader, -c.amountCents, operatorName, day, cardReturnRemark(c));
    const QVariantMap p{{QStringLiteral("n"), c.reader.dzbh}};
    for (const char* table : {"fakuan", "lentbook", "lentqikan", "lostbook", "lostqikan", "readerlent_tj"})
        execSql(db, QStringLiteral("delete from %1 where dzbh=:n").arg(QLatin1String(table)), p);
    // The reader row goes last and must exist. If another client removed it, the error comes
    // before the commit of the deletions above.
    requireChanged(execSql(db, QStringLiteral("delete from reader where dzbh=:n"), p), readerGoneText(c.reader.dzbh));
    t.commit();
    return open;
}

} // namespace zorvik
