/*
 * Checks the lists of overdue loans for books and periodicals with one set of tests, run once for
 * each Kind. SetUp writes nine loans of which only I9, I3 and I2 are open, complete and past due
 * on 2026-12-17; the others each fail one condition. Days and fines are not stored with those
 * loans, so the figures must follow from the due date, the clock and the daily rate in zvset. The
 * tests change the rate, the clock or the rows, refresh or search, and compare the grid, its
 * footer and the collected messages. A search dialog is built on the open window, so open() has to
 * come before search().
 */
#include "catalogue/ItemOperations.h"
#include "circulation/DeskLoans.h"
#include "queries/ui/BrowseWindows.h"
#include "queries/ui/LoanSearchDialog.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportEngine.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/ReportPreview.h"
#include "support/ui/BrowseFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QValidator>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <functional>
#include <memory>

using namespace zorvik;

namespace {

// The book and the periodical list differ only in their names.
struct Kind {
    // Becomes the ending of the generated test names, so it has to be unique and limited to
    // characters googletest accepts there.
    const char* name;
    std::function<LoanBrowseWindow*()> window;
    std::function<LoanSearchDialog*(QWidget*)> search;
    // Table and column names, then texts. The initialisers are positional, so a new member must be
    // added at the same place in both entries of kinds(). loans also forms the name of the report
    // file and of the right.
    QString items, loans, number, status, title, price, lentDate, lentOperator, rate, noun, caption, searchCaption;
};

const QList<Kind>& kinds()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QList<Kind> k = {
        {"book", [] { return new Tfrmviewalllentbook_chaoqi; },
         [](QWidget* p) { return new Tfrmviewalllentbook_chaoqi_search(p); }, "book", "lentbook", "tsbh", "tszt", "tsmc",
         "tsjg", "jsrq", "jsjsr", "book_cqfk", "图书", "图书未还超期查询", "未还超期借阅图书资料查询"},
        {"qikan", [] { return new Tfrmviewalllentqikan_chaoqi; },
         [](QWidget* p) { return new Tfrmviewalllentqikan_chaoqi_search(p); }, "qikan", "lentqikan", "qkbh", "qkzt",
         "qkmc", "qkjg", "jcrq", "jcjsr", "qikan_cqfk", "期刊", "期刊未还超期查询", "未还超期借阅期刊资料查询"},
    };
    return k;
}

