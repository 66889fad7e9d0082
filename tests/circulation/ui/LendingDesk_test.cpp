#include "circulation/Tfrmlentbook.h"
#include "circulation/Tfrmlentbook_bookinfo.h"
#include "circulation/Tfrmlentbookselect.h"
#include "circulation/Tfrmlentqikan.h"
#include "circulation/Tfrmlentqikan_qikaninfo.h"
#include "circulation/Tfrmlentqikanselect.h"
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
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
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

// One kind of desk with its pickers. The fixture seeds books B1..B5 and
// periodicals Q1..Q5 alike, so that one table of cases drives both desks.
struct DeskKind {
    const char* name;
    int index; // 0 book, 1 periodical: which text of a pair
    const LendingKind& (*lending)();
    std::function<std::unique_ptr<LendingDesk>()> desk;
    std::function<std::unique_ptr<ItemSearchGrid>()> grid;
    std::function<std::unique_ptr<ItemPickList>(const QVector<LendItem>&)> pick;
};
void PrintTo(const DeskKind& k, std::ostream* os) { *os << k.name; }
const DeskKind kDeskKinds[] = {
    {"Book", 0, &bookLending, [] { return std::make_unique<Tfrmlentbook>(); },
     [] { return std::make_unique<Tfrmlentbookselect>(); },
     [](const QVector<LendItem>& rows) { return std::make_unique<Tfrmlentbook_bookinfo>(rows); }},
    {"Periodical", 1, &qikanLending, [] { return std::make_unique<Tfrmlentqikan>(); },
     [] { return std::make_unique<Tfrmlentqikanselect>(); },
     [](const QVector<LendItem>& rows) { return std::make_unique<Tfrmlentqikan_qikaninfo>(rows); }},
};

class LendingDeskTest : public zorvik_test::WindowFixture, public testing::WithParamInterface<DeskKind> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, qk_limit_bs, qk_limit_ts) VALUES ('学生', 3, 30, 3, 30)"));
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzlb, zt, bcjs, ljjs) VALUES"
                            " ('R1', '赵一', 'ZY', '学生', '正常', 0, 4), ('R2', '钱二', 'QE', '学生', '挂失', 0, 0),"
                            " ('R3', '孙三', 'SS', '教师', '正常', 0, 0), ('12345', '李四', 'LS', '学生', '正常', 0, 0)"));
        const char* items = " ('%1', '数据库', 'SJK', '978-1', '甲', 12.5, 'A1', '在馆', 0),"
                            " ('%2', '数据结构', 'SJJG', '978-2', '乙', 30, 'A2', '在馆', 0),"
                            " ('%3', '算法', 'SF', '978-3', '丙', 8, 'A3', '在馆', 0),"
                            " ('%4', '编译', 'BY', '978-4', '丁', 20, 'A4', '在馆', 0),"
                            " ('%5', '设计', 'SJ', '978-5', '戊', 5, 'A5', '借出', 0)";
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, pyjm, isbn, yzz, tsjg, cfsj, zt, jccs) VALUES")
             + QString::fromUtf8(items).arg("B1", "B2", "B3", "B4", "B5"));
        exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, pyjm, issn, zhubian, qkjg, cfsj, zt, jccs) VALUES")
             + QString::fromUtf8(items).arg("Q1", "Q2", "Q3", "Q4", "Q5"));
        desk = GetParam().desk();
        desk->show();
        QCoreApplication::processEvents();
        messages.clear();
    }
    void TearDown() override
    {
        desk.reset();
        BookPickForBookLost = 0;
        QikanPickForQikanLost = 0;
        setLossPick(bookLending(), {});
        setLossPick(qikanLending(), {});
        clearReaderSelectFlags();
        clearReaderPickFlags();
        WindowFixture::TearDown();
    }

    const LendingKind& kind() const { return GetParam().lending(); }
    const ItemTables& t() const { return *kind().tables; }
    // The seeded item of the kind: "B3" names the third book or periodical.
    QString n(const char* book) const
    {
        QString s = QString::fromLatin1(book);
        if (GetParam().index == 1 && s.startsWith(u'B'))
            s[0] = u'Q';
        return s;
    }
    // The text of a book / periodical pair.
    QString tx(const char* const (&pair)[2]) const { return QString::fromUtf8(pair[GetParam().index]); }
    // A statement with the kind's names: {items} {number} {loans} {loanStatus} {limit} {days}.
    QString sql(const char* s) const
    {
        QString q = QString::fromUtf8(s);
        q.replace(QStringLiteral("{items}"), t().items).replace(QStringLiteral("{number}"), t().number);
        q.replace(QStringLiteral("{loans}"), t().loans).replace(QStringLiteral("{loanStatus}"), t().loanStatus);
        q.replace(QStringLiteral("{limit}"), t().limitCount).replace(QStringLiteral("{days}"), t().loanDays);
        return q;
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
    void openLoans(int n, const ItemTables& of)
    {
        for (int i = 0; i < n; ++i)
            exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, %3, sfzx) VALUES ('R1', :n, '未还', 0)").arg(of.loans, of.number, of.loanStatus),
                 {{QStringLiteral("n"), QStringLiteral("old%1").arg(i)}});
    }
    void openLoans(int n) { openLoans(n, t()); }

    // Answers the next search grid with the row of the number; *open tells
    // whether the grid stayed open after the choice.
    void chooseInGrid(const QString& number, bool* open)
    {
        onModal = [this, number, open](QDialog* d) {
            auto* grid = qobject_cast<ItemSearchGrid*>(d);
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->objectName(), kind().gridName);
            for (int r = 0; r < grid->DBGridEh1->rowCount(); ++r)
                if (grid->DBGridEh1->value(r, t().number).toString() == number)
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
        onModal = [this, row, open](QDialog* d) {
            auto* pick = qobject_cast<ItemPickList*>(d);
            ASSERT_NE(pick, nullptr);
            EXPECT_EQ(pick->objectName(), kind().pickName);
            pick->LV1->setCurrentItem(pick->LV1->topLevelItem(row));
            pick->LV1DblClick();
            *open = pick->isVisible();
            if (*open) {
                EXPECT_EQ(pick->focusWidget(), pick->LV1);
                pick->reject();
            }
        };
    }

    std::unique_ptr<LendingDesk> desk;
};

