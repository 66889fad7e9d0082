/*
 * Drives the book and periodical renewal desks through the same tests, with the parameter choosing
 * the window, the tables and the message texts. A test seeds loans, looks a reader up through
 * enterReader, clicks the renew button or a menu action, and compares the recorded messages, the
 * list and the database. Loans are seeded before the lookup, since the list is filled by it;
 * changes made afterwards stand for work done elsewhere. Messages pile up until cleared, so a
 * check that counts them must leave the record empty for the next step. A last test opens both
 * windows through their menu handlers.
 */
#include "app/TfrmMain.h"
#include "app/ui/MainTasks.h"
#include "circulation/DeskSeeds.h"
#include "circulation/ui/KindDeskTest.h"
#include "circulation/ui/DeskCard.h"
#include "circulation/ui/LoanDeskParts.h"
#include "circulation/ui/RenewalDesk.h"
#include "readers/Tfrmlentbook_readerinfo.h"
#include "readers/Tfrmreadersearch_select.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "support/ui/UiRecorder.h"
#include "support/ui/WindowFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace zorvik;

namespace {

// Names the target widget, so the key arrives there wherever the focus is.
void press(QWidget* target, int key) { pressKey(target, key); }

// The base template supplies the desk under test, the book or periodical switch and the message
// record; what is added here is the seeding and the helpers particular to renewal.
class RenewalDeskTest : public KindDeskTest<RenewalDesk, Tfrmxujiebook, Tfrmxujieqikan> {
protected:
    void SetUp() override
    {
        DeskSeeds::SetUp();
        CurrentOperator = QStringLiteral("王员");
        // The 30 is the number of days a renewal gives, so the tests expect date(30), today plus
        // 30, as the new due date.
        addCategory(QStringLiteral("教师"), 30);
        addReader(QStringLiteral("R1"), QStringLiteral("赵一"), QStringLiteral("ZY"));
        addReader(QStringLiteral("R2"), QStringLiteral("钱二"), QStringLiteral("QE"));
    }
    // Texts and tables come from the same record the desk's kind is described by, so a test
    // follows a changed wording but still catches the wrong kind's message.
    const RenewalKind& kind() const { return book() ? bookRenewal() : qikanRenewal(); }
    const ItemTables& t() const { return *kind().tables; }
    // Setting the text replaces the idle hint that the field otherwise shows, and Return starts
    // the lookup.
    void enterReader(const QString& key)
    {
        desk().Edtdzbh->setText(key);
        desk().Edtdzbh->setFocus();
        press(desk().Edtdzbh, Qt::Key_Return);
    }
    QStringList numbers()
    {
        QStringList out;
        for (int i = 0; i < desk().LV1->topLevelItemCount(); ++i)
            out << desk().LV1->topLevelItem(i)->text(2);
        return out;
    }
    QString due(const QString& number)
    {
        return text(QStringLiteral("SELECT yhrq FROM %1 WHERE %2 = :n").arg(t().loans, t().number),
                    {{QStringLiteral("n"), number}});
    }
    // Checks that exactly one message came up, then clears the record for the next step. When the
    // count is wrong the ASSERT leaves this helper before the clearing, so later checks in the
    // same test may fail as well.
    void expectOnly(const QString& text, QMessageBox::Icon icon, const QString& title = QStringLiteral("提醒"))
    {
        ASSERT_EQ(messages.size(), 1) << takeMessages().join(u' ').toStdString();
        EXPECT_EQ(messages[0].text, text);
        EXPECT_EQ(messages[0].title, title);
        EXPECT_EQ(messages[0].icon, icon);
        messages.clear();
    }

};

TEST_P(RenewalDeskTest, ListsTheKindsOpenLoansAllCheckedWithOverdueDays)
{
    EXPECT_FALSE(desk().Lblhint->isHidden());
    EXPECT_TRUE(desk().Lblhackinfo->isHidden());
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    // Four days past due, which must show as 4 in the overdue column. X1 is due today and counts
    // as 0.
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -4);
    // A loan of the other kind appears in the count line but not in the list, which must have two
    // rows.
    lend(!book(), QStringLiteral("R1"), QStringLiteral("Y1"), 0);
    exec(QStringLiteral("UPDATE %1 SET xjrq = :d WHERE %2 = 'X1'").arg(t().loans, t().number), {{QStringLiteral("d"), date(-2)}});
    // ZY belongs to one reader here, so the initials lead straight to R1 and no pick list opens.
    enterReader(QStringLiteral("ZY"));
    EXPECT_TRUE(messages.isEmpty());
    // The desk's own kind is named first, so the same three loans read in a different order at the
    // two desks.
    EXPECT_EQ(desk().Lblhackinfo->text(), book() ? QStringLiteral("未还图书2本，未还期刊1本")
                                                 : QStringLiteral("未还期刊2本，未还图书1本"));
    EXPECT_FALSE(desk().Lblhackinfo->isHidden());
    EXPECT_TRUE(desk().Lblhint->isHidden());
    EXPECT_EQ(desk().Edtdzbh->text(), QStringLiteral("输入后按回车键"));
    ASSERT_EQ(desk().LV1->topLevelItemCount(), 2);
    QStringList first;
    for (int c = 0; c < 9; ++c)
        first << desk().LV1->topLevelItem(0)->text(c);
    EXPECT_EQ(first, (QStringList{date(-30), QStringLiteral("张管"), QStringLiteral("X1"), QStringLiteral("I-X1"),
                                  QStringLiteral("名X1"), date(-2), date(0), QStringLiteral("0"), QStringLiteral("作者X1")}));
    EXPECT_EQ(desk().LV1->topLevelItem(1)->text(7), QStringLiteral("4"));
    // The lookup checks overdue rows too; they are refused when the button is clicked.
    EXPECT_EQ(desk().LV1->checkedRows(), (QVector<int>{0, 1}));
    // After a successful lookup the focus is in the list and not in the reader field.
    EXPECT_EQ(desk().focusWidget(), desk().LV1);
}

