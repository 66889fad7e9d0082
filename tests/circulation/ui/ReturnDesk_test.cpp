/*
 * Drives the book and periodical return desks through their widgets and checks the messages shown,
 * the list, the fine and the database. The parameterised tests run once for each kind, true for
 * books: loans are seeded with a day offset, a reader or item is entered with the Return key, rows
 * and a way of paying are chosen, and the return button is clicked. Message boxes are collected in
 * `messages` and questions get the reply held in `answer`, while pop-up dialogs are handled by
 * `onModal`, so these must be set before the action that needs them. A last test logs in to the
 * main window and opens both desks from the menu.
 */
#include "app/TfrmMain.h"
#include "app/ui/MainTasks.h"
#include "circulation/DeskSeeds.h"
#include "circulation/ui/KindDeskTest.h"
#include "circulation/ui/DeskCard.h"
#include "circulation/ui/LoanDeskParts.h"
#include "circulation/ui/ReturnDesk.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"
#include "shared/state.h"
#include "support/ui/UiRecorder.h"
#include "support/ui/WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

using namespace zorvik;

namespace {

// Sends the press and the release straight to the target, so the key arrives even when the window
// is not active or the widget has no focus. Both events are handled before the function returns,
// so results can be checked on the next line.
void press(QWidget* target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
}

// Shared steps for both desks. The bool parameter, read through book(), selects the desk, the
// tables and the rate; tests pass !book() where they need a loan of the kind this desk must leave
// out of its list.
class ReturnDeskTest : public KindDeskTest<ReturnDesk, Tfrmhuanbook, Tfrmhuanqikan> {
protected:
    void SetUp() override
    {
        DeskSeeds::SetUp();
        CurrentOperator = QStringLiteral("王员");
        addCategory();
        addReader(QStringLiteral("R1"), QStringLiteral("赵一"), QStringLiteral("ZY"), QStringLiteral("1.00"));
        addReader(QStringLiteral("R2"), QStringLiteral("钱二"), QStringLiteral("QE"));
        // The two rates differ, so a desk reading the other kind's rate gives wrong sums. 0.29 has
        // no exact binary form: as a double, 0.29 * 100 cut to an integer gives 28, so the
        // expected 29 cents a day also catches a truncated conversion.
        setRate(true, QStringLiteral("0.29"));
        setRate(false, QStringLiteral("0.20"));
    }
    // Expected texts taken from here check which message appears; its wording is checked only
    // where a test spells the text out.
    const ReturnKind& kind() const { return book() ? bookReturn() : qikanReturn(); }
    const ItemTables& t() const { return *kind().tables; }
    // Cents a day, to be kept equal to the rates stored in SetUp: 0.29 for books, 0.20 for
    // periodicals. Expected fines are this number times the overdue days, in whole cents.
    qint64 rate() const { return book() ? 29 : 20; }

