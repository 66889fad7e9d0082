/*
 * Carries a loan from item lookup to stored rows, with one set of functions serving books and
 * periodicals through a LendingKind. lookupLendItems finds candidates, loanRule and openItemLoans
 * give the figures that addLimitRefusal weighs for each item added, and confirmLimitRefusal weighs
 * the final selection. lendItems then checks reader and items again inside a transaction, because
 * both may have changed since they were listed. The search grid has its own path: pickerGridBase
 * gives the statement and buildPickerCondition adds the chosen condition to a SearchCondition.
 */
#include "circulation/Lending.h"

#include "shared/Environment.h"
#include "shared/OpenLoan.h"
#include "shared/SearchCondition.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/state.h"

namespace zorvik {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

// Leaves money false and the prompt empty, since buildPickerCondition reads neither for text
// input. The column goes through Latin-1, so it must be plain ASCII, while the caption is UTF-8.
PickerCondition text(const char* caption, const char* column)
{
    return {u(caption), QString::fromLatin1(column), PickerCondition::Text, false, {}};
}
} // namespace

const LendingKind& bookLending()
{
    // Built once, on the first call, and shared from then on, so callers may keep the reference.
    static const LendingKind k = [] {
        LendingKind k;
        k.tables = &bookTables();
        k.caller = ReaderCaller::LentBook;
        // The address is stored, not the value, so a reader of the flag sees its current state
        // although this object is built only once.
        k.lossPickFlag = &BookPickForBookLost;
        k.gridKind = QStringLiteral("book");

        k.deskName = QStringLiteral("Tfrmlentbook");
        k.deskCaption = u("图书借阅");
        k.keyField = QStringLiteral("Edtsearchbookid");
        k.keyLabel = u("图书编号/ISBN号/书名首拼");
        k.itemGroup = u("本次欲借图书");
        k.lendButton = QStringLiteral("BtnLentBook");
        k.searchButton = QStringLiteral("BtnBookInfo");
        k.searchHint = u("查找图书资料");
        k.clearButton = QStringLiteral("BtnClearBookInfo");
        k.clearHint = u("清掉当前表格内的图书资料");
        // Captions and widths pair up by position, here and in the pick list below, so a column
        // added to one list needs its entry in the other.
        k.columns = {u("图书编号"), u("图书名称"), u("ISBN号"), u("译作者"), u("价格"), u("应还日期"), u("存放书架")};
        k.widths = {90, 170, 100, 100, 70, 80, 80};
        k.deskSize = {693, 590};

        k.gridName = QStringLiteral("Tfrmlentbookselect");
        k.gridCaption = u("图书查询系统");
        k.gridHint = u("双击该图书所在栏，可以选中该图书！\n\n鼠标右键可以刷新");
        k.pickName = QStringLiteral("Tfrmlentbook_bookinfo");
        k.pickCaption = u("请选取图书 (按Esc键退出)");
        k.pickGroup = u("按回车键或双击图书所在栏选取");
        k.pickHint = u("双击图书所在栏，可以选定！");
        k.pickColumns = {u("图书编号"), u("图书名称"), u("ISBN号"), u("译作者"), u("价格"), u("存放书架"), u("图书状态")};
        k.pickWidths = {100, 140, 90, 90, 60, 80, 70};
        k.pickSize = {682, 307};
        // buildPickerCondition receives an index into this list, so a caption box must offer the
        // entries in this order. Number and date entries are written out because text() can only
        // make text conditions.
        k.conditions = {
            text("图书编号", "tsbh"), text("图书名称", "tsmc"), text("书名首拼", "pyjm"), text("ISBN号", "isbn"),
            text("译作者", "yzz"), text("分类号", "flh"), text("书籍类别", "tslb"), text("出版社", "cbs"),
            text("出版日期", "cbrq"),
            {u("图书价格"), QStringLiteral("tsjg"), PickerCondition::Number, true, u("请输入图书价格！")},
            text("书籍开本", "tskb"), text("书籍语种", "tsyz"), text("内容提要", "nrty"), text("附件", "fujian"),
            text("存放书架", "cfsj"),
            {u("借出次数"), QStringLiteral("jccs"), PickerCondition::Number, false, u("请输入借出次数！")},
            {u("登记日期"), QStringLiteral("djrq"), PickerCondition::DateRange, false, {}},
            text("登记人", "djr"), text("图书状态", "zt"),
        };

        k.emptyKey = u("请填写图书编号/ISBN号/书名首拼！");
        k.noReaderAdd = u("请先填写欲借图书的读者资料！");
        k.noReaderSearch = u("请先输入读者信息资料！");
        k.statusRefusalEnd = u("”状态，暂时不能借书！");
        k.notFound = u("没有找到符合条件的图书资料，请仔细核对！");
        k.notInLibrary = u("该图书处于“%1”状态，请另选！");
        k.duplicate = u("该图书已经在欲借书栏内了！");
        // The limit texts are filled by chained arg calls, which replace the lowest marker first.
        // A new wording may move the markers about but must keep their numbers and meaning: here
        // %1 is the open loans and %2 the limit.
        k.limitOut = u("该读者还借有%1本书未还，只能限借“%2”本书！");
        k.pickLimitOut = k.limitOut;
        k.limitListed = u("该读者只能限借“%1”本书，再已欲借“%2”本。");
        k.limitBoth = u("该读者只能限借“%1”本书！现欲借“%2”本，还有“%3”本书未还。");
        k.confirmNoReader = u("没有要借书的读者，不能借出！");
        k.confirmEmpty = u("表格里没有准备借出的图书，请检查！");
        k.confirmNoneTicked = u("您还没有选好要借出的图书，请在表格内选取！");
        k.confirmOverLimit = u("该读者欲借书“%1”本，已超出其限借书数！");
        k.confirmOverLimitOpen = u("该读者还借有“%1”本图书未还，现借书“%2”本，已超出限借“%3”本图书的限制！");
        k.question = u("确实要将这些图书借给读者〖%1〗吗？\r\r数量共计【%2】本，价格共计【%3】元？");
        k.success = u("图书借阅成功！");
        k.goneAtConfirm = u("图书《%1》已被其它读者借走，不在馆！");
        k.goneTitle = u("请另选！");
        k.emptyToSelect = u("表格内没有要选择的图书！");
        k.emptyToCancel = u("表格内没有要取消的图书！");
        k.gridEmpty = u("表格内没有可选择的图书资料！");
        k.gridDuplicate = u("所选择的图书已经在欲借书栏内了！");
        k.pickNotInLibrary = u("图书〖%1〗处于“%2”状态，请另选一本！");
        return k;
    }();
    return k;
}

