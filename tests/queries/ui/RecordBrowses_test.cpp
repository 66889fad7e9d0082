/*
 * Tests the browse windows for lost items, withdrawn items and reader deposits, together with
 * their search dialogs, against rows seeded before each test. Books and periodicals get the same
 * rows, so one set of checks can serve both: SQL and expected texts are written for books and
 * turned into the other kind by kindSql. A typical test opens a window into `w`, selects a row,
 * calls a button's handler, then compares the messages, the grid and the tables. `answer` decides
 * how a question box is closed, and takeMessages hands over what was shown since it was last
 * called.
 */
#include "catalogue/ItemOperations.h"
#include "queries/ui/RecordBrowses.h"
#include "queries/ui/RecordSearchDialogs.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportEngine.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/ReportPreview.h"
#include "support/KindSql.h"
#include "support/ui/BrowseFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace zorvik;

namespace {

class RecordBrowseTest : public zorvik_test::BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        CurrentOperator = QStringLiteral("系统管理员");
        // This global outlives a test, and one test below leaves it at 1. Unless it is set back, a
        // later deposit list would open for one reader instead of showing all four movements.
        YajinOneReader = 0;
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, pyjm) VALUES ('教师', 'JS')"));
        // The undo and delete tests count from these figures: R1 starts with nothing borrowed and
        // a deposit of 30, R2 with one item borrowed and a deposit of 0.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, dzbm, bcjs, ljjs, syyj) VALUES"
                            " ('R1', '甲', '男', '教师', '一部', 0, 4, 30), ('R2', '乙', '女', '学生', '二部', 1, 2, 0)"));
        // The same numbers B1, B2 and W1 are used for both kinds, so a statement that reached the
        // wrong kind's table would show up as a changed row there.
        for (bool qikan : {false, true}) {
            const auto run = [&](const char* s) { exec(zorvik_test::kindSql(QString::fromUtf8(s), qikan)); };
            // W1 is given to two copies on purpose. Its single withdrawal row then joins to both,
            // which makes two lines in the list, and an undo has to tell the copies apart by more
            // than the number.
            run("INSERT INTO book (tsbh, tsmc, isbn, yzz, zt, tsjg, jccs) VALUES ('B1', '一', 'I1', '甲著', '遗失', 12.5, 3),"
                " ('B2', '二', 'I2', '乙著', '遗失', 0, 1), ('W1', '旧', 'I3', '', '注销', 5, 0), ('W1', '新', 'I4', '', '注销', 6, 2)");
            run("INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx) VALUES"
                " ('R1', 'B1', '2026-01-02', '系统管理员', '2026-02-01', '遗失', 1),"
                " ('R2', 'B2', '2026-01-03', '系统管理员', '2026-02-02', '遗失', 1)");
            run("INSERT INTO lostbook (dzbh, tsbh, clrq, cljsr, fkje, fjzf, jsrq, jsjsr, yhrq) VALUES"
                " ('R1', 'B1', '2026-02-10', '系统管理员', 12.5, '从押金里扣', '2026-01-02', '系统管理员', '2026-02-01'),"
                " ('R2', 'B2', '2026-02-11', '系统管理员', 0, '', '2026-01-03', '系统管理员', '2026-02-02')");
            // Only B1 has a fine; B2 was lost with an amount of 0 and has no row here. Both kinds
            // write to this one table, so after the loop it holds two rows with zlid B1.
            run("INSERT INTO fakuan (fkyy, fjzf, fkje, fkrq, dzbh, zlid, zllb) VALUES"
                " ('图书遗失', '从押金里扣', 12.5, '2026-02-10', 'R1', 'B1', '图书')");
            run("INSERT INTO zxbook (tsbh, zxrq, zxjsr, zxyy) VALUES ('W1', '2026-03-01', '系统管理员', '破损')");
        }
        // The amounts add up to 100 - 50 + 20 + 5 = 75, the footer total expected below. The
        // negative one is a refund, and R9 has no row in reader, so deleting that movement finds
        // no balance to change.
        exec(QStringLiteral("INSERT INTO chongzhi (czrq, dzbh, dzxm, czje, czjsr) VALUES ('2026-01-01', 'R1', '甲', 100, '系统管理员'),"
                            " ('2026-01-02', 'R2', '乙', -50, '系统管理员'), ('2026-01-03', 'R1', '甲', 20, '系统管理员'),"
                            " ('2026-01-04', 'R9', '退', 5, '系统管理员')"));
    }
    // A test's own FakeIcReader is a local and is already destroyed when this runs. The pointer is
    // cleared before the base class takes its turn, so nothing closed there can reach it.
    void TearDown() override
    {
        setIcReader(nullptr);
        BrowseFixture::TearDown();
    }
    // Picks the first row whose field equals the value. A failed ASSERT returns from this helper
    // only, so the test goes on with whatever row was current before; the value is printed to make
    // that traceable.
    void selectRow(const QString& field, const QString& value)
    {
        const int row = column(field).indexOf(value);
        ASSERT_GE(row, 0) << value.toStdString();
        w->grid()->setCurrentRow(row);
    }
    QString text(const QString& sql) { return scalar(sql).toString(); }
};

// One window's expected look. `make` is a factory and not a finished window, so that each window
// is built inside the loop, after the report templates are in place and the previous window has
// been replaced.
struct FrameCase {
    std::function<BrowseWindow*()> make;
    const char* caption;
    QStringList toolbar;
    int columns;
    QStringList captions; // the first and the last
    const char* subject;
    const char* prefix;
    int rows;
    QStringList sums; // footer texts of the summed fields, in the grid's order
    QStringList sumFields;
    const char* key; // newest first by it
};