INSTANTIATE_TEST_SUITE_P(Kinds, LendingDeskTest, testing::ValuesIn(kDeskKinds),
                         [](const testing::TestParamInfo<DeskKind>& i) { return std::string(i.param.name); });

TEST_P(LendingDeskTest, ReaderLookupFillsThePanelAndReDatesTheList)
{
    const char* const names[2] = {"Tfrmlentbook", "Tfrmlentqikan"};
    const char* const titles[2] = {"图书借阅", "期刊借阅"};
    const char* const groups[2] = {"本次欲借图书", "本次欲借期刊"};
    const char* const limits[2] = {"限借书数：", "限借期刊："};
    const char* const hints[2] = {"输入后按回车键查找图书资料", "输入后按回车键查找期刊资料"};
    const char* const firsts[2] = {"图书编号", "期刊编号"};
    EXPECT_EQ(desk->objectName(), tx(names));
    EXPECT_EQ(desk->windowTitle(), tx(titles));
    EXPECT_EQ(desk->GroupBox2->title(), tx(groups));
    EXPECT_EQ(desk->Edtsearchitem->toolTip(), tx(hints));
    EXPECT_EQ(desk->LV1->headerItem()->text(0), tx(firsts));
    EXPECT_EQ(desk->LV1->headerItem()->text(5), QStringLiteral("应还日期"));
    // The item buttons of both desks keep the book wording.
    EXPECT_EQ(desk->BtnItemInfo->toolTip(), QStringLiteral("查找图书资料"));
    EXPECT_EQ(desk->BtnClearItemInfo->toolTip(), QStringLiteral("清掉当前表格内的图书资料"));
    QStringList captions;
    for (QLabel* l : desk->findChildren<QLabel*>())
        captions << l->text();
    EXPECT_TRUE(captions.contains(tx(limits)));
    lookUpReader(QStringLiteral("R1"));
    addByKey(n("B1"));
    EXPECT_EQ(desk->LV1->topLevelItem(0)->text(5), QStringLiteral("2027-01-16"));
    exec(sql("UPDATE dzlb SET {days} = 10, {limit} = 4"));
    // The same reader again: the list stays, due by the category as it is now.
    lookUpReader(QStringLiteral("ZY"));
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R1"));
    EXPECT_EQ(label("Lbllimit_bs"), QStringLiteral("4"));
    EXPECT_EQ(desk->Edtdzbh->text(), kIdle);
    EXPECT_EQ(focusName(), kind().keyField);
    ASSERT_EQ(listed(), QStringList{n("B1")});
    EXPECT_EQ(desk->LV1->topLevelItem(0)->text(5), QStringLiteral("2026-12-27"));
    EXPECT_EQ(desk->LV1->topLevelItem(0)->checkState(0), Qt::Checked);
    // Another reader: what was gathered for R1 is not lent to them.
    lookUpReader(QStringLiteral("LS"));
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("12345"));
    EXPECT_EQ(focusName(), kind().keyField);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(label("Lblhack_sl"), QStringLiteral("0"));
    EXPECT_EQ(label("Lblhack_price"), QStringLiteral("0.00"));
}

// A reader whose category is gone is refused at the lookup: the listed items
// keep their due dates and nothing can be lent to anyone.
TEST_P(LendingDeskTest, AReaderWhoseCategoryIsGoneIsNotTaken)
{
    lookUpReader(QStringLiteral("R1"));
    addByKey(n("B1"));
    ASSERT_EQ(listed(), QStringList{n("B1")});
    messages.clear();
    lookUpReader(QStringLiteral("R3"));
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("读者〖孙三〗的读者类别“教师”不存在，请检查读者类别设置！")});
    EXPECT_EQ(label("Lbldzbh"), QString());
    EXPECT_EQ(label("Lbllimit_bs"), QString());
    EXPECT_EQ(desk->LV1->topLevelItem(0)->text(5), QStringLiteral("2027-01-16"));
    desk->BtnLentClick();
    EXPECT_EQ(scalar(sql("SELECT count(*) FROM {loans}")).toInt(), 0);
    EXPECT_EQ(scalar(sql("SELECT zt FROM {items} WHERE {number} = :n"), {{QStringLiteral("n"), n("B1")}}).toString(),
              QStringLiteral("在馆"));
}

