/*
 * Tests the windows that act on one reader: deposit, status, change of number and card return. A
 * test looks a reader up by number or initials, fills in the window, presses OK and compares
 * messages, labels, focus and database rows. The variable answer decides how questions are
 * answered, and takeMessages hands over the messages so far and starts a new list, so each check
 * sees only what came since the last one. Global flags choose between menu mode, which clears the
 * window for the next reader, and grid mode, which starts from the reader list's current row,
 * updates that list and closes.
 */
#include "queries/ui/BrowseWindow.h"
#include "readers/Readers.h"
#include "readers/Tfrmlentbook_readerinfo.h"
#include "readers/Tfrmreader_yajin.h"
#include "readers/Tfrmreadermanage_idchange.h"
#include "readers/Tfrmreadermanage_tuika.h"
#include "readers/Tfrmsetzhuangtai.h"
#include "readers/ui/ReaderWindows.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/Messages.h"
#include "shared/state.h"
#include "support/ui/EngineWatch.h"
#include "support/ui/MidWork.h"
#include "support/ui/PersonKeys.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <memory>

using namespace zorvik;

namespace {

// Sends the press alone, and the handler has run when this returns. Keys that type a character
// need it in the text argument too; for Enter, Esc and the like the text stays empty.
void sendKey(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// R1 赵一 (initials ZY, 12.50, one open book loan), ZY 钱二 (initials QE,
// suspended, nothing on loan), and one earlier movement of R1.
class AccountWindows : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The number of the second reader equals the initials of the first, so looking up ZY
        // matches both and brings up the pick list. R1 and QE each match one reader and are shown
        // directly.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, zt, syyj, bcjs) VALUES"
                            " ('R1', '赵一', 'ZY', '男', '教师', '三年级', '正常', 12.5, 1),"
                            " ('ZY', '钱二', 'QE', '女', '学生', '一年级', '停用', 0, 0)"));
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, tszt, sfzx) VALUES ('R1', 'B1', '未还', 0)"));
        // The one movement from the start, so movements() is 1 until a test adds to it.
        exec(QStringLiteral("INSERT INTO chongzhi (dzbh, dzxm, czje) VALUES ('R1', '赵一', 12.5)"));
        // Menu mode is the default here; a test for grid mode raises its flag before it opens the
        // window.
        YajinFromReaderGrid = ZhuangtaiFromReaderGrid = 0;
    }
    // These flags and the key are global and outlive the window, so they are reset here to keep
    // one test from changing the mode of the next.
    void TearDown() override
    {
        clearReaderSelectFlags();
        clearReaderPickFlags();
        HandoverKey.clear();
        YajinFromReaderGrid = ZhuangtaiFromReaderGrid = YajinOneReader = 0;
        WindowFixture::TearDown();
    }
    // Activates the window as well, because Qt moves the real focus only in an active window, and
    // the check made on leaving the amount field depends on that.
    template <class W>
    std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
        return w;
    }
    // Goes the operator's way, text and then Enter. If several readers match, the pick list opens
    // inside this call and is handled by onModal, so that has to be set beforehand.
    static void lookUp(ReaderAccountWindow* w, const QString& key)
    {
        w->Edtdzbh->setFocus();
        w->Edtdzbh->setText(key);
        sendKey(w->Edtdzbh, Qt::Key_Return);
    }
    static QString text(QWidget* w, const char* name) { return w->findChild<QLabel*>(QLatin1String(name))->text(); }
    // A window remembers its focus child even while it is not active, so this stays reliable when
    // another window is in front.
    static QString focusName(QWidget* w) { return w->focusWidget() ? w->focusWidget()->objectName() : QString(); }
    QString field(const char* sql) { return scalar(QString::fromUtf8(sql)).toString(); }
    // Formatted by the database, so the comparison is with a text such as 12.50 and not with an
    // inexact number.
    QString balance(const char* number)
    {
        return scalar(QStringLiteral("select printf('%.2f', syyj) from reader where dzbh=:n"), {{"n", QString::fromUtf8(number)}})
            .toString();
    }
    int movements() { return scalar(QStringLiteral("select count(*) from chongzhi")).toInt(); }
    // The list of the reader list window, on every reader.
    void openReaderList()
    {
        // Fills the shared query directly, without opening the list window. Row 0 is then R1 and
        // row 1 is ZY.
        DM->FDQy_Reader.setQuery(readerListSelect(), QStringLiteral("id"));
    }
    QString listed(int row, const char* column) { return DM->FDQy_Reader.value(row, QLatin1String(column)).toString(); }
    // The pick list, left with Esc.
    void escapeFromPickList()
    {
        // Stays in place until it is replaced: a later dialog in the same test is closed as well,
        // and fails the check if it is of another kind.
        onModal = [](QDialog* d) {
            EXPECT_NE(qobject_cast<Tfrmlentbook_readerinfo*>(d), nullptr);
            d->reject();
        };
    }
};