// One loan due today, one a day over and one nine days over: the due day itself still allows
// renewal, and the first day after it does not.
TEST_P(RenewalDeskTest, ACheckedOverdueRowBlocksAndSelectAllUnchecksEachOverdueRow)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -1);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X3"), -9);
    enterReader(QStringLiteral("R1"));
    const QString before = snapshot();
    desk().renewButton->click();
    // The button stops at the first overdue row, so X3 is not mentioned although it is checked as
    // well.
    expectOnly(kind().itemWord + QStringLiteral("《名X2》已经超期了，不能再续借！请去除选择。"), QMessageBox::Warning);
    EXPECT_EQ(snapshot(), before);

    desk().LV1->pop_unselect_all->trigger();
    EXPECT_TRUE(desk().LV1->checkedRows().isEmpty());
    desk().LV1->pop_select_all->trigger();
    // Unlike the button, selecting all goes on through the list: one message for each of the two
    // overdue rows, and just row 0 ends up checked.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].text, kind().itemWord + QStringLiteral("《名X2》已经超期了，不能再续借！"));
    EXPECT_EQ(messages[1].text, kind().itemWord + QStringLiteral("《名X3》已经超期了，不能再续借！"));
    EXPECT_EQ(messages[1].icon, QMessageBox::Information);
    messages.clear();
    EXPECT_EQ(desk().LV1->checkedRows(), QVector<int>{0});

    // The due-today row alone: the question, the renewal, and the reader's
    // loans shown again with the new dates, none checked, the reader field
    // ready for the next reader.
    desk().renewButton->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].text, kind().question + QStringLiteral("1本）？\r\r续借后应还日期为") + date(30) + QStringLiteral("。"));
    EXPECT_EQ(messages[0].title, QStringLiteral("岚舟图书管理系统"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Question);
    EXPECT_EQ(messages[1].text, kind().success);
    EXPECT_EQ(messages[1].title, QStringLiteral("岚舟图书管理系统"));
    messages.clear();
    // The new date is in the database, and the unchecked X2 keeps its old one.
    EXPECT_EQ(due(QStringLiteral("X1")), date(30));
    EXPECT_EQ(due(QStringLiteral("X2")), date(-1));
    ASSERT_EQ(numbers(), (QStringList{QStringLiteral("X1"), QStringLiteral("X2"), QStringLiteral("X3")}));
    const QTreeWidgetItem* renewed = desk().LV1->topLevelItem(0);
    EXPECT_EQ(renewed->text(5), date(0));
    EXPECT_EQ(renewed->text(6), date(30));
    EXPECT_EQ(renewed->text(7), QStringLiteral("0"));
    // Never renewed, so its renewal date is empty, where the row above shows today.
    EXPECT_EQ(desk().LV1->topLevelItem(1)->text(5), QString());
    EXPECT_TRUE(desk().LV1->checkedRows().isEmpty());
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R1"));
    EXPECT_EQ(desk().Edtdzbh->text(), QStringLiteral("输入后按回车键"));
    EXPECT_EQ(desk().focusWidget(), desk().Edtdzbh);
    // The list was loaded again with nothing checked, so a second click cannot renew the same loan
    // twice.
    desk().renewButton->click();
    expectOnly(kind().noneChecked, QMessageBox::Warning);
}