// Each refusal of the desk: message (book / periodical), title, icon, the
// field it leaves and the focus ("item" is the kind's item field).
TEST_P(LendingDeskTest, EveryRefusalOfTheDesk)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* text[2];
        const char* title;
        QMessageBox::Icon icon;
        const char* field;
        const char* fieldText;
        const char* focus;
    };
    const auto I = QMessageBox::Information, W = QMessageBox::Warning;
    const auto reader = [this](const char* r) { return [this, r] { lookUpReader(QString::fromUtf8(r)); }; };
    const auto add = [this](const char* b) { return [this, b] { addByKey(n(b)); }; };
    const Case cases[] = {
        {"empty reader key", [this] { lookUpReader(kIdle); }, {"请填写读者编号或姓名首拼！", "请填写读者编号或姓名首拼！"},
         "提醒", I, "Edtdzbh", "输入后按回车键", "Edtdzbh"},
        {"unknown reader", reader("nobody"), {"没有该编号的读者资料，请仔细核对！", "没有该编号的读者资料，请仔细核对！"},
         "提醒", I, "Edtdzbh", "输入后按回车键", "Edtdzbh"},
        {"empty item key", [this] { addByKey(QStringLiteral(" ")); },
         {"请填写图书编号/ISBN号/书名首拼！", "请填写期刊编号/ISSN号/刊名首拼！"}, "提醒", I, "item", " ", "item"},
        {"adding without reader", add("B1"), {"请先填写欲借图书的读者资料！", "请先填写欲借期刊的读者资料！"}, "提醒", I,
         "item", "", "Edtdzbh"},
        {"adding for a reader not normal", [&] { reader("R2")(); addByKey(QStringLiteral("978-1")); },
         {"读者〖钱二〗处于“挂失”状态，暂时不能借书！", "读者〖钱二〗处于“挂失”状态，暂时不能借期刊！"}, "提醒", W, "item",
         "978-1", "item"},
        {"no item", [&] { reader("R1")(); addByKey(QStringLiteral("ZZZ")); },
         {"没有找到符合条件的图书资料，请仔细核对！", "没有找到符合条件的期刊资料，请仔细核对！"}, "提醒", I, "item", "", "item"},
        {"item out", [&] { reader("R1")(); addByKey(QStringLiteral("978-5")); },
         {"该图书处于“借出”状态，请另选！", "该期刊处于“借出”状态，请另选！"}, "提醒", I, "item", "", "item"},
        {"duplicate", [&] { reader("R1")(); addByKey(QStringLiteral("978-1")); addByKey(QStringLiteral("978-1")); },
         {"该图书已经在欲借书栏内了！", "该期刊已经在欲借期刊栏内了！"}, "提醒", I, "item", "978-1", "item"},
        {"reader whose category has no row", reader("R3"),
         {"读者〖孙三〗的读者类别“教师”不存在，请检查读者类别设置！", "读者〖孙三〗的读者类别“教师”不存在，请检查读者类别设置！"},
         "提醒", W, "Edtdzbh", "输入后按回车键", "Edtdzbh"},
        {"adding after the category went",
         [&] { reader("R1")(); exec(QStringLiteral("DELETE FROM dzlb")); addByKey(QStringLiteral("978-1")); },
         {"读者类别“学生”不存在，请检查读者类别设置！", "读者类别“学生”不存在，请检查读者类别设置！"}, "提醒", I, "item",
         "978-1", ""},
        {"search grid without reader", [this] { desk->BtnItemInfoClick(); },
         {"请先输入读者信息资料！", "请先输入读者信息资料！"}, "提醒", I, "Edtdzbh", "输入后按回车键", "Edtdzbh"},
        {"confirming without reader", [this] { desk->BtnLentClick(); },
         {"没有要借书的读者，不能借出！", "没有要借期刊的读者，不能借出！"}, "错误", W, "Edtdzbh", "输入后按回车键", "Edtdzbh"},
        {"confirming for a reader not normal", [&] { reader("R2")(); desk->BtnLentClick(); },
         {"读者〖钱二〗处于“挂失”状态，暂时不能借书！", "读者〖钱二〗处于“挂失”状态，暂时不能借期刊！"}, "提醒", I, "Edtdzbh",
         "输入后按回车键", ""},
        {"confirming an empty list", [&] { reader("R1")(); desk->BtnLentClick(); },
         {"表格里没有准备借出的图书，请检查！", "表格里没有准备借出的期刊，请检查！"}, "错误", W, "item", "输入后按回车键", "item"},
        {"confirming nothing ticked",
         [&] { reader("R1")(); add("B1")(); desk->pop_unselect_allClick(); desk->BtnLentClick(); },
         {"您还没有选好要借出的图书，请在表格内选取！", "您还没有选好要借出的期刊，请在表格内选取！"}, "提醒", I, "item",
         "输入后按回车键", "LV1"},
        {"confirming over the limit, none open",
         [&] {
             reader("R1")();
             for (const char* b : {"B1", "B2", "B3"})
                 add(b)();
             exec(sql("UPDATE dzlb SET {limit} = 2"));
             desk->BtnLentClick();
         },
         {"该读者欲借书“3”本，已超出其限借书数！", "该读者欲借期刊“3”本，已超出其限借期刊数！"}, "提醒", I, "item",
         "输入后按回车键", ""},
        {"confirming over the limit",
         [&] {
             reader("R1")();
             for (const char* b : {"B1", "B2", "B3"})
                 add(b)();
             openLoans(1);
             desk->BtnLentClick();
         },
         {"该读者还借有“1”本图书未还，现借书“3”本，已超出限借“3”本图书的限制！",
          "该读者还借有“1”本期刊未还，现借“3”本，已超出限借“3”本期刊的限制！"},
         "提醒", I, "item", "输入后按回车键", ""},
        {"confirming with the category gone",
         [&] { reader("R1")(); add("B1")(); exec(QStringLiteral("DELETE FROM dzlb")); desk->BtnLentClick(); },
         {"读者类别“学生”不存在，请检查读者类别设置！", "读者类别“学生”不存在，请检查读者类别设置！"}, "提醒", I, "item",
         "输入后按回车键", ""},
        {"select all on an empty list", [this] { desk->pop_select_allClick(); },
         {"表格内没有要选择的图书！", "表格内没有要选择的期刊！"}, "提醒", I, "item", "输入后按回车键", ""},
        {"cancel on an empty list", [this] { desk->pop_delete_currentClick(); },
         {"表格内没有要取消的图书！", "表格内没有要取消的期刊！"}, "提醒", I, "item", "输入后按回车键", ""},
    };
    const auto name = [this](const char* field) {
        return qstrcmp(field, "item") == 0 ? kind().keyField : QString::fromLatin1(field);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desk = GetParam().desk();
        desk->show();
        QCoreApplication::processEvents();
        exec(sql("DELETE FROM {loans}"));
        exec(QStringLiteral("DELETE FROM dzlb"));
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, qk_limit_bs, qk_limit_ts) VALUES ('学生', 3, 30, 3, 30)"));
        messages.clear();
        c.act();
        ASSERT_FALSE(messages.isEmpty());
        const MessageRecord m = messages.last();
        EXPECT_EQ(m.text, tx(c.text));
        EXPECT_EQ(m.title, QString::fromUtf8(c.title));
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(desk->findChild<QLineEdit*>(name(c.field))->text(), QString::fromUtf8(c.fieldText));
        if (*c.focus)
            EXPECT_EQ(focusName(), name(c.focus));
    }
}