TEST_F(AccountWindows, DepositInMenuModeChecksAsksCreditsAndClears)
{
    auto w = open<Tfrmreader_yajin>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("读者充退押金"));
    // The hint text shown in the idle field must count as no key at all, and not be looked up as a
    // reader.
    lookUp(w.get(), readerKeyIdleText());
    w->BtnOKClick();
    EXPECT_EQ(takeMessages(), QStringList({"请填写要充退押金的读者编号或姓名首拼！", "请先找到要充退押金的读者！"}));

    // The blanks around the number are dropped, and the key field returns to its hint once the
    // reader is found.
    lookUp(w.get(), QStringLiteral(" R1 "));
    EXPECT_EQ(text(w.get(), "Lbldzbh"), QStringLiteral("R1"));
    EXPECT_EQ(w->Edtdzbh->text(), readerKeyIdleText());
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtyajin"));
    w->BtnOKClick();
    // setText puts in what typing would refuse, so this reaches the check made on OK.
    w->Edtyajin->setText(QStringLiteral("1.2.3"));
    w->BtnOKClick();
    // Read before takeMessages, which empties the list.
    EXPECT_EQ(lastMessage().title, QStringLiteral("数据错误！"));
    EXPECT_EQ(takeMessages(), QStringList({"请输入本次充退押金金额！", "输入的充值金额不是货币型数据！"}));

    // The answer No has to leave the balance as it is, although the amount was valid and the
    // question asked.
    answer = QMessageBox::No;
    w->Edtyajin->setText(QStringLiteral("10"));
    w->BtnOKClick();
    EXPECT_EQ(takeMessages(), QStringList({"确实要给读者〖赵一〗充退押金【10.00】元吗？"}));
    EXPECT_EQ(balance("R1"), "12.50");

    // A top-up, a refund past zero, nothing at all: each recorded.
    answer = QMessageBox::Yes;
    const struct {
        const char* amount;
        const char* balance;
    } steps[] = {{"10", "22.50"}, {"-30", "-7.50"}, {"0", "-7.50"}};
    // The balance runs on from 12.50: plus 10 is 22.50, minus 30 is -7.50, and 0 leaves it there.
    // Each success clears the window, so the reader is looked up again every time.
    for (const auto& s : steps) {
        lookUp(w.get(), QStringLiteral("R1"));
        w->Edtyajin->setText(QString::fromLatin1(s.amount));
        w->BtnOKClick();
        EXPECT_EQ(lastMessage().text, QStringLiteral("操作成功！读者【赵一】目前的押金为“%1”元。").arg(QLatin1String(s.balance)));
        EXPECT_EQ(balance("R1"), s.balance);
        EXPECT_EQ(text(w.get(), "Lbldzbh"), QString());
        EXPECT_EQ(w->Edtyajin->text(), QString());
        EXPECT_EQ(w->Edtdzbh->text(), readerKeyIdleText());
        EXPECT_TRUE(w->isVisible());
    }
    // The conditions on operator and reader details leave out the seeded movement, which has none
    // of them, and prove that the new rows carry copies of them.
    EXPECT_EQ(field("select group_concat(printf('%.2f', czje), ' ') from chongzhi where czrq='2026-12-17' and czjsr='系统管理员'"
                    " and dzxm='赵一' and dzlb='教师' and dzbm='三年级'"),
              QStringLiteral("10.00 -30.00 0.00"));
}

