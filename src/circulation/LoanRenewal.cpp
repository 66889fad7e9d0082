/*
 * Holds the settings and texts of the book and periodical renewal desks and carries out a renewal
 * for either. A RenewalKind, built once per desk, brings the tables and wording, so the same
 * functions serve both. checkRenewal judges a request from its own fields without the database,
 * and renewedDueDate turns the reader's category into the new due date. renewLoans runs both again
 * before it writes, so the result does not depend on what an earlier question showed. renewalMoves
 * decides which loans count, both for the preview in loansNotMoved and for the write.
 */
#include "circulation/LoanRenewal.h"

#include "circulation/Lending.h"
#include "readers/ReaderAccounts.h"

#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"

namespace zorvik {

namespace {
RenewalKind makeBook()
{
    RenewalKind k;
    k.tables = &bookTables();
    k.caller = ReaderCaller::XujieBook;
    k.booksFirst = true;
    k.deskName = QStringLiteral("Tfrmxujiebook");
    k.caption = QStringLiteral("图书续借");
    k.listGroup = QStringLiteral("读者已借图书");
    k.hint = QStringLiteral("如果图书借出超期，则不能续借！");
    k.renewButton = QStringLiteral("BtnxujieBook");
    k.columns = QStringList{QStringLiteral("借书日期"), QStringLiteral("借书经手人"), QStringLiteral("图书编号"),
                            QStringLiteral("ISBN号"),   QStringLiteral("图书名称"),   QStringLiteral("续借日期"),
                            QStringLiteral("应还日期"), QStringLiteral("超期天数"),   QStringLiteral("译作者")};
    // One width per caption in columns, in the same order; both lists must stay at nine entries.
    k.widths = {90, 78, 88, 96, 168, 80, 80, 78, 90};
    k.noLoans = QStringLiteral("该读者没有借过图书！");
    k.itemWord = QStringLiteral("图书");
    k.noReader = QStringLiteral("没有要续借图书的读者，无法办理续借手续！");
    k.emptyList = QStringLiteral("表格内没有要续借的图书！");
    k.noneChecked = QStringLiteral("请在表格内选择要续借的图书！");
    k.emptyToSelect = QStringLiteral("表格内没有要选择的图书！");
    k.emptyToUnselect = QStringLiteral("表格内没有要选择续借的图书！");
    k.emptyToCancel = QStringLiteral("表格内没有要取消的图书！");
    k.question = QStringLiteral("确实要续借表格内选择的图书吗（共");
    k.success = QStringLiteral("表格内所选图书续借成功！");
    return k;
}

// Starts from the book kind and overwrites its fields. A field added to makeBook must be set here
// too, or the periodical desk silently shows the book's text.
RenewalKind makeQikan()
{
    RenewalKind k = makeBook();
    k.tables = &qikanTables();
    k.caller = ReaderCaller::XujieQikan;
    k.booksFirst = false;
    k.deskName = QStringLiteral("Tfrmxujieqikan");
    k.caption = QStringLiteral("期刊续借");
    k.listGroup = QStringLiteral("读者已借期刊");
    k.hint = QStringLiteral("如果期刊借出超期，则不能续借！");
    k.renewButton = QStringLiteral("BtnxujieQikan");
    k.columns = QStringList{QStringLiteral("借阅日期"), QStringLiteral("借阅经手人"), QStringLiteral("期刊编号"),
                            QStringLiteral("ISSN号"),   QStringLiteral("期刊名称"),   QStringLiteral("续借日期"),
                            QStringLiteral("应还日期"), QStringLiteral("超期天数"),   QStringLiteral("主编")};
    k.widths = {90, 78, 88, 82, 140, 76, 76, 62, 80};
    k.noLoans = QStringLiteral("该读者没有借过期刊！");
    k.itemWord = QStringLiteral("期刊");
    k.noReader = QStringLiteral("没有要续借期刊的读者，无法办理续借手续！");
    k.emptyList = QStringLiteral("表格内没有要续借的期刊！");
    k.noneChecked = QStringLiteral("请在表格内选择要续借的期刊！");
    k.emptyToSelect = QStringLiteral("表格内没有要选择的期刊！");
    k.emptyToUnselect = QStringLiteral("表格内没有要选择续借的期刊！");
    k.emptyToCancel = QStringLiteral("表格内没有要取消的期刊！");
    k.question = QStringLiteral("确实要续借表格内选择的期刊吗（共");
    k.success = QStringLiteral("表格内所选期刊续借成功！");
    return k;
}
} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
// Initialisation of a local static is thread-safe since C++11.
const RenewalKind& bookRenewal()
{
    static const RenewalKind k = makeBook();
    return k;
}

const RenewalKind& qikanRenewal()
{
    static const RenewalKind k = makeQikan();
    return k;
}

// With 2 books and 1 periodical open, the book desk reads 未还图书2本，未还期刊1本 and the periodical desk
// has the two halves swapped.
QString renewalLoanLine(const RenewalKind& k, const OpenLoans& open)
{
    const QString books = QStringLiteral("未还图书") + QString::number(open.books) + QStringLiteral("本");
    const QString qikan = QStringLiteral("未还期刊") + QString::number(open.qikan) + QStringLiteral("本");
    return k.booksFirst ? books + QStringLiteral("，") + qikan : qikan + QStringLiteral("，") + books;
}

QString overdueRenewalText(const RenewalKind& k, const QString& title, bool atRenewal)
{
    return k.itemWord + QStringLiteral("《") + title + QStringLiteral("》已经超期了，不能再续借！") +
           (atRenewal ? QStringLiteral("请去除选择。") : QString());
}

RenewalOutcome checkRenewal(const RenewalKind& k, const RenewalRequest& r)
{
    // Stops at the first overdue row, so the message names one title even if several are late. A
    // loan due on the day itself has 0 overdue days and passes.
    for (const DeskLoan& l : r.checked)
        if (l.overdueDays > 0)
            return {RenewalRefusal::Overdue, overdueRenewalText(k, l.title, true)};
    if (r.dzbh.trimmed().isEmpty())
        return {RenewalRefusal::NoReader, k.noReader};
    if (r.listed == 0)
        return {RenewalRefusal::EmptyList, k.emptyList};
    if (r.checked.isEmpty())
        return {RenewalRefusal::NothingChecked, k.noneChecked};
    return {};
}

// The column name comes from the kind's tables and has to be put into the text, as SQL cannot bind
// a name; the category is bound as a value. With 30 renewal days, 2024-03-01 gives 2024-03-31.
QDate renewedDueDate(Database& db, const RenewalKind& k, const QString& category, const QDate& day)
{
    const QVariant days = scalar(db, QStringLiteral("select %1 from dzlb where lbmc = :c limit 1").arg(k.tables->renewDays),
                                 {{QStringLiteral("c"), category}});
    // An invalid value means no such category, a null one a category without renewal days. Both
    // give an invalid date, which renewLoans turns into NoCategory; without this test toInt would
    // yield 0 and the loan would fall due on the day itself.
    if (!days.isValid() || days.isNull())
        return {};
    return day.addDays(days.toInt());
}

bool renewalMoves(const QString& dueDate, const QDate& renewed)
{
    // The first ten characters drop a time part, if the stored text has one.
    const QDate due = QDate::fromString(dueDate.left(10), QStringLiteral("yyyy-MM-dd"));
    // The comparison is strict. For a renewed date of 2024-05-31, a loan due on 05-30 moves, while
    // one due on 05-31 or later does not. Empty or unreadable text counts as movable and so
    // receives a proper date.
    return !due.isValid() || due < renewed;
}

QVector<DeskLoan> loansNotMoved(const QVector<DeskLoan>& loans, const QDate& renewed)
{
    QVector<DeskLoan> kept;
    for (const DeskLoan& l : loans)
        if (!renewalMoves(l.dueDate, renewed))
            kept << l;
    return kept;
}

namespace {
QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// One line per loan left alone: "《title》应还日期为yyyy-mm-dd".
QString keptLines(const QVector<DeskLoan>& kept)
{
    QStringList lines;
    for (const DeskLoan& l : kept)
        lines << QStringLiteral("《") + l.title + QStringLiteral("》应还日期为") + l.dueDate.left(10);
    return lines.join(u'\r');
}
} // namespace

QString renewalQuestion(const RenewalKind& k, const RenewalRequest& r, const QDate& renewed, int notMoved)
{
    // k.question ends inside an open bracket, which is closed here after the count; changing
    // either text means changing both.
    QString q = k.question + QString::number(r.checked.size()) + QStringLiteral("本）？\r\r续借后应还日期为") +
                dateText(renewed) + QStringLiteral("。");
    if (notMoved > 0)
        q += QStringLiteral("\r其中") + QString::number(notMoved) + QStringLiteral("本的应还日期不早于此，不续借。");
    return q;
}

QString nothingExtendedText(const RenewalKind& k, const QVector<DeskLoan>& kept)
{
    return QStringLiteral("所选") + k.itemWord + QStringLiteral("续借不会推后应还日期，未办理续借！\r\r") + keptLines(kept);
}

QString renewedText(const RenewalKind& k, const QVector<DeskLoan>& kept)
{
    if (kept.isEmpty())
        return k.success;
    return k.success + QStringLiteral("\r\r以下") + k.itemWord + QStringLiteral("续借不会推后应还日期，未续借：\r") +
           keptLines(kept);
}

// Works loan by loan and counts the renewed ones in extended, while those left alone gather in
// kept for the final message. Every refusal after the transaction starts rolls back first, so a
// failure at the third loan also undoes the first two.
RenewalOutcome renewLoans(Database& db, const RenewalKind& k, const RenewalRequest& r)
{
    RenewalOutcome checked = checkRenewal(k, r);
    if (!checked.ok())
        return checked;
    const ItemTables& t = *k.tables;
    const QString today = dateText(r.day);

    Transaction tx(db);
    // Read inside the transaction and once for the whole request, so the checked loans share one
    // due date.
    const QDate renewed = renewedDueDate(db, k, r.category, r.day);
    if (!renewed.isValid()) {
        tx.rollback();
        return {RenewalRefusal::NoCategory, missingCategoryText(r.category)};
    }
    const QString due = dateText(renewed);
    // coalesce keeps two cases apart: an open loan with a null due date gives valid empty text,
    // and a loan that is not found gives no value.
    const QString stored = QStringLiteral("select coalesce(yhrq, '') from %1").arg(t.loans) + openLoanCondition(t);
    const QString renew = QStringLiteral("update %1 set xjrq = :day, xjjsr = :op, yhrq = :due").arg(t.loans) +
                          openLoanCondition(t);
    QVector<DeskLoan> kept; // with their stored due dates
    int extended = 0;
    TableWriter rows(db);
    for (const DeskLoan& l : r.checked) {
        // These three values fill openLoanCondition in both statements, so the select and the
        // update address the same loan.
        const QVariantMap loan{{QStringLiteral("id"), l.id},
                               {QStringLiteral("dzbh"), r.dzbh},
                               {QStringLiteral("number"), l.number}};
        const QVariant storedDue = scalar(db, stored, loan);
        if (!storedDue.isValid()) {
            tx.rollback();
            return {RenewalRefusal::LoanGone, loanGoneText(t, l.title)};
        }
        // Takes the stored due date in place of the listed one, so the message for a loan left
        // alone shows what the database holds.
        DeskLoan now = l;
        now.dueDate = storedDue.toString();
        // A renewal that moves no date is no renewal: it is not counted.
        if (!renewalMoves(now.dueDate, renewed)) {
            // A second renewal on the same day ends here, because the stored date already equals
            // the renewed one. No counter or statistics row is touched.
            kept << now;
            continue;
        }
        QVariantMap p = loan;
        p.insert(QStringLiteral("day"), today);
        p.insert(QStringLiteral("op"), r.operatorName);
        p.insert(QStringLiteral("due"), due);
        // Anything but one changed row means the open loan was not found as listed, so the whole
        // request is given up.
        if (execSql(db, renew, p) != 1) {
            tx.rollback();
            return {RenewalRefusal::LoanGone, loanGoneText(t, l.title)};
        }
        ++extended;
        execSql(db, QStringLiteral("update %1 set jccs = coalesce(jccs, 0) + 1 where %2 = :n").arg(t.items, t.number),
                {{QStringLiteral("n"), l.number}});
        rows.append(QStringLiteral("readerlent_tj"), {{QStringLiteral("jcrq"), today},
                                                      {QStringLiteral("jcjsr"), r.operatorName},
                                                      {QStringLiteral("dzbh"), r.dzbh},
                                                      {QStringLiteral("jcsl"), 1}});
    }
    // Reached when the checked loans were all kept; refusing here also skips the reader update,
    // which would add 0.
    if (extended == 0) {
        tx.rollback();
        return {RenewalRefusal::NothingExtended, nothingExtendedText(k, kept)};
    }
    // Adds the number of renewed loans in one step: with 3 checked and 1 kept, ljjs grows by 2.
    if (execSql(db, QStringLiteral("update reader set ljjs = coalesce(ljjs, 0) + :s where dzbh = :r"),
                {{QStringLiteral("s"), extended}, {QStringLiteral("r"), r.dzbh}})
        != 1) {
        tx.rollback();
        return {RenewalRefusal::ReaderGone, readerGoneText(r.dzbh)};
    }
    tx.commit();
    // A success carries a message too, so callers must test ok() and not whether the text is
    // empty.
    return {RenewalRefusal::None, renewedText(k, kept)};
}

} // namespace zorvik
