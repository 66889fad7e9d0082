/*
 * Defines the browses of losses, withdrawals and deposit movements, and the undo or delete they
 * offer on the current row. Table and column names go into a RecordGrid of SQL parts, columns and
 * sums, recordSpec turns that into a BrowseSpec, and the BrowseWindow constructor receives it. A
 * change handler checks the row and the right, asks the operator, and runs the change through
 * changeListedRow, which reads the list again. The lists share DM->FDQuery1 as their model, and
 * the one-reader mode of the deposit list travels in the globals YajinOneReader and HandoverKey.
 */
#include "queries/ui/RecordBrowses.h"

#include "catalogue/ItemOperations.h"
#include "circulation/Fines.h"
#include "queries/RecordUndo.h"
#include "queries/ui/RecordSearchDialogs.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/RightCheck.h"

namespace zorvik {

namespace {

// The item table's name decides the kind; anything but "book" takes the periodical branch.
bool isBook(const ItemTables& t) { return t.items == QStringLiteral("book"); }

// Columns left-aligned where the grid shows long text; the rest centred.
DataGrid::FixedColumn left(const char* field, const char* caption, int width)
{
    // The captions are Chinese literals and need UTF-8 decoding; Latin-1 would turn each of their
    // bytes into a character of its own. The field names are plain ASCII.
    return {QString::fromLatin1(field), QString::fromUtf8(caption), width, true};
}
DataGrid::FixedColumn mid(const QString& field, const QString& caption, int width) { return {field, caption, width, false}; }
DataGrid::FixedColumn mid(const char* field, const char* caption, int width)
{
    return mid(QString::fromLatin1(field), QString::fromUtf8(caption), width);
}

// Used in both the totals select and the footer sums of withdrawalGrid, which have to name the
// same field.
const QString kTimesLent = QStringLiteral("jccs");

// The toolbar of a list whose rows can be undone: the undo button after 导出.
void addUndoButton(BrowseSpec& s, const QString& name, const QString& caption, std::function<void(BrowseWindow&)> click)
{
    s.toolbar = {QStringLiteral("|"),         QStringLiteral("TBtnSearch"), QStringLiteral("TBtnRefresh"),
                 QStringLiteral("TBtnExcel"), QStringLiteral("|"),          name,
                 QStringLiteral("TBtnPrint"), QStringLiteral("TBtnDesiger"), QStringLiteral("|"),
                 QStringLiteral("TBtnClose")};
    // The name is an entry of the toolbar list and the key here, so both must stay the same string
    // for the button to get its caption and click.
    s.extra.insert(name, {caption, std::move(click)});
}

template <class Dialog>
std::function<void(BrowseWindow&)> searchOf(const ItemTables& t)
{
    // The returned function outlives this call and holds t by reference, so the tables must live
    // as long as the browse. The dialog itself is built anew per call and is gone once runModal
    // returns.
    return [&t](BrowseWindow& w) {
        Dialog d(t, &w);
        runModal(&d);
    };
}

// Reads the list again: the current record stays current, or, when the
// change removed it, the row that took its place.
void reread(BrowseWindow& w)
{
    // A failed reading is reported here and goes no further: changeListedRow still returns true
    // after it, since the change itself went through.
    try {
        w.grid()->refreshAfterChange();
    } catch (const DbError& e) {
        error(&w, e.text());
    }
}

// Runs a change of the listed row; the list is read again after it, and
// also when the row turned out to be gone.
bool changeListedRow(BrowseWindow& w, const std::function<void()>& change)
{
    try {
        // Destroyed on leaving the try block, also by an exception, so the wait cursor is gone
        // before a handler opens its message.
        Hourglass wait;
        change();
    } catch (const RowGone& gone) {
        // Reads first, so the list behind the message already lacks the vanished row.
        reread(w);
        info(&w, gone.text());
        return false;
    } catch (const DbError& e) {
        error(&w, e.text());
        // False tells the caller to leave out its success message; after this kind of error the
        // list is not read again.
        return false;
    }
    Hourglass wait;
    reread(w);
    return true;
}

BrowseSpec lossSpec(const ItemTables& t)
{
    const QString noun = t.kindName;
    // The name of the losses table also forms the window name and the design right, so renaming
    // the table changes both.
    BrowseSpec s = recordSpec(lossGrid(t), QStringLiteral("Tfrmviewall") + t.losses, noun + QStringLiteral("遗失情况查询"),
                              QStringLiteral("遗失") + noun, QStringLiteral("view_%1_desiger").arg(t.losses));
    // The cast holds because this spec goes only to the constructor of LossBrowseWindow. That
    // object is not complete while its base is being built, so the click must not run before then.
    addUndoButton(s, QStringLiteral("TBtnchexiaolost"), QStringLiteral("撤销遗失(&C)"),
                  [](BrowseWindow& w) { static_cast<LossBrowseWindow&>(w).TBtnchexiaolostClick(); });
    s.search = searchOf<LossSearchDialog>(t);
    return s;
}

BrowseSpec withdrawalSpec(const ItemTables& t)
{
    const QString noun = t.kindName;
    // For books the item table "book" gives the window name Tfrmviewallzhuxiaobook and the right
    // view_zhuxiaobook_desiger.
    BrowseSpec s = recordSpec(withdrawalGrid(t), QStringLiteral("Tfrmviewallzhuxiao") + t.items,
                              QStringLiteral("注销") + noun + QStringLiteral("资料查询"), QStringLiteral("注销") + noun,
                              QStringLiteral("view_zhuxiao%1_desiger").arg(t.items));
    addUndoButton(s, QStringLiteral("TBtnchexiaozhuxiao"), QStringLiteral("撤销注销(&C)"),
                  [](BrowseWindow& w) { static_cast<WithdrawalBrowseWindow&>(w).TBtnchexiaozhuxiaoClick(); });
    s.search = searchOf<WithdrawalSearchDialog>(t);
    return s;
}

BrowseSpec depositSpec()
{
    BrowseSpec s = recordSpec(depositGrid(), QStringLiteral("Tfrmviewallreaderyajin"), QStringLiteral("读者充退押金查询"),
                              QStringLiteral("读者充退押金"), QStringLiteral("view_reader_yajin_desiger"));
    s.countPrefix = QStringLiteral("  共打印记录数：");
    // Hands over the address of the flag, not its value, so the browse can see later changes.
    s.oneItem = &YajinOneReader;
    // Evaluated on each call, so it follows the globals as they are then. With YajinOneReader 1
    // and HandoverKey "R7" it gives dzbh = :zv_reader with "R7" bound to the parameter; with
    // another flag value it gives an empty filter and the list holds every movement.
    s.fixedFilter = [] {
        return YajinOneReader == 1 ? ItemFilter{QStringLiteral("dzbh = :zv_reader"), {{QStringLiteral("zv_reader"), HandoverKey}}}
                                   : ItemFilter{};
    };
    s.toolbar = {QStringLiteral("TBtnSearch"), QStringLiteral("TBtnRefresh"), QStringLiteral("btnTBtnDelete"),
                 QStringLiteral("|"),          QStringLiteral("TBtnExcel"),   QStringLiteral("TBtnPrint"),
                 QStringLiteral("TBtnDesiger"), QStringLiteral("|"),          QStringLiteral("TBtnClose")};
    s.extra.insert(QStringLiteral("btnTBtnDelete"),
                   {QStringLiteral("删除(&D)"),
                    [](BrowseWindow& w) { static_cast<Tfrmviewallreaderyajin&>(w).btnTBtnDeleteClick(); }});
    // Written out because searchOf passes an ItemTables to the dialog, and the deposit search
    // takes none.
    s.search = [](BrowseWindow& w) {
        Tfrmviewallreaderyajin_search d(&w);
        runModal(&d);
    };
    return s;
}

} // namespace

// Fills in what follows from the grid and the given texts; toolbar, extra buttons, search and
// filters are left to the caller, as lossSpec, withdrawalSpec and depositSpec show.
BrowseSpec recordSpec(const RecordGrid& r, const QString& name, const QString& caption, const QString& subject,
                      const QString& designRight)
{
    BrowseSpec s;
    s.list.name = name;
    s.list.caption = caption;
    s.list.gridMenu = false;
    // RecordSearchDialog::target returns this same model, which is how a search reaches the open
    // list.
    s.list.model = &DM->FDQuery1;
    s.select = r.select;
    s.joins = r.joins;
    s.totalsSelect = r.totalsSelect;
    s.orderBy = r.orderBy;
    s.keyColumn = r.keyColumn;
    s.fixedColumns = r.columns;
    s.moneyFields = r.moneyFields;
    s.sums = r.sums;
    s.subject = subject;
    s.templateName = r.templateName;
    s.countPrefix = QStringLiteral("    共打印记录数：");
    s.designRight = designRight;
    return s;
}

// With where "a=1" and joins "x.n=y.n" the result ends in " where a=1 and x.n=y.n"; with both
// empty it is the bare select. The condition goes in without parentheses, so one with an outer
// "or" must bring its own: "and" binds tighter, and part of the condition would escape the joins.
QString RecordGrid::statement(const QString& where) const
{
    QStringList conditions;
    if (!where.isEmpty())
        conditions << where;
    if (!joins.isEmpty())
        conditions << joins;
    return conditions.isEmpty() ? select : select + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

RecordGrid lossGrid(const ItemTables& t)
{
    const bool book = isBook(t);
    RecordGrid r;
    // The records lead the join: the planner would otherwise walk every item
    // for the footer, or build a reader index for each page.
    const QString from = QStringLiteral(" from %1 cross join %2 cross join reader").arg(t.losses, t.items);
    // Only the losses table gives all its columns; item and reader fields are named one by one. So
    // the id that the key and the order use is the loss row's.
    r.select = QStringLiteral("select %1.%2,%1.%3,%1.%4,%1.%5,%6.*,reader.dzxm,reader.dzxb,reader.dzlb,reader.dzbm")
                   .arg(t.items, t.title, t.isbn, t.author, t.price, t.losses)
        + from;
    // Has to return each field listed in sums, and keeps the same tables so that the join
    // conditions fit it too.
    r.totalsSelect = QStringLiteral("select %1.%2,%3.fkje").arg(t.items, t.price, t.losses) + from;
    // The number column has the same name in both tables, so %2 serves both sides. The cross joins
    // carry no condition of their own; without this line each loss would pair with every item and
    // reader.
    r.joins = QStringLiteral("%1.%2=%3.%2 and %1.dzbh=reader.dzbh").arg(t.losses, t.number, t.items);
    r.orderBy = QStringLiteral("id desc");
    const QString noun = t.kindName;
    r.columns = {mid("clrq", "处理日期", 82),
                 mid("cljsr", "处理经手人", 80),
                 mid(t.number, noun + QStringLiteral("编号"), 80),
                 {t.title, noun + QStringLiteral("名称"), book ? 150 : 120, true},
                 mid(t.isbn, book ? QStringLiteral("ISBN号") : QStringLiteral("ISSN号"), book ? 90 : 80),
                 mid(t.author, book ? QStringLiteral("译作者") : QStringLiteral("主编"), 100),
                 mid(t.price, noun + QStringLiteral("价格"), 70),
                 mid("dzbh", "读者编号", 80),
                 mid("dzxm", "读者姓名", 80),
                 mid("dzxb", "性别", 58),
                 mid("dzlb", "读者类别", 90),
                 left("dzbm", "单位或部门", 100),
                 mid(t.loanDate, QStringLiteral("借出日期"), 76),
                 mid(t.loanOperator, QStringLiteral("借出经手人"), 80),
                 mid("yhrq", "应还日期", 80),
                 mid("fkje", "罚款金额", 70),
                 left("fjzf", "罚金支付", 100)};
    r.moneyFields = {t.price, QStringLiteral("fkje")};
    r.sums = {{t.price, true}, {QStringLiteral("fkje"), true}};
    r.templateName = t.losses;
    return r;
}

RecordGrid withdrawalGrid(const ItemTables& t)
{
    const bool book = isBook(t);
    RecordGrid r;
    const QString from = QStringLiteral(" from %1 cross join %2").arg(t.withdrawals, t.items);
    // The item brings its own id with its columns, so the withdrawal's id is renamed to zxid; the
    // undo needs both.
    r.select = QStringLiteral("select %1.*,%2.id as zxid,%2.zxrq,%2.zxjsr,%2.zxyy,%2.bz").arg(t.items, t.withdrawals) + from;
    r.totalsSelect = QStringLiteral("select %1.%2,%1.%3").arg(t.items, t.price, kTimesLent) + from;
    r.joins = QStringLiteral("%1.%2=%3.%2").arg(t.withdrawals, t.number, t.items);
    r.orderBy = QStringLiteral("zxid desc");
    // Replaces the default "id", which would be the item's here, while the order runs by the
    // withdrawal.
    r.keyColumn = QStringLiteral("zxid");
    r.columns = {mid("zxrq", "注销日期", 82), mid("zxjsr", "注销经手人", 80), left("zxyy", "注销原因", 130),
                 left("bz", "备注", 110)};
    // Two lists, because the item tables differ in their columns: tslb against flmc, for example,
    // or cbrq against cbzq.
    if (book)
        r.columns += {mid("tsbh", "图书编号", 76), left("tsmc", "图书名称", 150), mid("isbn", "ISBN号", 90),
                      mid("yzz", "译作者", 100),   mid("flh", "分类号", 70),      left("tslb", "书籍类别", 120),
                      left("cbs", "出版社", 120),  mid("cbrq", "出版日期", 76),   mid("tsjg", "图书价格", 70),
                      mid("tskb", "书籍开本", 66), mid("tsyz", "书籍语种", 66),   mid("tsys", "图书页数", 66),
                      mid("fujian", "附件", 76),   mid("cfsj", "存放书架", 70),   mid("jccs", "借出次数", 66),
                      mid("djrq", "登记日期", 76), mid("djr", "登记人", 76),      left("nrty", "内容提要", 150),
                      mid("zt", "图书状态", 78)};
    else
        r.columns += {mid("qkbh", "期刊编号", 76),   left("qkmc", "期刊名称", 120), mid("issn", "ISSN号", 78),
                      mid("zhubian", "主编", 100),   mid("flh", "分类号", 70),      left("flmc", "分类名称", 120),
                      left("cbs", "出版社", 120),    mid("qkkc", "期刊刊次", 80),   mid("zkcs", "总刊次数", 78),
                      mid("cbzq", "出版周期", 78),   mid("qkjg", "期刊价格", 76),   mid("kaiben", "期刊开本", 66),
                      mid("yuzhong", "期刊语种", 70), mid("pages", "期刊页数", 70), mid("fujian", "附件", 76),
                      mid("cfsj", "存放书架", 70),   mid("jccs", "借出次数", 66),   mid("djrq", "登记日期", 76),
                      mid("djr", "登记人", 76),      left("nrty", "内容提要", 150), mid("zt", "图书状态", 78)};
    r.moneyFields = {t.price};
    // The flag marks money: prices are summed as amounts, times lent as a plain number.
    r.sums = {{t.price, true}, {kTimesLent, false}};
    r.templateName = QStringLiteral("zhuxiao") + t.items;
    return r;
}

// One table, so there are no joins, and without a totals select the footer reads the statement
// itself. The reader's name, category and department come from the movement row, not from the
// reader table.
RecordGrid depositGrid()
{
    RecordGrid r;
    r.select = QStringLiteral("select * from chongzhi");
    r.orderBy = QStringLiteral("id desc");
    r.columns = {mid("czrq", "充退日期", 80),  mid("dzbh", "读者编号", 80), mid("dzxm", "读者姓名", 80),
                 mid("dzxb", "性别", 46),      mid("dzlb", "读者类别", 80), left("dzbm", "单位或部门", 120),
                 mid("czje", "充退金额", 70),  mid("czjsr", "经手人", 80),  left("shuming", "备注", 120)};
    r.moneyFields = {QStringLiteral("czje")};
    r.sums = {{QStringLiteral("czje"), true}};
    r.templateName = QStringLiteral("chongzhi");
    return r;
}

// The base gets its spec from the parameter, because t_ is not bound until the base window has
// been built.
LossBrowseWindow::LossBrowseWindow(const ItemTables& t, QWidget* parent) : BrowseWindow(lossSpec(t), parent), t_(t) {}

void LossBrowseWindow::TBtnchexiaolostClick()
{
    const QString noun = t_.kindName;
    if (!requireRecord(QStringLiteral("表格内没有可撤销的遗失%1资料！").arg(noun)))
        return;
    if (!checkRight(this, QStringLiteral("view_%1_chexiao").arg(t_.losses)))
        return;
    const DataGrid& g = *grid();
    // Takes the row's values once, so the amount the operator confirms is the one handed to
    // undoLoss. Trimming lets a payment way with stray spaces still match the constants below, and
    // whole cents avoid rounding differences between text and booking.
    const ListedLoss loss{g.currentValue(QStringLiteral("id")).toLongLong(),
                          g.currentValue(QStringLiteral("fjzf")).toString().trimmed(),
                          storedCents(g.currentValue(QStringLiteral("fkje")))};
    const QString amount = centsText(loss.cents);
    // The arg call with several strings replaces them in one pass, so a title that itself contains
    // "%1" is left as it is.
    QString question = QStringLiteral("确实要将%1〖%2〗，《%3》撤销遗失吗？")
                           .arg(noun, g.currentValue(t_.number).toString(), g.currentValue(t_.title).toString());
    QString done = QStringLiteral("所选%1撤销注销成功！").arg(noun);
    // Only a fine paid from the deposit or in cash adds a sentence about money; with another way
    // the question and the closing message name no amount.
    if (loss.way == kFineFromDeposit) {
        question += QStringLiteral("\r\r撤销后将增加该读者的押金：") + amount + QStringLiteral(" 元！");
        done += QStringLiteral("该读者的押金增加了：") + amount + QStringLiteral(" 元！");
    } else if (loss.way == kFineCash) {
        question += QStringLiteral("\r\r撤销后退还该读者现金：") + amount + QStringLiteral(" 元！");
        done += QStringLiteral("退还该读者现金：") + amount + QStringLiteral(" 元！");
    }
    if (!ask(this, question))
        return;
    if (changeListedRow(*this, [&] { undoLoss(DM->FDCon1, t_, loss); }))
        info(this, done, QStringLiteral("提醒"));
}

Tfrmviewalllostbook::Tfrmviewalllostbook(QWidget* parent) : LossBrowseWindow(bookTables(), parent) {}
Tfrmviewalllostqikan::Tfrmviewalllostqikan(QWidget* parent) : LossBrowseWindow(qikanTables(), parent) {}

WithdrawalBrowseWindow::WithdrawalBrowseWindow(const ItemTables& t, QWidget* parent)
    : BrowseWindow(withdrawalSpec(t), parent), t_(t)
{
}

void WithdrawalBrowseWindow::TBtnchexiaozhuxiaoClick()
{
    const QString noun = t_.kindName;
    if (!requireRecord(QStringLiteral("表格内没有可撤销注销的%1资料！").arg(noun)))
        return;
    if (!checkRight(this, QStringLiteral("view_zhuxiao%1_chexiao").arg(t_.items)))
        return;
    const DataGrid& g = *grid();
    // Here id is the item's row and zxid, read next, the withdrawal's; cancelWithdrawal takes
    // both, and they must not be swapped.
    const ListedItem item{g.currentValue(QStringLiteral("id")).toLongLong(), g.currentValue(t_.number).toString(),
                          g.currentValue(t_.title).toString(), g.currentValue(QStringLiteral("zt")).toString()};
    const qint64 withdrawal = g.currentValue(QStringLiteral("zxid")).toLongLong();
    if (!ask(this, QStringLiteral("确实要将%1〖%2〗，《%3》撤销注销吗？").arg(noun, item.number, item.title)))
        return;
    if (changeListedRow(*this, [&] {
            // A refusal comes back as a result, not as an exception. Throwing RowGone for it makes
            // changeListedRow read the list again, show the reason and return false, so the
            // success message stays away.
            const ItemCheck result = cancelWithdrawal(DM->FDCon1, t_, item, withdrawal);
            // An item whose status has changed meanwhile gets a text naming its present status;
            // other refusals fall back on RowGone's own text.
            if (result.refusal == ItemRefusal::NotWithdrawn)
                throw RowGone(QStringLiteral("所选%1〖%2〗，《%3》现为“%4”状态，已经不是“注销”状态，不能撤销注销！")
                                  .arg(noun, item.number, item.title, result.status));
            if (!result.ok())
                throw RowGone();
        }))
        info(this, QStringLiteral("所选%1撤销注销成功！").arg(noun), QStringLiteral("提醒"));
}

Tfrmviewallzhuxiaobook::Tfrmviewallzhuxiaobook(QWidget* parent) : WithdrawalBrowseWindow(bookTables(), parent) {}
Tfrmviewallzhuxiaoqikan::Tfrmviewallzhuxiaoqikan(QWidget* parent) : WithdrawalBrowseWindow(qikanTables(), parent) {}

Tfrmviewallreaderyajin::Tfrmviewallreaderyajin(QWidget* parent) : BrowseWindow(depositSpec(), parent) {}

void Tfrmviewallreaderyajin::btnTBtnDeleteClick()
{
    // The right is checked before the row here, the other way round from the undo handlers, so an
    // operator without it is stopped even on an empty list.
    if (!checkRight(this, QStringLiteral("view_reader_yajin_delete")))
        return;
    if (!requireRecord(QStringLiteral("表格内没有可删除的读者充退押金数据！")))
        return;
    if (!ask(this, QStringLiteral("确实要删除选中的这条押金充退记录吗？\r\r删除后，将更新该读者的押金金额！")))
        return;
    const qint64 id = grid()->currentValue(QStringLiteral("id")).toLongLong();
    if (changeListedRow(*this, [id] { deleteDepositMovement(DM->FDCon1, id); }))
        info(this, QStringLiteral("所选押金充退记录删除成功！"), QStringLiteral("提醒"));
}

void openDepositBrowseForReader(QWidget* parent, const QString& readerNumber)
{
    // Both globals must be set before the list is read, since the fixed filter of depositSpec
    // takes the reader from them.
    YajinOneReader = 1;
    HandoverKey = readerNumber;
    Tfrmviewallreaderyajin w(parent);
    runModal(&w);
}

} // namespace zorvik