// The list's current row is R1; the operator looks up 钱二 in the window:
// 钱二 is credited, R1 is not, the list shows it and the window closes.
TEST_F(AccountWindows, DepositInGridModeCreditsTheReaderShown)
{
    // The list is loaded before the deposit is made, so the new balance it shows below must have
    // been brought in by the window.
    openReaderList();
    EXPECT_EQ(listed(1, "syyj").toDouble(), 0.0);
    YajinFromReaderGrid = 1;
    HandoverKey = QStringLiteral("R1");
    auto w = open<Tfrmreader_yajin>();
    EXPECT_EQ(text(w.get(), "Lbldzbh"), QStringLiteral("R1"));
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtyajin"));
    // Replaces the reader that was handed over. From here on the list's current row and the reader
    // shown differ, and the deposit must follow the reader shown.
    lookUp(w.get(), QStringLiteral("QE"));
    EXPECT_EQ(text(w.get(), "Lbldzbh"), QStringLiteral("ZY"));
    w->Edtyajin->setText(QStringLiteral("5"));
    answer = QMessageBox::No;
    w->BtnOKClick();
    // A refused question keeps the window open, so the operator can correct the amount; only a
    // finished deposit closes it.
    EXPECT_TRUE(w->isVisible());
    answer = QMessageBox::Yes;
    w->BtnOKClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("操作成功！读者【钱二】目前的押金为“5.00”元。"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(balance("ZY"), "5.00");
    EXPECT_EQ(balance("R1"), "12.50");
    EXPECT_EQ(field("select dzbh from chongzhi order by id desc limit 1"), QStringLiteral("ZY"));
    EXPECT_EQ(listed(1, "syyj").toDouble(), 5.0);
    EXPECT_EQ(listed(0, "syyj").toDouble(), 12.5);
}

TEST_F(AccountWindows, DepositAmountTakesSignedAmountsOnly)
{
    auto w = open<Tfrmreader_yajin>();
    lookUp(w.get(), QStringLiteral("R1"));
    int beeps = 0;
    setBeepHook([&beeps] { ++beeps; });
    // At most six whole digits and two decimals, a minus only in front: a
    // key past that stays out of the amount and beeps, the keys after it go
    // on as the amount takes them.
    const struct {
        const char* keys;
        const char* amount;
        // A running total over the table, not a count for each row. The fifth entry has two keys
        // too many, the last 0 and 2 of 20230002, yet adds just one beep, from 3 to 4: an entry
        // beeps once, however many of its keys were refused.
        int beeps;
    } entries[] = {
        {"-123456.50", "-123456.50", 0}, {"1234567", "123456", 1}, {"1.234", "1.23", 2},
        {"1-.5", "1.5", 3},               {"20230002", "202300", 4}, {"0.50", "0.50", 4},
    };
    for (const auto& e : entries) {
        w->Edtyajin->clear();
        // Sets this entry apart from the keys sent just before, so they are not taken as one run.
        zorvik_test::keyPause();
        for (const char* key = e.keys; *key; ++key)
            sendKey(w->Edtyajin, QChar::fromLatin1(*key).unicode(), QString(QLatin1Char(*key)));
        EXPECT_EQ(w->Edtyajin->text(), QString::fromLatin1(e.amount)) << e.keys;
        sendKey(w->Edtyajin, Qt::Key_End); // ends the entry: a key it refused beeps
        EXPECT_EQ(beeps, e.beeps) << e.keys;
    }
    // A letter is no part of an amount, pasted or typed: typed, it goes into
    // no field, and its Enter, naming no reader, is refused with a beep.
    w->Edtyajin->setText(QStringLiteral("15"));
    // insert behaves like a paste and is subject to the field's own check, unlike setText, which
    // would accept the letter.
    w->Edtyajin->insert(QStringLiteral("x"));
    zorvik_test::keyPause();
    sendKey(w->Edtyajin, 'a', QStringLiteral("a"));
    EXPECT_EQ(w->Edtyajin->text(), QStringLiteral("15"));
    EXPECT_EQ(w->Edtdzbh->text(), readerKeyIdleText());
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtyajin"));
    sendKey(w->Edtyajin, Qt::Key_Return);
    // Four beeps from the table and one for this Enter.
    EXPECT_EQ(beeps, 5);
    EXPECT_EQ(w->Edtyajin->text(), QStringLiteral("15"));
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtyajin"));
    // The hook counts in a local variable and has to be removed before the test ends.
    setBeepHook({});
    // Leaving the field with no amount in it.
    w->Edtyajin->setText(QStringLiteral("1-.5"));
    // The field must hold the focus first, otherwise the next line would not leave it and no check
    // would run.
    w->Edtyajin->setFocus();
    w->BtnOK->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(lastMessage().text, QStringLiteral("输入的不是货币型数据格式！请检查。"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtyajin"));
    // A negative amount is valid, since it stands for a refund. The messages so far are dropped,
    // so the last check covers this Enter alone.
    w->Edtyajin->setText(QStringLiteral("-2.5"));
    takeMessages();
    sendKey(w->Edtyajin, Qt::Key_Return);
    EXPECT_EQ(focusName(w.get()), QStringLiteral("BtnOK"));
    EXPECT_TRUE(takeMessages().isEmpty());
}

// Four clicks pass one check more each time: no reader, no right to view, no movements on record,
// and at last the list opens.
TEST_F(AccountWindows, DepositHistoryButtonChecksInOrder)
{
    auto w = open<Tfrmreader_yajin>();
    w->BtnMoneyHistoryClick();
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtdzbh"));
    lookUp(w.get(), QStringLiteral("QE"));
    // The right is withdrawn after the reader was found, so it is read at the click and not only
    // when the window opens.
    exec(QStringLiteral("UPDATE pass SET view_reader_yajin = 0"));
    w->BtnMoneyHistoryClick();
    exec(QStringLiteral("UPDATE pass SET view_reader_yajin = 1"));
    w->BtnMoneyHistoryClick();
    lookUp(w.get(), QStringLiteral("R1"));
    QStringList listed;
    onModal = [&listed](QDialog* d) {
        auto* b = qobject_cast<BrowseWindow*>(d);
        ASSERT_NE(b, nullptr);
        b->show();
        QApplication::processEvents();
        listed << b->objectName() << b->grid()->value(0, QStringLiteral("dzbh")).toString()
               << QString::number(b->grid()->rowCount());
        d->reject();
    };
    w->BtnMoneyHistoryClick();
    onModal = {};
    // The seeded movement of R1 is the only row, so the list was narrowed to the reader shown.
    EXPECT_EQ(listed, QStringList({"Tfrmviewallreaderyajin", "R1", "1"}));
    EXPECT_EQ(takeMessages(), QStringList({"没有要查询押金充退历史记录的读者！请先查找到该读者。", "对不起，您没有这个权限！",
                                           "没有该读者的押金充退历史记录！"}));
    // Both stay set after the list has closed; TearDown clears them for the next test.
    EXPECT_EQ(YajinOneReader, 1);
    EXPECT_EQ(HandoverKey, QStringLiteral("R1"));
}

TEST_F(AccountWindows, StatusChangesInARowAndRefusals)
{
    auto w = open<Tfrmsetzhuangtai>();
    EXPECT_EQ(w->Cmbzhuangtai->count(), 4);
    // Nothing is chosen at first, so pressing OK too early asks for a choice and does not apply a
    // default status.
    EXPECT_EQ(w->Cmbzhuangtai->currentIndex(), -1);
    w->BtnOKClick();
    lookUp(w.get(), QStringLiteral("R1"));
    EXPECT_EQ(text(w.get(), "Lblhackinfo"), QStringLiteral("读者【赵一】未还图书1本，期刊0本"));
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Cmbzhuangtai"));
    w->BtnOKClick();
    w->Cmbzhuangtai->setCurrentText(QStringLiteral("启用"));
    w->BtnOKClick();
    EXPECT_EQ(takeMessages(), QStringList({"请先找到要设置状态的读者！", "请选择要设置的读者状态！",
                                           "该读者状态已经是“正常”状态下，不能进行启用！"}));
    // Open loans do not stop it; the second change sees the first.
    const struct {
        const char* action;
        const char* result; // the status, or the refusal
    } steps[] = {{"挂失", "挂失"}, {"挂失", "该读者状态已经是“挂失”状态下！"}, {"停用", "停用"}, {"解除挂失", "该读者状态已经是“停用”状态下，不能解除挂失！"},
                 {"启用", "正常"}};
    // The reader is looked up once before the loop, so each step is judged by the status the step
    // before left. A lost card can be suspended, but a suspended one cannot have its loss lifted;
    // it has to be enabled, which brings it back to normal.
    for (const auto& s : steps) {
        w->Cmbzhuangtai->setCurrentText(QString::fromUtf8(s.action));
        w->BtnOKClick();
        const QString result = QString::fromUtf8(s.result);
        // Status names are two characters long and refusals are whole sentences, so the length
        // tells which kind of result the step expects. After a refusal nothing is asked.
        if (result.size() > 2) {
            EXPECT_EQ(takeMessages(), QStringList{result});
            continue;
        }
        EXPECT_EQ(takeMessages(), QStringList({QStringLiteral("确实要将读者〖赵一〗的状态设置为【%1】吗？").arg(QString::fromUtf8(s.action)),
                                               QStringLiteral("读者状态设置成功！")}));
        EXPECT_EQ(text(w.get(), "Lbldzzt"), result);
        EXPECT_EQ(field("select zt from reader where dzbh='R1'"), result);
    }
    // The other reader keeps the status it was seeded with, so the update was limited to the one
    // shown.
    EXPECT_EQ(field("select zt from reader where dzbh='ZY'"), QStringLiteral("停用"));

    // A failed write keeps the status shown.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON reader BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    // The trigger aborts any update of a reader, so the write fails after the checks and the
    // question have passed.
    w->Cmbzhuangtai->setCurrentText(QStringLiteral("停用"));
    w->BtnOKClick();
    // Only the end is compared, since the database layer may put words of its own in front.
    EXPECT_TRUE(lastMessage().text.endsWith(QStringLiteral("磁盘已满")));
    EXPECT_EQ(text(w.get(), "Lbldzzt"), QStringLiteral("正常"));

    w->BtnClearDzzlClick();
    EXPECT_EQ(w->Cmbzhuangtai->currentIndex(), -1);
    EXPECT_EQ(text(w.get(), "Lblhackinfo"), QString());
    // The pick list left with Esc: no reader, no open-loan line.
    escapeFromPickList();
    // ZY is one reader's number and another's initials, so the pick list opens and is rejected.
    lookUp(w.get(), QStringLiteral("ZY"));
    EXPECT_EQ(text(w.get(), "Lbldzbh"), QString());
    EXPECT_EQ(text(w.get(), "Lblhackinfo"), QString());
    // The focus moves on to the status box even though no reader was chosen.
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Cmbzhuangtai"));
}

TEST_F(AccountWindows, StatusInGridModeSetsTheReaderShownAndCloses)
{
    // Loaded before the change, so the new status it shows below has to come from the window's own
    // refresh.
    openReaderList();
    EXPECT_EQ(listed(1, "zt"), QStringLiteral("停用"));
    ZhuangtaiFromReaderGrid = 1;
    HandoverKey = QStringLiteral("R1");
    auto w = open<Tfrmsetzhuangtai>();
    EXPECT_EQ(text(w.get(), "Lbldzbh"), QStringLiteral("R1"));
    lookUp(w.get(), QStringLiteral("QE"));
    w->Cmbzhuangtai->setCurrentText(QStringLiteral("挂失"));
    // Acts on 钱二, who was looked up last, not on R1, who was handed over. A suspended reader can
    // be set to lost directly.
    w->BtnOKClick();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(listed(1, "zt"), QStringLiteral("挂失"));
    EXPECT_EQ(listed(0, "zt"), QStringLiteral("正常"));
    EXPECT_EQ(field("select zt from reader where dzbh='R1'"), QStringLiteral("正常"));
}

TEST_F(AccountWindows, NumberChangeChecksRenumbersAndClears)
{
    auto w = open<Tfrmreadermanage_idchange>();
    w->BtnOKClick();
    EXPECT_EQ(takeMessages(), QStringList({"请先找到要更换编号的读者！"}));
    // Esc in the pick list still moves on to the new number.
    escapeFromPickList();
    // Both readers match this key, so the pick list comes up and is left without a choice.
    lookUp(w.get(), QStringLiteral("ZY"));
    EXPECT_EQ(text(w.get(), "Lbldzbh"), QString());
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtnewdzbh"));
    lookUp(w.get(), QStringLiteral("R1"));
    EXPECT_EQ(text(w.get(), "Lblhackinfo"), QStringLiteral("读者【赵一】未还图书1本，期刊0本"));
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtnewdzbh"));

    // The reader's own number is refused like any other that is in use, and blanks count as no
    // number. Each refusal comes before the question and puts the focus back on the new number.
    const struct {
        const char* number;
        const char* message;
        const char* title;
    } refusals[] = {{"  ", "请填写要更换的新读者编号！", "提醒"},
                    {"R1", "新读者编号【R1】已经在读者库中启用，请重新填写！", "此读者编号已启用！"},
                    {"ZY", "新读者编号【ZY】已经在读者库中启用，请重新填写！", "此读者编号已启用！"},
                    {"N'1", "读者编号中不能出现引号！", "提醒"}};
    for (const auto& r : refusals) {
        w->Edtnewdzbh->setText(QString::fromUtf8(r.number));
        w->BtnOKClick();
        EXPECT_EQ(lastMessage().title, QString::fromUtf8(r.title));
        EXPECT_EQ(takeMessages(), QStringList{QString::fromUtf8(r.message)});
        EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtnewdzbh"));
    }
    // Blanks around the number are dropped before it is stored, as the question with N1 shows.
    w->Edtnewdzbh->setText(QStringLiteral(" N1 "));
    sendKey(w->Edtnewdzbh, Qt::Key_Return);
    EXPECT_EQ(focusName(w.get()), QStringLiteral("BtnOK"));
    w->BtnOKClick();
    EXPECT_EQ(takeMessages(), QStringList({"确实要将读者〖赵一〗的编号更换为【N1】吗？", "更换成功！读者〖赵一〗的编号已更换为【N1】。"}));
    EXPECT_EQ(field("select group_concat(dzbh) from reader order by id"), QStringLiteral("N1,ZY"));
    // The loan has to follow the new number, or it would no longer belong to a reader.
    EXPECT_EQ(field("select dzbh from lentbook"), QStringLiteral("N1"));
    EXPECT_EQ(text(w.get(), "Lbldzbh"), QString());
    EXPECT_EQ(w->Edtnewdzbh->text(), QString());
    // The loan counts go back to 0, while the name and number labels become empty.
    EXPECT_EQ(text(w.get(), "Lblts_wh"), QStringLiteral("0"));
    EXPECT_EQ(focusName(w.get()), QStringLiteral("Edtdzbh"));
}

// A reader with many loans takes seconds to renumber: the tables are
// rewritten on another thread under the window's bar while the windows paint
// and take no click; a table that fails at the end leaves every number as it was.
TEST_F(AccountWindows, NumberChangeRunsOffTheInterfaceThreadAndAFailureChangesNothing)
{
    // With these rows R1 stands in four tables, and three times in the loans, so a rename that is
    // only partly done shows in the combined text below.
    exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, tszt, sfzx) VALUES ('R1', 'B2', '已还', 0), ('R1', 'B3', '已还', 0)"));
    exec(QStringLiteral("INSERT INTO readerlent_tj (jcrq, dzbh, jcsl) VALUES ('2026-12-01', 'R1', 3)"));
    const char* numbers = "select (select group_concat(dzbh) from reader) || '/' || (select group_concat(dzbh) from lentbook)"
                          " || '/' || (select group_concat(dzbh) from chongzhi) || '/' || (select group_concat(dzbh) from readerlent_tj)";
    auto w = open<Tfrmreadermanage_idchange>();
    // The failing pass comes first because it must leave R1 in place for the one that succeeds;
    // the other way round there would be no R1 left to look up.
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failing" : "done");
        messages.clear();
        // Refuses the update of just one table, so the others may already be rewritten and have to
        // be taken back.
        if (fails)
            exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.readerlent_tj BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        lookUp(w.get(), QStringLiteral("R1"));
        w->Edtnewdzbh->setText(QStringLiteral("N1"));
        QPushButton elsewhere(QStringLiteral("读者资料管理")); // stands for the main window's menus
        elsewhere.show();
        zorvik_test::MidWork seen;
        {
            // The inner block ends the watch as soon as the click returns. What it saw is kept
            // outside in seen, which therefore has to be declared first.
            zorvik_test::EngineWatch watch(dm().FDCon1.handle(), zorvik_test::lookAtWork(QStringLiteral("WorkBar"), seen, &elsewhere));
            w->BtnOKClick();
        }
        // Without a single look the checks below would pass on an empty record and prove nothing.
        EXPECT_GT(seen.looks, 0);
        EXPECT_FALSE(seen.bar.contains(-1));
        // The bar may stand still but never go back.
        EXPECT_TRUE(std::is_sorted(seen.bar.begin(), seen.bar.end()));
        EXPECT_TRUE(seen.hourglass);
        EXPECT_EQ(seen.clicksElsewhere, 0);
        // From here to the cursor check the same clean-up is demanded of both passes: no bar, no
        // open transaction and no waiting cursor, also after a failure.
        EXPECT_EQ(zorvik_test::shownBar(QStringLiteral("WorkBar")), nullptr);
        EXPECT_FALSE(dm().FDCon1.inTransaction());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (fails) {
            EXPECT_EQ(lastMessage().title, QStringLiteral("出错了"));
            EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("refused")));
            // Readers, loans, movements and statistics, parted by slashes: R1 is still in each of
            // them and N1 in none.
            EXPECT_EQ(field(numbers), QStringLiteral("R1,ZY/R1,R1,R1/R1/R1"));
            // Has to go before the next pass, which would fail on it as well.
            exec(QStringLiteral("DROP TRIGGER temp.refuse"));
        } else {
            EXPECT_EQ(lastMessage().text, QStringLiteral("更换成功！读者〖赵一〗的编号已更换为【N1】。"));
            EXPECT_EQ(field(numbers), QStringLiteral("N1,ZY/N1,N1,N1/N1/N1"));
        }
    }
}