// Runs all five windows through one list of checks: title, toolbar order, columns, row order,
// footer, printed count, and the messages on a closed list. SCOPED_TRACE names the window in a
// failure.
TEST_F(RecordBrowseTest, FrameOfEachWindow)
{
    const QStringList lossBar = {"TBtnSearch", "TBtnRefresh", "TBtnExcel", "TBtnchexiaolost", "TBtnPrint", "TBtnDesiger", "TBtnClose"};
    QStringList zxBar = lossBar;
    // The withdrawal windows differ from the loss windows in the fourth button only, so the bar is
    // copied and that one entry is replaced.
    zxBar[3] = QStringLiteral("TBtnchexiaozhuxiao");
    const QList<FrameCase> cases = {
        {[] { return new Tfrmviewalllostbook; }, "图书遗失情况查询", lossBar, 17, {"处理日期", "罚金支付"}, "遗失图书",
         "    共打印记录数：", 2, {"12.50", "12.50"}, {"tsjg", "fkje"}, "id"},
        {[] { return new Tfrmviewalllostqikan; }, "期刊遗失情况查询", lossBar, 17, {"处理日期", "罚金支付"}, "遗失期刊",
         "    共打印记录数：", 2, {"12.50", "12.50"}, {"qkjg", "fkje"}, "id"},
        {[] { return new Tfrmviewallzhuxiaobook; }, "注销图书资料查询", zxBar, 23, {"注销日期", "图书状态"}, "注销图书",
         "    共打印记录数：", 2, {"11.00", "2"}, {"tsjg", "jccs"}, "zxid"},
        {[] { return new Tfrmviewallzhuxiaoqikan; }, "注销期刊资料查询", zxBar, 25, {"注销日期", "图书状态"}, "注销期刊",
         "    共打印记录数：", 2, {"11.00", "2"}, {"qkjg", "jccs"}, "zxid"},
        {[] { return new Tfrmviewallreaderyajin; }, "读者充退押金查询",
         {"TBtnSearch", "TBtnRefresh", "btnTBtnDelete", "TBtnExcel", "TBtnPrint", "TBtnDesiger", "TBtnClose"}, 9,
         {"充退日期", "备注"}, "读者充退押金", "  共打印记录数：", 4, {"75.00"}, {"czje"}, "id"},
    };
    // printedCount needs the templates in the test's folder, so they are installed before the
    // first window is made.
    zorvik_test::installReportTemplates(folder());
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.caption);
        w.reset(c.make());
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        QStringList buttons;
        // A QToolBar also owns buttons of Qt's own, such as the extension button whose name starts
        // with "qt_". These and unnamed ones are skipped, so the comparison covers the window's
        // buttons alone, in the order they were added.
        for (auto* b : w->toolBar()->findChildren<QToolButton*>())
            if (!b->objectName().isEmpty() && !b->objectName().startsWith(QStringLiteral("qt_")))
                buttons << b->objectName();
        EXPECT_EQ(buttons, c.toolbar);
        const auto shown = w->grid()->visibleColumns();
        // The size is asserted, not just expected, because first() and last() on the next line
        // need a list that is not empty.
        ASSERT_EQ(shown.size(), c.columns);
        EXPECT_EQ(QStringList({shown.first().caption, shown.last().caption}), c.captions);
        ASSERT_EQ(w->grid()->rowCount(), c.rows);
        // Newest first, never red.
        const QStringList keys = column(QString::fromLatin1(c.key));
        // Greater or equal, since both lines of a withdrawal list come from the one W1 row and
        // carry the same zxid. The other windows have distinct ids here.
        EXPECT_GE(keys.first().toLongLong(), keys.last().toLongLong());
        EXPECT_FALSE(w->grid()->model()->data(w->grid()->model()->index(0, 0), Qt::ForegroundRole).isValid());
        EXPECT_EQ(w->grid()->footerLabelText(), QStringLiteral("合计："));
        EXPECT_EQ(w->grid()->footerCountText(), QString::number(c.rows));
        QStringList sums;
        for (const QString& f : c.sumFields)
            sums << w->grid()->footerText(f);
        EXPECT_EQ(sums, c.sums);

        EXPECT_EQ(printedCount(), QString::fromUtf8(c.prefix) + QString::number(c.rows));
        EXPECT_EQ(closedListMessages(), closedListTexts(QString::fromUtf8(c.subject)));
        w->close();
        // Closing the window must also close the shared query, or the next window in the loop
        // would start with it still open.
        EXPECT_FALSE(DM->FDQuery1.isActive());
    }
}

// Each loss and withdrawal case runs on books and on periodicals.
class KindBrowseTest : public RecordBrowseTest, public ::testing::WithParamInterface<bool> {
protected:
    bool qikan() const { return GetParam(); }
    const ItemTables& t() const { return qikan() ? qikanTables() : bookTables(); }
    // Turns a statement written for the book tables into the one for the kind under test. Expected
    // messages go through the same translation by way of kindText, so a text is written once, with
    // the book wording.
    QString sql(const char* s) const { return zorvik_test::kindSql(QString::fromUtf8(s), qikan()); }
    QString kindText(const char* s) const { return sql(s); }
    LossBrowseWindow* openLosses()
    {
        if (qikan())
            return open<Tfrmviewalllostqikan>();
        return open<Tfrmviewalllostbook>();
    }
    WithdrawalBrowseWindow* openWithdrawals()
    {
        if (qikan())
            return open<Tfrmviewallzhuxiaoqikan>();
        return open<Tfrmviewallzhuxiaobook>();
    }
    QString number() const { return t().number; }
};