const LendingKind& qikanLending()
{
    // Every field is set anew rather than copied from the book kind, so a field added to
    // LendingKind must be filled in both functions or it keeps its default here.
    static const LendingKind k = [] {
        LendingKind k;
        k.tables = &qikanTables();
        k.caller = ReaderCaller::LentQikan;
        k.lossPickFlag = &QikanPickForQikanLost;
        k.gridKind = QStringLiteral("qikan");

        k.deskName = QStringLiteral("Tfrmlentqikan");
        k.deskCaption = u("期刊借阅");
        k.keyField = QStringLiteral("Edtsearchqikanid");
        k.keyLabel = u("期刊编号/ISSN号/刊名首拼");
        k.itemGroup = u("本次欲借期刊");
        k.lendButton = QStringLiteral("BtnLentQikan");
        k.searchButton = QStringLiteral("BtnQikanInfo");
        // The periodical desk kept the book desk's hints.
        k.searchHint = u("查找图书资料");
        k.clearButton = QStringLiteral("BtnClearQikanInfo");
        k.clearHint = u("清掉当前表格内的图书资料");
        k.columns = {u("期刊编号"), u("期刊名称"), u("ISSN号"), u("主编"), u("价格"), u("应还日期"), u("存放书架")};
        // This builds the book kind first if it does not exist yet. bookLending must therefore not
        // call back into this function, or the two static initialisations would wait on each
        // other.
        k.widths = bookLending().widths;
        k.deskSize = {695, 591};

        k.gridName = QStringLiteral("Tfrmlentqikanselect");
        k.gridCaption = u("期刊查询系统");
        k.gridHint = u("双击该期刊所在栏，可以选中该期刊！\n\n鼠标右键可以刷新");
        k.pickName = QStringLiteral("Tfrmlentqikan_qikaninfo");
        k.pickCaption = u("请选择期刊 (按Esc键退出)");
        k.pickGroup = u("按回车键或双击期刊所在栏选取");
        k.pickHint = u("双击期刊所在栏，可以选定！");
        k.pickColumns = {u("期刊编号"), u("期刊名称"), u("ISSN号"), u("主编"), u("价格"), u("存放书架"), u("期刊状态")};
        k.pickWidths = {90, 140, 90, 90, 60, 80, 70};
        k.pickSize = {682, 305};
        k.conditions = {
            text("期刊编号", "qkbh"), text("期刊名称", "qkmc"), text("刊名首拼", "pyjm"), text("ISSN号", "issn"),
            text("主编", "zhubian"), text("分类号", "flh"), text("分类名称", "flmc"), text("出版社", "cbs"),
            text("期刊刊次", "qkkc"), text("总刊次数", "zkcs"), text("出版周期", "cbzq"),
            {u("期刊价格"), QStringLiteral("qkjg"), PickerCondition::Number, true, u("请输入期刊价格！")},
            text("期刊开本", "kaiben"), text("期刊语种", "yuzhong"), text("内容提要", "nrty"), text("附件", "fujian"),
            text("存放书架", "cfsj"),
            {u("借出次数"), QStringLiteral("jccs"), PickerCondition::Number, false, u("请输入借出次数！")},
            {u("登记日期"), QStringLiteral("djrq"), PickerCondition::DateRange, false, {}},
            text("登记人", "djr"), text("期刊状态", "zt"),
        };

        k.emptyKey = u("请填写期刊编号/ISSN号/刊名首拼！");
        k.noReaderAdd = u("请先填写欲借期刊的读者资料！");
        k.noReaderSearch = u("请先输入读者信息资料！");
        k.statusRefusalEnd = u("”状态，暂时不能借期刊！");
        k.notFound = u("没有找到符合条件的期刊资料，请仔细核对！");
        k.notInLibrary = u("该期刊处于“%1”状态，请另选！");
        k.duplicate = u("该期刊已经在欲借期刊栏内了！");
        k.limitOut = u("该读者还借有%1本期刊未还，只能限借“%2”本！");
        k.pickLimitOut = u("该读者还借有%1本期刊未还，只能限借“%2”本期刊！");
        k.limitListed = u("该读者只能限借“%1”本期刊，再已欲借“%2”本。");
        k.limitBoth = u("该读者只能限借“%1”本期刊！现欲借“%2”本，还有“%3”本期刊未还。");
        k.confirmNoReader = u("没有要借期刊的读者，不能借出！");
        k.confirmEmpty = u("表格里没有准备借出的期刊，请检查！");
        k.confirmNoneTicked = u("您还没有选好要借出的期刊，请在表格内选取！");
        k.confirmOverLimit = u("该读者欲借期刊“%1”本，已超出其限借期刊数！");
        k.confirmOverLimitOpen = u("该读者还借有“%1”本期刊未还，现借“%2”本，已超出限借“%3”本期刊的限制！");
        k.question = u("确实要将这些期刊借给读者〖%1〗吗？\r\r数量共计【%2】本，价格共计【%3】元？");
        k.success = u("期刊借阅成功！");
        k.goneAtConfirm = u("期刊《%1》已被其它读者借走，不在馆！");
        k.goneTitle = u("请另选！");
        k.emptyToSelect = u("表格内没有要选择的期刊！");
        k.emptyToCancel = u("表格内没有要取消的期刊！");
        k.gridEmpty = u("表格内没有可选择的期刊资料！");
        k.gridDuplicate = u("所选择的期刊已经在欲借期刊栏内了！");
        k.pickNotInLibrary = u("期刊〖%1〗处于“%2”状态，请另选一本！");
        return k;
    }();
    return k;
}

