#include "circulation/Tfrmlentbook.h"
#include "circulation/Tfrmlentbook_bookinfo.h"
#include "circulation/Tfrmlentbookselect.h"
#include "readers/Tfrmreadersearch_select.h"
#include "readers/ui/ReaderPanel.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <memory>

using namespace zorvik;

namespace {

const QString kIdle = QStringLiteral("输入后按回车键");

void press(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

void type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        press(w, c.toUpper().unicode(), QString(c));
}

class LendingDeskTest : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts) VALUES ('学生', 3, 30)"));
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzlb, zt, bcjs, ljjs) VALUES"
                            " ('R1', '赵一', 'ZY', '学生', '正常', 0, 4), ('R2', '钱二', 'QE', '学生', '挂失', 0, 0),"
                            " ('R3', '孙三', 'SS', '教师', '正常', 0, 0), ('12345', '李四', 'LS', '学生', '正常', 0, 0)"));
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, pyjm, isbn, yzz, tsjg, cfsj, zt, jccs) VALUES"
                            " ('B1', '数据库', 'SJK', '978-1', '甲', 12.5, 'A1', '在馆', 0),"
                            " ('B2', '数据结构', 'SJJG', '978-2', '乙', 30, 'A2', '在馆', 0),"
                            " ('B3', '算法', 'SF', '978-3', '丙', 8, 'A3', '在馆', 0),"
                            " ('B4', '编译', 'BY', '978-4', '丁', 20, 'A4', '在馆', 0),"
                            " ('B5', '设计', 'SJ', '978-5', '戊', 5, 'A5', '借出', 0)"));
        desk = std::make_unique<Tfrmlentbook>();
        desk->show();
        QCoreApplication::processEvents();
        messages.clear();
    }
    void TearDown() override
    {
        desk.reset();
        BookPickForBookLost = 0;
        setLossPick(bookLending(), {});
        clearReaderSelectFlags();
        clearReaderPickFlags();
        WindowFixture::TearDown();
    }

    QString label(const char* name) const { return desk->findChild<QLabel*>(QLatin1String(name))->text(); }
    QString focusName() const { return desk->focusWidget() ? desk->focusWidget()->objectName() : QString(); }
    void lookUpReader(const QString& key)
    {
        desk->Edtdzbh->setText(key);
        desk->EdtdzbhKeyPress();
    }
    void addByKey(const QString& key)
    {
        desk->Edtsearchitem->setText(key);
        desk->EdtsearchitemKeyPress();
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < desk->LV1->topLevelItemCount(); ++i)
            out << desk->LV1->topLevelItem(i)->text(0);
        return out;
    }
    void openLoans(int n)
    {
        for (int i = 0; i < n; ++i)
            exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, tszt, sfzx) VALUES ('R1', :n, '未还', 0)"),
                 {{QStringLiteral("n"), QStringLiteral("old%1").arg(i)}});
    }

    // Answers the next search grid with the row of the number; *open tells
    // whether the grid stayed open after the choice.
    void chooseInGrid(const QString& number, bool* open)
    {
        onModal = [number, open](QDialog* d) {
            auto* grid = qobject_cast<ItemSearchGrid*>(d);
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->objectName(), QStringLiteral("Tfrmlentbookselect"));
            for (int r = 0; r < grid->DBGridEh1->rowCount(); ++r)
                if (grid->DBGridEh1->value(r, QStringLiteral("tsbh")).toString() == number)
                    grid->DBGridEh1->setCurrentRow(r);
            grid->BtnChoiceClick();
            *open = grid->isVisible();
            if (*open)
                grid->reject();
        };
    }
    // Answers the next pick list with the row chosen.
    void chooseInPick(int row, bool* open)
    {
        onModal = [row, open](QDialog* d) {
            auto* pick = qobject_cast<ItemPickList*>(d);
            ASSERT_NE(pick, nullptr);
            EXPECT_EQ(pick->objectName(), QStringLiteral("Tfrmlentbook_bookinfo"));
            pick->LV1->setCurrentItem(pick->LV1->topLevelItem(row));
            pick->LV1DblClick();
            *open = pick->isVisible();
            if (*open) {
                EXPECT_EQ(pick->focusWidget(), pick->LV1);
                pick->reject();
            }
        };
    }

    std::unique_ptr<Tfrmlentbook> desk;
};