// The limit rule at its boundaries on every path that adds an item: N open
// loans of the kind, S ticked rows, L the kind's limit. With S = 0 the
// periodical pick list words the refusal apart.
TEST_P(LendingDeskTest, LimitRuleOnTheDeskTheGridAndThePickList)
{
    struct Case {
        int n, s, l;
        const char* message[2]; // "" : added
        const char* pick;       // the periodical pick list, when it differs
    };
    const Case cases[] = {
        {0, 2, 3, {"", ""}, nullptr},
        {1, 1, 3, {"", ""}, nullptr},
        {0, 3, 3, {"该读者只能限借“3”本书，再已欲借“3”本。", "该读者只能限借“3”本期刊，再已欲借“3”本。"}, nullptr},
        {1, 2, 3, {"该读者只能限借“3”本书！现欲借“2”本，还有“1”本书未还。", "该读者只能限借“3”本期刊！现欲借“2”本，还有“1”本期刊未还。"},
         nullptr},
        {3, 0, 3, {"该读者还借有3本书未还，只能限借“3”本书！", "该读者还借有3本期刊未还，只能限借“3”本！"},
         "该读者还借有3本期刊未还，只能限借“3”本期刊！"},
        {2, 2, 3, {"该读者只能限借“3”本书！现欲借“2”本，还有“2”本书未还。", "该读者只能限借“3”本期刊！现欲借“2”本，还有“2”本期刊未还。"},
         nullptr},
        {0, 0, 0, {"该读者还借有0本书未还，只能限借“0”本书！", "该读者还借有0本期刊未还，只能限借“0”本！"},
         "该读者还借有0本期刊未还，只能限借“0”本期刊！"},
    };
    const ItemTables& other = GetParam().index == 0 ? qikanTables() : bookTables();
    enum Path { Desk, Grid, Pick };
    for (Path path : {Desk, Grid, Pick})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "path " << path << " N " << c.n << " S " << c.s << " L " << c.l);
            exec(sql("DELETE FROM {loans}"));
            exec(sql("UPDATE dzlb SET {limit} = :l"), {{QStringLiteral("l"), c.l}});
            // Open loans of the other kind do not count.
            openLoans(5, other);
            desk = GetParam().desk();
            desk->show();
            lookUpReader(QStringLiteral("R1"));
            const char* items[] = {"B1", "B2", "B3"};
            for (int i = 0; i < c.s; ++i)
                desk->appendItem(lookupLendItems(DM->FDCon1, kind(), n(items[i])).first());
            desk->recomputeTotals();
            openLoans(c.n);
            messages.clear();
            bool stayedOpen = false;
            QString expected = tx(c.message);
            if (path == Desk) {
                addByKey(n("B4"));
                if (!expected.isEmpty())
                    EXPECT_EQ(desk->Edtsearchitem->text(), n("B4"));
            } else if (path == Grid) {
                chooseInGrid(n("B4"), &stayedOpen);
                desk->BtnItemInfoClick();
                EXPECT_EQ(stayedOpen, !expected.isEmpty());
            } else {
                if (GetParam().index == 1 && c.pick)
                    expected = QString::fromUtf8(c.pick);
                exec(sql("UPDATE {items} SET pyjm = 'XX' WHERE {number} IN (:a, :b)"),
                     {{QStringLiteral("a"), n("B4")}, {QStringLiteral("b"), n("B5")}});
                chooseInPick(0, &stayedOpen);
                addByKey(QStringLiteral("XX"));
                // The pick list closes on the limit as on a choice.
                EXPECT_FALSE(stayedOpen);
                exec(sql("UPDATE {items} SET pyjm = 'BY' WHERE {number} = :a"), {{QStringLiteral("a"), n("B4")}});
            }
            onModal = {};
            const bool added = listed().contains(n("B4"));
            EXPECT_EQ(added, expected.isEmpty());
            if (!expected.isEmpty()) {
                ASSERT_FALSE(messages.isEmpty());
                EXPECT_EQ(messages.first().text, expected);
                EXPECT_EQ(messages.first().title, QStringLiteral("提醒"));
                EXPECT_EQ(messages.first().icon, QMessageBox::Information);
            } else {
                EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
                EXPECT_EQ(label("Lblhack_sl"), QString::number(c.s + 1));
            }
            exec(QStringLiteral("DELETE FROM ") + other.loans);
        }
}

