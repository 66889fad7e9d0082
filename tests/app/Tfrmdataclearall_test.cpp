/*
 * Exercises the window that clears data by period or by base table, and the compaction task,
 * checking both the rows that are left and what the operator sees meanwhile. The window's two
 * pages share their test bodies: a Page row holds member pointers, texts and expected numbers, and
 * ClearPage runs each body once per row. The tests of running work put an EngineWatch on the
 * connection; its callback looks at the widgets from the interface thread and can hold the engine
 * by not returning. SetUp gives each test two loans and two books to start from.
 */
#include "shared/TDM.h"
#include "app/Tfrmdataclearall.h"
#include "app/ui/CompactionTask.h"
#include "shared/db/Database.h"
#include "support/ui/EngineWatch.h"
#include "support/ui/WindowFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <set>

using namespace zorvik;

namespace {

class ClearWindow : public zorvik_test::WindowFixture {
protected:
    // The base class goes first, as the inserts need its database. Both loans are dated
    // 2026-12-01, inside the window's default period, and only one is returned, so clearing
    // returned books must leave exactly one row.
    void SetUp() override
    {
        WindowFixture::SetUp();
        exec(QStringLiteral("INSERT INTO lentbook (ghrq, tszt) VALUES ('2026-12-01', '已还'), ('2026-12-01', '未还')"));
        exec(QStringLiteral("INSERT INTO book (tsbh) VALUES ('T1'), ('T2')"));
    }
    // The table name goes into the text because SQL cannot bind a name as a parameter; pass fixed
    // names only.
    int count(const char* table) { return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(); }
};

// Gives "name=text" for each box in list order, so one comparison covers which boxes there are,
// their order and their captions.
QStringList names(const QList<QCheckBox*>& boxes)
{
    QStringList n;
    for (QCheckBox* b : boxes)
        n << b->objectName() + u'=' + b->text();
    return n;
}

TEST_F(ClearWindow, OpensOnTheFirstPageWithTheLastThirtyDays)
{
    Tfrmdataclearall w;
    // Turned to the second page before show(), so the check for page 0 proves that showing the
    // window turns it back.
    w.PageControl1->setCurrentIndex(1);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据清除    (请谨慎使用！)"));
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_EQ(w.PageControl1->tabText(0), QStringLiteral("按时间段清除数据"));
    EXPECT_EQ(w.PageControl1->tabText(1), QStringLiteral("清除基础数据"));
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    EXPECT_FALSE(w.ProgressBar2->isVisible());
    // Thirty days before 17 December is 17 November, as November has 30 days.
    EXPECT_EQ(w.DTStart->date(), QDate(2026, 11, 17));
    EXPECT_EQ(w.DTEnd->date(), QDate(2026, 12, 17));
    EXPECT_EQ(names(w.HistoryBoxes).join(u' '),
              QStringLiteral("Chk_ghts=清除已还图书数据 Chk_ghqk=清除已还期刊数据 Chk_zxts=清除注销图书数据 "
                             "Chk_zxqk=清除注销期刊数据 Chk_ysts=清除遗失图书数据 Chk_ysqk=清除遗失期刊数据 "
                             "Chk_fk=清除罚款记录数据 Chk_chongzhi=充退押金数据"));
    EXPECT_EQ(names(w.BaseBoxes).join(u' '),
              QStringLiteral("Chk_book=图书资料数据 Chk_qikan=期刊资料数据 Chk_reader=读者资料数据 Chk_fakuan=罚款资料数据 "
                             "Chk_kaiben=图书开本数据 Chk_yuzhong=图书语种数据 Chk_place=存放书架数据 "
                             "Chk_cbs=出版社类别数据 Chk_booklb=图书分类数据 Chk_zhouqi=期刊出版周期数据 "
                             "Chk_dzlb=读者类别数据 Chk_dept=读者单位或部门数据"));
}

// What differs between the two pages of the window.
struct Page {
    const char* name;
    // Each test builds its own window, so a row cannot hold the widgets themselves; it holds
    // pointers to members, applied as w.*p.boxes.
    QList<QCheckBox*> Tfrmdataclearall::*boxes;
    QPushButton* Tfrmdataclearall::*select;
    QPushButton* Tfrmdataclearall::*sure;
    QPushButton* Tfrmdataclearall::*exit;
    QProgressBar* Tfrmdataclearall::*bar;
    const char* box;   // the box the click tests tick
    const char* table; // the table it clears
    // Rows left in the table after its box is cleared: of the two loans the one not returned
    // stays, of the two books none.
    int remaining;
    // The maximum of the page's bar, which need not equal the number of boxes: 10 for the 8 boxes
    // of the first page, 12 for the 12 of the second.
    int steps;
    const char* nothingChosen;
    const char* question;
    const char* success;
};

const Page kPages[] = {
    {"ByDate", &Tfrmdataclearall::HistoryBoxes, &Tfrmdataclearall::BtnSelect1, &Tfrmdataclearall::BtnSure1,
     &Tfrmdataclearall::BtnExit1, &Tfrmdataclearall::ProgressBar1, "Chk_ghts", "lentbook", 1, 10,
     "没有选择按时间段清除数据的项目！", "确实要清除所选项目指定时间段内的数据吗？", "选择的指定时间段内的数据清除成功！"},
    {"BaseData", &Tfrmdataclearall::BaseBoxes, &Tfrmdataclearall::BtnSelect2, &Tfrmdataclearall::BtnSure2,
     &Tfrmdataclearall::BtnExit2, &Tfrmdataclearall::ProgressBar2, "Chk_book", "book", 0, 12,
     "没有选择要清理的基础数据的项目！", "确实要清除所选项目的基础数据吗？", "选择的基础数据清除成功！"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Page;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const Page& p, std::ostream* os) { *os << p.name; }

class ClearPage : public ClearWindow, public ::testing::WithParamInterface<Page> {
protected:
    // Looks the box up by object name inside the given window; a name that matches no box gives a
    // null pointer.
    QCheckBox* box(Tfrmdataclearall& w) { return w.findChild<QCheckBox*>(QString::fromUtf8(GetParam().box)); }
};

TEST_P(ClearPage, SelectButtonInvertsEveryBox)
{
    const Page& p = GetParam();
    Tfrmdataclearall w;
    w.show();
    const QList<QCheckBox*> boxes = w.*p.boxes;
    // One ticked box tells inverting from selecting all: the latter would leave this box ticked.
    boxes[0]->setChecked(true);
    (w.*p.select)->click();
    EXPECT_FALSE(boxes[0]->isChecked());
    for (int i = 1; i < boxes.size(); ++i)
        EXPECT_TRUE(boxes[i]->isChecked()) << boxes[i]->objectName().toStdString();
}

TEST_P(ClearPage, NothingChosenWarnsWithoutAsking)
{
    const Page& p = GetParam();
    Tfrmdataclearall w;
    w.show();
    (w.*p.sure)->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(lastMessage().text, QString::fromUtf8(p.nothingChosen));
    EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Warning);
}

TEST_P(ClearPage, AsksThenClearsAndKeepsTheChoice)
{
    const Page& p = GetParam();
    Tfrmdataclearall w;
    w.show();
    box(w)->setChecked(true);
    const int before = count(p.table);

    answer = QMessageBox::No;
    (w.*p.sure)->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(lastMessage().text, QString::fromUtf8(p.question));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Question);
    EXPECT_EQ(count(p.table), before);