TEST_F(LendingDeskTest, ReaderLookupFillsThePanelAndReDatesTheList)
{
    EXPECT_EQ(desk->objectName(), QStringLiteral("Tfrmlentbook"));
    EXPECT_EQ(desk->windowTitle(), QStringLiteral("图书借阅"));
    EXPECT_EQ(desk->LV1->headerItem()->text(5), QStringLiteral("应还日期"));
    lookUpReader(QStringLiteral("R1"));
    addByKey(QStringLiteral("B1"));
    EXPECT_EQ(desk->LV1->topLevelItem(0)->text(5), QStringLiteral("2027-01-16"));
    exec(QStringLiteral("UPDATE dzlb SET ts_limit_ts = 10"));
    lookUpReader(QStringLiteral("LS"));
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("12345"));
    EXPECT_EQ(label("Lbllimit_bs"), QStringLiteral("3"));
    EXPECT_EQ(desk->Edtdzbh->text(), kIdle);
    EXPECT_EQ(focusName(), QStringLiteral("Edtsearchbookid"));
    EXPECT_EQ(desk->LV1->topLevelItem(0)->text(5), QStringLiteral("2026-12-27"));
    EXPECT_EQ(desk->LV1->topLevelItem(0)->checkState(0), Qt::Checked);
}