// Takes the same loss back three times, once for each way the fine was settled. Only a fine taken
// from the deposit raises the balance, 30 + 12.5 = 42.5; a cash fine is announced as money to hand
// back and a postponed one is not mentioned, and both leave the balance at 30.
TEST_P(KindBrowseTest, LossUndoAsksPerWayAndReadsTheListAfter)
{
    struct Case {
        const char* way;   // stored in the B1 loss row and its fine
        const char* question;
        const char* done;
        const char* deposit;
    };
    const QList<Case> cases = {
        {"从押金里扣", "确实要将图书〖B1〗，《一》撤销遗失吗？\r\r撤销后将增加该读者的押金：12.50 元！",
         "所选图书撤销注销成功！该读者的押金增加了：12.50 元！", "42.5"},
        {"现金支付", "确实要将图书〖B1〗，《一》撤销遗失吗？\r\r撤销后退还该读者现金：12.50 元！",
         "所选图书撤销注销成功！退还该读者现金：12.50 元！", "30"},
        {"以后再罚", "确实要将图书〖B1〗，《一》撤销遗失吗？", "所选图书撤销注销成功！", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        const QVariantMap way{{"w", QString::fromUtf8(c.way)}};
        // The way is stored twice, in the loss row and in the fine. Both are set so that they
        // agree whichever one the undo reads.
        exec(sql("UPDATE lostbook SET fjzf = :w WHERE tsbh = 'B1'"), way);
        exec(sql("UPDATE fakuan SET fjzf = :w WHERE zlid = 'B1'"), way);
        // Each round starts from the same balance and count, because the round before has raised
        // bcjs to 1 and may have added to the deposit.
        exec(QStringLiteral("UPDATE reader SET syyj = 30, bcjs = 0 WHERE dzbh = 'R1'"));
        openLosses();
        selectRow(number(), QStringLiteral("B1"));
        // The first click is answered with No and must stop at the question. The second asks again
        // and goes through, which is why the expected messages hold the question twice and the
        // result once.
        answer = QMessageBox::No;
        LossBrowseWindow* lw = static_cast<LossBrowseWindow*>(w.get());
        lw->TBtnchexiaolostClick();
        answer = QMessageBox::Yes;
        lw->TBtnchexiaolostClick();
        const QString question = kindText(c.question);
        EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));
        EXPECT_EQ(takeMessages(), QStringList({question, question, kindText(c.done)}));
        EXPECT_EQ(column(number()), QStringList({"B2"}));
        EXPECT_EQ(w->grid()->footerCountText(), QStringLiteral("1"));
        // bcjs goes from 0 to 1 because the item counts as borrowed again. In the first round the
        // joined text is "1/42.5".
        EXPECT_EQ(text(QStringLiteral("SELECT bcjs || '/' || syyj FROM reader WHERE dzbh = 'R1'")),
                  QStringLiteral("1/") + c.deposit);
        // Two statuses are read as one string: the item is back to 借出 and its loan to 未还, so an
        // undo that reset only one of them fails here.
        EXPECT_EQ(text(sql("SELECT zt || (SELECT tszt FROM lentbook WHERE tsbh = 'B1') FROM book WHERE tsbh = 'B1'")),
                  QStringLiteral("借出未还"));
        // The other kind's loss fine stays.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM fakuan")).toInt(), 1);
        // Back to lost for the next way.
        exec(sql("UPDATE book SET zt = '遗失' WHERE tsbh = 'B1'"));
        // The undo has removed the loss and its fine and reset the loan, so all of these are put
        // back by hand. The way is left blank, as the next round fills it in before opening the
        // list.
        exec(sql("UPDATE lentbook SET tszt = '遗失', sfzx = 1 WHERE tsbh = 'B1'"));
        exec(sql("INSERT INTO lostbook (dzbh, tsbh, clrq, cljsr, fkje, fjzf, jsrq, yhrq) VALUES"
                 " ('R1', 'B1', '2026-02-10', '系统管理员', 12.5, '', '2026-01-02', '2026-02-01')"));
        exec(sql("INSERT INTO fakuan (fkyy, fjzf, fkje, dzbh, zlid) VALUES ('图书遗失', '', 12.5, 'R1', 'B1')"));
    }
    // No fine: the plain question and message; nothing else in the ledger goes.
    openLosses();
    // B2 has no row in fakuan, so neither text mentions money. R2 began with one item borrowed,
    // and getting this one back makes two. `answer` is still Yes from the last round.
    selectRow(number(), QStringLiteral("B2"));
    static_cast<LossBrowseWindow*>(w.get())->TBtnchexiaolostClick();
    EXPECT_EQ(takeMessages(), QStringList({kindText("确实要将图书〖B2〗，《二》撤销遗失吗？"), kindText("所选图书撤销注销成功！")}));
    EXPECT_EQ(text(QStringLiteral("SELECT bcjs FROM reader WHERE dzbh = 'R2'")), QStringLiteral("2"));
}