    // Replaces the field's text and then presses Return, which is what starts the lookup. When a
    // dialog opens on the way, `onModal` has to answer it before this returns.
    void enterReader(const QString& key)
    {
        desk().Edtdzbh->setText(key);
        press(desk().Edtdzbh, Qt::Key_Return);
    }
    void enterItem(const QString& key)
    {
        desk().itemField->setText(key);
        press(desk().itemField, Qt::Key_Return);
    }
    // The index must exist: topLevelItem() gives null past the end and the next line would
    // dereference it. Tests therefore assert the row count first.
    QStringList row(int i)
    {
        QStringList out;
        auto* item = desk().LV1->topLevelItem(i);
        for (int c = 0; c < item->columnCount(); ++c)
            out << item->text(c);
        return out;
    }
    // Item numbers, from column 2, of the loan rows alone. loanRowCount() leaves out the total
    // row, which topLevelItemCount() includes: three loans give 3 here and 4 there.
    QStringList numbers()
    {
        QStringList out;
        for (int i = 0; i < desk().LV1->loanRowCount(); ++i)
            out << desk().LV1->topLevelItem(i)->text(2);
        return out;
    }
    // For a combo box that is not editable, setCurrentText() selects the entry with exactly this
    // text and leaves the selection alone if there is none, so the text has to match an entry.
    void chooseWay(const QString& way) { desk().Cmbzffs->setCurrentText(way); }
    void clickReturn() { desk().returnButton->click(); }
    // Table and column names differ by kind and are put into the SQL text; the item number is
    // bound. Tests lend each number once, so at most one loan matches.
    QString loanStatus(const QString& number)
    {
        return text(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n").arg(t().loanStatus, t().loans, t().number),
                    {{QStringLiteral("n"), number}});
    }

};

// The last number given to lend() is the due day counted from today: 0 is due today and costs
// nothing, -1 is one day overdue. The three loans give 0 + 1 + 40 = 41 days, hence 41 * 29 = 1189
// cents for books and 41 * 20 = 820 for periodicals.
TEST_P(ReturnDeskTest, LoadShowsDaysFinesTheTotalRowAndTheWay)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -1);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X3"), -40);
    // A loan of the other kind, three days overdue. It counts in the reader's summary line but
    // must not be listed or fined here; if it were, the total would read 44 days.
    lend(!book(), QStringLiteral("R1"), QStringLiteral("Y1"), -3);
    setRate(!book(), QStringLiteral("3")); // each desk reads its own rate
    // Only R1 has these initials, so the reader is loaded at once without a pick list.
    enterReader(QStringLiteral("ZY"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R1"));
    // After a lookup the field goes back to its prompt text, ready for the next entry.
    EXPECT_EQ(desk().Edtdzbh->text(), QStringLiteral("输入后按回车键"));
    EXPECT_EQ(desk().Lblhackinfo->text(), book() ? QStringLiteral("读者【赵一】未还图书3本，未还期刊1本")
                                                 : QStringLiteral("读者【赵一】未还期刊3本，未还图书1本"));
    EXPECT_FALSE(desk().Lblhackinfo->isHidden());
    EXPECT_EQ(label("Lbllimit_bs"), book() ? QStringLiteral("10") : QStringLiteral("4"));
    // Three loans and the total row. This is an ASSERT because the row() calls below need the rows
    // to exist.
    ASSERT_EQ(desk().LV1->topLevelItemCount(), 4);
    EXPECT_EQ(row(0), (QStringList{date(-30), QStringLiteral("张管"), QStringLiteral("X1"), QStringLiteral("I-X1"),
                                   QStringLiteral("名X1"), date(0), QStringLiteral("0"), QStringLiteral("0.00"),
                                   QStringLiteral("A架")}));
    EXPECT_EQ(row(1)[6], QStringLiteral("1"));
    EXPECT_EQ(row(1)[7], centsText(rate()));
    EXPECT_EQ(row(2)[6], QStringLiteral("40"));
    EXPECT_EQ(row(2)[7], centsText(rate() * 40));
    // The total row uses only the columns for the due date, the days and the fine; the rest stay
    // blank.
    EXPECT_EQ(row(3), (QStringList{{}, {}, {}, {}, {}, QStringLiteral("【合计】"), QStringLiteral("41"),
                                   centsText(rate() * 41), {}}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(desk().LV1->topLevelItem(i)->checkState(0), Qt::Checked);
    auto* total = desk().LV1->topLevelItem(3);
    EXPECT_FALSE(total->flags() & Qt::ItemIsUserCheckable);
    // An invalid value means that no check box is drawn. Qt::Unchecked would be valid data and
    // show an empty box, so the flag test above is not enough by itself.
    EXPECT_FALSE(total->data(0, Qt::CheckStateRole).isValid());
    EXPECT_EQ(desk().Lblfkje->text(), centsText(rate() * 41));
    EXPECT_TRUE(desk().Cmbzffs->isEnabled());
    // No way is preselected, so a fined return cannot go through on a default that nobody chose.
    EXPECT_EQ(desk().Cmbzffs->currentIndex(), -1);
    EXPECT_EQ(desk().Cmbzffs->count(), 3);

    // A reader whose loans are all on time: no way to choose.
    lend(book(), QStringLiteral("R2"), QStringLiteral("X4"), 2);
    enterReader(QStringLiteral("R2"));
    EXPECT_EQ(desk().LV1->topLevelItemCount(), 2);
    EXPECT_EQ(desk().Lblfkje->text(), QStringLiteral("0.00"));
    EXPECT_FALSE(desk().Cmbzffs->isEnabled());
}

// Overdue days are 0, 1 and 2, so all rows checked cost 3 days: 87 cents for books, 60 for
// periodicals. The marks are changed by key and by the two menu actions, and the fine must follow
// each route.
TEST_P(ReturnDeskTest, TheFineLabelFollowsEveryCheckMark)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -1);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X3"), -2);
    enterReader(QStringLiteral("R1"));
    ASSERT_EQ(desk().Lblfkje->text(), centsText(rate() * 3));
    // The space bar on the current row.
    desk().LV1->setFocus();
    desk().LV1->setCurrentItem(desk().LV1->topLevelItem(2));
    // Unchecking X3 takes its two days off and leaves the one day of X2.
    press(desk().LV1, Qt::Key_Space);
    EXPECT_EQ(desk().LV1->topLevelItem(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(desk().Lblfkje->text(), centsText(rate()));
    desk().LV1->pop_unselect_all->trigger();
    EXPECT_EQ(desk().Lblfkje->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(desk().LV1->checkedRows().isEmpty());
    desk().LV1->pop_select_all->trigger();
    EXPECT_EQ(desk().Lblfkje->text(), centsText(rate() * 3));
    EXPECT_EQ(desk().LV1->checkedRows(), (QVector<int>{0, 1, 2}));
    // Selecting all must pass over the total row: setting a check state on it would give it a box.
    EXPECT_FALSE(desk().LV1->topLevelItem(3)->data(0, Qt::CheckStateRole).isValid());
    EXPECT_TRUE(messages.isEmpty());
}

// X1 is on time, X2 and X3 are seven days overdue each. The test goes through one desk session in
// order: no way chosen, the question answered No, then Yes, and at last the remaining loan.
TEST_P(ReturnDeskTest, TheWayPromptTheQuestionsAndTheRefresh)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -7);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X3"), -7);
    enterReader(QStringLiteral("R1"));
    // Leaves X1 and X2 checked, so the return covers two items but only seven days of fine, 203
    // cents for books and 140 for periodicals.
    desk().LV1->setChecked(2, false);
    clickReturn();
    // A single message shows that the missing way stops the return before the question is put.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(lastMessage().text, QStringLiteral("请选择超期罚金支付方式！"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);

    chooseWay(QStringLiteral("从押金里扣"));
    // Taken after the way is chosen and before the click, so that the comparison below proves that
    // No writes nothing to the database.
    const QString before = snapshot();
    messages.clear();
    answer = QMessageBox::No;
    clickReturn();
    ASSERT_EQ(messages.size(), 1);
    const QString fine = centsText(rate() * 7);
    const QString kindWord = book() ? QStringLiteral("图书") : QStringLiteral("期刊");
    EXPECT_EQ(lastMessage().text, QStringLiteral("归还") + kindWord + QStringLiteral("【2】本，超期罚款〖") + fine +
                                      QStringLiteral("〗元，罚金支付\r\r方式为【从押金里扣】，确定吗？"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("岚舟图书管理系统"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Question);
    EXPECT_EQ(snapshot(), before);

    answer = QMessageBox::Yes;
    messages.clear();
    clickReturn();
    // The question and the notice of success.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().text, kindWord + QStringLiteral("归还成功！"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("岚舟图书管理系统"));
    EXPECT_EQ(loanStatus(QStringLiteral("X1")), QStringLiteral("已还"));
    EXPECT_EQ(loanStatus(QStringLiteral("X2")), QStringLiteral("已还"));
    EXPECT_EQ(loanStatus(QStringLiteral("X3")), QStringLiteral("未还"));
    // Refreshed: the reader's row read anew (the deposit, one overdue return
    // more), the rest listed and checked, the way kept.
    EXPECT_EQ(label("Lblyjje"), centsText(100 - rate() * 7));
    EXPECT_EQ(label("Lblcqcs"), QStringLiteral("2"));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X3")});
    // X3 was unchecked before the return. Reading the list anew checks it again, so old marks do
    // not carry over after a completed return.
    EXPECT_EQ(desk().LV1->checkedRows(), QVector<int>{0});
    EXPECT_EQ(desk().Cmbzffs->currentText(), QStringLiteral("从押金里扣"));
    EXPECT_EQ(desk().Lblhackinfo->text().contains(kindWord + QStringLiteral("1本")), true);
    EXPECT_EQ(desk().Edtdzbh->text(), QStringLiteral("输入后按回车键"));

    // The last one: the list empties and the ways start again.
    messages.clear();
    // The way kept from the first return is enough here: the click leads to the question directly,
    // with no prompt to choose one.
    clickReturn();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(desk().LV1->topLevelItemCount(), 0);
    EXPECT_EQ(desk().Lblfkje->text(), QStringLiteral("0.00"));
    EXPECT_EQ(desk().Cmbzffs->currentIndex(), -1);
    // An empty list leaves the ways enabled with none selected, unlike a list whose loans are all
    // on time, which disables them.
    EXPECT_TRUE(desk().Cmbzffs->isEnabled());
    // The deposit may fall below zero. For books it goes from 100 cents to 100 - 203 = -103 after
    // X2 and to 100 - 406 = -306 after X3.
    EXPECT_EQ(label("Lblyjje"), centsText(100 - rate() * 14));
    // One fine record for each overdue item returned, X2 and X3; X1 came back on time and adds
    // none.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM fakuan WHERE fjzf = '从押金里扣'")), 2);
}

// What counts is the fine of the checked rows, not of the list. With the overdue X2 unchecked the
// fine is zero, so X1 is returned without a way being asked for, though the list still holds a
// fined loan.
TEST_P(ReturnDeskTest, UncheckedFinedRowsLeaveOnlyOnTimeRowsAndNoWay)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -3);
    enterReader(QStringLiteral("R1"));
    desk().LV1->setChecked(1, false);
    EXPECT_EQ(desk().Lblfkje->text(), QStringLiteral("0.00"));
    clickReturn();
    ASSERT_EQ(messages.size(), 2);
    // Without a fine the question has its short form, with neither an amount nor a way.
    EXPECT_EQ(messages[0].text, kind().questionStart + QStringLiteral("1】本，确定吗？"));
    EXPECT_EQ(loanStatus(QStringLiteral("X1")), QStringLiteral("已还"));
    EXPECT_EQ(loanStatus(QStringLiteral("X2")), QStringLiteral("未还"));
    // A return without a fine must not leave a record of zero.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM fakuan")), 0);
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X2")});
}

// Walks through the refusals in one session. Each step relies on the state left by the one before:
// no reader, then a reader with nothing of this kind on loan, then one loan left unchecked.
TEST_P(ReturnDeskTest, RefusalsAndReaderMessages)
{
    struct Expect {
        QString text;
        QMessageBox::Icon icon;
    };
    // Checks that exactly one message came and then clears it, so the next step starts from none.
    // The ASSERT leaves only this lambda; after a failure the test itself goes on.
    auto expectOnly = [&](const Expect& e) {
        ASSERT_EQ(messages.size(), 1) << takeMessages().join(u' ').toStdString();
        EXPECT_EQ(messages[0].text, e.text);
        EXPECT_EQ(messages[0].title, QStringLiteral("提醒"));
        EXPECT_EQ(messages[0].icon, e.icon);
        messages.clear();
    };
    clickReturn();
    expectOnly({kind().noReader, QMessageBox::Warning});
    // QWidget::focusWidget() gives the child that last received setFocus(), whether or not the
    // window is active. The refusal must put the cursor where the missing entry belongs.
    EXPECT_EQ(desk().focusWidget(), desk().Edtdzbh);
    // The prompt text counts as an empty field, so pressing Return on an untouched field asks for
    // input instead of searching for the prompt.
    enterReader(QStringLiteral("输入后按回车键"));
    expectOnly({QStringLiteral("请填写读者编号或姓名首拼！"), QMessageBox::Information});
    enterReader(QStringLiteral("NOBODY"));
    expectOnly({QStringLiteral("没有找到该读者，请点击右边查找按钮详细查询！"), QMessageBox::Information});
    EXPECT_EQ(desk().Edtdzbh->text(), QStringLiteral("输入后按回车键"));

    // Only the other kind on loan.
    lend(!book(), QStringLiteral("R1"), QStringLiteral("Y1"), -3);
    enterReader(QStringLiteral("R1"));
    expectOnly({kind().noLoans, QMessageBox::Information});
    EXPECT_EQ(desk().Lblhackinfo->text(), QString());
    EXPECT_EQ(desk().LV1->topLevelItemCount(), 0);
    // R1 has been looked up, so the refusal is now about the empty list and no longer about a
    // missing reader, and the focus goes to the item field instead.
    clickReturn();
    expectOnly({kind().emptyList, QMessageBox::Warning});
    EXPECT_EQ(desk().focusWidget(), desk().itemField);
    desk().LV1->pop_select_all->trigger();
    expectOnly({kind().emptyToSelect, QMessageBox::Information});
    desk().LV1->pop_delete_all->trigger();
    expectOnly({kind().emptyToCancel, QMessageBox::Information});

    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    enterReader(QStringLiteral("R1"));
    desk().LV1->pop_unselect_all->trigger();
    clickReturn();
    expectOnly({kind().noneChecked, QMessageBox::Information});
    // On a list with loans this clears the reader and the list without a message; on the empty
    // list above the same action gave a notice.
    desk().LV1->pop_delete_all->trigger();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(label("Lbldzbh"), QString());
    EXPECT_EQ(desk().LV1->topLevelItemCount(), 0);
}

// R1 and R3 share the initials ZY, so the lookup cannot settle on one reader and has to open the
// pick list.
TEST_P(ReturnDeskTest, SeveralReadersOpenThePickListWithTheTypedInitials)
{
    addReader(QStringLiteral("R3"), QStringLiteral("赵义"), QStringLiteral("ZY"));
    lend(book(), QStringLiteral("R3"), QStringLiteral("X1"), -1);
    QStringList keys;
    onModal = [&](QDialog* d) {
        // Read while the dialog is open, because this is when the typed initials have to be there
        // for it. One entry in `keys` also proves that the list opened just once.
        keys << HandoverKey;
        auto* list = d->findChild<QTreeWidget*>(QStringLiteral("LV1"));
        ASSERT_EQ(list->topLevelItemCount(), 2);
        // Row 1 is R3, the reader who has the loan; taking R1 by mistake would end in the message
        // about no loans.
        list->setCurrentItem(list->topLevelItem(1));
        press(d, Qt::Key_Return);
    };
    enterReader(QStringLiteral("ZY"));
    EXPECT_EQ(keys, QStringList{QStringLiteral("ZY")});
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R3"));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X1")});
    EXPECT_TRUE(messages.isEmpty());

    // Left with Esc while no reader is shown: nothing further.
    desk().BtnClearReaderInfo->click();
    onModal = [&](QDialog* d) { press(d, Qt::Key_Escape); };
    enterReader(QStringLiteral("ZY"));
    // Leaving the pick list is no failed search, so the message about an unknown reader must not
    // appear.
    EXPECT_TRUE(messages.isEmpty()) << takeMessages().join(u' ').toStdString();
    EXPECT_EQ(label("Lbldzbh"), QString());
    EXPECT_EQ(desk().LV1->topLevelItemCount(), 0);
}