    answer = QMessageBox::Yes;
    int maxSeen = -1;
    // The maximum is read while the success message is up, that is before the click returns, since
    // the bar is back at 0 afterwards.
    onMessage = [&](const MessageRecord& r) {
        if (r.icon == QMessageBox::Information)
            maxSeen = (w.*p.bar)->maximum();
    };
    (w.*p.sure)->click();
    // The declined question, the second question and the success message.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(lastMessage().text, QString::fromUtf8(p.success));
    EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_EQ(maxSeen, p.steps);
    EXPECT_EQ((w.*p.bar)->value(), 0);
    EXPECT_EQ(count(p.table), p.remaining);
    EXPECT_TRUE(box(w)->isChecked());
    EXPECT_FALSE(dm().FDCon1.inTransaction());
}

TEST_P(ClearPage, ADatabaseErrorRollsTheClickBack)
{
    const Page& p = GetParam();
    // The trigger belongs to this connection and is not written to the database file. It fires for
    // each row about to be deleted, so the table must hold rows for the error to occur; its text
    // has to reach the operator's message.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON main.%1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
             .arg(QLatin1String(p.table)));
    Tfrmdataclearall w;
    w.show();
    (w.*p.select)->click(); // every box of the page
    const int before = count(p.table);
    (w.*p.sure)->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("refused")));
    EXPECT_EQ((w.*p.bar)->value(), 0);
    EXPECT_EQ(count(p.table), before);
    // Two books and two loans: whatever other items deleted in the same click must be back as
    // well, not just the refused table.
    EXPECT_EQ(count("book") + count("lentbook"), 4);
    EXPECT_FALSE(dm().FDCon1.inTransaction());
}