class OverdueTest : public zorvik_test::BrowseFixture, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        CurrentOperator = QStringLiteral("系统管理员");
        const Kind& k = GetParam();
        // 0.1 a day keeps the expected fines easy to follow. Table and column names go in through
        // arg() because SQL can't bind them; values are bound.
        exec(QStringLiteral("UPDATE zvset SET %1 = 0.1").arg(k.rate));
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, dzbm, zt) VALUES"
                            " ('R1', '张三', '男', '普通读者', '一部', '正常'), ('R2', '李四', '女', '普通读者', '二部', '正常')"));
        // Prices are i times 10.5, so I2 costs 21.00, I3 31.50 and I9 94.50, and each row can be
        // recognised by its price.
        for (int i = 1; i <= 9; ++i)
            exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, zt) VALUES (:n, :t, :p, '借出')").arg(k.items, k.number, k.title, k.price),
                 {{"n", QStringLiteral("I%1").arg(i)}, {"t", QStringLiteral("书%1").arg(i)}, {"p", i * 10.5}});
        // Leaves the loan of I7 without an item, so the list must drop a loan it can't join.
        exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 'I7'").arg(k.items, k.number));
        // id order = list order reversed; yhrq relative to 2026-12-17.
        loan("R1", "I1", "2026-12-17", "未还", 0);  // due today
        loan("R1", "I2", "2026-12-16", "未还", 0);  // 1 day
        // The last argument is the renewal date. The days count from the due date after the
        // renewal, 2026-12-14, not from the day it was renewed.
        loan("R2", "I3", "2026-12-14", "未还", 0, "2026-11-14"); // renewed, 3 days from its new due date
        loan("R1", "I4", "2026-01-01", "已还", 0);
        loan("R1", "I5", "2026-01-01", "遗失", 1);
        loan("R2", "I6", "2026-01-01", "未还", 1);  // written off
        loan("R2", "I7", "2026-01-01", "未还", 0);  // the item row is gone
        loan("R9", "I8", "2026-01-01", "未还", 0);  // the reader row is gone
        loan("R2", "I9", "2026-11-17", "未还", 0);  // 30 days
    }
    void loan(const char* reader, const char* item, const char* due, const char* status, int writtenOff,
              const char* renewed = nullptr)
    {
        const Kind& k = GetParam();
        // cqts and cqfk are left out on purpose of the columns: whatever the list shows for them
        // has to be worked out. A loan without a renewal gets NULL in xjrq, not an empty text.
        exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, %3, %4, yhrq, xjrq, %5, sfzx) VALUES"
                            " (:r, :i, '2026-10-01', '系统管理员', :d, :x, :s, :z)")
                 .arg(k.loans, k.number, k.lentDate, k.lentOperator, k.status),
             {{"r", reader}, {"i", item}, {"d", due}, {"x", renewed ? QVariant(renewed) : QVariant()}, {"s", status},
              {"z", writtenOff}});
    }
    LoanBrowseWindow* open()
    {
        LoanBrowseWindow* win = GetParam().window();
        // w owns the window and replaces the one before; the returned pointer only spares callers
        // the cast and must not be deleted.
        w.reset(win);
        w->show();
        QApplication::processEvents();
        return win;
    }
    // As shown: money with two decimals.
    QStringList shown(const QString& field) { return column(field, true); }
    QStringList items() { return column(GetParam().number); }
    // The cast holds because open() puts only windows of this type into w, so it may be used only
    // after open().
    LoanBrowseWindow* launcher() { return static_cast<LoanBrowseWindow*>(w.get()); }
    // A search dialog shown with its presets, filled, then searched.
    void search(const std::function<void(LoanSearchDialog&)>& fill)
    {
        // The dialog has the window as its parent but is deleted here first, which takes it off
        // the parent's list of children.
        std::unique_ptr<LoanSearchDialog> d(GetParam().search(w.get()));
        d->show();
        QApplication::processEvents();
        d->Opt1->setChecked(true);
        fill(*d);
        d->BtnSearchClick();
    }
    static void set(LoanSearchDialog& d, const char* name, const QString& text)
    {
        if (auto* e = d.findChild<QLineEdit*>(QLatin1String(name)))
            e->setText(text);
        else
            d.findChild<QComboBox*>(QLatin1String(name))->setEditText(text);
    }
    static void op(LoanSearchDialog& d, const char* name, const char* op)
    {
        // Picks the operator by its text, so the tests don't depend on the order of the entries. A
        // text that isn't found gives index -1 and so no operator.
        auto* c = d.findChild<QComboBox*>(QLatin1String(name));
        c->setCurrentIndex(c->findText(QString::fromUtf8(op)));
    }
};

