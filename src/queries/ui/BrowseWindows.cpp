/*
 * Builds the BrowseSpec definitions of the book, qikan, reader and loan browses and hands them to
 * the BrowseWindow constructor. frame fills the common part, the spec functions then overwrite
 * what differs, and overdueSpec starts from a finished loanSpec. The lambdas stored in a spec run
 * later, on a search, a tree click or an opening of the list, so the kinds and loan tables they
 * capture by reference must outlive the window. LoanBrowseWindow adds one action of its own, the
 * loss fine on the grid's current row.
 */
#include "queries/ui/BrowseWindows.h"

#include "catalogue/ui/CatalogueKind.h"
#include "catalogue/ui/CatalogueKinds.h"
#include "circulation/DeskLoans.h"
#include "circulation/ui/LossForm.h"
#include "queries/LoanQueries.h"
#include "queries/ui/LoanSearchDialog.h"
#include "readers/Tfrmreadermanage_search.h"
#include "readers/ui/ReaderGrid.h"
#include "readers/ui/ReaderTree.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/CategoryTree.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/RightCheck.h"

#include <memory>

namespace zorvik {

namespace {

// The kind doubles as the print template name, so a definition with a different template, such as
// overdueSpec, must set templateName after this call.
BrowseSpec frame(const QString& name, const QString& caption, const QString& kind, const QString& subject)
{
    BrowseSpec s;
    s.list.name = name;
    s.list.caption = caption;
    s.list.kind = kind;
    s.list.gridMenu = false;
    // The list works on the shared FDQuery1. LoanSearchDialog returns the same query as its
    // target, so a loan search reaches this list without handing any rows back.
    s.list.model = &DM->FDQuery1;
    s.subject = subject;
    s.templateName = kind;
    s.countPrefix = QStringLiteral("  共打印记录数：");
    s.toolbar = {QStringLiteral("TBtnSearch"), QStringLiteral("TBtnRefresh"), QStringLiteral("|"),
                 QStringLiteral("TBtnPrint"),  QStringLiteral("TBtnExcel"),   QStringLiteral("|"),
                 QStringLiteral("TBtnClose")};
    return s;
}

} // namespace

BrowseSpec catalogueSpec(const CatalogueKind& k, const QString& name)
{
    BrowseSpec s = frame(name, k.text("%1资料查询"), k.kind, k.noun);
    s.list.groupCaption = k.text("%1资料列表");
    s.list.redHint = QStringLiteral("红色表示未在馆");
    s.list.treeRoot = k.treeRoot;
    s.list.treeWidthColumn = QStringLiteral("viewall%1_treeview_width").arg(k.kind);
    s.list.minWidth = 958;
    keepItemListTotals(*k.tables);
    s.select = QStringLiteral("select * from ") + k.tables->items;
    // A row turns red for every zt value other than 在馆, not for one particular value.
    s.statusField = QStringLiteral("zt");
    s.normalStatus = QStringLiteral("在馆");
    s.moneyFields = {k.price};
    s.sums = {{k.price, true}, {QStringLiteral("jccs"), false}};
    // The flag is cleared before the dialog is created. The unique_ptr deletes the dialog as soon
    // as it closes, so repeated searches do not pile up dialogs under the parent window.
    s.search = [&k](BrowseWindow& w) {
        *k.searchForManage = 0;
        std::unique_ptr<QDialog> d(k.openSearch(&w));
        runModal(d.get());
    };
    s.fillTree = [](BrowseWindow& w) { w.tree()->fill(); };
    // The result is true for every node, so a click on the catalogue tree never takes the path
    // that leaves the grid empty.
    s.treeFilter = [](BrowseWindow& w, QTreeWidgetItem* node, ItemFilter* f) {
        *f = w.tree()->filterFor(node);
        return true;
    };
    return s;
}

BrowseSpec readerSpec()
{
    BrowseSpec s = frame(QStringLiteral("Tfrmviewallreader"), QStringLiteral("读者资料查询"), QStringLiteral("reader"),
                         QStringLiteral("读者"));
    s.list.groupCaption = QStringLiteral("读者资料列表");
    s.list.redHint = QStringLiteral("红色表示非“正常”状态");
    s.list.treeWidthColumn = QStringLiteral("viewallreader_treeview_width");
    s.list.minWidth = 938;
    // The fillTree lambda below casts the window's tree to ReaderTree without a check, so the two
    // must be changed together.
    s.list.makeTree = [](QWidget* parent) { return new ReaderTree(false, parent); };
    s.select = QStringLiteral("select * from reader");
    s.statusField = QStringLiteral("zt");
    s.normalStatus = QStringLiteral("正常");
    s.moneyFields = {QStringLiteral("syyj")};
    s.sums = readerFooterSums();
    s.search = [](BrowseWindow& w) {
        ReaderSearchForManage = 0;
        Tfrmreadermanage_search d(&w);
        runModal(&d);
    };
    s.fillTree = [](BrowseWindow& w) { static_cast<ReaderTree*>(w.treeWidget())->fill(DM->FDCon1); };
    // Passes on the result of ReaderTree::filterFor. When that is false the grid stays empty,
    // unlike in the catalogue browse.
    s.treeFilter = [](BrowseWindow&, QTreeWidgetItem* node, ItemFilter* f) { return ReaderTree::filterFor(node, f); };
    return s;
}

// Takes the statement, joins, totals and order from the loan tables, so the same code serves books
// and qikan. Both k and t are kept by reference in the lambdas.
BrowseSpec loanSpec(const CatalogueKind& k, const LoanTables& t)
{
    BrowseSpec s = frame(QStringLiteral("Tfrmviewall") + t.loans, k.text("%1借阅情况查询  (红色表示“未还”)"), t.loans,
                         k.text("借阅%1"));
    s.list.gridHint = QStringLiteral("单击鼠标右键可以设置表格相关属性!");
    s.list.gridMenu = true;
    s.countPrefix = QStringLiteral("    共打印记录数：");
    s.designRight = QStringLiteral("view_%1_desiger").arg(t.loans);
    t.keepTotals();
    s.select = t.select();
    s.joins = t.joins();
    s.totalsSelect = t.totalsSelect();
    s.orderBy = t.orderBy();
    uint8_t* oneItem = k.lentOneItem;
    s.oneItem = oneItem;
    // The flag and HandoverKey are read when the filter is asked for, not when the spec is built.
    // While the flag is 1 the list holds one item's open loans; once refresh has set it to 0 the
    // empty filter lists all loans again.
    s.fixedFilter = [oneItem, &t] { return *oneItem == 1 ? t.openLoansOf(HandoverKey) : ItemFilter{}; };
    s.statusField = t.status;
    // Red covers every status except 已还, so a loan marked 遗失 is red as well as one marked 未还.
    s.normalStatus = QStringLiteral("已还");
    s.moneyFields = {t.price(), QStringLiteral("cqfk")};
    s.checkFields = {QStringLiteral("sfzx")};
    s.sums = {{t.price(), true}, {QStringLiteral("cqts"), false}, {QStringLiteral("cqfk"), true}};
    s.toolbar = {QStringLiteral("|"),           QStringLiteral("TBtnSearch"),  QStringLiteral("TBtnRefresh"),
                 QStringLiteral("TBtnExcel"),   QStringLiteral("|"),           QStringLiteral("TBtnlost_fakuan"),
                 QStringLiteral("TBtnPrint"),   QStringLiteral("TBtnDesiger"), QStringLiteral("|"),
                 QStringLiteral("TBtnClose")};
    s.search = [&k, &t](BrowseWindow& w) {
        LoanSearchDialog d(k, t, false, &w);
        runModal(&d);
    };
    // The cast is unchecked: a window that offers this button must be a LoanBrowseWindow.
    s.extra.insert(QStringLiteral("TBtnlost_fakuan"),
                   {QStringLiteral("遗失罚款(&K)"),
                    [](BrowseWindow& w) { static_cast<LoanBrowseWindow&>(w).TBtnlost_fakuanClick(); }});
    return s;
}

// Whatever is not overwritten here stays as loanSpec set it, including the order, the money
// fields, the footer sums and the toolbar with its loss button. A change to loanSpec therefore
// reaches the overdue browses too.
BrowseSpec overdueSpec(const CatalogueKind& k, const LoanTables& t)
{
    BrowseSpec s = loanSpec(k, t);
    s.list.name = QStringLiteral("Tfrmviewall%1_chaoqi").arg(t.loans);
    s.list.caption = k.text("%1未还超期查询");
    // Return date, return operator and the sfzx mark are left out because the rows are loans not
    // yet returned. For the same reason checkFields, which named sfzx, is emptied below.
    s.list.leftOut = {QStringLiteral("ghrq"), QStringLiteral("ghjsr"), QStringLiteral("sfzx")};
    s.list.gridHint.clear();
    s.list.gridMenu = false;
    s.templateName = t.loans + QStringLiteral("chaoqi");
    s.designRight = QStringLiteral("view_%1_chaoqi_desiger").arg(t.loans);
    s.exportMessage = k.text("表格内没有要导出到EXCEL的未还超期借阅%1数据！");
    s.printMessage = k.text("表格内没有要打印的超期未还借阅%1数据！");
    s.select = t.overdueSelect();
    s.totalsSelect = t.overdueTotalsSelect();
    s.joins = t.overdueConditions();
    // Drops the one-item mode inherited from loanSpec. Otherwise a flag still at 1 would narrow
    // the overdue list to the item in HandoverKey.
    s.oneItem = nullptr;
    s.fixedFilter = {};
    // An empty status field switches the red rule off; with it, every row here would be red.
    s.statusField.clear();
    s.normalStatus.clear();
    s.checkFields.clear();
    s.keepInView = {QStringLiteral("cqts"), QStringLiteral("cqfk")};
    // Today and the rate are read anew at every show, refresh and search.
    s.params = [&k] { return LoanTables::overdueParams(today(), fineRateUnits(DM->FDCon1, *k.tables)); };
    // Replaces the inherited search, which would open the dialog for all loans instead of the
    // overdue one.
    s.search = [&k, &t](BrowseWindow& w) {
        LoanSearchDialog d(k, t, true, &w);
        runModal(&d);
    };
    return s;
}

Tfrmviewallbook::Tfrmviewallbook(QWidget* parent) : BrowseWindow(catalogueSpec(bookKind(), QStringLiteral("Tfrmviewallbook")), parent) {}

Tfrmviewallqikan::Tfrmviewallqikan(QWidget* parent)
    : BrowseWindow(catalogueSpec(qikanKind(), QStringLiteral("Tfrmviewallqikan")), parent)
{
}

Tfrmviewallreader::Tfrmviewallreader(QWidget* parent) : BrowseWindow(readerSpec(), parent) {}

// The base is constructed before the members, so the spec is built from the parameters and not
// from kind_ and loans_. Both are stored as references and must outlive the window.
LoanBrowseWindow::LoanBrowseWindow(const CatalogueKind& kind, const LoanTables& loans, bool overdue, QWidget* parent)
    : BrowseWindow(overdue ? overdueSpec(kind, loans) : loanSpec(kind, loans), parent), kind_(kind), loans_(loans),
      overdue_(overdue)
{
}

// Each check ends the action early: first a current row, then the operator's right, then the
// loan's status, and last the confirmation. Only then does the loss form open.
void LoanBrowseWindow::TBtnlost_fakuanClick()
{
    if (!requireRecord(kind_.text("表格内没有可操作“遗失罚款”的%1数据！")))
        return;
    // The overdue list has a right of its own. With loans named lentbook, the names are
    // view_lentbook_chaoqi_lostfakuan and view_lentbook_lostfakuan.
    const QString right = overdue_ ? QStringLiteral("view_%1_chaoqi_lostfakuan") : QStringLiteral("view_%1_lostfakuan");
    if (!checkRight(this, right.arg(loans_.loans)))
        return;
    const DataGrid& g = *grid();
    // Every row of the overdue list is an open loan.
    if (!overdue_ && g.currentValue(loans_.status).toString() == QStringLiteral("已还")) {
        warn(this, kind_.text("该%1已经归还了，不能再从借阅%1资料里遗失！"), QStringLiteral("提醒"));
        return;
    }
    // The row's values are joined on after the placeholders are filled, so a title that happens to
    // contain %1 is shown unchanged.
    const QString question = QStringLiteral("读者【") + g.currentValue(QStringLiteral("dzxm")).toString()
        + kind_.text("】所借%1〖") + g.currentValue(loans_.number).toString() + QStringLiteral("〗，《")
        + g.currentValue(loans_.title()).toString() + QStringLiteral("》遗失罚款，确认吗？");
    if (!ask(this, question))
        return;
    openPrefilledLossForm(this, kind_, g);
    // The browse is not read again: the loan keeps its status until 刷新.
}

Tfrmviewalllentbook::Tfrmviewalllentbook(QWidget* parent)
    : LoanBrowseWindow(bookKind(), bookLoanTables(), false, parent)
{
}

Tfrmviewalllentqikan::Tfrmviewalllentqikan(QWidget* parent)
    : LoanBrowseWindow(qikanKind(), qikanLoanTables(), false, parent)
{
}

Tfrmviewalllentbook_chaoqi::Tfrmviewalllentbook_chaoqi(QWidget* parent)
    : LoanBrowseWindow(bookKind(), bookLoanTables(), true, parent)
{
}

Tfrmviewalllentqikan_chaoqi::Tfrmviewalllentqikan_chaoqi(QWidget* parent)
    : LoanBrowseWindow(qikanKind(), qikanLoanTables(), true, parent)
{
}

// Only the reader number and the item number are taken from the current row, so the grid's
// statement must deliver dzbh and the kind's number column.
void openPrefilledLossForm(QWidget* parent, const CatalogueKind& kind, const DataGrid& grid)
{
    openLossFormForLoan(parent, *kind.tables, grid.currentValue(QStringLiteral("dzbh")).toString(),
                        grid.currentValue(kind.tables->number).toString());
}

} // namespace zorvik