TEST_P(ClearPage, ExitClosesTheWindowAndItsScratchQuery)
{
    const Page& p = GetParam();
    Tfrmdataclearall w;
    w.show();
    // An open query left behind, for the exit button to close.
    dm().FDQuery9.setSql(QStringLiteral("SELECT * FROM fieldshow"));
    dm().FDQuery9.open();
    (w.*p.exit)->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(dm().FDQuery9.active());
}

// What the operator sees and can do while the engine empties the tables:
// looked at from the interface thread in the middle of the work.
struct MidWork {
    QList<int> bar; // the page's bar at every look (-1: hidden)
    // Starts true and is combined with each look, so a single look without the wait cursor makes
    // it false for good. With no look at all it would stay true, hence the test that the list of
    // looks is not empty.
    bool hourglass = true;
    int clicksElsewhere = 0;
};

// Clicks the window's exit, presses Esc in it and clicks another window of
// the program at the first look; records the bar and the cursor at every one.
std::function<void()> lookAtWindow(Tfrmdataclearall& w, QProgressBar* bar, QPushButton* exit,
                                   QPushButton* elsewhere, MidWork& seen)
{
    // The window and the record are captured by reference, so both have to outlive the watch that
    // calls this.
    return [&w, bar, exit, elsewhere, &seen] {
        seen.bar << (bar->isVisible() ? bar->value() : -1);
        const QCursor* c = QGuiApplication::overrideCursor();
        seen.hourglass = seen.hourglass && c && c->shape() == Qt::WaitCursor;
        // The look has just been added, so a size of 1 marks the first one; the input is sent once
        // and its effect, if any, shows in the later checks.
        if (seen.bar.size() == 1) {
            QTest::mouseClick(exit, Qt::LeftButton);
            QTest::keyClick(&w, Qt::Key_Escape);
            QTest::mouseClick(elsewhere, Qt::LeftButton);
        }
    };
}

TEST_P(ClearPage, ProgressMovesWhileTheEngineWorksAndNothingCanBeStarted)
{
    const Page& p = GetParam();
    // Rows in a later item of each page, so that the engine works there too.
    exec(QStringLiteral("INSERT INTO zxbook (tsbh, zxrq) VALUES ('T1', '2026-12-01'), ('T2', '2026-12-02'), "
                        "('T3', '2026-12-03')"));
    Tfrmdataclearall w;
    w.show();
    // A bar on a page that is not current counts as hidden and would be recorded as -1. This comes
    // after show(), which turns to the first page.
    w.PageControl1->setCurrentWidget((w.*p.bar)->parentWidget());
    QPushButton elsewhere(QStringLiteral("图书资料管理")); // stands for the main window's menus
    elsewhere.show();
    MidWork seen;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&seen] { ++seen.clicksElsewhere; });
    (w.*p.select)->click(); // every box of the page
    {
        // The block limits the watch to the click; the counts further down run on this thread and
        // are no part of the clearing.
        zorvik_test::EngineWatch watch(dm().FDCon1.handle(), lookAtWindow(w, w.*p.bar, w.*p.exit, &elsewhere, seen));
        (w.*p.sure)->click();
        EXPECT_EQ(watch.stepsOnInterfaceThread(), 0);
    }
    ASSERT_FALSE(seen.bar.isEmpty());
    EXPECT_TRUE(std::is_sorted(seen.bar.begin(), seen.bar.end()));
    // Together with the sorted order this shows that the bar was visible at every look, as a
    // hidden one is recorded as -1.
    EXPECT_GE(seen.bar.first(), 0);
    EXPECT_LE(seen.bar.last(), p.steps);
    EXPECT_GT(std::set<int>(seen.bar.begin(), seen.bar.end()).size(), 1u) << "the bar never moved";
    EXPECT_TRUE(seen.hourglass);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(seen.clicksElsewhere, 0);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().text, QString::fromUtf8(p.success));
    EXPECT_EQ(count(p.table), p.remaining);
    // All three dates lie in the default period, so the first page empties the table; the second
    // page has no box for it and leaves the 3 rows.
    EXPECT_EQ(count("zxbook"), w.*p.boxes == w.HistoryBoxes ? 0 : 3);
    EXPECT_FALSE(dm().FDCon1.inTransaction());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// An item the engine is held in, past the second after which the page's bar