namespace {
QString itemColumns(const ItemTables& t)
{
    // The columns carry no alias because readItems fetches them by these same names; a field added
    // there must be selected here too.
    return QStringLiteral("%1, %2, %3, %4, %5, cfsj, zt").arg(t.number, t.title, t.isbn, t.author, t.price);
}

QVector<LendItem> readItems(Query& q, const ItemTables& t)
{
    QVector<LendItem> out;
    // The query is opened here, so its SQL and parameters must be set beforehand. Prices become
    // whole cents at this point.
    for (q.open(); !q.eof(); q.next()) {
        LendItem i;
        i.number = q.text(t.number);
        i.title = q.text(t.title);
        i.isbn = q.text(t.isbn);
        i.author = q.text(t.author);
        i.shelf = q.text(QStringLiteral("cfsj"));
        i.status = q.text(QStringLiteral("zt"));
        i.priceCents = toCents(q.number(t.price));
        out << i;
    }
    return out;
}
} // namespace

QVector<LendItem> lookupLendItems(Database& db, const LendingKind& k, const QString& key)
{
    // A key that cannot be searched ends here with an empty list, before any SQL is built.
    if (!searchableText(key))
        return {};
    const ItemTables& t = *k.tables;
    SearchCondition initials;
    initials.addText(QStringLiteral("pyjm"), key, false);
    // Three lookups joined by id: each takes its own index (the initials scan
    // only the narrow pyjm index, never the table).
    Query q(&db);
    // An item that matches in several ways, say by number and by initials, still comes out once,
    // since the ids only feed an in test. The key is bound once and serves both exact lookups.
    q.setSql(QStringLiteral("select %1 from %2 where id in (select id from %2 where %3 = :s_key"
                            " union select id from %2 where %4 = :s_key"
                            " union select id from %2 where %5) order by id")
                 .arg(itemColumns(t), t.items, t.number, t.isbn, initials.where()));
    q.setParam(QStringLiteral("s_key"), key);
    // The map is held in a local so that begin and end belong to the same object. A parameter
    // named s_key among them would replace the key bound above.
    const QVariantMap params = initials.params();
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    return readItems(q, t);
}