TEST_P(OverdueTest, OpenLoansPastDueWithDaysAndFineAsOfToday)
{
    const Kind& k = GetParam();
    open();
    EXPECT_EQ(w->windowTitle(), k.caption);
    // Left out are I1 (due today, so 0 days), I4 (returned), I5 (lost), I6 (written off), I7 (no
    // item) and I8 (no reader). The rest come in reverse order of insertion.
    EXPECT_EQ(items(), QStringList({"I9", "I3", "I2"}));
    EXPECT_EQ(shown("cqts"), QStringList({"30", "3", "1"}));
    // Days times 0.1: 30 gives 3.00, 3 gives 0.30 and 1 gives 0.10.
    EXPECT_EQ(shown("cqfk"), QStringList({"3.00", "0.30", "0.10"}));
    EXPECT_EQ(shown(k.price), QStringList({"94.50", "31.50", "21.00"}));
    w->grid()->updateFooter();
    EXPECT_EQ(w->grid()->footerLabelText(), QStringLiteral("合计："));
    EXPECT_EQ(w->grid()->footerCountText(), QStringLiteral("3"));
    // 94.50 + 31.50 + 21.00; the days add up to 34 and the fines to 3.40 in the same way.
    EXPECT_EQ(w->grid()->footerText(k.price), QStringLiteral("147.00"));
    EXPECT_EQ(w->grid()->footerText("cqts"), QStringLiteral("34"));
    EXPECT_EQ(w->grid()->footerText("cqfk"), QStringLiteral("3.40"));
    // No red rows, no grid menu, the returned-loan columns left out.
    QueryModel* m = w->grid()->model();
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_EQ(w->findChild<QMenu*>(QStringLiteral("Pop_GridSet")), nullptr);
    // The field is still in the model and only its column is hidden, so it must be looked up by
    // name and not by visible position.
    EXPECT_TRUE(w->grid()->view()->isColumnHidden(m->fieldIndex("sfzx")));
    EXPECT_FALSE(w->grid()->view()->isColumnHidden(m->fieldIndex("cqfk")));

    // A rate of 0 lists the same loans with no fine; the list follows the clock.
    exec(QStringLiteral("UPDATE zvset SET %1 = 0").arg(k.rate));
    w->TBtnRefreshClick();
    EXPECT_EQ(shown("cqfk"), QStringList({"0.00", "0.00", "0.00"}));
    // Days times the rate, rounded half away from zero to whole cents.
    exec(QStringLiteral("UPDATE zvset SET %1 = 0.125").arg(k.rate));
    // One day later each loan gains a day and I1, due on the 17th, enters the list with its first.
    setToday(QDate(2026, 12, 18));
    w->TBtnRefreshClick();
    EXPECT_EQ(items(), QStringList({"I9", "I3", "I2", "I1"}));
    EXPECT_EQ(shown("cqts"), QStringList({"31", "4", "2", "1"}));
    // 31 x 0.125 is 3.875 and becomes 3.88, and 1 x 0.125 becomes 0.13. Both are exact halves of a
    // cent, so the direction of rounding shows.
    EXPECT_EQ(shown("cqfk"), QStringList({"3.88", "0.50", "0.25", "0.13"}));
    // As the return desk charges, whatever the rate.
    const ItemTables& tables = k.items == QStringLiteral("book") ? bookTables() : qikanTables();
    // Rates with more than two decimals, or below one cent a day, are where two separate ways of
    // rounding would drift apart.
    for (const char* rate : {"0.0125", "0.333", "1.5", "0.0049"}) {
        SCOPED_TRACE(rate);
        exec(QStringLiteral("UPDATE zvset SET %1 = %2").arg(k.rate, QLatin1String(rate)));
        w->TBtnRefreshClick();
        QStringList desk;
        // Recomputes each fine from the days shown with the functions of the return desk, so list
        // and desk must agree to the cent.
        for (const QString& days : shown("cqts"))
            desk << centsText(overdueFineCents(fineRateUnits(DM->FDCon1, tables), days.toInt()));
        EXPECT_EQ(shown("cqfk"), desk);
    }
    EXPECT_TRUE(takeMessages().isEmpty());
}