// Goes through the refusals in the order the handler meets them: empty list, missing right,
// question, row no longer there, failing statement. The messages are collected across the middle
// steps and compared in one go, so the order itself is tested.
TEST_P(KindBrowseTest, UndoChecksInOrderAndRollsBackARowGoneOrAFailure)
{
    LossBrowseWindow* lw = openLosses();
    // The right's column in pass is named after the kind's loss table, so each kind is switched
    // off and on by itself.
    const QString undoRight = QStringLiteral("view_%1_chexiao").arg(t().losses);
    exec(QStringLiteral("UPDATE pass SET %1 = 0").arg(undoRight));
    lw->TBtnchexiaolostClick();
    exec(QStringLiteral("UPDATE pass SET %1 = 1").arg(undoRight));
    // Handled elsewhere after listing: the row is gone.
    selectRow(number(), QStringLiteral("B1"));
    // Deleting behind the window's back leaves B1 on screen. The question still appears, built
    // from the listed row; only after it is the loss found missing, and the list is read again,
    // leaving B2.
    exec(sql("DELETE FROM lostbook WHERE tsbh = 'B1'"));
    lw->TBtnchexiaolostClick();
    EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_EQ(column(number()), QStringList({"B2"}));
    // A statement failing: everything rolled back, the error shown, the list kept.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON reader BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    // The trigger refuses any update of reader, which the undo of B2 needs for its borrowed count.
    // The item must then still be 遗失, which shows that the work done before the failure was taken
    // back too.
    lw->TBtnchexiaolostClick();
    EXPECT_EQ(text(sql("SELECT zt FROM book WHERE tsbh = 'B2'")), QStringLiteral("遗失"));
    EXPECT_EQ(column(number()), QStringList({"B2"}));
    const QStringList seen = takeMessages();
    // Asserted before seen[4] is used. The fifth text is the database error, tested only for
    // containing the trigger's words because the rest of it is not fixed here.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.mid(0, 4),
              QStringList({"对不起，您没有这个权限！",
                           kindText("确实要将图书〖B1〗，《一》撤销遗失吗？\r\r撤销后将增加该读者的押金：12.50 元！"),
                           "所选记录已不存在，请刷新后再试！", kindText("确实要将图书〖B2〗，《二》撤销遗失吗？")}));
    EXPECT_TRUE(seen[4].contains(QStringLiteral("磁盘已满")));
    // An empty list says so before the right is read.
    exec(QStringLiteral("UPDATE pass SET %1 = 0").arg(undoRight));
    // With the grid closed and the right withdrawn both refusals apply, and the text about the
    // empty list must win. The deposit window does it the other way round: there the right is
    // tested first.
    w->grid()->close();
    lw->TBtnchexiaolostClick();
    EXPECT_EQ(takeMessages(), QStringList({kindText("表格内没有可撤销的遗失图书资料！")}));
}

// The copy was found and put back by another program after the list was
// read: the undo says so and leaves everything as it was.
TEST_P(KindBrowseTest, LossUndoOfACopyNoLongerLostIsRefused)
{
    LossBrowseWindow* lw = openLosses();
    selectRow(number(), QStringLiteral("B1"));
    exec(sql("UPDATE book SET zt = '在馆' WHERE tsbh = 'B1'"));
    // Packs everything an undo could touch into one string, so a single comparison before and
    // after proves that nothing moved. The pieces are the item's status, the loan's status with
    // sfzx, the number of losses, the number of fines, and the reader's count and deposit.
    const auto state = [this] {
        return text(sql("SELECT (SELECT group_concat(zt) FROM book WHERE tsbh = 'B1') || '/' ||"
                        " (SELECT group_concat(tszt || sfzx) FROM lentbook WHERE tsbh = 'B1') || '/' ||"
                        " (SELECT count(*) FROM lostbook WHERE tsbh = 'B1') || '/' ||"
                        " (SELECT count(*) FROM fakuan WHERE zlid = 'B1') || '/' ||"
                        " (SELECT bcjs || ',' || syyj FROM reader WHERE dzbh = 'R1')"));
    };
    const QString before = state();
    // Read in order: the item is 在馆, the loan 遗失 with sfzx 1, one loss, two fines because the
    // other kind's B1 is counted too, and R1 with 0 borrowed and 30 deposited.
    EXPECT_EQ(before, QStringLiteral("在馆/遗失1/1/2/0,30"));
    lw->TBtnchexiaolostClick();
    EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
    EXPECT_EQ(takeMessages(),
              QStringList({kindText("确实要将图书〖B1〗，《一》撤销遗失吗？\r\r撤销后将增加该读者的押金：12.50 元！"),
                           kindText("图书〖B1〗已不是“遗失”状态，无法撤销遗失！")}));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(column(number()), QStringList({"B2", "B1"}));
}

// Checks that of two copies with the same number only the selected one changes status, and that
// the shared withdrawal row is used up by it.
TEST_P(KindBrowseTest, WithdrawalUndoTakesTheListedCopyOnly)
{
    WithdrawalBrowseWindow* ww = openWithdrawals();
    // The withdrawal of W1 shows once per copy carrying the number.
    EXPECT_EQ(column(QStringLiteral("zt")), QStringList({"注销", "注销"}));
    // Both lines show W1, so the number cannot pick one. The title can, and 新 is the copy inserted
    // second, which gives the order of the statuses expected below.
    selectRow(qikan() ? QStringLiteral("qkmc") : QStringLiteral("tsmc"), QStringLiteral("新"));
    answer = QMessageBox::No;
    ww->TBtnchexiaozhuxiaoClick();
    answer = QMessageBox::Yes;
    ww->TBtnchexiaozhuxiaoClick();
    EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));
    EXPECT_EQ(takeMessages(), QStringList({kindText("确实要将图书〖W1〗，《新》撤销注销吗？"),
                                           kindText("确实要将图书〖W1〗，《新》撤销注销吗？"), kindText("所选图书撤销注销成功！")}));
    EXPECT_EQ(text(sql("SELECT group_concat(zt, ',') FROM (SELECT zt FROM book WHERE tsbh = 'W1' ORDER BY id)")),
              QStringLiteral("注销,在馆"));
    // The list is empty although the first copy is still 注销: both lines hung on the one withdrawal
    // row, and that is gone. A further click therefore gets the empty-list message.
    EXPECT_EQ(column(QStringLiteral("zt")), QStringList());
    ww->TBtnchexiaozhuxiaoClick();
    EXPECT_EQ(takeMessages(), QStringList({kindText("表格内没有可撤销注销的图书资料！")}));
}