TEST_F(AccountWindows, CardReturnRefusesOpenLoansBeforeTheQuestion)
{
    auto w = open<Tfrmreadermanage_tuika>();
    w->BtnOKClick();
    lookUp(w.get(), QStringLiteral("R1"));
    EXPECT_EQ(w->Edtyajin->text(), QStringLiteral("12.50"));
    // The deposit is shown to the operator and comes from the reader's row; it is not an amount to
    // type in.
    EXPECT_TRUE(w->Edtyajin->isReadOnly());
    EXPECT_EQ(focusName(w.get()), QStringLiteral("BtnOK"));
    w->BtnOKClick();
    EXPECT_EQ(lastMessage().icon, QMessageBox::Warning);
    // Two messages and no question between them: the counts shown with the reader are enough to
    // refuse.
    EXPECT_EQ(takeMessages(), QStringList({"请先找到要退卡的读者！", "读者〖R1〗，【赵一】还有：1本图书未还，\r\r请先归还图书再退卡！"}));

    // Returned after the reader was shown, lent again before the commit:
    // the database's count refuses with the same words.
    exec(QStringLiteral("UPDATE lentbook SET tszt='已还'"));
    // Looked up again, so that the window now holds counts of zero.
    lookUp(w.get(), QStringLiteral("R1"));
    // Inserted behind the window's back. Its own counts still say zero, so the question is asked,
    // and only the count made at the commit finds the loan.
    exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkzt, sfzx) VALUES ('R1', '未还', 0)"));
    w->BtnOKClick();
    EXPECT_EQ(takeMessages(), QStringList({"确定要给读者〖赵一〗退卡吗？退还押金【12.50】元，\r\r退卡后该读者所有相关资料将被删除！",
                                           "读者〖R1〗，【赵一】还有：1本期刊未还，\r\r请先归还期刊再退卡！"}));
    // The refusal also brings the label up to date, so the operator sees the loan that stopped it.
    EXPECT_EQ(text(w.get(), "Lblqk_wh"), QStringLiteral("1"));
    EXPECT_EQ(movements(), 1);

    // A failing delete keeps everything, the reader shown.
    exec(QStringLiteral("UPDATE lentqikan SET qkzt='已还'"));
    // Lets the work before the delete go through and stops the delete itself, so the refund entry
    // must be undone with it.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON reader BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    lookUp(w.get(), QStringLiteral("R1"));
    w->BtnOKClick();
    EXPECT_TRUE(lastMessage().text.endsWith(QStringLiteral("磁盘已满")));
    EXPECT_EQ(text(w.get(), "Lbldzbh"), QStringLiteral("R1"));
    EXPECT_EQ(movements(), 1);
    EXPECT_EQ(field("select count(*) from lentbook"), QStringLiteral("1"));
    exec(QStringLiteral("DROP TRIGGER temp.refuse"));

    takeMessages();
    // The failure left the reader shown, so OK can be pressed again without a new lookup.
    w->BtnOKClick();
    EXPECT_EQ(takeMessages(), QStringList({"确定要给读者〖赵一〗退卡吗？退还押金【12.50】元，\r\r退卡后该读者所有相关资料将被删除！",
                                           "退卡成功！读者【赵一】的所有相关资料全部删除！"}));
    EXPECT_EQ(field("select count(*) from reader where dzbh='R1'"), QStringLiteral("0"));
    // The movements outlive the reader. The refund of -12.50 cancels the 12.50 paid in, so the sum
    // for the number is 0. The inner select fixes the order in which they are joined.
    EXPECT_EQ(field("select group_concat(printf('%.2f', czje)) from (select czje from chongzhi where dzbh='R1' order by id)"), QStringLiteral("12.50,-12.50"));
    EXPECT_EQ(text(w.get(), "Lbldzbh"), QString());
    EXPECT_EQ(w->Edtyajin->text(), QString());
    EXPECT_EQ(w->Edtdzbh->text(), readerKeyIdleText());
}