// The grid tests status, then duplicate, then limit; the pick list status,
// then limit, then duplicate.
TEST_P(LendingDeskTest, PickersRefuseInTheirOwnOrder)
{
    lookUpReader(QStringLiteral("R1"));
    addByKey(n("B1"));
    exec(sql("UPDATE dzlb SET {limit} = 1"));
    QStringList texts;
    bool open = false;
    const auto choose = [&](const char* number) {
        chooseInGrid(n(number), &open);
        desk->BtnItemInfoClick();
        texts << lastMessage().text;
        EXPECT_TRUE(open);
    };
    choose("B5");
    choose("B1");
    const char* const out[2] = {"该图书处于“借出”状态，请另选！", "该期刊处于“借出”状态，请另选！"};
    const char* const gridDuplicate[2] = {"所选择的图书已经在欲借书栏内了！", "所选择的期刊已经在欲借期刊栏内了！"};
    EXPECT_EQ(texts, (QStringList{tx(out), tx(gridDuplicate)}));
    // The pick list: an item out, and the limit before the duplicate.
    exec(sql("UPDATE {items} SET pyjm = 'XX' WHERE {number} IN (:a, :b)"),
         {{QStringLiteral("a"), n("B1")}, {QStringLiteral("b"), n("B5")}});
    texts.clear();
    for (int row : {1, 0}) {
        chooseInPick(row, &open);
        addByKey(QStringLiteral("XX"));
        texts << lastMessage().text;
    }
    const char* const pickOut[2] = {"图书〖设计〗处于“借出”状态，请另选一本！", "期刊〖设计〗处于“借出”状态，请另选一本！"};
    const char* const limit[2] = {"该读者只能限借“1”本书，再已欲借“1”本。", "该读者只能限借“1”本期刊，再已欲借“1”本。"};
    EXPECT_EQ(texts, (QStringList{tx(pickOut), tx(limit)}));
    exec(sql("UPDATE dzlb SET {limit} = 5"));
    chooseInPick(0, &open);
    addByKey(QStringLiteral("XX"));
    const char* const duplicate[2] = {"该图书已经在欲借书栏内了！", "该期刊已经在欲借期刊栏内了！"};
    EXPECT_EQ(lastMessage().text, tx(duplicate));
    EXPECT_TRUE(open);
    EXPECT_EQ(listed(), QStringList{n("B1")});
}