// A copy lent again since the list was read keeps its status; the
// operator is told why.
TEST_P(KindBrowseTest, WithdrawalUndoLeavesACopyLentSince)
{
    WithdrawalBrowseWindow* ww = openWithdrawals();
    selectRow(qikan() ? QStringLiteral("qkmc") : QStringLiteral("tsmc"), QStringLiteral("新"));
    // Changed after the list was read, so the grid still shows 注销. The refusal names 借出, which it
    // can only have from reading the status again; the withdrawal row must stay as well.
    exec(sql("UPDATE book SET zt = '借出' WHERE tsbh = 'W1' AND tsmc = '新'"));
    ww->TBtnchexiaozhuxiaoClick();
    EXPECT_EQ(takeMessages(), QStringList({kindText("确实要将图书〖W1〗，《新》撤销注销吗？"),
                                           kindText("所选图书〖W1〗，《新》现为“借出”状态，已经不是“注销”状态，不能撤销注销！")}));
    EXPECT_EQ(text(sql("SELECT group_concat(zt, ',') FROM (SELECT zt FROM book WHERE tsbh = 'W1' ORDER BY id)")),
              QStringLiteral("注销,借出"));
    EXPECT_EQ(text(sql("SELECT count(*) FROM zxbook WHERE tsbh = 'W1'")), QStringLiteral("1"));
}

// Makes a list long enough to be read in pages. The 700 withdrawals of W2 and the two lines of W1
// give 702 rows, and the two W1 lines share a zxid, so the order has to hold up with a repeated
// key.
TEST_P(KindBrowseTest, LongWithdrawalListPagesByTheWithdrawalRow)
{
    exec(sql("INSERT INTO book (tsbh, tsmc, zt) VALUES ('W2', '多', '注销')"));
    exec(sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700)"
             " INSERT INTO zxbook (tsbh, zxrq, zxjsr, zxyy) SELECT 'W2', '2026-03-02', '系统管理员', i FROM n"));
    openWithdrawals();
    QStringList ids = column(QStringLiteral("zxid"));
    ASSERT_EQ(ids.size(), 702);
    // Read from the end back to the start, the pages in between dropped.
    DataGrid* g = w->grid();
    QStringList backwards;
    // Going up from the last row makes the model fetch pages against the direction it first read
    // them. The values are prepended so that the result can be compared with the forward reading
    // line by line.
    for (int r = g->rowCount() - 1; r >= 0; --r)
        backwards.prepend(g->value(r, QStringLiteral("zxid")).toString());
    EXPECT_EQ(backwards, ids);
    EXPECT_EQ(ids.first().toInt(), 701);
    // W1's withdrawal has zxid 1 and those of W2 run from 2 to 701. Newest first, index 0 is 701
    // and index 699 is 701 - 699 = 2; the last two rows are both 1.
    EXPECT_EQ(ids.at(699).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(BookAndPeriodical, KindBrowseTest, ::testing::Bool());

TEST_F(RecordBrowseTest, DepositDeleteInBothModes)
{
    // One reader's movements from the deposit window; refresh lists everyone's.
    QStringList seen;
    // Called with the modal dialog in place of a user. The results go into `seen` and are compared
    // after the dialog has closed.
    onModal = [&](QDialog* d) {
        auto* b = qobject_cast<Tfrmviewallreaderyajin*>(d);
        ASSERT_NE(b, nullptr);
        b->show();
        QApplication::processEvents();
        // `w` takes the dialog only so that column() can read its grid. It must be released before
        // the end of the callback, as the dialog belongs to the code that opened it and would
        // otherwise be deleted twice.
        w.reset(b);
        seen << column(QStringLiteral("czje")).join(u',') << b->grid()->footerText(QStringLiteral("czje"));
        b->btnTBtnDeleteClick(); // the top-up of 20
        seen << column(QStringLiteral("czje")).join(u',') << b->grid()->footerText(QStringLiteral("czje"));
        b->btnTBtnDeleteClick(); // the top-up of 100: the balance goes below zero
        seen << QString::number(b->grid()->rowCount());
        // The list is empty now, so this click yields only a message. The refresh after it lists
        // the two movements of R2 and R9 and sets YajinOneReader back to 0.
        b->btnTBtnDeleteClick();
        b->TBtnRefreshClick();
        seen << QString::number(b->grid()->rowCount()) << QString::number(YajinOneReader);
        w.release();
        d->reject();
    };
    openDepositBrowseForReader(nullptr, QStringLiteral("R1"));
    onModal = {};
    EXPECT_EQ(seen, QStringList({"20,100", "120.00", "100", "100.00", "0", "2", "0"}));
    // Deleting a movement takes its amount off the balance: 30 - 20 - 100 = -90. A negative result
    // is accepted.
    EXPECT_EQ(text(QStringLiteral("SELECT syyj FROM reader WHERE dzbh = 'R1'")), QStringLiteral("-90"));
    const QString question = QStringLiteral("确实要删除选中的这条押金充退记录吗？\r\r删除后，将更新该读者的押金金额！");
    EXPECT_EQ(takeMessages(), QStringList({question, "所选押金充退记录删除成功！", question, "所选押金充退记录删除成功！",
                                           "表格内没有可删除的读者充退押金数据！"}));

    // A refund and a returned reader's movement from the full list.
    auto* b = open<Tfrmviewallreaderyajin>();
    selectRow(QStringLiteral("dzbh"), QStringLiteral("R2"));
    b->btnTBtnDeleteClick();
    selectRow(QStringLiteral("dzbh"), QStringLiteral("R9"));
    b->btnTBtnDeleteClick();
    // Deleting the refund of -50 gives R2 that amount back, 0 + 50 = 50. The movement of R9 goes
    // too, though there is no reader to update, and the other balances stay as they are.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(syyj, ',') FROM (SELECT syyj FROM reader ORDER BY dzbh)")),
              QStringLiteral("-90,50"));
    EXPECT_EQ(b->grid()->rowCount(), 0);
    // The right comes first, even on an empty list.
    exec(QStringLiteral("UPDATE pass SET view_reader_yajin_delete = 0"));
    // Throws away the messages of the two deletions, so that the next comparison sees the refusal
    // alone.
    takeMessages();
    b->btnTBtnDeleteClick();
    EXPECT_EQ(takeMessages(), QStringList({"对不起，您没有这个权限！"}));
}