// Each refusal of the desk: message, title, icon, the field it leaves and the focus.
TEST_F(LendingDeskTest, EveryRefusalOfTheDesk)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* text;
        const char* title;
        QMessageBox::Icon icon;
        const char* field; // objectName of the field checked, with its text after
        const char* fieldText;
        const char* focus;
    };
    const auto I = QMessageBox::Information, W = QMessageBox::Warning, C = QMessageBox::Critical;
    const auto reader = [this](const char* r) { return [this, r] { lookUpReader(QString::fromUtf8(r)); }; };
    const Case cases[] = {
        {"empty reader key", [this] { lookUpReader(kIdle); }, "请填写读者编号或姓名首拼！", "提醒", I, "Edtdzbh",
         "输入后按回车键", "Edtdzbh"},
        {"unknown reader", reader("nobody"), "没有该编号的读者资料，请仔细核对！", "提醒", I, "Edtdzbh", "输入后按回车键",
         "Edtdzbh"},
        {"empty item key", [this] { addByKey(QStringLiteral(" ")); }, "请填写图书编号/ISBN号/书名首拼！", "提醒", I,
         "Edtsearchbookid", " ", "Edtsearchbookid"},
        {"adding without reader", [this] { addByKey(QStringLiteral("B1")); }, "请先填写欲借图书的读者资料！", "提醒", I,
         "Edtsearchbookid", "", "Edtdzbh"},
        {"adding for a reader not normal", [&] { reader("R2")(); addByKey(QStringLiteral("B1")); },
         "读者〖钱二〗处于“挂失”状态，暂时不能借书！", "提醒", W, "Edtsearchbookid", "B1", "Edtsearchbookid"},
        {"no book", [&] { reader("R1")(); addByKey(QStringLiteral("ZZZ")); }, "没有找到符合条件的图书资料，请仔细核对！",
         "提醒", I, "Edtsearchbookid", "", "Edtsearchbookid"},
        {"book out", [&] { reader("R1")(); addByKey(QStringLiteral("B5")); }, "该图书处于“借出”状态，请另选！", "提醒", I,
         "Edtsearchbookid", "", "Edtsearchbookid"},
        {"duplicate", [&] { reader("R1")(); addByKey(QStringLiteral("B1")); addByKey(QStringLiteral("B1")); },
         "该图书已经在欲借书栏内了！", "提醒", I, "Edtsearchbookid", "B1", "Edtsearchbookid"},
        {"category without a row", [&] { reader("R3")(); addByKey(QStringLiteral("B1")); },
         "读者类别“教师”不存在，请检查读者类别设置！", "提醒", I, "Edtsearchbookid", "B1", ""},
        {"search grid without reader", [this] { desk->BtnItemInfoClick(); }, "请先输入读者信息资料！", "提醒", I,
         "Edtdzbh", "输入后按回车键", "Edtdzbh"},
        {"confirming without reader", [this] { desk->BtnLentClick(); }, "没有要借书的读者，不能借出！", "错误", W,
         "Edtdzbh", "输入后按回车键", "Edtdzbh"},
        {"confirming for a reader not normal", [&] { reader("R2")(); desk->BtnLentClick(); },
         "读者〖钱二〗处于“挂失”状态，暂时不能借书！", "提醒", I, "Edtdzbh", "输入后按回车键", ""},
        {"confirming an empty list", [&] { reader("R1")(); desk->BtnLentClick(); }, "表格里没有准备借出的图书，请检查！",
         "错误", W, "Edtsearchbookid", "输入后按回车键", "Edtsearchbookid"},
        {"confirming nothing ticked",
         [&] { reader("R1")(); addByKey(QStringLiteral("B1")); desk->pop_unselect_allClick(); desk->BtnLentClick(); },
         "您还没有选好要借出的图书，请在表格内选取！", "提醒", I, "Edtsearchbookid", "输入后按回车键", "LV1"},
        {"confirming over the limit",
         [&] {
             reader("R1")();
             for (const char* b : {"B1", "B2", "B3"})
                 addByKey(QString::fromLatin1(b));
             openLoans(1);
             desk->BtnLentClick();
         },
         "该读者还借有“1”本图书未还，现借书“3”本，已超出限借“3”本图书的限制！", "提醒", I, "Edtsearchbookid",
         "输入后按回车键", ""},
        {"confirming with the category gone",
         [&] { reader("R1")(); addByKey(QStringLiteral("B1")); exec(QStringLiteral("DELETE FROM dzlb")); desk->BtnLentClick(); },
         "读者类别“学生”不存在，请检查读者类别设置！", "提醒", I, "Edtsearchbookid", "输入后按回车键", ""},
        {"select all on an empty list", [this] { desk->pop_select_allClick(); }, "表格内没有要选择的图书！", "提醒", I,
         "Edtsearchbookid", "输入后按回车键", ""},
        {"cancel on an empty list", [this] { desk->pop_delete_currentClick(); }, "表格内没有要取消的图书！", "提醒", I,
         "Edtsearchbookid", "输入后按回车键", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desk = std::make_unique<Tfrmlentbook>();
        desk->show();
        QCoreApplication::processEvents();
        exec(QStringLiteral("DELETE FROM lentbook"));
        exec(QStringLiteral("DELETE FROM dzlb"));
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts) VALUES ('学生', 3, 30)"));
        messages.clear();
        c.act();
        ASSERT_FALSE(messages.isEmpty());
        const MessageRecord m = messages.last();
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        EXPECT_EQ(m.title, QString::fromUtf8(c.title));
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(desk->findChild<QLineEdit*>(QLatin1String(c.field))->text(), QString::fromUtf8(c.fieldText));
        if (*c.focus)
            EXPECT_EQ(focusName(), QString::fromUtf8(c.focus));
    }
}