TEST_P(RenewalDeskTest, QuestionAnsweredNoAndRefusals)
{
    // Takes the refusals in the order the desk can meet them: no reader, a reader without loans of
    // this kind, nothing checked, and then the question answered No.
    desk().renewButton->click();
    expectOnly(kind().noReader, QMessageBox::Information);
    desk().LV1->pop_select_all->trigger();
    expectOnly(kind().emptyToSelect, QMessageBox::Information);
    desk().LV1->pop_unselect_all->trigger();
    expectOnly(kind().emptyToUnselect, QMessageBox::Information);
    desk().LV1->pop_delete_all->trigger();
    expectOnly(kind().emptyToCancel, QMessageBox::Information);

    // The reader has a loan, but of the other kind, so this desk has nothing to list.
    lend(!book(), QStringLiteral("R1"), QStringLiteral("Y1"), 3);
    enterReader(QStringLiteral("R1"));
    expectOnly(kind().noLoans, QMessageBox::Information);
    EXPECT_TRUE(desk().Lblhackinfo->isHidden());
    EXPECT_FALSE(desk().Lblhint->isHidden());
    // The refusal is now about the empty list and no longer about a missing reader, so the reader
    // stayed on the desk in spite of the message.
    desk().renewButton->click();
    expectOnly(kind().emptyList, QMessageBox::Warning);

    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 3);
    enterReader(QStringLiteral("R1"));
    desk().LV1->pop_unselect_all->trigger();
    desk().renewButton->click();
    expectOnly(kind().noneChecked, QMessageBox::Warning);
    desk().LV1->pop_select_all->trigger();
    // The reply given to the questions that follow, until it is set back to Yes below.
    answer = QMessageBox::No;
    const QString before = snapshot();
    desk().renewButton->click();
    // X1 has three days left, yet the date is 30 days from today and not 33: the renewal counts
    // from the day it is made.
    expectOnly(kind().question + QStringLiteral("1本）？\r\r续借后应还日期为") + date(30) + QStringLiteral("。"),
               QMessageBox::Question, QStringLiteral("岚舟图书管理系统"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X1")});

    // A category without its row: the lending desk's refusal before the
    // question (which names the new due date), nothing renewed.
    answer = QMessageBox::Yes;
    // The reader still carries the old category name, which now matches no row. The snapshot
    // compared below was taken before this update, so it must not cover the category table.
    exec(QStringLiteral("UPDATE dzlb SET lbmc = '旧类'"));
    desk().renewButton->click();
    expectOnly(QStringLiteral("读者类别“教师”不存在，请检查读者类别设置！"), QMessageBox::Information);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X1")});
}

// Both rows are checked and X2 is no longer open when the button is clicked. The question still
// comes first, as the list is out of date; then the failure on X2 must undo the renewal of X1 too,
// which the equal snapshots show.
TEST_P(RenewalDeskTest, ALoanReturnedMeanwhileRollsBackAndKeepsTheList)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 2);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), 2);
    enterReader(QStringLiteral("R1"));
    exec(QStringLiteral("UPDATE %1 SET %2 = '已还' WHERE %3 = 'X2'").arg(t().loans, t().loanStatus, t().number));
    const QString before = snapshot();
    desk().renewButton->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].text, QStringLiteral("该读者没有借过《名X2》这本") +
                                    (book() ? QStringLiteral("书") : QStringLiteral("期刊")) + QStringLiteral("，请核对！"));
    EXPECT_EQ(messages[1].title, QStringLiteral("错误"));
    EXPECT_EQ(messages[1].icon, QMessageBox::Critical);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("X1"), QStringLiteral("X2")}));
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R1"));
}

TEST_P(RenewalDeskTest, TheEnterRuleOfEachDesk)
{
    // The book desk gives one answer to an empty field and to the idle text, while the periodical
    // desk refuses just the empty field by itself.
    enterReader(QString());
    expectOnly(book() ? QStringLiteral("请填写读者编号或姓名首拼！") : QStringLiteral("读者编号不能为空！"),
               QMessageBox::Information);
    enterReader(QStringLiteral("输入后按回车键"));
    // The periodical desk looks the idle text up like any key.
    expectOnly(book() ? QStringLiteral("请填写读者编号或姓名首拼！") : QStringLiteral("没有该编号的读者资料，请仔细核对！"),
               QMessageBox::Information);
    enterReader(QStringLiteral("NOBODY"));
    expectOnly(QStringLiteral("没有该编号的读者资料，请仔细核对！"), QMessageBox::Information);
    // After a failed lookup the field shows the idle text and has the focus again, ready for
    // another try.
    EXPECT_EQ(desk().Edtdzbh->text(), QStringLiteral("输入后按回车键"));
    EXPECT_EQ(desk().focusWidget(), desk().Edtdzbh);
    // Esc closes from any control.
    desk().renewButton->setFocus();
    press(desk().renewButton, Qt::Key_Escape);
    EXPECT_FALSE(desk().isVisible());
}