TEST_F(RecordBrowseTest, DepositRowGoneAfterListing)
{
    auto* b = open<Tfrmviewallreaderyajin>();
    selectRow(QStringLiteral("dzbh"), QStringLiteral("R2"));
    exec(QStringLiteral("DELETE FROM chongzhi WHERE dzbh = 'R2'"));
    // The movement is gone, so its amount must not be taken off a second time: R2 stays at 0. The
    // list is read again and shows the three that are left.
    b->btnTBtnDeleteClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("所选记录已不存在，请刷新后再试！"));
    EXPECT_EQ(b->grid()->rowCount(), 3);
    EXPECT_EQ(text(QStringLiteral("SELECT syyj FROM reader WHERE dzbh = 'R2'")), QStringLiteral("0"));
}

// The search dialogs: a dialog shown with its presets, its fields set by
// `fill`, then searched; the list's key column after it.
class RecordSearchTest : public RecordBrowseTest {
protected:
    // Opt2 asks for exact matches and Opt1 for partial ones. The choice is made before `fill`
    // runs, so a case can still override it. The dialog works on the window in `w`, whose list is
    // read after the search.
    template <class D>
    QStringList search(const std::function<void(QDialog&)>& fill, const QString& key, bool exact = false)
    {
        D d(w.get());
        d.show();
        QApplication::processEvents();
        (exact ? d.Opt2 : d.Opt1)->setChecked(true);
        fill(d);
        d.BtnSearchClick();
        return column(key);
    }
    // Writes into a line edit of that name or, failing that, into the combo box of that name. One
    // of the two must exist. Text put in a combo box need not be among its entries.
    static void set(QDialog& d, const char* name, const QString& text)
    {
        if (auto* e = d.findChild<QLineEdit*>(QLatin1String(name)))
            e->setText(text);
        else
            d.findChild<QComboBox*>(QLatin1String(name))->setEditText(text);
    }
    static void op(QDialog& d, const char* name, int index) { d.findChild<QComboBox*>(QLatin1String(name))->setCurrentIndex(index); }
};

struct SearchCase {
    std::function<void(QDialog&)> fill;
    bool exact;
    QStringList found;
};