// The limit rule at its boundaries on every path that adds a book: N open
// loans, S ticked rows, L the limit.
TEST_F(LendingDeskTest, LimitRuleOnTheDeskTheGridAndThePickList)
{
    struct Case {
        int n, s, l;
        const char* message; // "" : added
    };
    const Case cases[] = {
        {0, 2, 3, ""},
        {1, 1, 3, ""},
        {0, 3, 3, "该读者只能限借“3”本书，再已欲借“3”本。"},
        {1, 2, 3, "该读者只能限借“3”本书！现欲借“2”本，还有“1”本书未还。"},
        {3, 0, 3, "该读者还借有3本书未还，只能限借“3”本书！"},
        {2, 2, 3, "该读者只能限借“3”本书！现欲借“2”本，还有“2”本书未还。"},
        {0, 0, 0, "该读者还借有0本书未还，只能限借“0”本书！"},
    };
    enum Path { Desk, Grid, Pick };
    for (Path path : {Desk, Grid, Pick})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "path " << path << " N " << c.n << " S " << c.s << " L " << c.l);
            exec(QStringLiteral("DELETE FROM lentbook"));
            exec(QStringLiteral("UPDATE dzlb SET ts_limit_bs = :l"), {{QStringLiteral("l"), c.l}});
            // Open loans of periodicals do not count.
            exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkbh, qkzt, sfzx) VALUES ('R1', 'Q', '未还', 0)"));
            desk = std::make_unique<Tfrmlentbook>();
            desk->show();
            lookUpReader(QStringLiteral("R1"));
            const char* books[] = {"B1", "B2", "B3"};
            for (int i = 0; i < c.s; ++i)
                desk->appendItem(lookupLendItems(DM->FDCon1, bookLending(), QString::fromLatin1(books[i])).first());
            desk->recomputeTotals();
            openLoans(c.n);
            messages.clear();
            bool stayedOpen = false;
            if (path == Desk) {
                addByKey(QStringLiteral("B4"));
                if (*c.message)
                    EXPECT_EQ(desk->Edtsearchitem->text(), QStringLiteral("B4"));
            } else if (path == Grid) {
                chooseInGrid(QStringLiteral("B4"), &stayedOpen);
                desk->BtnItemInfoClick();
                EXPECT_EQ(stayedOpen, *c.message != 0);
            } else {
                exec(QStringLiteral("UPDATE book SET pyjm = 'XX' WHERE tsbh IN ('B4', 'B5')"));
                chooseInPick(0, &stayedOpen);
                addByKey(QStringLiteral("XX"));
                // The pick list closes on the limit as on a choice.
                EXPECT_FALSE(stayedOpen);
                exec(QStringLiteral("UPDATE book SET pyjm = 'BY' WHERE tsbh = 'B4'"));
            }
            onModal = {};
            const bool added = listed().contains(QStringLiteral("B4"));
            EXPECT_EQ(added, *c.message == 0);
            if (*c.message) {
                ASSERT_FALSE(messages.isEmpty());
                EXPECT_EQ(messages.first().text, QString::fromUtf8(c.message));
                EXPECT_EQ(messages.first().title, QStringLiteral("提醒"));
                EXPECT_EQ(messages.first().icon, QMessageBox::Information);
            } else {
                EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
                EXPECT_EQ(label("Lblhack_sl"), QString::number(c.s + 1));
            }
            exec(QStringLiteral("DELETE FROM lentqikan"));
        }
}

// The grid tests status, then duplicate, then limit; the pick list status,
// then limit, then duplicate.
TEST_F(LendingDeskTest, PickersRefuseInTheirOwnOrder)
{
    lookUpReader(QStringLiteral("R1"));
    addByKey(QStringLiteral("B1"));
    exec(QStringLiteral("UPDATE dzlb SET ts_limit_bs = 1"));
    QStringList texts;
    bool open = false;
    const auto choose = [&](const char* number) {
        chooseInGrid(QString::fromLatin1(number), &open);
        desk->BtnItemInfoClick();
        texts << lastMessage().text;
        EXPECT_TRUE(open);
    };
    choose("B5");
    choose("B1");
    EXPECT_EQ(texts, (QStringList{"该图书处于“借出”状态，请另选！", "所选择的图书已经在欲借书栏内了！"}));
    // The pick list: a book out, and the limit before the duplicate.
    exec(QStringLiteral("UPDATE book SET pyjm = 'XX' WHERE tsbh IN ('B1', 'B5')"));
    texts.clear();
    for (int row : {1, 0}) {
        chooseInPick(row, &open);
        addByKey(QStringLiteral("XX"));
        texts << lastMessage().text;
    }
    EXPECT_EQ(texts, (QStringList{"图书〖设计〗处于“借出”状态，请另选一本！", "该读者只能限借“1”本书，再已欲借“1”本。"}));
    exec(QStringLiteral("UPDATE dzlb SET ts_limit_bs = 5"));
    chooseInPick(0, &open);
    addByKey(QStringLiteral("XX"));
    EXPECT_EQ(lastMessage().text, QStringLiteral("该图书已经在欲借书栏内了！"));
    EXPECT_TRUE(open);
    EXPECT_EQ(listed(), QStringList{"B1"});
}