TEST_F(AccountWindows, CardReturnQuestionForArrearsAndNothing)
{
    // The question has three forms: a positive deposit is paid back, a negative one has to be
    // settled by the reader, and at zero no amount is mentioned.
    const struct {
        const char* balance;
        const char* question;
    } cases[] = {{"-12.5", "确定要给读者〖钱二〗退卡吗？该读者押金为负，请补交押金【-12.50】元，\r\r退卡后该读者所有相关资料将被删除！"},
                 {"0", "确定要给读者〖钱二〗退卡吗？\r\r退卡后该读者所有相关资料将被删除！"}};
    auto w = open<Tfrmreadermanage_tuika>();
    // Answered No, so the reader survives the first case and can be used for the second.
    answer = QMessageBox::No;
    for (const auto& c : cases) {
        exec(QStringLiteral("UPDATE reader SET syyj=%1 WHERE dzbh='ZY'").arg(QLatin1String(c.balance)));
        lookUp(w.get(), QStringLiteral("QE"));
        w->BtnOKClick();
        EXPECT_EQ(lastMessage().title, QStringLiteral("读者退卡"));
        EXPECT_EQ(takeMessages(), QStringList{QString::fromUtf8(c.question)});
    }
    // Neither refused return has written a refund.
    EXPECT_EQ(movements(), 1);
}