TEST_P(LendingDeskTest, PickListMarksItemsNotInTheLibrary)
{
    lookUpReader(QStringLiteral("R1"));
    const char* const captions[2] = {"请选取图书 (按Esc键退出)", "请选择期刊 (按Esc键退出)"};
    const char* const groups[2] = {"按回车键或双击图书所在栏选取", "按回车键或双击期刊所在栏选取"};
    const char* const states[2] = {"图书状态", "期刊状态"};
    onModal = [&](QDialog* d) {
        auto* pick = qobject_cast<ItemPickList*>(d);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->windowTitle(), tx(captions));
        EXPECT_EQ(pick->findChild<QGroupBox*>()->title(), tx(groups));
        EXPECT_EQ(pick->LV1->headerItem()->text(6), tx(states));
        ASSERT_EQ(pick->LV1->topLevelItemCount(), 3); // SJK, SJJG, SJ
        EXPECT_EQ(pick->LV1->topLevelItem(2)->text(6), QStringLiteral("借出"));
        EXPECT_EQ(pick->LV1->topLevelItem(0)->text(4), QStringLiteral("12.50"));
        EXPECT_NE(pick->LV1->topLevelItem(0)->icon(0).cacheKey(), pick->LV1->topLevelItem(2)->icon(0).cacheKey());
        EXPECT_EQ(pick->LV1->currentItem(), pick->LV1->topLevelItem(0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pick, &enter);
    };
    addByKey(QStringLiteral("SJ"));
    EXPECT_EQ(listed(), QStringList{n("B1")});
    EXPECT_EQ(label("Lblhack_sl"), QStringLiteral("1"));
    EXPECT_EQ(label("Lblhack_price"), QStringLiteral("12.50"));
    EXPECT_EQ(desk->Edtsearchitem->text(), kIdle);
}

TEST_P(LendingDeskTest, KeyboardTicksKeepTotalsAndStoredCounts)
{
    lookUpReader(QStringLiteral("R1"));
    for (const char* b : {"B1", "B2", "B3"})
        addByKey(n(b));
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
    const char* const questions[2] = {"确实要将这些图书借给读者〖赵一〗吗？\r\r数量共计【2】本，价格共计【20.50】元？",
                                      "确实要将这些期刊借给读者〖赵一〗吗？\r\r数量共计【2】本，价格共计【20.50】元？"};
    const char* const done[2] = {"图书借阅成功！", "期刊借阅成功！"};
    EXPECT_EQ(messages[0].text, tx(questions));
    EXPECT_EQ(messages[0].title, QStringLiteral("岚舟图书管理系统"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Question);
    EXPECT_EQ(messages[1].text, tx(done));
    EXPECT_EQ(messages[1].title, QStringLiteral("岚舟图书管理系统"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT bcjs || '/' || ljjs FROM reader WHERE dzbh = 'R1'")).toString(), QStringLiteral("2/6"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT jcsl FROM readerlent_tj")).toInt(), 2);
    EXPECT_EQ(scalar(sql("SELECT group_concat({number}) FROM {loans}")).toString(), n("B1") + u',' + n("B3"));
    EXPECT_EQ(scalar(sql("SELECT zt FROM {items} WHERE {number} = :a"), {{QStringLiteral("a"), n("B2")}}).toString(),
              QStringLiteral("在馆"));
    // The desk is back to no reader and an empty list.
    EXPECT_EQ(desk->LV1->topLevelItemCount(), 0);
    EXPECT_EQ(label("Lbldzbh"), QString());
    EXPECT_EQ(label("Lblhack_sl"), QStringLiteral("0"));
    EXPECT_EQ(label("Lblhack_price"), QStringLiteral("0.00"));
    EXPECT_EQ(focusName(), QStringLiteral("Edtdzbh"));
}

TEST_P(LendingDeskTest, AnItemWithdrawnAfterListingCancelsEverythingAndARetrySucceeds)
{
    lookUpReader(QStringLiteral("R1"));
    addByKey(n("B1"));
    addByKey(n("B2"));
    exec(QStringLiteral("INSERT INTO lenttemp (tsbh) VALUES ('keep')"));
    exec(sql("UPDATE {items} SET zt = '注销' WHERE {number} = :a"), {{QStringLiteral("a"), n("B2")}});
    answer = QMessageBox::Yes;
    messages.clear();
    desk->BtnLentClick();
    const char* const gone[2] = {"图书《数据结构》已被其它读者借走，不在馆！", "期刊《数据结构》已被其它读者借走，不在馆！"};
    EXPECT_EQ(lastMessage().text, tx(gone));
    EXPECT_EQ(lastMessage().title, QStringLiteral("请另选！"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_EQ(scalar(sql("SELECT count(*) FROM {loans}")).toInt(), 0);
    EXPECT_EQ(scalar(sql("SELECT zt || jccs FROM {items} WHERE {number} = :a"), {{QStringLiteral("a"), n("B1")}}).toString(),
              QStringLiteral("在馆0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT bcjs || '/' || ljjs FROM reader WHERE dzbh = 'R1'")).toString(), QStringLiteral("0/4"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM readerlent_tj")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM lenttemp")).toInt(), 1);
    EXPECT_EQ(listed(), (QStringList{n("B1"), n("B2")}));
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R1"));
    EXPECT_EQ(label("Lblhack_sl"), QStringLiteral("2"));
    // A reader suspended meanwhile is refused the same way.
    exec(sql("UPDATE {items} SET zt = '在馆' WHERE {number} = :a"), {{QStringLiteral("a"), n("B2")}});
    exec(QStringLiteral("UPDATE reader SET zt = '停用' WHERE dzbh = 'R1'"));
    desk->BtnLentClick();
    const char* const suspended[2] = {"读者〖赵一〗处于“停用”状态，暂时不能借书！", "读者〖赵一〗处于“停用”状态，暂时不能借期刊！"};
    EXPECT_EQ(lastMessage().text, tx(suspended));
    EXPECT_EQ(scalar(sql("SELECT count(*) FROM {loans}")).toInt(), 0);
    EXPECT_EQ(listed(), (QStringList{n("B1"), n("B2")}));
    exec(QStringLiteral("UPDATE reader SET zt = '正常' WHERE dzbh = 'R1'"));
    desk->BtnLentClick();
    const char* const done[2] = {"图书借阅成功！", "期刊借阅成功！"};
    EXPECT_EQ(lastMessage().text, tx(done));
    EXPECT_EQ(scalar(sql("SELECT count(*) FROM {loans}")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM lenttemp")).toInt(), 0);
}

TEST_P(LendingDeskTest, CardReadOnF8)
{
    FakeIcReader fake;
    setIcReader(&fake);
    IcDev = 0;
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
    desk = GetParam().desk();
    desk->show();
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return fake.openCount() == 1; }));
    const char* const titles[2] = {"图书借阅  --按F8键读IC卡", "期刊借阅  --按F8键读IC卡"};
    EXPECT_EQ(desk->windowTitle(), tx(titles));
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