TEST_F(LendingDeskTest, PickListMarksBooksNotInTheLibrary)
{
    lookUpReader(QStringLiteral("R1"));
    onModal = [&](QDialog* d) {
        auto* pick = qobject_cast<ItemPickList*>(d);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->windowTitle(), QStringLiteral("请选取图书 (按Esc键退出)"));
        ASSERT_EQ(pick->LV1->topLevelItemCount(), 3); // SJK, SJJG, SJ
        EXPECT_EQ(pick->LV1->topLevelItem(2)->text(6), QStringLiteral("借出"));
        EXPECT_EQ(pick->LV1->topLevelItem(0)->text(4), QStringLiteral("12.50"));
        EXPECT_NE(pick->LV1->topLevelItem(0)->icon(0).cacheKey(), pick->LV1->topLevelItem(2)->icon(0).cacheKey());
        EXPECT_EQ(pick->LV1->currentItem(), pick->LV1->topLevelItem(0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pick, &enter);
    };
    addByKey(QStringLiteral("SJ"));
    EXPECT_EQ(listed(), QStringList{"B1"});
    EXPECT_EQ(label("Lblhack_sl"), QStringLiteral("1"));
    EXPECT_EQ(label("Lblhack_price"), QStringLiteral("12.50"));
    EXPECT_EQ(desk->Edtsearchitem->text(), kIdle);
}

TEST_F(LendingDeskTest, KeyboardTicksKeepTotalsAndStoredCounts)
{
    lookUpReader(QStringLiteral("R1"));
    for (const char* b : {"B1", "B2", "B3"})
        addByKey(QString::fromLatin1(b));
    EXPECT_EQ(label("Lblhack_sl"), QStringLiteral("3"));
    EXPECT_EQ(label("Lblhack_price"), QStringLiteral("50.50"));
    desk->LV1->setFocus();
    desk->LV1->setCurrentItem(desk->LV1->topLevelItem(1));
    press(desk->LV1, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(desk->LV1->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(label("Lblhack_sl"), QStringLiteral("2"));
    EXPECT_EQ(label("Lblhack_price"), QStringLiteral("20.50"));
    answer = QMessageBox::Yes;
    desk->BtnLentClick();
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages[0].text, QStringLiteral("确实要将这些图书借出吗？\r\r数量共计【2】本，价格共计【20.50】元？"));
    EXPECT_EQ(messages[0].title, QStringLiteral("岚舟图书管理系统"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Question);
    EXPECT_EQ(messages[1].text, QStringLiteral("图书借阅成功！"));
    EXPECT_EQ(messages[1].title, QStringLiteral("岚舟图书管理系统"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT bcjs || '/' || ljjs FROM reader WHERE dzbh = 'R1'")).toString(), QStringLiteral("2/6"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT jcsl FROM readerlent_tj")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(tsbh) FROM lentbook")).toString(), QStringLiteral("B1,B3"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE tsbh = 'B2'")).toString(), QStringLiteral("在馆"));
    // The desk is back to no reader and an empty list.
    EXPECT_EQ(desk->LV1->topLevelItemCount(), 0);
    EXPECT_EQ(label("Lbldzbh"), QString());
    EXPECT_EQ(label("Lblhack_sl"), QStringLiteral("0"));
    EXPECT_EQ(label("Lblhack_price"), QStringLiteral("0.00"));
    EXPECT_EQ(focusName(), QStringLiteral("Edtdzbh"));
}

