#include "shared/TDM.h"
#include "app/Tfrmdataclearall.h"
#include "app/ui/CompactionTask.h"
#include "shared/db/Database.h"
#include "support/ui/WindowFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

using namespace zorvik;

namespace {

class ClearWindow : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        exec(QStringLiteral("INSERT INTO lentbook (ghrq, tszt) VALUES ('2026-12-01', '已还'), ('2026-12-01', '未还')"));
        exec(QStringLiteral("INSERT INTO book (tsbh) VALUES ('T1'), ('T2')"));
    }
    int count(const char* table) { return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(); }
};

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
    w.PageControl1->setCurrentIndex(1);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据清除    (请谨慎使用！)"));
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_EQ(w.PageControl1->tabText(0), QStringLiteral("按时间段清除数据"));
    EXPECT_EQ(w.PageControl1->tabText(1), QStringLiteral("清除基础数据"));
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    EXPECT_FALSE(w.ProgressBar2->isVisible());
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
    QList<QCheckBox*> Tfrmdataclearall::*boxes;
    QPushButton* Tfrmdataclearall::*select;
    QPushButton* Tfrmdataclearall::*sure;
    QPushButton* Tfrmdataclearall::*exit;
    QProgressBar* Tfrmdataclearall::*bar;
    const char* box;   // the box the click tests tick
    const char* table; // the table it clears
    int remaining;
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

void PrintTo(const Page& p, std::ostream* os) { *os << p.name; }

class ClearPage : public ClearWindow, public ::testing::WithParamInterface<Page> {
protected:
    QCheckBox* box(Tfrmdataclearall& w) { return w.findChild<QCheckBox*>(QString::fromUtf8(GetParam().box)); }
};

TEST_P(ClearPage, SelectButtonInvertsEveryBox)
{
    const Page& p = GetParam();
    Tfrmdataclearall w;
    w.show();
    const QList<QCheckBox*> boxes = w.*p.boxes;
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
    onMessage = [&](const MessageRecord& r) {
        if (r.icon == QMessageBox::Information)
            maxSeen = (w.*p.bar)->maximum();
    };
    (w.*p.sure)->click();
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
    EXPECT_EQ(count("book") + count("lentbook"), 4);
    EXPECT_FALSE(dm().FDCon1.inTransaction());
}

TEST_P(ClearPage, ExitClosesTheWindowAndItsScratchQuery)
{
    const Page& p = GetParam();
    Tfrmdataclearall w;
    w.show();
    dm().FDQuery9.setSql(QStringLiteral("SELECT * FROM fieldshow"));
    dm().FDQuery9.open();
    (w.*p.exit)->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(dm().FDQuery9.active());
}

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
    other.execScript(QStringLiteral("BEGIN; SELECT count(*) FROM book;"));
    runCompactionTask(nullptr);
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    other.close();
    EXPECT_EQ(count("book"), 2);
}

} // namespace