int openItemLoans(Database& db, const LendingKind& k, const QString& dzbh)
{
    const ItemTables& t = *k.tables;
    // Counts loan rows without joining the items, so a loan whose item row is gone still uses up
    // the limit, though readerOpenLoans does not list it.
    return scalar(db,
                  QStringLiteral("select count(*) from %1 where dzbh = :d and %2")
                      .arg(t.loans, openLoanClause(QString(), t.loanStatus, OpenLoanHint::NotByFlag)),
                  {{QStringLiteral("d"), dzbh}})
        .toInt();
}

LoanRule loanRule(Database& db, const LendingKind& k, const QString& category)
{
    const ItemTables& t = *k.tables;
    Query q(&db);
    // If a category name occurs twice, the row with the lowest id decides.
    q.setSql(QStringLiteral("select %1, %2 from dzlb where lbmc = :c order by id limit 1").arg(t.limitCount, t.loanDays));
    q.setParam(QStringLiteral("c"), category);
    q.open();
    LoanRule r;
    // A NULL limit counts as no rule, whereas a stored 0 is a found rule under which
    // addLimitRefusal refuses every item.
    if (q.eof() || q.isNull(t.limitCount))
        return r;
    r.found = true;
    r.limit = int(q.integer(t.limitCount));
    r.days = int(q.integer(t.loanDays));
    return r;
}

QString dueDate(const QDate& day, const LoanRule& rule)
{
    // Counts calendar days: 30 days from 15 January gives 14 February. The format is the one
    // overdueDays parses.
    return day.addDays(rule.days).toString(QStringLiteral("yyyy-MM-dd"));
}

QString addLimitRefusal(const LendingKind& k, int open, int ticked, int limit, LimitPlace place)
{
    // Strictly less, because one more item is about to join. With a limit of 5 and 3 open loans, 1
    // ticked row leaves room (4 < 5), but 2 ticked rows do not.
    if (open + ticked < limit)
        return {};
    // Tested before open == 0, so a limit of 0 with nothing open or ticked also gets this text.
    // The place matters only for this wording.
    if (ticked == 0)
        return (place == LimitPlace::PickList ? k.pickLimitOut : k.limitOut).arg(open).arg(limit);
    if (open == 0)
        return k.limitListed.arg(limit).arg(ticked);
    return k.limitBoth.arg(limit).arg(ticked).arg(open);
}