TEST_F(LendingDeskTest, ABookWithdrawnAfterListingCancelsEverythingAndARetrySucceeds)
{
    lookUpReader(QStringLiteral("R1"));
    addByKey(QStringLiteral("B1"));
    addByKey(QStringLiteral("B2"));
    exec(QStringLiteral("INSERT INTO lenttemp (tsbh) VALUES ('keep')"));
    exec(QStringLiteral("UPDATE book SET zt = '注销' WHERE tsbh = 'B2'"));
    answer = QMessageBox::Yes;
    messages.clear();
    desk->BtnLentClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("图书《数据结构》已被其它读者借走，不在馆！"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("请另选！"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM lentbook")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE tsbh = 'B1'")).toString(), QStringLiteral("在馆"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM lenttemp")).toInt(), 1);
    EXPECT_EQ(listed(), (QStringList{"B1", "B2"}));
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R1"));
    EXPECT_EQ(label("Lblhack_sl"), QStringLiteral("2"));
    // A reader suspended meanwhile is refused the same way.
    exec(QStringLiteral("UPDATE book SET zt = '在馆' WHERE tsbh = 'B2'"));
    exec(QStringLiteral("UPDATE reader SET zt = '停用' WHERE dzbh = 'R1'"));
    desk->BtnLentClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("读者〖赵一〗处于“停用”状态，暂时不能借书！"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM lentbook")).toInt(), 0);
    EXPECT_EQ(listed(), (QStringList{"B1", "B2"}));
    exec(QStringLiteral("UPDATE reader SET zt = '正常' WHERE dzbh = 'R1'"));
    desk->BtnLentClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("图书借阅成功！"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM lentbook")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM lenttemp")).toInt(), 0);
}

TEST_F(LendingDeskTest, CardReadOnF8)
{
    FakeIcReader fake;
    setIcReader(&fake);
    IcDev = 0;
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
    desk = std::make_unique<Tfrmlentbook>();
    desk->show();
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return fake.openCount() == 1; }));
    EXPECT_EQ(desk->windowTitle(), QStringLiteral("图书借阅  --按F8键读IC卡"));
    messages.clear();
    fake.card = 12345u;
    press(desk->Edtsearchitem, Qt::Key_F8);
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("12345"));
    EXPECT_EQ(desk->Edtdzbh->text(), kIdle);
    EXPECT_TRUE(messages.isEmpty());

    fake.card.reset();
    desk->Edtdzbh->setText(QStringLiteral("typed"));
    press(desk->Edtdzbh, Qt::Key_F8);
    EXPECT_EQ(lastMessage().text, QStringLiteral("无法读取IC卡的卡号！"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Warning);
    EXPECT_EQ(desk->Edtdzbh->text(), kIdle);
    EXPECT_EQ(focusName(), QStringLiteral("Edtdzbh"));

    // The search dialog takes the reader and closes it; the desk does not open it again.
    onModal = [](QDialog* d) { d->reject(); };
    desk->BtnSearchReaderClick();
    EXPECT_EQ(fake.openCount(), 0);
    fake.card = 12345u;
    messages.clear();
    press(desk->Edtdzbh, Qt::Key_F8);
    EXPECT_EQ(lastMessage().text, QStringLiteral("无法读取IC卡的卡号！"));
    desk.reset();
    setIcReader(nullptr);
}