TEST_P(LendingDeskTest, SearchGridConditionsAndPrompts)
{
    lookUpReader(QStringLiteral("R1"));
    const bool book = GetParam().index == 0;
    const char* const titles[2] = {"图书查询系统", "期刊查询系统"};
    const char* const firsts[2] = {"图书编号", "期刊编号"};
    const char* const names[2] = {"图书名称", "期刊名称"};
    const char* const prices[2] = {"图书价格", "期刊价格"};
    const char* const hints[2] = {"双击该图书所在栏，可以选中该图书！", "双击该期刊所在栏，可以选中该期刊！"};
    const char* const empty[2] = {"表格内没有可选择的图书资料！", "表格内没有可选择的期刊资料！"};
    const char* const noPrice[2] = {"请输入图书价格！", "请输入期刊价格！"};
    onModal = [&](QDialog* d) {
        auto* g = qobject_cast<ItemSearchGrid*>(d);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->windowTitle(), tx(titles));
        EXPECT_TRUE(g->DBGridEh1->view()->toolTip().startsWith(tx(hints)));
        EXPECT_EQ(g->DBGridEh1->rowCount(), 5);
        EXPECT_EQ(g->Cmbtiaojian->count(), book ? 19 : 21);
        // The columns of the kind's list settings, long texts left-aligned.
        ASSERT_FALSE(g->DBGridEh1->visibleColumns().isEmpty());
        EXPECT_EQ(g->DBGridEh1->visibleColumns().first().caption, tx(firsts));
        const QueryModel* m = g->DBGridEh1->model();
        const QStringList left = book ? QStringList{"tsmc", "cbs", "tslb", "nrty"} : QStringList{"qkmc", "cbs", "flmc", "nrty"};
        for (const DataGrid::VisibleColumn& c : g->DBGridEh1->visibleColumns()) {
            const int align = m->index(0, int(m->fieldNames().indexOf(c.field))).data(Qt::TextAlignmentRole).toInt();
            EXPECT_EQ((align & Qt::AlignLeft) != 0, left.contains(c.field)) << c.field.toStdString();
        }
        EXPECT_TRUE(g->Panel1->isVisible());
        EXPECT_FALSE(g->Panel3->isVisible());
        // Footer: the count and the sums of price and times lent.
        g->DBGridEh1->updateFooter();
        EXPECT_EQ(g->DBGridEh1->footerLabelText(), QStringLiteral("合计："));
        EXPECT_EQ(g->DBGridEh1->footerText(t().price), QStringLiteral("75.50"));
        // A red row for an item out.
        const QModelIndex out = g->DBGridEh1->model()->index(4, 0);
        EXPECT_EQ(g->DBGridEh1->model()->data(out, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

        g->Cmbtiaojian->setCurrentText(tx(names));
        g->Edtsearch_str->setText(QStringLiteral("数据"));
        g->BtnSearchClick();
        EXPECT_EQ(g->DBGridEh1->rowCount(), 2);
        g->Edtsearch_str->setText(QStringLiteral("'"));
        g->BtnSearchClick();
        EXPECT_EQ(g->DBGridEh1->rowCount(), 0);
        messages.clear();
        g->BtnChoiceClick();
        EXPECT_EQ(lastMessage().text, tx(empty));

        g->Edtsearch_str->setText(QStringLiteral("x"));
        g->Cmbtiaojian->setCurrentText(QStringLiteral("登记日期"));
        EXPECT_EQ(g->Edtsearch_str->text(), QString());
        EXPECT_TRUE(g->Panel4->isVisible());
        g->Cmbtiaojian->setCurrentText(QStringLiteral("借出次数"));
        EXPECT_TRUE(g->Panel3->isVisible());
        g->Cmbtiaojian->setCurrentText(tx(prices));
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
        EXPECT_EQ(SearchWhere, t().price + QStringLiteral(" > :s0"));
        EXPECT_EQ(g->DBGridEh1->rowCount(), 3);
        g->Edtjg->clear();
        messages.clear();
        g->BtnSearchClick();
        EXPECT_EQ(lastMessage().text, tx(noPrice));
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

// The search grid opens beside the desk, but wholly on the screen: a desk
// at the screen's right edge does not push it past the edge. Run on screens
// of the sizes the desks are made for (see the screen runs in CMakeLists).
TEST_P(LendingDeskTest, TheSearchGridOpensWhollyInsideTheScreen)
{
    desk->Edtdzbh->setText(QStringLiteral("R1"));
    desk->EdtdzbhKeyPress();
    ASSERT_EQ(desk->readerNumber(), QStringLiteral("R1"));
    const QRect area = desk->screen()->availableGeometry();
    if (area.width() < 1280 || area.height() < 760)
        GTEST_SKIP() << "the desks are laid out for screens of 1280 × 800 and up";
    desk->move(area.right() - desk->frameGeometry().width(), area.top());
    QRect frame;
    onModal = [&](QDialog* d) {
        if (qobject_cast<ItemSearchGrid*>(d))
            frame = d->frameGeometry();
        d->reject();
    };
    desk->BtnItemInfoClick();
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(area.contains(frame));
}

// With the kind's loss flag at 1 the pickers hand the row to the loss form's
// handler, with no status test.
TEST_P(LendingDeskTest, LossFlagHandsTheRowToTheLossHandler)
{
    QStringList taken;
    setLossPick(kind(), [&](const LendItem& item, QWidget*) { taken << item.number + u'/' + item.status; });
    *kind().lossPickFlag = 1;
    onModal = [&](QDialog* d) {
        auto* g = qobject_cast<ItemSearchGrid*>(d);
        g->DBGridEh1->setCurrentRow(4);
        g->BtnChoiceClick();
        EXPECT_FALSE(g->isVisible());
    };
    const auto grid = GetParam().grid();
    runModal(grid.get());
    onModal = [&](QDialog* d) {
        auto* p = qobject_cast<ItemPickList*>(d);
        p->LV1->setCurrentItem(p->LV1->topLevelItem(0));
        p->LV1DblClick();
        EXPECT_FALSE(p->isVisible());
    };
    const auto pick = GetParam().pick(lookupLendItems(DM->FDCon1, kind(), n("B5")));
    runModal(pick.get());
    EXPECT_EQ(taken, (QStringList{n("B5") + QStringLiteral("/借出"), n("B5") + QStringLiteral("/借出")}));
    EXPECT_EQ(*kind().lossPickFlag, 1);
    EXPECT_EQ(desk->LV1->topLevelItemCount(), 0);
}

// Both desks open at once for one reader: each counts and limits its own
// kind, while both raise the same reader counters.
class BothDesksTest : public LendingDeskTest {};
INSTANTIATE_TEST_SUITE_P(BookFirst, BothDesksTest, testing::Values(kDeskKinds[0]),
                         [](const testing::TestParamInfo<DeskKind>& i) { return std::string(i.param.name); });

TEST_P(BothDesksTest, EachCountsItsOwnKindAndBothRaiseTheReaderCounters)
{
    exec(QStringLiteral("UPDATE dzlb SET ts_limit_bs = 2, qk_limit_bs = 2"));
    auto& book = desk;
    auto periodical = kDeskKinds[1].desk();
    periodical->show();
    const auto lend = [&](LendingDesk* d, const char* reader, QStringList numbers) {
        d->Edtdzbh->setText(QString::fromLatin1(reader));
        d->EdtdzbhKeyPress();
        for (const QString& number : numbers) {
            d->Edtsearchitem->setText(number);
            d->EdtsearchitemKeyPress();
        }
    };
    // The reader at the book limit still borrows periodicals.
    openLoans(2, bookTables());
    messages.clear();
    lend(book.get(), "R1", {"B1"});
    EXPECT_EQ(lastMessage().text, QStringLiteral("该读者还借有2本书未还，只能限借“2”本书！"));
    lend(periodical.get(), "R1", {"Q1", "Q2"});
    EXPECT_EQ(periodical->LV1->topLevelItemCount(), 2);
    answer = QMessageBox::Yes;
    periodical->BtnLentClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("期刊借阅成功！"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT bcjs || '/' || ljjs FROM reader WHERE dzbh = 'R1'")).toString(), QStringLiteral("2/6"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(dzbh || ':' || jcsl) FROM readerlent_tj")).toString(), QStringLiteral("R1:2"));
    // Now at the periodical limit, the reader still borrows books.
    exec(QStringLiteral("DELETE FROM lentbook"));
    messages.clear();
    lend(periodical.get(), "R1", {"Q3"});
    EXPECT_EQ(lastMessage().text, QStringLiteral("该读者还借有2本期刊未还，只能限借“2”本！"));
    lend(book.get(), "R1", {"B1", "B2"});
    EXPECT_EQ(book->LV1->topLevelItemCount(), 2);
    book->BtnLentClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("图书借阅成功！"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT bcjs || '/' || ljjs FROM reader WHERE dzbh = 'R1'")).toString(), QStringLiteral("4/8"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM readerlent_tj")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM lentqikan WHERE dzbh = 'R1' AND qkzt = '未还'")).toInt(), 2);
}

} // namespace