// Starts from the item instead of the reader. X1 and X3 share the code 978-1 but are lent to
// different readers, so this code needs the chooser, while the number X2 leads to a single loan.
TEST_P(ReturnDeskTest, ItemFirstLookup)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0, QStringLiteral("978-1"));
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), -2);
    lend(book(), QStringLiteral("R2"), QStringLiteral("X3"), 0, QStringLiteral("978-1"));

    // One loan: its reader with all of the reader's loans, that one checked.
    enterItem(QStringLiteral("X2"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R1"));
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("X1"), QStringLiteral("X2")}));
    // A lookup by reader checks every loan; a lookup by item checks only the one entered, so the
    // reader's other loans are not returned by accident.
    EXPECT_EQ(desk().LV1->checkedRows(), QVector<int>{1});
    EXPECT_EQ(desk().itemField->text(), QStringLiteral("输入后按回车键"));
    // The focus stays in the item field, so the next item can be entered at once.
    EXPECT_EQ(desk().focusWidget(), desk().itemField);

    // Several readers: the chooser, the second row taken.
    QStringList shown;
    onModal = [&](QDialog* d) {
        shown << d->objectName() + QStringLiteral(":") + d->windowTitle();
        auto* list = d->findChild<QTreeWidget*>(QStringLiteral("LV1"));
        ASSERT_EQ(list->topLevelItemCount(), 2);
        list->setCurrentItem(list->topLevelItem(1));
        press(d, Qt::Key_Return);
    };
    enterItem(QStringLiteral("978-1"));
    // The name and caption must be those of this kind's chooser, and the single entry shows that
    // it opened once.
    EXPECT_EQ(shown, QStringList{kind().chooserName + QStringLiteral(":") + kind().chooserCaption});
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R2"));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X3")});

    // Esc keeps the reader shown, whose list is read again.
    lend(book(), QStringLiteral("R2"), QStringLiteral("X4"), 0);
    onModal = [&](QDialog* d) { press(d, Qt::Key_Escape); };
    enterItem(QStringLiteral("978-1"));
    EXPECT_EQ(label("Lbldzbh"), QStringLiteral("R2"));
    // X4 was lent after the list had been read, so its row proves that Esc led to a fresh read and
    // not merely to the old list being left alone.
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("X3"), QStringLiteral("X4")}));

    // With no reader shown, Esc leads nowhere.
    desk().BtnClearReaderInfo->click();
    enterItem(QStringLiteral("978-1"));
    EXPECT_TRUE(messages.isEmpty()) << takeMessages().join(u' ').toStdString();
    EXPECT_EQ(label("Lbldzbh"), QString());
    EXPECT_EQ(desk().LV1->topLevelItemCount(), 0);

    enterItem(QStringLiteral("NOTHING"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(lastMessage().text, kind().itemNotLent);
    EXPECT_EQ(desk().itemField->text(), QStringLiteral("输入后按回车键"));
}

// A listed loan changed in another window before the return: the desk reads
// the reader's loans again, says what became of that one, and returns the
// others; the list then shows the loans as they are.
TEST_P(ReturnDeskTest, ALoanChangedElsewhereIsNamedAndTheOthersAreReturned)
{
    // Each case changes one listed loan directly in the database while the desk still shows the
    // old list, which is the state left by work done in another window.
    struct Case {
        const char* name;
        const char* change; // %1 loans, %2 status column, %3 number column, :n the loan's item
        const char* said;   // after 《title》
    };
    const Case cases[] = {
        {"booked lost", "UPDATE %1 SET %2 = '遗失', sfzx = 1 WHERE %3 = :n", "已在别处办理遗失，未归还。"},
        {"returned", "UPDATE %1 SET %2 = '已还', ghrq = '2026-12-01' WHERE %3 = :n", "已在别处归还。"},
        {"deleted", "DELETE FROM %1 WHERE %3 = :n AND %2 = '未还'", "的借阅记录已在别处删除，未归还。"},
        {"another reader's", "UPDATE %1 SET dzbh = 'R2' WHERE %3 = :n AND %2 = '未还'", "的借阅记录已在别处更改，未归还，请核对。"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `i` goes up only in the second initialiser, and the two run in order, so a case gets a
        // pair such as K0 and C0. New numbers are needed each time because the rows of earlier
        // cases stay in the database.
        const QString kept = QStringLiteral("K%1").arg(i), changed = QStringLiteral("C%1").arg(i++);
        lend(book(), QStringLiteral("R1"), kept, 0);
        lend(book(), QStringLiteral("R1"), changed, -3); // the only fine
        enterReader(QStringLiteral("R1"));
        ASSERT_EQ(numbers(), (QStringList{kept, changed}));
        // Chosen while the fined loan is still listed. Once that loan drops out no fine is left,
        // so the question below must mention neither an amount nor this way.
        chooseWay(QStringLiteral("现金支付"));
        exec(QString::fromUtf8(c.change).arg(t().loans, t().loanStatus, t().number), {{QStringLiteral("n"), changed}});
        // The status as the other window left it, compared after the return to show that the desk
        // did not overwrite it.
        const QString after = loanStatus(changed);
        messages.clear();
        clickReturn();
        // In this order: the warning about the changed loan, the question about the remaining one,
        // and the notice of success.
        ASSERT_EQ(messages.size(), 3) << takeMessages().join(u'|').toStdString();
        EXPECT_EQ(messages[0].text, QStringLiteral("《名") + changed + QStringLiteral("》") + QString::fromUtf8(c.said));
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        EXPECT_EQ(messages[1].text, kind().questionStart + QStringLiteral("1】本，确定吗？"));
        EXPECT_EQ(messages[2].text, kind().success);
        EXPECT_EQ(loanStatus(kept), kLoanReturned);
        EXPECT_EQ(loanStatus(changed), after);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM fakuan")), 0);
        // The kept loan is returned and the changed one is no longer an open loan of R1, be it
        // lost, returned, deleted or moved to R2.
        EXPECT_TRUE(numbers().isEmpty()) << numbers().join(u' ').toStdString();
    }
}

// Answered No after the refresh: nothing is written, and the list shows the
// loans as they are, the one still to be returned checked.
TEST_P(ReturnDeskTest, NoAfterALoanChangedElsewhereLeavesTheFreshList)
{
    lend(book(), QStringLiteral("R1"), QStringLiteral("X1"), 0);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X2"), 0);
    lend(book(), QStringLiteral("R1"), QStringLiteral("X3"), 0);
    enterReader(QStringLiteral("R1"));
    // X1 is left out by choice and X2 is about to change, so only X3 remains to be returned.
    desk().LV1->setChecked(0, false);
    exec(QStringLiteral("UPDATE %1 SET %2 = '遗失', sfzx = 1 WHERE %3 = 'X2'").arg(t().loans, t().loanStatus, t().number));
    // Taken after the outside change, so a difference later could come only from the desk.
    const QString before = snapshot();
    answer = QMessageBox::No;
    clickReturn();
    // The warning about X2 and the question; No ends it without a notice of success.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].text, kind().questionStart + QStringLiteral("1】本，确定吗？"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("X1"), QStringLiteral("X3")}));
    // X3 has moved from row 2 to row 1 and is still checked, while X1 is still unchecked: the
    // marks follow the loan, not the row position.
    EXPECT_EQ(desk().LV1->checkedRows(), QVector<int>{1});
}

TEST_P(ReturnDeskTest, TheCardReaderLooksTheReaderUp)
{
    FakeIcReader fake;
    const QString number = cardOfReaderWithLoan(fake, book(), QStringLiteral("X1"));
    // The lambda makes the desk for this kind. The cast gives the conditional expression one
    // common type, since pointers to two sibling classes do not convert to each other.
    expectCardLookup(fake, number, QStringLiteral("X1"), [this]() -> QWidget* { return book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan; });
}

// Names the runs Book and Qikan in the test output; true must stand for books, as book() decides
// everything else from it.
INSTANTIATE_TEST_SUITE_P(Kinds, ReturnDeskTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Book" : "Qikan"; });

class ReturnDeskTaskTest : public zorvik_test::Fixture {};

// Triggers each menu action twice. The first trigger opens the desk and the second must find the
// same one, so four triggers end with two windows.
TEST_F(ReturnDeskTaskTest, F4AndF7OpenOneDeskEach)
{
    zorvik_test::UiRecorder ui;
    registerInstalledWindows();
    auto main = std::make_unique<TfrmMain>();
    // Has to be in place before startSession(), which shows the login dialog and needs it filled
    // in and confirmed.
    ui.onDialog = [](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("PasswordEdt"))->setText(QStringLiteral("123"));
        d->findChild<QPushButton*>(QStringLiteral("SureBtn"))->click();
    };
    ASSERT_TRUE(main->startSession());
    // The login reply must not meet a later dialog: findChild() would give null for the missing
    // fields and the call on it would crash.
    ui.onDialog = nullptr;
    struct Case {
        const char* handler;
        int key;
        const char* desk;
    } cases[] = {{"Menu_base_manage_returbookClick", Qt::Key_F4, "Tfrmhuanbook"},
                 {"Menu_base_manage_returqikanClick", Qt::Key_F7, "Tfrmhuanqikan"}};
    for (const Case& c : cases) {
        const QString handler = QString::fromLatin1(c.handler);
        QString name = handler;
        // Drops "Click" from the handler name to get the action's object name, so
        // Menu_base_manage_returbookClick gives Menu_base_manage_returbook.
        name.chop(5);
        QAction* action = main->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr);
        // Compares the shortcut assigned to the action; no key is sent, and the action is
        // triggered directly below.
        EXPECT_EQ(action->shortcut(), QKeySequence(c.key));
        action->trigger();
        QWidget* first = main->desk(handler);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->objectName(), QLatin1String(c.desk));
        action->trigger();
        // The same pointer means that the open desk was reused and not replaced by a second one.
        EXPECT_EQ(main->desk(handler), first);
    }
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);
    main.reset();
}

} // namespace
