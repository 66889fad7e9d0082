/*
 * Derives the lists of today's records from the browse definitions of the full lists. Each factory
 * takes such a definition and joins a condition comparing a date column with a placeholder;
 * todaySpec then lays the list's own name, texts and buttons over it and supplies the function
 * that fills the placeholder. todayMembers stores the factories rather than finished definitions,
 * so a definition is built when a TodayWindow is constructed.
 */
#include "queries/ui/TodayWindow.h"

#include "catalogue/ItemOperations.h"
#include "catalogue/ui/CatalogueKind.h"
#include "catalogue/ui/CatalogueKinds.h"
#include "queries/LoanQueries.h"
#include "queries/ui/BrowseWindows.h"
#include "queries/ui/RecordBrowses.h"
#include "shared/Environment.h"

namespace zorvik {

namespace {

// Serves both as text inside the condition and as key in the parameter map. The two must match,
// colon included, or the date is not bound.
const QString kToday = QStringLiteral(":zv_today");

// Books, periodicals or readers registered today, with their tree; the tree
// width is that of the list window and is not saved from here.
BrowseSpec registered(BrowseSpec s, const QString& dateColumn, const QString& widthColumn)
{
    // Assigned, not appended: joins already in the incoming definition are dropped, leaving for
    // example "djrq = :zv_today" as the whole condition.
    s.joins = dateColumn + QStringLiteral(" = ") + kToday;
    s.list.treeWidthColumn = widthColumn;
    s.list.treeWidthMenu = false;
    s.toolbar = {QStringLiteral("|"), QStringLiteral("TBtnRefresh"), QStringLiteral("TBtnPrint"),
                 QStringLiteral("TBtnExcel"), QStringLiteral("TBtnClose")};
    return s;
}

BrowseSpec registeredItems(const CatalogueKind& k)
{
    return registered(catalogueSpec(k, QString()), QStringLiteral("djrq"), k.kind + QStringLiteral("manage_treeview_width"));
}

// Loans made or returned today: all statuses, no red rows. Made today
// leaves out the return and the overdue figures, with the price summed only.
BrowseSpec loansOfToday(const CatalogueKind& k, const LoanTables& t, bool returned)
{
    BrowseSpec s = loanSpec(k, t);
    // Starts again from the plain table joins, replacing those loanSpec set. These must not be
    // empty, since " and " follows directly. For a loans table called x and returned loans the
    // added part reads " and x.ghrq = :zv_today". The arg call applies to the literal alone, so a
    // percent sign in the joins is left as it is.
    s.joins = t.joins() + QStringLiteral(" and %1.%2 = ").arg(t.loans, returned ? QStringLiteral("ghrq") : t.lentDate)
        + kToday;
    s.oneItem = nullptr;
    s.fixedFilter = {};
    s.statusField.clear();
    if (!returned) {
        s.list.leftOut = {QStringLiteral("ghrq"), QStringLiteral("ghjsr"), QStringLiteral("cqts"), QStringLiteral("cqfk"),
                          QStringLiteral("sfzx")};
        s.sums = {{t.price(), true}};
        s.checkFields.clear();
    }
    return s;
}

// Losses, withdrawals or deposit movements handled today, on the columns
// of their browses.
BrowseSpec recordsOfToday(const RecordGrid& r, const QString& dateColumn)
{
    BrowseSpec s = recordSpec(r, QString(), QString(), QString(), QString());
    // Unlike the loans, a grid here may have no joins, and then no " and " is written: the
    // condition is just "lostbook.clrq = :zv_today". Otherwise the date follows the grid's own
    // joins.
    s.joins = (r.joins.isEmpty() ? QString() : r.joins + QStringLiteral(" and ")) + dateColumn + QStringLiteral(" = ")
        + kToday;
    return s;
}

BrowseSpec todaySpec(const TodayMember& m)
{
    // Has to come first, as the lines below overwrite fields the factory filled.
    BrowseSpec s = m.browse();
    s.list.name = m.name;
    s.list.caption = m.caption;
    s.list.gridMenu = false;
    s.list.gridHint.clear();
    s.subject = m.subject;
    s.exportMessage = QStringLiteral("表格内没有要导出的") + m.subject + QStringLiteral("数据！");
    s.printMessage = QStringLiteral("表格内没有要打印的") + m.subject + QStringLiteral("数据！");
    s.printTitle = m.subject;
    s.countPrefix = QStringLiteral("  共打印记录数：");
    s.designRight.clear();
    s.search = {};
    // A definition with a tree keeps the toolbar its factory gave it, which for the registered
    // lists includes TBtnRefresh. The others get this shorter one.
    if (!s.fillTree)
        s.toolbar = {QStringLiteral("|"), QStringLiteral("TBtnPrint"), QStringLiteral("TBtnExcel"), QStringLiteral("|"),
                     QStringLiteral("TBtnClose")};
    // The window comes in as an argument and nothing is captured, because the definition is
    // finished before the window exists.
    s.extra.insert(QStringLiteral("TBtnPrint"),
                   {QStringLiteral("打印(&P)"), [](BrowseWindow& w) { w.TBtnPrintClick(); }});
    s.extra.insert(QStringLiteral("TBtnExcel"),
                   {QStringLiteral("导出Excel(&E)"), [](BrowseWindow& w) { w.TBtnExcelClick(); }});
    // The date is taken anew at every show, refresh and tree click.
    s.params = [] { return QVariantMap{{kToday, todayText()}}; };
    return s;
}

TodayMember member(const char* name, const char* caption, const char* handler, std::function<BrowseSpec()> browse)
{
    // Captions hold Chinese text and need UTF-8, while names and handlers are plain ASCII. The
    // subject is the caption with a suffix: "今日新增图书" becomes "今日新增图书资料".
    const QString c = QString::fromUtf8(caption);
    return {QString::fromLatin1(name), c, QString::fromLatin1(handler), c + QStringLiteral("资料"), std::move(browse)};
}

} // namespace

const QVector<TodayMember>& todayMembers()
{
    // Built on the first call and kept until the program ends, so references to the entries stay
    // valid. The lambdas run later, once for each window constructed.
    static const QVector<TodayMember> members = {
        member("Tfrmviewtodayaddbook", "今日新增图书", "Menu_Today_addbookClick",
               [] { return registeredItems(bookKind()); }),
        member("Tfrmviewtodayaddqikan", "今日新增期刊", "Menu_Today_addqikanClick",
               [] { return registeredItems(qikanKind()); }),
        member("Tfrmviewtodayaddreader", "今日新增读者", "Menu_Today_addreaderClick",
               [] {
                   return registered(readerSpec(), QStringLiteral("regdate"),
                                     QStringLiteral("readermanage_treeview_width"));
               }),
        member("Tfrmviewtodaylentbook", "今日借出图书", "Menu_Today_lentbookClick",
               [] { return loansOfToday(bookKind(), bookLoanTables(), false); }),
        member("Tfrmviewtodaylentqikan", "今日借出期刊", "Menu_Today_lentqikanClick",
               [] { return loansOfToday(qikanKind(), qikanLoanTables(), false); }),
        member("Tfrmviewtodayhuanbook", "今日归还图书", "Menu_Today_huanbookClick",
               [] { return loansOfToday(bookKind(), bookLoanTables(), true); }),
        member("Tfrmviewtodayhuanqikan", "今日归还期刊", "Menu_Today_huanqikanClick",
               [] { return loansOfToday(qikanKind(), qikanLoanTables(), true); }),
        member("Tfrmviewtodaylostbook", "今日遗失图书", "Menu_Today_lostbookClick",
               [] { return recordsOfToday(lossGrid(bookTables()), QStringLiteral("lostbook.clrq")); }),
        member("Tfrmviewtodaylostqikan", "今日遗失期刊", "Menu_Today_lostqikanClick",
               [] { return recordsOfToday(lossGrid(qikanTables()), QStringLiteral("lostqikan.clrq")); }),
        member("Tfrmviewtodayzhuxiaobook", "今日注销图书", "Menu_Today_zhuxiaobookClick",
               [] { return recordsOfToday(withdrawalGrid(bookTables()), QStringLiteral("zxbook.zxrq")); }),
        member("Tfrmviewtodayzhuxiaoqikan", "今日注销期刊", "Menu_Today_zhuxiaoqikanClick",
               [] { return recordsOfToday(withdrawalGrid(qikanTables()), QStringLiteral("zxqikan.zxrq")); }),
        member("Tfrmviewtodayreaderyajin", "今日读者充退押金", "Menu_Today_reader_yajinClick",
               [] {
                   // The movements' own reader columns, of readers still registered.
                   RecordGrid r = depositGrid();
                   // Replaces the joins of depositGrid. With exists, a movement appears once
                   // however many reader rows match, and one whose reader is gone is left out.
                   // recordsOfToday then appends the date with " and ".
                   r.joins = QStringLiteral("exists (select 1 from reader where reader.dzbh = chongzhi.dzbh)");
                   return recordsOfToday(r, QStringLiteral("chongzhi.czrq"));
               }),
    };
    return members;
}

// The definition is complete before the BrowseWindow constructor begins. A member with an empty
// browse function would throw std::bad_function_call at this point.
TodayWindow::TodayWindow(const TodayMember& member, QWidget* parent) : BrowseWindow(todaySpec(member), parent) {}

} // namespace zorvik