// On a 1440 x 900 screen the days and the fine, laid out from the shipped
// columns past the window's opening width, show without scrolling; the
// settings keep their widths.
TEST_P(OverdueTest, DaysAndFineShowOnAScreen1440By900)
{
    const Kind& k = GetParam();
    const QRect area(0, 0, 1440, 860); // below a task bar
    // Set before the window is built and shown, since the opening size is worked out from it. It
    // is shared by all browse windows, so it is cleared again right after opening.
    BrowseWindow::setScreenArea(area);
    // Joins all stored widths into one value, so a change to any column of this table shows up in
    // a single comparison.
    const auto widths = [&] {
        return scalar(QStringLiteral("SELECT group_concat(f_width) FROM fieldshow WHERE table_name = '%1'").arg(k.loans));
    };
    const QVariant stored = widths();
    open();
    BrowseWindow::setScreenArea({});
    QApplication::processEvents();
    // The frame is measured, not just the client area, because borders have to fit on the screen
    // as well.
    EXPECT_LE(w->frameGeometry().width(), area.width());
    EXPECT_GE(w->x(), area.x());
    QTableView* view = w->grid()->view();
    QueryModel* m = w->grid()->model();
    for (const char* field : {"cqts", "cqfk"}) {
        const int c = m->fieldIndex(field);
        // The position is relative to the visible part: a negative value would mean scrolled off
        // to the left, and the next check covers the right edge.
        EXPECT_GE(view->horizontalHeader()->sectionViewportPosition(c), 0) << field;
        EXPECT_LE(view->horizontalHeader()->sectionViewportPosition(c) + view->columnWidth(c), view->viewport()->width())
            << field;
    }
    // A date stays whole.
    const int due = m->fieldIndex("yhrq");
    // Cast to the base class because sizeHintForColumn is public there but protected in
    // QTableView.
    EXPECT_GE(view->columnWidth(due), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(due));
    EXPECT_EQ(widths(), stored);
}

TEST_P(OverdueTest, FooterOfAListLargerThanMemoryIsReadAsOfToday)
{
    const Kind& k = GetParam();
    // 300 more loans of I2, each 2 days overdue: more rows than one page,
    // so the footer is read by a statement rather than from the rows held.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                        " INSERT INTO %1 (dzbh, %2, yhrq, %3, sfzx, cqts, cqfk) SELECT 'R1', 'I2', '2026-12-15', '未还', 0, 99, 9"
                        " FROM n")
             .arg(k.loans, k.number, k.status));
    open();
    w->grid()->updateFooter();
    EXPECT_EQ(w->grid()->footerCountText(), QStringLiteral("303"));
    // The added rows store 99 days and a fine of 9, but the footer must use 2 days each: 34 + 600
    // = 634, and at 0.1 a day 63.40.
    EXPECT_EQ(w->grid()->footerText("cqts"), QString::number(34 + 300 * 2));
    EXPECT_EQ(w->grid()->footerText("cqfk"), QStringLiteral("63.40"));
    // 300 more copies of I2 at 21.00 add 6300.00 to the 147.00 of the seeded rows.
    EXPECT_EQ(w->grid()->footerText(k.price), QStringLiteral("6447.00"));
}

TEST_P(OverdueTest, PrintExportAndLossMessagesWithTheirSubjects)
{
    const Kind& k = GetParam();
    zorvik_test::installReportTemplates(folder());
    open();
    EXPECT_EQ(printedCount(), QStringLiteral("    共打印记录数：3"));
    // Marks every loan as returned, which empties the list after the refresh and lets the three
    // handlers below report that there is nothing to work on.
    exec(QStringLiteral("UPDATE %1 SET %2 = '已还'").arg(k.loans, k.status));
    w->TBtnRefreshClick();
    EXPECT_FALSE(w->grid()->hasRows());
    w->TBtnExcelClick();
    w->TBtnPrintClick();
    launcher()->TBtnlost_fakuanClick();
    EXPECT_EQ(takeMessages(), QStringList({QStringLiteral("表格内没有要导出到EXCEL的未还超期借阅") + k.noun + QStringLiteral("数据！"),
                                           QStringLiteral("表格内没有要打印的超期未还借阅") + k.noun + QStringLiteral("数据！"),
                                           QStringLiteral("表格内没有可操作“遗失罚款”的") + k.noun + QStringLiteral("数据！")}));
    // The designer opens on an empty list for an operator with the right.
    QStringList opened;
    onModal = [&](QDialog* d) {
        // Only the class name is noted, then the designer is rejected so that the modal call
        // returns.
        opened << QString::fromLatin1(d->metaObject()->className());
        d->reject();
    };
    w->TBtnDesigerClick();
    onModal = {};
    EXPECT_EQ(opened, QStringList({"zorvik::ReportDesigner"}));
    // Removes the installed template, so the designer has nothing to open and must report the file
    // by name.
    QFile::remove(folder() + QStringLiteral("/report/") + k.loans + QStringLiteral("chaoqi.fr3"));
    w->TBtnDesigerClick();
    EXPECT_EQ(lastMessage().text,
              QStringLiteral("找不到报表文件“") + k.loans + QStringLiteral("chaoqi.fr3”，重新安装软件可能会解决问题。"));
}