TEST_F(LendingDeskTest, SearchGridConditionsAndPrompts)
{
    lookUpReader(QStringLiteral("R1"));
    onModal = [&](QDialog* d) {
        auto* g = qobject_cast<ItemSearchGrid*>(d);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->windowTitle(), QStringLiteral("图书查询系统"));
        EXPECT_EQ(g->DBGridEh1->rowCount(), 5);
        EXPECT_EQ(g->Cmbtiaojian->count(), 19);
        // The columns of the book list's settings.
        ASSERT_FALSE(g->DBGridEh1->visibleColumns().isEmpty());
        EXPECT_EQ(g->DBGridEh1->visibleColumns().first().caption, QStringLiteral("图书编号"));
        EXPECT_TRUE(g->Panel1->isVisible());
        EXPECT_FALSE(g->Panel3->isVisible());
        // Footer: the count and the sums of price and times lent.
        g->DBGridEh1->updateFooter();
        EXPECT_EQ(g->DBGridEh1->footerLabelText(), QStringLiteral("合计："));
        EXPECT_EQ(g->DBGridEh1->footerText(QStringLiteral("tsjg")), QStringLiteral("75.50"));
        // A red row for a book out.
        const QModelIndex out = g->DBGridEh1->model()->index(4, 0);
        EXPECT_EQ(g->DBGridEh1->model()->data(out, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

        g->Cmbtiaojian->setCurrentText(QStringLiteral("图书名称"));
        g->Edtsearch_str->setText(QStringLiteral("数据"));
        g->BtnSearchClick();
        EXPECT_EQ(g->DBGridEh1->rowCount(), 2);
        g->Edtsearch_str->setText(QStringLiteral("'"));
        g->BtnSearchClick();
        EXPECT_EQ(g->DBGridEh1->rowCount(), 0);
        messages.clear();
        g->BtnChoiceClick();
        EXPECT_EQ(lastMessage().text, QStringLiteral("表格内没有可选择的图书资料！"));

        g->Edtsearch_str->setText(QStringLiteral("x"));
        g->Cmbtiaojian->setCurrentText(QStringLiteral("登记日期"));
        EXPECT_EQ(g->Edtsearch_str->text(), QString());
        EXPECT_TRUE(g->Panel4->isVisible());
        g->Cmbtiaojian->setCurrentText(QStringLiteral("图书价格"));
        EXPECT_TRUE(g->Panel3->isVisible());
        EXPECT_EQ(g->Edtjg->text(), QStringLiteral("0"));
        // Digits and the point only, pasted text too.
        g->Edtjg->clear();
        type(g->Edtjg, QStringLiteral("1a0.5"));
        EXPECT_EQ(g->Edtjg->text(), QStringLiteral("10.5"));
        QApplication::clipboard()->setText(QStringLiteral("x9"));
        g->Edtjg->paste();
        EXPECT_EQ(g->Edtjg->text(), QStringLiteral("10.5"));
        g->Cmbjg->setCurrentText(QStringLiteral("大于"));
        g->Edtjg->setText(QStringLiteral("10"));
        g->BtnSearchClick();
        EXPECT_EQ(SearchWhere, QStringLiteral("tsjg > :s0"));
        EXPECT_EQ(g->DBGridEh1->rowCount(), 3);
        g->Edtjg->clear();
        messages.clear();
        g->BtnSearchClick();
        EXPECT_EQ(lastMessage().text, QStringLiteral("请输入图书价格！"));
        EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
        EXPECT_EQ(g->focusWidget(), g->Edtjg);
        g->Edtjg->setText(QStringLiteral("1.2.3"));
        EXPECT_FALSE(g->EdtjgExit());
        EXPECT_EQ(lastMessage().text, QStringLiteral("输入的不是数字型数据！请检查。"));
        EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
        EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
        g->Edtjg->clear();
        EXPECT_TRUE(g->EdtjgExit());
        EXPECT_EQ(g->Edtjg->text(), QStringLiteral("0"));
        g->Pop_refreshClick();
        EXPECT_EQ(g->DBGridEh1->rowCount(), 5);
        g->reject();
    };
    desk->BtnItemInfoClick();
    EXPECT_FALSE(DM->FDQuery7.isActive());
}

// With the loss flag at 1 the pickers hand the row to the loss form's handler,
// with no status test.
TEST_F(LendingDeskTest, LossFlagHandsTheRowToTheLossHandler)
{
    QStringList taken;
    setLossPick(bookLending(), [&](const LendItem& item, QWidget*) { taken << item.number + u'/' + item.status; });
    BookPickForBookLost = 1;
    onModal = [&](QDialog* d) {
        auto* g = qobject_cast<ItemSearchGrid*>(d);
        g->DBGridEh1->setCurrentRow(4);
        g->BtnChoiceClick();
        EXPECT_FALSE(g->isVisible());
    };
    Tfrmlentbookselect grid;
    runModal(&grid);
    onModal = [&](QDialog* d) {
        auto* p = qobject_cast<ItemPickList*>(d);
        p->LV1->setCurrentItem(p->LV1->topLevelItem(0));
        p->LV1DblClick();
        EXPECT_FALSE(p->isVisible());
    };
    Tfrmlentbook_bookinfo pick(lookupLendItems(DM->FDCon1, bookLending(), QStringLiteral("B5")));
    runModal(&pick);
    EXPECT_EQ(taken, (QStringList{"B5/借出", "B5/借出"}));
    EXPECT_EQ(BookPickForBookLost, 1);
    EXPECT_EQ(desk->LV1->topLevelItemCount(), 0);
}

} // namespace
