/*
 * Finds open loans by reader or by item, works out their overdue fines and books their return. A
 * ReturnKind carries the tables and texts, so one set of functions serves the book and the
 * periodical desk. refreshReturn reads the reader's loans again and sorts the checked ones into
 * still open and changed; its checked rows are fit to go into a ReturnRequest. checkReturn and
 * returnQuestion then work on that request without the database. returnLoans repeats the checks
 * and writes the days and fines the request carries, without computing them anew, so they must be
 * fresh when it is called.
 */
#include "circulation/LoanReturn.h"

#include "circulation/Fines.h"

#include "readers/ReaderAccounts.h"
#include "shared/Environment.h"
#include "shared/OpenLoan.h"
#include "shared/SearchCondition.h"
#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"

#include <algorithm>

namespace zorvik {

namespace {
ReturnKind makeBook()
{
    ReturnKind k;
    k.tables = &bookTables();
    k.caller = ReaderCaller::HuanBook;
    k.booksFirst = true;
    k.deskName = QStringLiteral("Tfrmhuanbook");
    k.caption = QStringLiteral("图书归还");
    k.itemGroup = QStringLiteral("本次欲归还图书");
    k.itemField = QStringLiteral("Edtsearchbookid");
    k.itemLabel = QStringLiteral("图书编号/ISBN/书名首拼：");
    k.itemHint = QStringLiteral("输入后按回车键查找图书资料");
    k.returnButton = QStringLiteral("BtnReturnBook");
    k.columns = QStringList{QStringLiteral("借书日期"), QStringLiteral("借书经手人"), QStringLiteral("图书编号"),
                            QStringLiteral("ISBN号"),   QStringLiteral("图书名称"),   QStringLiteral("应还日期"),
                            QStringLiteral("超期天数"), QStringLiteral("超期罚款"),   QStringLiteral("存放书架")};
    k.widths = {90, 78, 88, 96, 160, 80, 70, 70, 75};
    k.chooserName = QStringLiteral("Tfrmhuanbook_select_book");
    k.chooserCaption = QStringLiteral("归还图书选择 (按Esc键退出)");
    k.chooserGroup = QStringLiteral("按回车键或双击图书所在栏选取");
    k.chooserHint = QStringLiteral("双击图书所在栏，可以选定！");
    k.chooserColumns = QStringList{QStringLiteral("借出日期"), QStringLiteral("借出经手"), QStringLiteral("读者编号"),
                                   QStringLiteral("读者姓名"), QStringLiteral("单位或部门"), QStringLiteral("图书编号"),
                                   QStringLiteral("图书名称"), QStringLiteral("ISBN号"),   QStringLiteral("附件"),
                                   QStringLiteral("应还日期")};
    // Ten widths for the ten chooser captions, in the same order.
    k.chooserWidths = {80, 70, 80, 70, 90, 88, 160, 96, 60, 80};
    k.noLoans = QStringLiteral("该读者没有借过图书！");
    k.itemNotLent = QStringLiteral("该图书未借出或已归还！");
    k.noReader = QStringLiteral("没有要还书的读者，无法归还！");
    k.emptyList = QStringLiteral("表格内没有要归还的图书！");
    k.noneChecked = QStringLiteral("表格内没有选取要归还的图书！");
    k.emptyToSelect = QStringLiteral("表格内没有要选择归还的图书！");
    k.emptyToCancel = QStringLiteral("表格内没有要取消的图书！");
    k.questionStart = QStringLiteral("归还图书【");
    k.success = QStringLiteral("图书归还成功！");
    k.fineReason = QStringLiteral("图书逾期归还");
    return k;
}

// Copies the book kind and replaces what differs. A new field left out here would keep the book's
// value on the periodical desk.
ReturnKind makeQikan()
{
    ReturnKind k = makeBook();
    k.tables = &qikanTables();
    k.caller = ReaderCaller::HuanQikan;
    k.booksFirst = false;
    k.deskName = QStringLiteral("Tfrmhuanqikan");
    k.caption = QStringLiteral("期刊归还");
    k.itemGroup = QStringLiteral("本次欲归还期刊");
    k.itemField = QStringLiteral("Edtsearchqikanid");
    k.itemLabel = QStringLiteral("期刊编号/ISSN/刊名首拼：");
    k.itemHint = QStringLiteral("输入后按回车键查找期刊资料");
    k.returnButton = QStringLiteral("BtnReturnQikan");
    k.columns = QStringList{QStringLiteral("借阅日期"), QStringLiteral("借阅经手人"), QStringLiteral("期刊编号"),
                            QStringLiteral("ISSN号"),   QStringLiteral("期刊名称"),   QStringLiteral("应还日期"),
                            QStringLiteral("超期天数"), QStringLiteral("超期罚款"),   QStringLiteral("存放书架")};
    k.widths = {90, 78, 88, 80, 120, 80, 66, 68, 75};
    k.chooserName = QStringLiteral("Tfrmhuanqikan_select_qikan");
    k.chooserCaption = QStringLiteral("归还期刊选择 (按Esc键退出)");
    k.chooserGroup = QStringLiteral("按回车键或双击期刊所在栏选取");
    k.chooserHint = QStringLiteral("双击期刊所在栏，可以选定！");
    // Just the captions at 5, 6 and 7 differ from the book chooser; the rest is inherited.
    // Inserting a column before them in makeBook shifts these positions, so the indexes must
    // follow.
    k.chooserColumns[5] = QStringLiteral("期刊编号");
    k.chooserColumns[6] = QStringLiteral("期刊名称");
    k.chooserColumns[7] = QStringLiteral("ISSN号");
    k.chooserWidths = {80, 70, 80, 70, 90, 88, 120, 80, 60, 80};
    k.noLoans = QStringLiteral("该读者没有借过期刊！");
    k.itemNotLent = QStringLiteral("该期刊未借出或已归还！");
    k.noReader = QStringLiteral("没有要归还期刊的读者，无法归还！");
    k.emptyList = QStringLiteral("表格内没有要归还的期刊！");
    k.noneChecked = QStringLiteral("表格内没有选取要归还的期刊！");
    k.emptyToSelect = QStringLiteral("表格内没有要选择归还的期刊！");
    k.emptyToCancel = QStringLiteral("表格内没有要取消的期刊！");
    k.questionStart = QStringLiteral("归还期刊【");
    k.success = QStringLiteral("期刊归还成功！");
    k.fineReason = QStringLiteral("期刊逾期归还");
    return k;
}
} // namespace

// The object is created on the first call and lives until the program ends, so the reference stays
// good.
const ReturnKind& bookReturn()
{
    static const ReturnKind k = makeBook();
    return k;
}

const ReturnKind& qikanReturn()
{
    static const ReturnKind k = makeQikan();
    return k;
}

QString returnDeskLoanLine(const ReturnKind& k, const QString& name, const OpenLoans& open)
{
    const QString books = QStringLiteral("未还图书") + QString::number(open.books) + QStringLiteral("本");
    const QString qikan = QStringLiteral("未还期刊") + QString::number(open.qikan) + QStringLiteral("本");
    return QStringLiteral("读者【") + name + QStringLiteral("】") + (k.booksFirst ? books : qikan) + QStringLiteral("，") +
           (k.booksFirst ? qikan : books);
}

// Three selects collect loan ids: by item number, by ISBN or ISSN, and by title initials. union
// drops repeats, so a loan matched by both number and initials is listed once. The outer inner
// joins leave out a loan whose item or reader row is absent.
QString openLoansByItemSql(const ReturnKind& k)
{
    // The multi-argument arg call fills %1 to %9 in one pass, so the order of its arguments must
    // match the markers. %8 is the open-loan test for the unaliased loan table, %9 the same test
    // for alias m. SQLite does not reorder a cross join, so the matching items are found first and
    // their loans looked up after.
    const ItemTables& t = *k.tables;
    // Each way of matching reaches its loans through an index of its own;
    // the title initials are searched in their narrow index, and only the
    // matching items are read.
    return QStringLiteral("select l.%1 as loandate, l.%2 as loanop, l.dzbh, r.dzxm, r.dzbm, l.%3 as number, "
                            "i.%4 as title, i.%5 as isbn, i.fujian, l.yhrq "
                            "from %6 l inner join %7 i on i.%3 = l.%3 inner join reader r on r.dzbh = l.dzbh "
                            "where l.id in ("
                            "select id from %6 where %3 = :t and %8 "
                            "union select m.id from %7 b cross join %6 m on m.%3 = b.%3 "
                            "where b.%5 = :t and %9 "
                            "union select m.id from %7 b cross join %6 m on m.%3 = b.%3 "
                            "where b.rowid in (select rowid from %7 where pyjm like :part escape '\\') "
                            "and %9) "
                            "order by l.id")
                 .arg(t.loanDate, t.loanOperator, t.number, t.title, t.isbn, t.loans, t.items,
                      openLoanClause(QString(), t.loanStatus, OpenLoanHint::NotByFlag),
                      openLoanClause(QStringLiteral("m"), t.loanStatus, OpenLoanHint::NotByFlag));
}

QVector<LoanMatch> openLoansByItem(Database& db, const ReturnKind& k, const QString& text)
{
    // Text that searchableText turns down gives an empty list before a statement is run.
    if (!searchableText(text))
        return {};
    Query q(&db);
    q.setSql(openLoansByItemSql(k));
    q.setParam(QStringLiteral("t"), text);
    // The pattern must come from containsPattern, as the statement declares a backslash as the
    // like escape; raw text with % or _ would match as wildcards.
    q.setParam(QStringLiteral("part"), containsPattern(text));
    q.open();
    QVector<LoanMatch> out;
    // The values follow the member order of LoanMatch. Its members are all QString, so a swapped
    // pair would compile and show up in the wrong column.
    for (; !q.eof(); q.next())
        out << LoanMatch{q.text(QStringLiteral("loandate")), q.text(QStringLiteral("loanop")),
                         q.text(QStringLiteral("dzbh")),     q.text(QStringLiteral("dzxm")),
                         q.text(QStringLiteral("dzbm")),     q.text(QStringLiteral("number")),
                         q.text(QStringLiteral("title")),    q.text(QStringLiteral("isbn")),
                         q.text(QStringLiteral("fujian")),   q.text(QStringLiteral("yhrq"))};
    return out;
}

// The overdue days come from readerOpenLoans for the given day. The rate is read once, and not at
// all for a reader without loans, so the rows of one list share the same rate.
QVector<DeskLoan> loansWithFines(Database& db, const ReturnKind& k, const QString& dzbh, const QDate& day)
{
    QVector<DeskLoan> loans = readerOpenLoans(db, *k.tables, dzbh, day);
    if (loans.isEmpty())
        return loans;
    const qint64 rate = fineRateUnits(db, *k.tables);
    for (DeskLoan& l : loans)
        l.fineCents = overdueFineCents(rate, l.overdueDays);
    return loans;
}

namespace {
// What became of a loan that is no longer open for the reader as listed.
QString changedLoanText(Database& db, const ReturnKind& k, const QString& dzbh, const DeskLoan& listed)
{
    // Looks the row up by id alone, since reader, number or status may be just what changed;
    // adding them to the condition would make a changed loan look deleted. The title comes from
    // the listed loan, so it can be named even when the row is gone.
    const ItemTables& t = *k.tables;
    Query q(&db);
    q.setSql(QStringLiteral("select dzbh, %1 as number, %2 as status, sfzx from %3 where id = :id")
                 .arg(t.number, t.loanStatus, t.loans));
    q.setParam(QStringLiteral("id"), listed.id);
    q.open();
    const QString title = QStringLiteral("《") + listed.title + QStringLiteral("》");
    if (q.eof())
        return title + QStringLiteral("的借阅记录已在别处删除，未归还。");
    if (q.text(QStringLiteral("dzbh")) == dzbh && q.text(QStringLiteral("number")) == listed.number) {
        // Loss is tested before return, so a row with sfzx at 1 is reported as lost whatever its
        // status says.
        if (q.integer(QStringLiteral("sfzx")) == 1 || q.text(QStringLiteral("status")) == QStringLiteral("遗失"))
            return title + QStringLiteral("已在别处办理遗失，未归还。");
        if (q.text(QStringLiteral("status")) == kLoanReturned)
            return title + QStringLiteral("已在别处归还。");
    }
    // Also covers a row that now belongs to another reader or item, and one whose status fits
    // neither case above.
    return title + QStringLiteral("的借阅记录已在别处更改，未归还，请核对。");
}
} // namespace

// With A, B and C checked and B returned elsewhere, checked holds A and C in their old order and
// changed holds one text about B. An empty changed list means the selection still stands.
FreshReturn refreshReturn(Database& db, const ReturnKind& k, const QString& dzbh, const QVector<DeskLoan>& checked,
                          const QDate& day)
{
    FreshReturn out;
    out.loans = loansWithFines(db, k, dzbh, day);
    for (const DeskLoan& l : checked) {
        // Compares the number as well as the id, so a row that now stands for another item does
        // not pass as the checked loan.
        const auto now = std::find_if(out.loans.cbegin(), out.loans.cend(),
                                      [&l](const DeskLoan& f) { return f.id == l.id && f.number == l.number; });
        // Copies the fresh row, not the listed one, so overdue days and fine are those of the
        // given day.
        if (now != out.loans.cend())
            out.checked << *now;
        else
            out.changed << changedLoanText(db, k, dzbh, l);
    }
    return out;
}

// Sums whole cents, which avoids the rounding drift of fractions: 30 and 45 give exactly 75. An
// empty list gives 0.
qint64 checkedFineCents(const QVector<DeskLoan>& checked)
{
    qint64 sum = 0;
    for (const DeskLoan& l : checked)
        sum += l.fineCents;
    return sum;
}

namespace {
// A way is asked for whenever a checked row carries a fine.
bool needsWay(const QVector<DeskLoan>& checked)
{
    for (const DeskLoan& l : checked)
        if (l.fineCents > 0)
            return true;
    return false;
}
} // namespace

// Judges the request alone. The way of payment comes last, as it matters just when a checked row
// has a fine; blanks count as no choice.
ReturnOutcome checkReturn(const ReturnKind& k, const ReturnRequest& r)
{
    if (r.dzbh.trimmed().isEmpty())
        return {ReturnRefusal::NoReader, k.noReader};
    if (r.listed == 0)
        return {ReturnRefusal::EmptyList, k.emptyList};
    if (r.checked.isEmpty())
        return {ReturnRefusal::NothingChecked, k.noneChecked};
    if (needsWay(r.checked) && r.way.trimmed().isEmpty())
        return {ReturnRefusal::NoWay, kReturnWayNeeded};
    return {};
}

QString returnQuestion(const ReturnKind& k, const ReturnRequest& r)
{
    // questionStart ends with the opening bracket 【 that is closed here after the count.
    const QString count = k.questionStart + QString::number(r.checked.size()) + QStringLiteral("】本，");
    if (!needsWay(r.checked))
        return count + QStringLiteral("确定吗？");
    return count + QStringLiteral("超期罚款〖") + centsText(checkedFineCents(r.checked)) + QStringLiteral("〗元，罚金支付\r\r") +
           QStringLiteral("方式为【") + r.way.trimmed() + QStringLiteral("】，确定吗？");
}

// Books the loans one after another in a single transaction; a refusal at a later loan also undoes
// the earlier ones. The same loan checked twice is refused, because its second closing finds it no
// longer open.
ReturnOutcome returnLoans(Database& db, const ReturnKind& k, const ReturnRequest& r)
{
    ReturnOutcome checked = checkReturn(k, r);
    if (!checked.ok())
        return checked;
    const ItemTables& t = *k.tables;
    // Trimmed before the comparisons below, since stray blanks would hide the deposit and deferred
    // ways and book the fine as paid today.
    const QString way = r.way.trimmed();
    const QString today = r.day.toString(QStringLiteral("yyyy-MM-dd"));
    const bool fromDeposit = way == kFineFromDeposit;
    const bool deferred = way == kFineDeferred;

    Transaction tx(db);
    // The three statements are set up once before the loop and run again per loan with new values.
    // Parameters are set afresh in each round, so nothing carries over from the loan before.
    Query closeLoan(&db);
    closeLoan.setKeepPrepared(true);
    closeLoan.setSql(QStringLiteral("update %1 set ghrq = :day, ghjsr = :op, %2 = :returned, cqts = :d, "
                                    "cqfk = round(:fine, 2)")
                         .arg(t.loans, t.loanStatus) +
                     openLoanCondition(t));
    Query reader(&db);
    reader.setKeepPrepared(true);
    // The case leaves syyj untouched when nothing is paid from the deposit, so a null deposit
    // stays null and does not become 0.
    reader.setSql(QStringLiteral("update reader set bcjs = coalesce(bcjs, 0) - 1, cqcs = coalesce(cqcs, 0) + :late, "
                                 "syyj = case when :paid <> 0 then round(coalesce(syyj, 0) - :paid, 2) else syyj end "
                                 "where dzbh = :dzbh"));
    Query item(&db);
    item.setKeepPrepared(true);
    item.setSql(QStringLiteral("update %1 set zt = '在馆' where %2 = :number").arg(t.items, t.number));
    TableWriter fines(db);

    for (const DeskLoan& l : r.checked) {
        // Late and fined are separate: with a rate of 0, a loan 3 days overdue still adds 1 to the
        // reader's cqcs but gets no fakuan row.
        const bool late = l.overdueDays >= 1;
        const bool fined = late && l.fineCents > 0;
        closeLoan.setParam(QStringLiteral("day"), today);
        closeLoan.setParam(QStringLiteral("op"), r.operatorName);
        closeLoan.setParam(QStringLiteral("returned"), kLoanReturned);
        closeLoan.setParam(QStringLiteral("d"), l.overdueDays);
        closeLoan.setParam(QStringLiteral("fine"), fromCents(l.fineCents));
        closeLoan.setParam(QStringLiteral("id"), l.id);
        closeLoan.setParam(QStringLiteral("dzbh"), r.dzbh);
        closeLoan.setParam(QStringLiteral("number"), l.number);
        // One changed row is the proof that the loan was still open as listed. This comes before
        // the fine, the counters and the item, so those are written for a loan this call has
        // closed.
        if (closeLoan.exec() != 1) {
            tx.rollback();
            return {ReturnRefusal::LoanGone, loanGoneText(t, l.title)};
        }
        // The row copies title, price, dates and operators from the loan. A deferred fine leaves
        // fkrq and fkjsr null, while other ways record today and the operator at once.
        if (fined) {
            fines.append(QStringLiteral("fakuan"),
                         {{QStringLiteral("fkyy"), k.fineReason},
                          {QStringLiteral("fjzf"), way},
                          {QStringLiteral("fkje"), fromCents(l.fineCents)},
                          {QStringLiteral("fkrq"), deferred ? QVariant() : QVariant(today)},
                          {QStringLiteral("fkjsr"), deferred ? QVariant() : QVariant(r.operatorName)},
                          {QStringLiteral("dzbh"), r.dzbh},
                          {QStringLiteral("zlid"), l.number},
                          {QStringLiteral("zlmc"), l.title},
                          {QStringLiteral("isbn_issn"), l.isbn},
                          {QStringLiteral("yzz"), l.author.isNull() ? QVariant() : QVariant(l.author)},
                          {QStringLiteral("price"), l.price},
                          {QStringLiteral("zllb"), t.kindName},
                          {QStringLiteral("jcrq"), textOrNull(l.loanDate)},
                          {QStringLiteral("jcjsr"), l.loanOperator},
                          {QStringLiteral("yhrq"), textOrNull(l.dueDate)},
                          {QStringLiteral("shrq"), today},
                          {QStringLiteral("ghjsr"), r.operatorName}});
        }
        reader.setParam(QStringLiteral("late"), late ? 1 : 0);
        // The deposit is charged just for a fine paid from it. A fine of 60 cents takes 0.60 off
        // syyj when the way is kFineFromDeposit; for other ways paid is 0 and the amount stands in
        // the fine row alone.
        reader.setParam(QStringLiteral("paid"), fined && fromDeposit ? fromCents(l.fineCents) : 0.0);
        reader.setParam(QStringLiteral("dzbh"), r.dzbh);
        // Run per loan, so bcjs falls by 1 for each returned item: three loans lower it by 3.
        if (reader.exec() != 1) {
            tx.rollback();
            return {ReturnRefusal::ReaderGone, readerGoneText(r.dzbh)};
        }
        item.setParam(QStringLiteral("number"), l.number);
        item.exec();
    }
    tx.commit();
    // A success has no message here; the wording for the desk is the kind's success text.
    return {};
}

} // namespace zorvik