TEST_P(OverdueTest, LossLauncherChecksRightAsksAndHandsTheRowOverWithoutStatusCheck)
{
    const Kind& k = GetParam();
    open();
    // Each list has its own right, named after its loan table, so granting one doesn't grant the
    // other.
    const QString right = QStringLiteral("view_%1_chaoqi_lostfakuan").arg(k.loans);
    exec(QStringLiteral("UPDATE pass SET %1 = 0 WHERE czy = '系统管理员'").arg(right));
    // Rows are looked for before the right.
    w->grid()->close();
    // The right is already off, yet the message is about missing data, which shows the order of
    // the two checks.
    launcher()->TBtnlost_fakuanClick();
    EXPECT_EQ(takeMessages(), QStringList({QStringLiteral("表格内没有可操作“遗失罚款”的") + k.noun + QStringLiteral("数据！")}));
    // Reopens the grid closed above; row 1 is then I3, lent to R2.
    w->TBtnRefreshClick();
    w->grid()->setCurrentRow(1);
    launcher()->TBtnlost_fakuanClick();
    exec(QStringLiteral("UPDATE pass SET %1 = 1 WHERE czy = '系统管理员'").arg(right));
    // A reference to the global of the kind under test, so the assertions below read what the
    // launcher sets.
    bool& prefilled = k.items == QStringLiteral("book") ? BookLostPrefilled : QikanLostPrefilled;
    prefilled = false;
    answer = QMessageBox::No;
    launcher()->TBtnlost_fakuanClick();
    EXPECT_FALSE(prefilled);
    // Returned since the list was read: the form refuses it, not the list.
    exec(QStringLiteral("UPDATE %1 SET %2 = '已还' WHERE %3 = 'I3'").arg(k.loans, k.status, k.number));
    answer = QMessageBox::Yes;
    QString shown;
    onModal = [&](QDialog* d) { shown = d->objectName(); };
    launcher()->TBtnlost_fakuanClick();
    onModal = {};
    // The list still hands the row over although the loan was returned meanwhile: it asks about
    // the row as it was read and doesn't look at the status.
    EXPECT_TRUE(prefilled);
    EXPECT_EQ(shown, k.items == QStringLiteral("book") ? QStringLiteral("Tfrmbooklost") : QStringLiteral("Tfrmqikanlost"));
    const QString question = QStringLiteral("读者【李四】所借") + k.noun + QStringLiteral("〖I3〗，《书3》遗失罚款，确认吗？");
    EXPECT_EQ(takeMessages(), QStringList({"对不起，您没有这个权限！", question, question}));
    // Not read again.
    EXPECT_EQ(items(), QStringList({"I9", "I3", "I2"}));
}