TEST_P(RenewalDeskTest, TheChoosersAndTheCardReader)
{
    // A second reader with the initials ZY, so the lookup can no longer decide by itself and has
    // to open the pick list.
    addReader(QStringLiteral("R3"), QStringLiteral("赵义"), QStringLiteral("ZY"));
    lend(book(), QStringLiteral("R3"), QStringLiteral("X3"), 1);
    lend(book(), QStringLiteral("R2"), QStringLiteral("X2"), 1);

    // Several readers by initials: the pick list with the initials.
    QStringList keys;
    // Runs while the dialog is open, so the handover key is read at the moment the pick list uses
    // it. The second row is R3, and the double click takes it.
    onModal = [&](QDialog* d) {
        auto* pick = qobject_cast<Tfrmlentbook_readerinfo*>(d);
        ASSERT_NE(pick, nullptr);
        keys << HandoverKey;
        pick->LV1->setCurrentItem(pick->LV1->topLevelItem(1));
        pick->LV1DblClick();
    };
    enterReader(QStringLiteral("ZY"));
    EXPECT_EQ(keys, QStringList{QStringLiteral("ZY")});
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R3"));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X3")});

    // Left with Esc while no reader is shown: nothing further.
    desk().BtnClearReaderInfo->click();
    onModal = [&](QDialog* d) { d->reject(); };
    enterReader(QStringLiteral("ZY"));
    EXPECT_TRUE(messages.isEmpty()) << takeMessages().join(u' ').toStdString();
    EXPECT_EQ(label("Lbldzbh"), QString());

    // The search dialog: the desk then counts and lists.
    onModal = [&](QDialog* d) {
        auto* search = qobject_cast<Tfrmreadersearch_select*>(d);
        ASSERT_NE(search, nullptr);
        // Looks for the row by reader number, so the test does not depend on how the search sorts
        // its result.
        for (int r = 0; r < search->grid()->rowCount(); ++r)
            if (search->grid()->value(r, QStringLiteral("dzbh")).toString() == QLatin1String("R2"))
                search->grid()->setCurrentRow(r);
        search->BtnSureClick();
    };
    desk().BtnSearchReader->click();
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R2"));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X2")});
    EXPECT_EQ(desk().Edtdzbh->text(), QStringLiteral("输入后按回车键"));
    // Covers the flags of both desks, so neither may stay set once the dialog has handed its
    // reader over.
    EXPECT_EQ(ReaderSelectForXujieBook + ReaderSelectForXujieQikan, 0);
    onModal = {};
    // The desk used so far is destroyed here, because the card check builds its own through the
    // function passed to it.
    desk_.reset();

    // The card.
    FakeIcReader fake;
    const QString number = cardOfReaderWithLoan(fake, book(), QStringLiteral("X9"));
    // The cast gives the two branches a common type: the two window classes are siblings, and a
    // conditional cannot convert one pointer to the other.
    expectCardLookup(fake, number, QStringLiteral("X9"), [this]() -> QWidget* { return book() ? static_cast<RenewalDesk*>(new Tfrmxujiebook) : new Tfrmxujieqikan; });
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenewalDeskTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Book" : "Qikan"; });

// Goes through the task registry instead of building the windows directly, so it is the link from
// menu handler to window that is tested.
TEST(RenewalDeskTask, F3AndF6OpenTheirDialogs)
{
    registerInstalledWindows();
    struct Case {
        const char* handler;
        const char* window;
    } cases[] = {{"Menu_base_manage_xujiebookClick", "Tfrmxujiebook"}, {"Menu_base_manage_xujieqikanClick", "Tfrmxujieqikan"}};
    for (const Case& c : cases) {
        // An ASSERT, because the factory found under the same name is called on the next line.
        ASSERT_TRUE(taskInstalled(QString::fromLatin1(c.handler)));
        // Created without a parent, so the smart pointer is the sole owner and the dialog goes at
        // the end of each round.
        std::unique_ptr<QDialog> d(dialogFactory(QString::fromLatin1(c.handler))(nullptr));
        EXPECT_EQ(d->objectName(), QLatin1String(c.window));
    }
}

} // namespace