// only says that the work goes on: a busy bar then, and how far the clearing
// has come again once the item is done.
TEST_P(ClearPage, BusyBarWhileOneItemRunsLongThenHowFarAgain)
{
    const Page& p = GetParam();
    Tfrmdataclearall w;
    w.show();
    QProgressBar* bar = w.*p.bar;
    w.PageControl1->setCurrentWidget(bar->parentWidget());
    (w.*p.select)->click(); // every box of the page: the engine works in the later items too
    bool held = false;
    bool busy = false;
    QList<int> later; // the bar at the later looks: its value, or -1 when busy
    int maximumAtEnd = -1, valueAtEnd = -1;
    onMessage = [&](const MessageRecord& r) {
        if (r.icon == QMessageBox::Information) {
            maximumAtEnd = bar->maximum();
            valueAtEnd = bar->value();
        }
    };
    {
        zorvik_test::EngineWatch watch(dm().FDCon1.handle(), [&] {
            if (held) {
                later << (bar->maximum() == 0 ? -1 : bar->value());
                return;
            }
            // The first item is under way; the engine waits here until the
            // bar has turned busy.
            held = true;
            // Minimum and maximum both 0 is how Qt shows a busy bar. The limit of 30 seconds only
            // keeps a failing test from hanging.
            busy = QTest::qWaitFor([bar] { return bar->minimum() == 0 && bar->maximum() == 0; }, 30000);
        });
        (w.*p.sure)->click();
    }
    // The callback refers to locals of this test while the fixture holds it longer, so it is
    // dropped here.
    onMessage = {};
    EXPECT_TRUE(busy) << "the bar never turned busy";
    // One look with a value of 1 or more is enough: the bar left its busy state and counts the
    // finished item.
    EXPECT_TRUE(std::any_of(later.begin(), later.end(), [](int v) { return v >= 1; }))
        << "the bar did not show how far the clearing had come after the item";
    EXPECT_EQ(maximumAtEnd, p.steps);
    // One step per ticked box: the first page ends at 8 of 10, the second at 12 of 12.
    EXPECT_EQ(valueAtEnd, int((w.*p.boxes).size()));
    EXPECT_EQ(lastMessage().text, QString::fromUtf8(p.success));
    EXPECT_EQ(count(p.table), p.remaining);
}

// The suffix makes test names such as Pages/ClearPage.NothingChosenWarnsWithoutAsking/ByDate;
// GoogleTest requires it to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Pages, ClearPage, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

// The compaction run from the main window.
TEST_F(ClearWindow, CompactionAsksCompactsAndReports)
{
    answer = QMessageBox::No;
    runCompactionTask(nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(lastMessage().text, QStringLiteral("确实要压缩和修复数据库文件吗？"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Question);

    answer = QMessageBox::Yes;
    // Left open on purpose: the compaction has to succeed although a query was active on the
    // connection.
    dm().FDQuery9.setSql(QStringLiteral("SELECT * FROM fieldshow"));
    dm().FDQuery9.open();
    runCompactionTask(nullptr);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据库压缩和修复成功！"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);

    // Another program reading the file: the error, and the database goes on working.
    Database other;
    other.open(dbPath(), settings().databasePassword);
    // In SQLite a plain BEGIN locks nothing yet; it is the SELECT that takes the read lock, which
    // then lasts as long as the transaction.
    other.execScript(QStringLiteral("BEGIN; SELECT count(*) FROM book;"));
    runCompactionTask(nullptr);
    // Each confirmed run adds a question and an outcome, so the count goes from 1 to 3 to 5.
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    other.close();
    EXPECT_EQ(count("book"), 2);
}

TEST_F(ClearWindow, CompactionLeavesTheWindowsPaintingAndTakesNoInput)
{
    QPushButton elsewhere(QStringLiteral("图书资料管理"));
    elsewhere.show();
    int clicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&clicks] { ++clicks; });
    bool hourglass = true;
    bool busy = false;
    int looks = 0;
    {
        zorvik_test::EngineWatch watch(dm().FDCon1.handle(), [&] {
            const QCursor* c = QGuiApplication::overrideCursor();
            hourglass = hourglass && c && c->shape() == Qt::WaitCursor;
            // Later looks only check the cursor; the click and the wait belong to the first.
            if (++looks > 1)
                return;
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
            // Held here past the second after which a dialog says the work goes on.
            busy = QTest::qWaitFor([&elsewhere] {
                // The dialog is sought among the children of the window handed to
                // runCompactionTask. It is null until created, so the wait goes on until it
                // exists, is visible and is busy.
                const auto* d = elsewhere.findChild<QProgressDialog*>();
                return d && d->isVisible() && d->maximum() == 0;
            }, 30000);
        });
        runCompactionTask(&elsewhere);
        EXPECT_EQ(watch.stepsOnInterfaceThread(), 0);
    }
    // The cursor flag starts true, so it proves something only if the engine was looked at.
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(busy) << "no busy dialog while the engine was held";
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据库压缩和修复成功！"));
    EXPECT_EQ(count("book"), 2);
    // Null means that each wait cursor set during the run has been taken off again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