// F8 in each account window: a card's number is looked up, a failed read
// leaves the window's text in the key field.
TEST_F(AccountWindows, CardReaderF8LooksTheCardUp)
{
    FakeIcReader fake;
    setIcReader(&fake);
    IcDev = 0;
    // Switched on before any of the windows is opened, because the hint about F8 is already
    // expected in their titles.
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
    // The number is the card's value in decimal: 0x12345678 is 305419896. That is how the card set
    // below finds this reader.
    exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, zt) VALUES ('305419896', '孙三', '正常')"));
    // The four windows are built through their common base, so one loop can test them. They differ
    // in the text left after a failed read: the deposit window puts its hint back, the others
    // leave the field empty.
    const struct {
        std::function<std::unique_ptr<ReaderAccountWindow>()> make;
        QString failed;
    } windows[] = {{[this] { return std::unique_ptr<ReaderAccountWindow>(open<Tfrmreader_yajin>()); }, readerKeyIdleText()},
                   {[this] { return std::unique_ptr<ReaderAccountWindow>(open<Tfrmsetzhuangtai>()); }, QString()},
                   {[this] { return std::unique_ptr<ReaderAccountWindow>(open<Tfrmreadermanage_idchange>()); }, QString()},
                   {[this] { return std::unique_ptr<ReaderAccountWindow>(open<Tfrmreadermanage_tuika>()); }, QString()}};
    for (const auto& m : windows) {
        auto w = m.make();
        SCOPED_TRACE(w->objectName().toStdString());
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("  --按F8键读IC卡")));
        // With no card present the read fails. The key goes to the OK button here and to the key
        // field below, so F8 works wherever the focus is.
        fake.card.reset();
        sendKey(w->BtnOK, Qt::Key_F8);
        EXPECT_EQ(takeMessages(), QStringList({"无法读取IC卡的卡号！"}));
        EXPECT_EQ(w->Edtdzbh->text(), m.failed);
        fake.card = 0x12345678u;
        sendKey(w->Edtdzbh, Qt::Key_F8);
        EXPECT_EQ(text(w.get(), "Lbldzxm"), QStringLiteral("孙三"));
        EXPECT_TRUE(takeMessages().isEmpty());
        w->close();
        // A window must not leave the card reader open behind it, or the next one in the loop
        // would start with it still in use.
        EXPECT_EQ(fake.openCount(), 0);
    }
    // The fake is a local object and has to be withdrawn before it is destroyed.
    setIcReader(nullptr);
}

TEST_F(AccountWindows, EscClosesAndEnterMovesOn)
{
    auto w = open<Tfrmsetzhuangtai>();
    lookUp(w.get(), QStringLiteral("R1"));
    sendKey(w->Cmbzhuangtai, Qt::Key_Return);
    EXPECT_EQ(focusName(w.get()), QStringLiteral("BtnOK"));
    // Enter on the button presses it, and as no status was chosen the click ends in the request
    // for one.
    sendKey(w->BtnOK, Qt::Key_Return);
    EXPECT_EQ(takeMessages(), QStringList({"请选择要设置的读者状态！"}));
    // Sent to a child field, not to the window, so Esc has to work from inside the fields too.
    sendKey(w->Edtdzbh, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

} // namespace