// Searches one open list again and again, each time with a new dialog. The last case fills in
// nothing and gets both rows back after a search that found none, so conditions do not add up from
// one search to the next.
TEST_F(RecordSearchTest, LossSearchFieldKindsInBothModes)
{
    open<Tfrmviewalllostqikan>();
    const QList<SearchCase> cases = {
        {[](QDialog& d) { set(d, "Edtqkbh", QStringLiteral("B")); }, false, {"B2", "B1"}},
        {[](QDialog& d) { set(d, "Edtqkbh", QStringLiteral("B")); }, true, {}},
        {[](QDialog& d) { set(d, "Edtzhubian", QStringLiteral("乙著")); }, true, {"B2"}},
        {[](QDialog& d) { set(d, "Cmbfjzf", QStringLiteral("从押金里扣")); }, true, {"B1"}},
        {[](QDialog& d) { set(d, "Cmbdwbm", QStringLiteral("部")); }, false, {"B2", "B1"}},
        {[](QDialog& d) {
             // Index 1 compares for equality: a price of 0 finds B2 and not B1 at 12.5. Below,
             // index 3 looks for larger amounts, so a fine above 12 finds the 12.5 of B1.
             op(d, "Cmbprice_tj", 1);
             set(d, "Edtprice", QStringLiteral("0"));
         },
         false, {"B2"}},
        {[](QDialog& d) {
             op(d, "Cmbfkje_tj", 3);
             set(d, "Edtfkje", QStringLiteral("12"));
         },
         false, {"B1"}},
        {[](QDialog& d) {
             // Only the box is ticked and the dates keep their presets. The empty result needs
             // those presets to take in neither 2026-02-10 nor 2026-02-11.
             auto* check = d.findChild<QCheckBox*>(QStringLiteral("Chk_clrq"));
             check->setChecked(true);
         },
         false, {}},
        {[](QDialog&) {}, false, {"B2", "B1"}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(search<Tfrmviewalllostqikan_search>(cases[i].fill, QStringLiteral("qkbh"), cases[i].exact), cases[i].found);
    }
    // Missing amounts leave the list as it was.
    EXPECT_EQ(search<Tfrmviewalllostqikan_search>(
                  [](QDialog& d) {
                      set(d, "Edtqkbh", QStringLiteral("B1"));
                      // The number B1 with exact matching would leave one row. Both rows staying
                      // proves that the empty price stopped the search before any condition was
                      // applied.
                      d.findChild<QRadioButton*>(QStringLiteral("Opt2"))->setChecked(true);
                      op(d, "Cmbprice_tj", 1);
                      set(d, "Edtprice", QString());
                  },
                  QStringLiteral("qkbh")),
              QStringList({"B2", "B1"}));
    EXPECT_EQ(takeMessages(), QStringList({"请输入期刊价格！"}));
}

TEST_F(RecordSearchTest, WithdrawalAndDepositSearchesCoverEveryone)
{
    open<Tfrmviewallzhuxiaobook>();
    EXPECT_EQ(search<Tfrmviewallzhubook_search>([](QDialog& d) { set(d, "Edtzxyy", QStringLiteral("损")); }, QStringLiteral("tsmc")),
              QStringList({"旧", "新"}));
    EXPECT_EQ(search<Tfrmviewallzhubook_search>([](QDialog& d) { set(d, "Edttsmc", QStringLiteral("新")); }, QStringLiteral("tsmc"), true),
              QStringList({"新"}));
    EXPECT_EQ(search<Tfrmviewallzhubook_search>(
                  [](QDialog& d) {
                      // The blank count stops the search, so the list still shows 新 from the
                      // search before.
                      op(d, "Cmbjccs_tj", 4);
                      set(d, "Edtjccs", QString());
                  },
                  QStringLiteral("tsmc")),
              QStringList({"新"}));
    EXPECT_EQ(takeMessages(), QStringList({"请输入借出次数！"}));

    // Opens the deposit list for R1 alone, as the one-reader mode does, so that the search after
    // it has a narrowed list to break out of.
    HandoverKey = QStringLiteral("R1");
    YajinOneReader = 1;
    open<Tfrmviewallreaderyajin>();
    EXPECT_EQ(column(QStringLiteral("dzbh")), QStringList({"R1", "R1"}));
    // Refunds are found with "<" and 0; the one-reader mode plays no part.
    EXPECT_EQ(search<Tfrmviewallreaderyajin_search>([](QDialog& d) { op(d, "Cmbczje_tj", 4); }, QStringLiteral("dzbh")),
              QStringList({"R2"}));
    EXPECT_EQ(YajinOneReader, 1);
    EXPECT_EQ(search<Tfrmviewallreaderyajin_search>([](QDialog& d) { set(d, "Cmbsex", QStringLiteral("女")); }, QStringLiteral("dzbh"), true),
              QStringList());
    EXPECT_EQ(search<Tfrmviewallreaderyajin_search>(
                  [](QDialog& d) {
                      // The list was already empty, so here it is the message, not the rows, that
                      // shows the search was stopped.
                      op(d, "Cmbczje_tj", 1);
                      set(d, "Edtczje", QString());
                  },
                  QStringLiteral("dzbh")),
              QStringList());
    EXPECT_EQ(takeMessages(), QStringList({"请输入充退金额！"}));
}

// The footer of a long list is read by its own narrow statement, which must
// follow the search's condition: its totals equal the listed rows' sums, and
// each table is read from a covering index where the condition allows it.
TEST_F(RecordSearchTest, FooterTotalsFollowTheSearchThroughCoveringIndexes)
{
    // An empty `dialog` means the unsearched list, and `fill` is then not called. `covered` is
    // false where the index plan is not to be checked; the totals are compared in either case.
    struct Case {
        std::function<BrowseWindow*(bool qikan)> make;
        std::function<SearchDialog*(bool qikan, QWidget*)> dialog;
        std::function<RecordGrid(const ItemTables&)> grid;
        std::function<void(QDialog&)> fill;
        bool exact;
        int rows;
        bool covered; // every table from a covering index
    };
    const auto losses = [](bool qikan) -> BrowseWindow* {
        // The cast is required: the two window classes are different pointer types, and the
        // conditional operator finds no common one unless one side is already the base.
        return qikan ? static_cast<BrowseWindow*>(new Tfrmviewalllostqikan) : new Tfrmviewalllostbook;
    };
    const auto lossSearch = [](bool qikan, QWidget* p) -> SearchDialog* {
        return qikan ? static_cast<SearchDialog*>(new Tfrmviewalllostqikan_search(p)) : new Tfrmviewalllostbook_search(p);
    };
    const auto withdrawals = [](bool qikan) -> BrowseWindow* {
        return qikan ? static_cast<BrowseWindow*>(new Tfrmviewallzhuxiaoqikan) : new Tfrmviewallzhuxiaobook;
    };
    const auto withdrawalSearch = [](bool qikan, QWidget* p) -> SearchDialog* {
        return qikan ? static_cast<SearchDialog*>(new Tfrmviewallzhuqikan_search(p)) : new Tfrmviewallzhubook_search(p);
    };
    const QList<Case> cases = {
        {losses, nullptr, lossGrid, nullptr, false, 2, true},
        {losses, lossSearch, lossGrid, [](QDialog& d) { set(d, "Edtdzxm", QStringLiteral("乙")); }, true, 1, false},
        {losses, lossSearch, lossGrid, [](QDialog& d) { set(d, "Cmbfjzf", QStringLiteral("从押金里扣")); }, true, 1, false},
        {losses, lossSearch, lossGrid,
         [](QDialog& d) {
             op(d, "Cmbfkje_tj", 3);
             set(d, "Edtfkje", QStringLiteral("12"));
         },
         false, 1, true},
        {losses, lossSearch, lossGrid, [](QDialog& d) { set(d, "Edtdzxm", QStringLiteral("无人")); }, true, 0, false},
        {withdrawals, nullptr, withdrawalGrid, nullptr, false, 2, true},
        {withdrawals, withdrawalSearch, withdrawalGrid, [](QDialog& d) { set(d, "Edtzxyy", QStringLiteral("损")); }, false, 2, false},
        {withdrawals, withdrawalSearch, withdrawalGrid,
         [](QDialog& d) {
             // Of the two copies, lent 0 and 2 times, only the second exceeds 1. In the next case
             // a price under 6 finds the copy at 5 and not the one at 6, so index 4 excludes the
             // limit itself.
             op(d, "Cmbjccs_tj", 3);
             set(d, "Edtjccs", QStringLiteral("1"));
         },
         false, 1, true},
        {withdrawals, withdrawalSearch, withdrawalGrid,
         [](QDialog& d) {
             op(d, "Cmbprice_tj", 4);
             set(d, "Edtprice", QStringLiteral("6"));
         },
         false, 1, true},
    };
    for (bool qikan : {false, true}) {
        const ItemTables& t = qikan ? qikanTables() : bookTables();
        for (int i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(testing::Message() << (qikan ? "periodical " : "book ") << i);
            w.reset(c.make(qikan));
            w->show();
            QApplication::processEvents();
            if (c.dialog) {
                // The dialog is destroyed at the end of this block. The condition must therefore
                // live on in the window's model, from which the totals statement is built below.
                std::unique_ptr<SearchDialog> d(c.dialog(qikan, w.get()));
                d->show();
                QApplication::processEvents();
                (c.exact ? d->Opt2 : d->Opt1)->setChecked(true);
                c.fill(*d);
                d->BtnSearchClick();
            }
            ASSERT_EQ(column(QStringLiteral("id")).size(), c.rows);
            QueryModel* m = w->grid()->model();
            QVector<QueryModel::TotalField> fields;
            for (const DataGrid::FooterSum& f : c.grid(t).sums)
                fields.append({f.field, f.money});
            // Sums the rows already listed, as the reference for the statement's result. The value
            // is optional, so it is asserted before use.
            const auto listed = m->totalsFromMemory(fields);
            ASSERT_TRUE(listed.has_value());
            const QString sql = m->totalsSql(fields);
            // Makes sure the grid's own narrow select is in use. Without this the totals could
            // match simply because they were computed from the full list statement.
            EXPECT_TRUE(sql.contains(c.grid(t).totalsSelect)) << sql.toStdString();
            // Runs the totals statement with the model's own parameters, with or without a prefix,
            // so that the plan explained below belongs to the very statement whose totals were
            // compared.
            const auto run = [&](Query& q, const QString& prefix) {
                q.setSql(prefix + sql);
                const QVariantMap params = m->params();
                for (auto it = params.begin(); it != params.end(); ++it)
                    q.setParam(it.key(), it.value());
                q.open();
            };
            Query totals(m->database());
            run(totals, QString());
            EXPECT_EQ(totals.value(0).toLongLong(), listed->rows);
            // Column 0 of the result is the row count, so the sum of field f stands at f + 1.
            // Rounding to whole numbers removes the noise of floating-point addition before the
            // comparison.
            for (int f = 0; f < fields.size(); ++f)
                EXPECT_EQ(qint64(std::llround(totals.value(f + 1).toDouble())), listed->sums[f]) << fields[f].field.toStdString();
            if (!c.covered)
                continue;
            QStringList plan;
            Query explain(m->database());
            for (run(explain, QStringLiteral("EXPLAIN QUERY PLAN ")); !explain.eof(); explain.next())
                plan << explain.text(QStringLiteral("detail"));
            // SQLite reports one step for each table it reads. The joins are counted by their
            // equals signs, and the driving table adds one, so two joins must give three steps. An
            // extra step, such as a temporary sort, fails here too.
            ASSERT_EQ(plan.size(), c.grid(t).joins.count(QStringLiteral("=")) + 1) << plan.join(u'\n').toStdString();
            for (const QString& step : plan)
                EXPECT_TRUE(step.contains(QStringLiteral("COVERING INDEX"))) << sql.toStdString() << "\n" << step.toStdString();
        }
    }
}

TEST_F(RecordSearchTest, QuickEntryAndCardReaderOfTheDialogs)
{
    // Declared before the dialogs so that it is destroyed after them: setIcReader keeps only its
    // address.
    FakeIcReader fake;
    fake.card = 0x12345;
    setIcReader(&fake);
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1"));
    open<Tfrmviewalllostbook>();
    const QList<std::function<QDialog*()>> withReader = {
        [this] { return new Tfrmviewalllostbook_search(w.get()); },
        [this] { return new Tfrmviewallreaderyajin_search(w.get()); },
    };
    for (const auto& make : withReader) {
        std::unique_ptr<QDialog> d(make());
        d->show();
        QApplication::processEvents();
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_TRUE(d->windowTitle().endsWith(QStringLiteral("  --按F8键读IC卡")));
        auto* category = d->findChild<QComboBox*>(QStringLiteral("Cmbdzlb"));
        EXPECT_EQ(category->toolTip(), QStringLiteral("输入读者类别的拼音简码，软件自动识别。"));
        category->setFocus();
        // JS is the pyjm of 教师 in the seeded dzlb row. The code is replaced when the focus leaves
        // the box, so the focus is moved to the name field and events are processed before the
        // text is read.
        category->setEditText(QStringLiteral("JS"));
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("Edtdzxm"));
        name->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(category->currentText(), QStringLiteral("教师"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
        // The key goes to the name field, yet the card number lands in Edtdzbh, so F8 works
        // wherever the focus is in the dialog. The number appears in decimal: 0x12345 becomes
        // 74565.
        QCoreApplication::sendEvent(name, &press);
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Edtdzbh"))->text(), QString::number(0x12345));
        // Without a card the read fails, and the number entered before must be cleared, not left
        // to look like a fresh reading. The card is put back afterwards for the next dialog.
        fake.card.reset();
        QCoreApplication::sendEvent(name, &press);
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Edtdzbh"))->text(), QString());
        EXPECT_EQ(lastMessage().text, QStringLiteral("无法读取IC卡的卡号！"));
        fake.card = 0x12345;
        d->close();
    }
    Tfrmviewallzhuqikan_search withdrawals(w.get());
    withdrawals.show();
    QApplication::processEvents();
    // The whole title is compared: card reading is switched on, but this dialog does not add the
    // F8 hint that the other two carry.
    EXPECT_EQ(withdrawals.windowTitle(), QStringLiteral("注销期刊查询"));
    auto* cbs = withdrawals.findChild<QComboBox*>(QStringLiteral("Cmbcbs"));
    EXPECT_EQ(cbs->toolTip(), QStringLiteral("输入出版社的拼音简码，软件自动识别。"));
    EXPECT_NE(withdrawals.findChild<QComboBox*>(QStringLiteral("Cmbcbzq")), nullptr);
    EXPECT_EQ(withdrawals.findChild<QLineEdit*>(QStringLiteral("Edtcbrq")), nullptr);
}

} // namespace