TEST_P(OverdueTest, FineConditionFindsARowByItsShownFineWithEachOperator)
{
    exec(QStringLiteral("UPDATE zvset SET %1 = 0.07").arg(GetParam().rate));
    open();
    // 30, 3 and 1 days at 0.07. As binary fractions 3 x 0.07 and 0.21 are different doubles, so
    // comparing the raw product would miss a row whose shown fine is equal.
    ASSERT_EQ(shown("cqfk"), QStringList({"2.10", "0.21", "0.07"}));
    struct Case {
        const char* op;
        const char* amount;
        QStringList found;
    };
    // .07 and 2.1 must be read as the amounts 0.07 and 2.10, so notation doesn't matter. 0.2 finds
    // nothing, which rules out comparing by the first digits.
    const QList<Case> cases = {
        {"=", "0.21", {"I3"}},       {"=", ".07", {"I2"}},         {"<>", "0.21", {"I9", "I2"}},
        {">", "0.21", {"I9"}},       {"<", "0.21", {"I2"}},        {">=", "0.21", {"I9", "I3"}},
        {"<=", "0.21", {"I3", "I2"}}, {"=", "2.1", {"I9"}},        {"=", "0.2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.amount);
        search([&](LoanSearchDialog& d) {
            op(d, "Cmbcqfk_tj", c.op);
            set(d, "Edtcqfk", QString::fromUtf8(c.amount));
        });
        EXPECT_EQ(items(), c.found);
    }
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_P(OverdueTest, SearchOnlyNarrowsTheOverdueList)
{
    const Kind& k = GetParam();
    open();
    struct Case {
        std::function<void(LoanSearchDialog&)> fill;
        QStringList found;
    };
    // An operator left blank adds no condition, so an untouched dialog gives the whole overdue
    // list and not all loans.
    const QList<Case> cases = {
        {[](LoanSearchDialog&) {}, {"I9", "I3", "I2"}},
        {[](LoanSearchDialog& d) { op(d, "Cmbcqts_tj", ">"); set(d, "Edtcqts", "2"); }, {"I9", "I3"}},
        {[](LoanSearchDialog& d) { op(d, "Cmbcqts_tj", "="); set(d, "Edtcqts", "3"); }, {"I3"}},
        {[](LoanSearchDialog& d) { op(d, "Cmbcqts_tj", "="); set(d, "Edtcqts", "0"); }, {}},
        {[](LoanSearchDialog& d) { op(d, "Cmbcqts_tj", ">="); set(d, "Edtcqts", "0"); }, {"I9", "I3", "I2"}},
        {[](LoanSearchDialog& d) { op(d, "Cmbcqfk_tj", ">="); set(d, "Edtcqfk", "1"); }, {"I9"}},
        // Loans that are returned, lost, written off or not yet due stay out.
        {[&k](LoanSearchDialog& d) { set(d, k.items == "book" ? "Edttsbh" : "Edtqkbh", "I"); }, {"I9", "I3", "I2"}},
        {[](LoanSearchDialog& d) { set(d, "Edtdzxm", QStringLiteral("李")); }, {"I9", "I3"}},
        {[](LoanSearchDialog& d) { set(d, "Cmbsex", QStringLiteral("男")); }, {"I2"}},
        {[](LoanSearchDialog& d) { op(d, "Cmbprice_tj", "<"); set(d, "Edtprice", "30"); }, {"I2"}},
        {[](LoanSearchDialog& d) {
             // The preset due dates cover 2026-11-17 to 2026-12-16, so all three stay. The preset
             // renewal dates in the next case don't reach I3's renewal on 2026-11-14, so nothing
             // is found.
             d.findChild<QCheckBox*>(QStringLiteral("Chk_yhrq"))->setChecked(true);
         },
         {"I9", "I3", "I2"}},
        {[](LoanSearchDialog& d) { d.findChild<QCheckBox*>(QStringLiteral("Chk_xjrq"))->setChecked(true); }, {}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        search(cases[i].fill);
        // Each search starts from the whole overdue list and not from the result before it: an
        // empty result is followed by one with three rows.
        EXPECT_EQ(items(), cases[i].found);
    }
    EXPECT_TRUE(takeMessages().isEmpty());
    // The footer of a search sums the days and fines as of today.
    search([](LoanSearchDialog& d) { op(d, "Cmbcqts_tj", ">"); set(d, "Edtcqts", "2"); });
    w->grid()->updateFooter();
    // I9 and I3 remain, so 30 + 3 days and 3.00 + 0.30.
    EXPECT_EQ(w->grid()->footerText("cqts"), QStringLiteral("33"));
    EXPECT_EQ(w->grid()->footerText("cqfk"), QStringLiteral("3.30"));
    // 刷新 drops the condition.
    search([](LoanSearchDialog& d) { set(d, "Edtdzxm", QStringLiteral("张")); });
    w->TBtnRefreshClick();
    EXPECT_EQ(items(), QStringList({"I9", "I3", "I2"}));
}

TEST_P(OverdueTest, MissingValuesRefuseAndLeaveTheList)
{
    const Kind& k = GetParam();
    open();
    // Narrows the list to two rows first, so a refused search that reset it to three would be
    // noticed.
    search([](LoanSearchDialog& d) { set(d, "Edtdzxm", QStringLiteral("李")); });
    const QList<std::pair<const char*, const char*>> refused = {
        {"Cmbprice_tj", "Edtprice"}, {"Cmbcqts_tj", "Edtcqts"}, {"Cmbcqfk_tj", "Edtcqfk"}};
    // An operator without a value is refused with its own message, checked for price, days and
    // fine in turn.
    for (const auto& [opName, edit] : refused)
        search([&](LoanSearchDialog& d) {
            EXPECT_EQ(d.windowTitle(), k.searchCaption);
            op(d, opName, ">");
            set(d, edit, QString());
        });
    // The fine is called 应收罚款金额 here, unlike in the search over all book loans, because these
    // fines are still to be paid.
    EXPECT_EQ(takeMessages(), QStringList({QStringLiteral("请输入") + k.noun + QStringLiteral("价格！"),
                                           QStringLiteral("请输入超期天数！"), QStringLiteral("请输入应收罚款金额！")}));
    EXPECT_EQ(items(), QStringList({"I9", "I3"}));
}

TEST_P(OverdueTest, SearchDialogFieldsAndPickOnlyOperators)
{
    open();
    std::unique_ptr<LoanSearchDialog> d(GetParam().search(w.get()));
    d->show();
    QApplication::processEvents();
    // Operators can only be picked, and none is chosen at first. The seven entries leave room for
    // the six comparisons and the blank.
    for (const char* name : {"Cmbprice_tj", "Cmbcqts_tj", "Cmbcqfk_tj"}) {
        auto* c = d->findChild<QComboBox*>(QLatin1String(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_FALSE(c->isEditable());
        EXPECT_EQ(c->currentText(), QString());
        EXPECT_EQ(c->count(), 7);
    }
    for (const char* name : {"Edtwriter", "Cmbxjjsr", "Cmbjcjsr", "Edtdzbh", "Chk_jcrq", "Chk_xjrq", "Chk_yhrq"})
        EXPECT_NE(d->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // An open loan has no return and is not written off, so fields for these would have nothing to
    // find and must be absent.
    for (const char* name : {"Cmbghjsr", "Cmbsfzx", "Chk_ghrq"})
        EXPECT_EQ(d->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    auto* days = d->findChild<QLineEdit*>(QStringLiteral("Edtcqts"));
    EXPECT_EQ(days->text(), QStringLiteral("0"));
    // The validator takes the text and the position by non-const reference, so both need
    // variables.
    int pos = 0;
    QString dot = QStringLiteral("1.5");
    // Days are whole numbers. Anything but Acceptable will do, as an intermediate state also keeps
    // the value from counting as valid.
    EXPECT_NE(days->validator()->validate(dot, pos), QValidator::Acceptable);
}

// Runs every test above once for each kind; the lambda ends the names in book or qikan, so a
// failure tells which of the two lists it concerns.
INSTANTIATE_TEST_SUITE_P(BookAndPeriodical, OverdueTest, ::testing::ValuesIn(kinds()),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

} // namespace