QString confirmLimitRefusal(const LendingKind& k, int open, int ticked, int limit)
{
    // Equality passes here because the ticked rows already are the whole loan: 3 open and 2 ticked
    // under a limit of 5 may be confirmed, though addLimitRefusal would refuse a further item.
    if (open + ticked <= limit)
        return {};
    if (open == 0)
        return k.confirmOverLimit.arg(ticked);
    return k.confirmOverLimitOpen.arg(open).arg(ticked).arg(limit);
}

QString readerStatusRefusal(const LendingKind& k, const QString& name, const QString& status)
{
    // Joined by plus signs, so a percent sign in the name or status is kept as typed. The ending
    // from the kind brings the closing quotation mark.
    return u("读者〖") + name + u("〗处于“") + status + k.statusRefusalEnd;
}

// The limit is not examined here; confirmLimitRefusal has to be asked beforehand. An empty list is
// not refused: it adds 0 to the counters, sets the last loan date and writes a statistics row of
// 0.
LendOutcome lendItems(Database& db, const LendingKind& k, const QString& dzbh, const QVector<LoanLine>& lines,
                      const QDate& day, const QString& operatorName)
{
    const ItemTables& t = *k.tables;
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    // Inside a caller's transaction nothing is begun, committed or rolled back here. After a
    // refusal or an exception that caller must roll back itself, since earlier lines may already
    // be marked as lent.
    const bool own = !db.inTransaction();
    if (own)
        db.begin();
    LendOutcome out;
    // Rolls back before filling in the outcome, so a refusal at the third line also undoes the
    // first two. The index is -1 when the reader, not a line, is the cause.
    const auto refuse = [&](LendOutcome::Refusal r, const QString& message, int index) {
        if (own)
            db.rollback();
        out.refusal = r;
        out.message = message;
        out.index = index;
        return out;
    };
    try {
        Query reader(&db);
        reader.setSql(QStringLiteral("select dzxm, zt from reader where dzbh = :d"));
        reader.setParam(QStringLiteral("d"), dzbh);
        reader.open();
        if (reader.eof())
            return refuse(LendOutcome::ReaderGone, u("没有该编号的读者资料，请仔细核对！"), -1);
        if (reader.text(QStringLiteral("zt")) != kReaderNormal)
            return refuse(LendOutcome::ReaderNotNormal,
                          readerStatusRefusal(k, reader.text(QStringLiteral("dzxm")), reader.text(QStringLiteral("zt"))), -1);
        reader.close();

        Query status(&db);
        // The three statements are prepared once and run again for each line with new parameters.
        status.setKeepPrepared(true);
        status.setSql(QStringLiteral("select zt from %1 where %2 = :n").arg(t.items, t.number));
        Query mark(&db);
        mark.setKeepPrepared(true);
        // The status is tested again in the where clause, so an item that is not in the library is
        // never marked. Without ifnull, a NULL count would stay NULL after adding 1.
        mark.setSql(QStringLiteral("update %1 set zt = '借出', jccs = ifnull(jccs, 0) + 1 where %2 = :n and zt = '在馆'")
                        .arg(t.items, t.number));
        Query loan(&db);
        loan.setKeepPrepared(true);
        loan.setSql(QStringLiteral("insert into %1 (dzbh, %2, %3, %4, yhrq, %5) values (:d, :n, :day, :op, :due, '未还')")
                        .arg(t.loans, t.number, t.loanDate, t.loanOperator, t.loanStatus));
        // A number listed twice refuses the whole lending: its first line sets the item to lent,
        // and the second then finds it not in the library.
        for (int i = 0; i < lines.size(); ++i) {
            const LoanLine& line = lines[i];
            status.setParam(QStringLiteral("n"), line.number);
            status.open();
            // A number is a key; a vanished row counts as not in the library.
            const bool inLibrary = !status.eof() && status.text(QStringLiteral("zt")) == kInLibrary;
            status.close();
            if (!inLibrary)
                return refuse(LendOutcome::ItemGone, k.goneAtConfirm.arg(line.title), i);
            mark.setParam(QStringLiteral("n"), line.number);
            // Exactly one row must change: 0 means the item is no longer available, and more than
            // one means several item rows share the number.
            if (mark.exec() != 1)
                return refuse(LendOutcome::ItemGone, k.goneAtConfirm.arg(line.title), i);
            loan.setParam(QStringLiteral("d"), dzbh);
            loan.setParam(QStringLiteral("n"), line.number);
            loan.setParam(QStringLiteral("day"), date);
            loan.setParam(QStringLiteral("op"), operatorName);
            // The due date is stored as the desk listed it, not worked out again from the loan
            // rule.
            loan.setParam(QStringLiteral("due"), line.due);
            loan.exec();
        }
        const int count = int(lines.size());
        // Runs after the loop, so a failure here also takes back the items and loans written
        // above. No row changed means the reader is gone, several mean a shared reader number;
        // both return ReaderGone and differ only in the message.
        const int changed = execSql(db,
                                    QStringLiteral("update reader set bcjs = ifnull(bcjs, 0) + :s, ljjs = ifnull(ljjs, 0) + :s,"
                                                   " zhjsrq = :day where dzbh = :d"),
                                    {{QStringLiteral("s"), count}, {QStringLiteral("day"), date}, {QStringLiteral("d"), dzbh}});
        if (changed != 1)
            return refuse(LendOutcome::ReaderGone,
                          changed == 0 ? u("没有该编号的读者资料，请仔细核对！")
                                       : u("读者编号“") + dzbh + u("”重复，请检查读者资料！"),
                          -1);
        execSql(db, QStringLiteral("insert into readerlent_tj (jcrq, jcjsr, dzbh, jcsl) values (:day, :op, :d, :s)"),
                {{QStringLiteral("day"), date}, {QStringLiteral("op"), operatorName}, {QStringLiteral("d"), dzbh},
                 {QStringLiteral("s"), count}});
        // Empties the whole table, not just this reader's rows, and a rollback brings them back.
        execSql(db, QStringLiteral("delete from lenttemp"));
        if (own)
            db.commit();
    } catch (...) {
        // The transaction may already have ended when the exception arrives, for instance if it
        // came out of a rollback, so its state is asked first. The original exception then goes on
        // to the caller.
        if (own && db.inTransaction())
            db.rollback();
        throw;
    }
    return out;
}

// Selects every column, and has no where clause, so a built condition can be appended.
QString pickerGridBase(const LendingKind& k) { return QStringLiteral("select * from %1").arg(k.tables->items); }

QString buildPickerCondition(const LendingKind& k, int condition, PickerTextMode mode, const QString& text,
                             int numberOperator, const QString& number, const QDate& from, const QDate& to,
                             SearchCondition* out)
{
    // An index outside the list returns the same empty text as success and leaves out unchanged,
    // so the search then runs without this condition.
    if (condition < 0 || condition >= k.conditions.size())
        return {};
    const PickerCondition& c = k.conditions[condition];
    switch (c.input) {
    case PickerCondition::Text:
        // Differs needs its own call, since the flag of addText only chooses between equals and
        // contains.
        if (mode == PickerTextMode::Differs)
            out->addNotEqual(c.column, text.trimmed());
        else
            out->addText(c.column, text.trimmed(), mode == PickerTextMode::Equals);
        return {};
    case PickerCondition::Number:
        // An empty number gives the condition's own prompt, while one that addNumber rejects gives
        // a general message. In both cases the caller must show the returned text instead of
        // searching.
        if (number.trimmed().isEmpty())
            return c.missingPrompt;
        if (!out->addNumber(c.column, numberOperator, number.trimmed(), c.money))
            return u("输入的不是数字型数据！请检查。");
        return {};
    case PickerCondition::DateRange:
        // Both dates are passed on as given, and this input has no prompt of its own.
        out->addDateRange(c.column, from, to);
        return {};
    }
    return {};
}

} // namespace zorvik
