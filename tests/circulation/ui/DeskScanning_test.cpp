// The desks used the way a barcode scanner works: keys typed into whatever
// has the focus, ended by Enter. Nobody sets a field's text here.
#include "circulation/DeskSeeds.h"
#include "circulation/Tfrmbooklost.h"
#include "circulation/Tfrmlentbook.h"
#include "circulation/Tfrmlentqikan.h"
#include "circulation/Tfrmqikanlost.h"
#include "circulation/ui/LoanDeskParts.h"
#include "circulation/ui/RenewalDesk.h"
#include "circulation/ui/ReturnDesk.h"
#include "readers/Tfrmlentbook_readerinfo.h"
#include "readers/Tfrmreadersearch_select.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/LookupField.h"
#include "shared/ui/ScanKeys.h"
#include "support/ui/ScannerKeys.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace zorvik;

namespace {

// Each test runs twice, for books and for periodicals, against a freshly seeded database and a
// real, active desk window. Scans are typed into the focused widget, so a desk that leaves the
// focus in the wrong place fails the test. Checks then read the labels and lists on the window,
// the recorded messages and the tables. Modal dialogs block the call that opens them, so a test
// must set onModal before the step that opens a picker, and clear it when the handler refers to
// locals about to go.
class DeskScanningTest : public DeskSeeds<zorvik_test::WindowFixture>, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DeskSeeds::SetUp();
        addCategory();
        addReader(QStringLiteral("DZ0001"), QStringLiteral("赵一"));
        addReader(QStringLiteral("DZ0002"), QStringLiteral("钱二"));
        // X1 and X2 are free and share the pyjm value 'S', so a lookup of "S" fits both and has to
        // ask which is meant.
        for (const char* n : {"X1", "X2"})
            exec(QStringLiteral("INSERT INTO %1 (%2, %3, pyjm, %4, zt, jccs) VALUES (:n, '书', 'S', 9, '在馆', 0)")
                     .arg(t().items, t().number, t().title, t().price),
                 {{QStringLiteral("n"), QString::fromLatin1(n)}});
        // Both loans of DZ0001 fall due five days from now, so neither is overdue unless a test
        // moves its date.
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L1"), 5);
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L2"), 5);
    }
    void TearDown() override
    {
        // The window is destroyed before the flags are reset and the fixture is taken down, so no
        // desk outlives what it was opened on.
        window.reset();
        clearReaderSelectFlags();
        clearReaderPickFlags();
        // These flags are globals and would otherwise carry over into the next test's loss form.
        BookLostPrefilled = QikanLostPrefilled = false;
        DeskSeeds::TearDown();
    }
    bool book() const { return GetParam(); }
    const ItemTables& t() const { return book() ? bookTables() : qikanTables(); }

    // The fixture owns the window and the returned pointer only borrows it: the next open() or
    // window.reset() destroys the desk and leaves earlier pointers dangling. Messages raised while
    // opening are dropped, so tests count only what their own steps cause.
    template <class W>
    W* open(W* w)
    {
        window.reset(w);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        messages.clear();
        return w;
    }
    // Keys as the scanner sends them, each into the widget focused at that
    // moment, then Enter.
    void scan(const QString& number)
    {
        // Without an active window there is no focus widget, and the scan would have nowhere to
        // go.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // A failure inside the scan then names the widget that had the focus when it began.
        SCOPED_TRACE(focus->objectName().toStdString());
        zorvik_test::scan(number);
    }
    // The label is found by object name, so the same check serves every desk and the loss form.
    QString shownReader() const { return window->findChild<QLabel*>(QStringLiteral("Lbldzbh"))->text(); }
    int rows() const { return window->findChild<QTreeWidget*>(QStringLiteral("LV1"))->topLevelItemCount(); }
    QString kindName() const { return t().kindName; }

    LendingDesk* lendingDesk()
    {
        return open<LendingDesk>(book() ? static_cast<LendingDesk*>(new Tfrmlentbook) : new Tfrmlentqikan);
    }
    // The prefilled flag of the kind is cleared before the form is built, so it starts without a
    // reader or item handed over from elsewhere.
    LossForm* lossForm()
    {
        *(book() ? &BookLostPrefilled : &QikanLostPrefilled) = false;
        return open<LossForm>(book() ? static_cast<LossForm*>(new Tfrmbooklost) : new Tfrmqikanlost);
    }
    // The window active again after a modal picker, as the desktop makes it.
    void backToWindow()
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // A mouse click on a row of a list or grid, which gives it the focus.
    static void clickRow(QAbstractItemView* view, const QModelIndex& index)
    {
        // The click goes to the viewport because visualRect() is in viewport coordinates and the
        // view receives its mouse events there.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        EXPECT_EQ(QApplication::focusWidget(), view);
    }
    static void clickRow(QTreeWidget* list, int row) { clickRow(list, list->model()->index(row, 1)); }
    // The picker that opens next is answered by scans: every number but the
    // last is missing from it, chooses nothing and is said so; the last one
    // is there and closes the picker.
    void answerByScans(const QStringList& numbers, const QString& noun)
    {
        // The lists are captured by value: the handler runs later, when a picker opens, after this
        // function has returned.
        onModal = [this, numbers, noun](QDialog* d) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            // The reader search window needs a click on its grid first; the other pickers are
            // expected to open with their list already focused, which the next assertion checks.
            if (auto* search = qobject_cast<Tfrmreadersearch_select*>(d))
                clickRow(search->grid()->view(), search->grid()->model()->index(0, 1));
            ASSERT_TRUE(qobject_cast<QAbstractItemView*>(QApplication::focusWidget())) << d->objectName().toStdString();
            for (int i = 0; i < numbers.size(); ++i) {
                SCOPED_TRACE(numbers[i].toStdString());
                // Cleared for each number, so the message compared below belongs to this scan
                // alone.
                messages.clear();
                scan(numbers[i]);
                const bool last = i == numbers.size() - 1;
                // A number that is not listed must leave the picker open, and only the last one
                // may close it. With "X10" and "X2", the picker is visible after the first scan
                // and gone after the second.
                EXPECT_EQ(d->isVisible(), !last);
                if (!last)
                    EXPECT_EQ(takeMessages(), QStringList{ExactNumberKeys::missingText(numbers[i], noun)});
            }
            // If the last scan failed to close the picker, it would otherwise stay open and hold
            // up the step that opened it.
            d->reject();
        };
    }
    void expectFocusedAndSelected(QLineEdit* field)
    {
        // The window's own focus widget is asked for, because QApplication::focusWidget() is null
        // while the window is not active.
        EXPECT_EQ(window->focusWidget(), field) << (window->focusWidget() ? window->focusWidget()->objectName().toStdString() : "");
        // With the whole text selected, the first key of the next scan replaces the old key
        // instead of being added to it.
        EXPECT_EQ(field->selectedText(), field->text());
    }

    // A new return desk of the kind over fresh loans: L1 and L2 of DZ0001 on
    // time, its L3 three days and M1 of DZ0002 two days overdue at 0.50 a day.
    ReturnDesk* openReturnDesk()
    {
        // The old desk goes before its loans are deleted. Tests call this several times, so
        // everything a previous round returned, fined or added is wiped and seeded again; only X1
        // and X2 are kept.
        window.reset();
        exec(QStringLiteral("DELETE FROM %1").arg(t().loans));
        exec(QStringLiteral("DELETE FROM %1 WHERE %2 <> 'X1' AND %2 <> 'X2'").arg(t().items, t().number));
        exec(QStringLiteral("DELETE FROM fakuan"));
        // With this rate L3 and M1 carry a fine, while L1 and L2, being on time, do not.
        setRate(book(), QStringLiteral("0.50"));
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L1"), 5);
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L2"), 5);
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L3"), -3);
        lend(book(), QStringLiteral("DZ0002"), QStringLiteral("M1"), -2);
        return open<ReturnDesk>(book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan);
    }
    QStringList stillLent() { return lentNumbers(book()); }
    // Gives one reader:item:way entry for each fine, joined by commas. With no fines group_concat
    // yields NULL, which the tests compare with an empty string.
    QString fineWays() { return text(QStringLiteral("SELECT group_concat(dzbh || ':' || zlid || ':' || fjzf) FROM fakuan")); }
    void chooseWay(ReturnDesk* desk, const QString& way)
    {
        desk->Cmbzffs->setCurrentText(way);
        desk->itemField->setFocus(); // back where scans go
    }
    // True if a question was among the recorded messages since they were last cleared, whatever
    // else was shown.
    bool asked() const
    {
        for (const MessageRecord& m : messages)
            if (m.icon == QMessageBox::Question)
                return true;
        return false;
    }

    // Owns the desk or form under test; the helpers above look up their labels and lists in it.
    std::unique_ptr<QWidget> window;
};

TEST_P(DeskScanningTest, LendingDeskTakesScansAfterOpeningAndEveryStep)
{
    LendingDesk* desk = open<LendingDesk>(book() ? static_cast<LendingDesk*>(new Tfrmlentbook) : new Tfrmlentqikan);
    scan(QStringLiteral("DZ0001"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0001"));
    scan(QStringLiteral("X1"));
    scan(QStringLiteral("X2"));
    EXPECT_EQ(rows(), 2);
    desk->BtnLent->click();
    // The two seeded loans plus X1 and X2 make four.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE dzbh = 'DZ0001'").arg(t().loans)), 4);
    // Nothing is clicked between the lending and this scan, so the desk itself must have put the
    // focus back where a reader number is taken.
    scan(QStringLiteral("DZ0002"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0002"));
    // The success message is allowed but not required; any other last message fails and is
    // printed.
    EXPECT_TRUE(messages.isEmpty() || messages.last().text == desk->kind().success) << takeMessages().join(u'|').toStdString();
}

TEST_P(DeskScanningTest, ReturnDeskTakesScansAfterOpeningAndAReturn)
{
    ReturnDesk* desk = open<ReturnDesk>(book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan);
    scan(QStringLiteral("DZ0001"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0001"));
    EXPECT_EQ(desk->LV1->loanRowCount(), 2);
    // Unticking the second row, L2, leaves only L1 to be returned, so one loan is still open
    // afterwards.
    desk->LV1->setChecked(1, false);
    desk->returnButton->click();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '未还'").arg(t().loans, t().loanStatus)), 1);
    scan(QStringLiteral("DZ0001"));
    EXPECT_EQ(desk->LV1->loanRowCount(), 1);

    // A click into the item field, and the scanned item finds its reader.
    desk->BtnClearReaderInfo->click();
    QTest::mouseClick(desk->itemField, Qt::LeftButton);
    scan(QStringLiteral("L2"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0001"));
}

TEST_P(DeskScanningTest, RenewalDeskTakesScansAfterOpeningAndARenewal)
{
    RenewalDesk* desk = open<RenewalDesk>(book() ? static_cast<RenewalDesk*>(new Tfrmxujiebook) : new Tfrmxujieqikan);
    scan(QStringLiteral("DZ0001"));
    EXPECT_EQ(desk->LV1->loanRowCount(), 2);
    // Renewed loans stay on loan, so the second lookup must list the same two rows again.
    desk->renewButton->click();
    scan(QStringLiteral("DZ0001"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0001"));
    EXPECT_EQ(desk->LV1->loanRowCount(), 2);
}

// A renewal that would move no due date is not done: the loans are decided
// one by one, and with none to move nothing is asked or written.
TEST_P(DeskScanningTest, RenewalDeskRenewsOnlyLoansWhoseDueDateMoves)
{
    // L2 is already due in 40 days and a renewal would give 30, so it must be left out, while L1
    // moves from 5 days to 30.
    exec(QStringLiteral("UPDATE %1 SET yhrq = :d WHERE %2 = 'L2'").arg(t().loans, t().number),
         {{QStringLiteral("d"), date(40)}});
    RenewalDesk* desk = open<RenewalDesk>(book() ? static_cast<RenewalDesk*>(new Tfrmxujiebook) : new Tfrmxujieqikan);
    const RenewalKind& k = desk->kind();
    scan(QStringLiteral("DZ0001"));
    // Both loans are ticked; it is the desk, not the operator, that leaves L2 out.
    ASSERT_EQ(desk->LV1->checkedRows(), (QVector<int>{0, 1}));
    desk->renewButton->click();
    // One question and one result are expected, in that order.
    ASSERT_EQ(messages.size(), 2) << takeMessages().join(u'|').toStdString();
    // The question counts both ticked loans, names the new date, and says that one of them will
    // not be renewed.
    EXPECT_EQ(messages[0].text, k.question + QStringLiteral("2本）？\r\r续借后应还日期为") + date(30) +
                                    QStringLiteral("。\r其中1本的应还日期不早于此，不续借。"));
    EXPECT_EQ(messages[1].text, k.success + QStringLiteral("\r\r以下") + k.itemWord +
                                    QStringLiteral("续借不会推后应还日期，未续借：\r《名L2》应还日期为") + date(40));
    EXPECT_EQ(messages[1].title, QStringLiteral("岚舟图书管理系统"));
    messages.clear();
    // Puts the due date, the renewal date ('-' if none) and the item's jccs count into one string,
    // so a single comparison covers all three.
    const auto loan = [this](const char* number) {
        return text(QStringLiteral("SELECT yhrq || '/' || coalesce(xjrq, '-') || '/' || (SELECT jccs FROM %1 WHERE %2 = :n)"
                                   " FROM %3 WHERE %2 = :n")
                        .arg(t().items, t().number, t().loans),
                    {{QStringLiteral("n"), QString::fromLatin1(number)}});
    };
    // L1 has the new due date, today as its renewal date, and a count raised to 5. L2 keeps its
    // date and its count of 4, and has no renewal date.
    EXPECT_EQ(loan("L1"), date(30) + u'/' + date(0) + QStringLiteral("/5"));
    EXPECT_EQ(loan("L2"), date(40) + QStringLiteral("/-/4"));
    // Two loans were ticked, but the reader's total goes up by one only, for L1.
    EXPECT_EQ(text(QStringLiteral("SELECT ljjs FROM reader WHERE dzbh = 'DZ0001'")), QStringLiteral("21"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM readerlent_tj")), 1);

    // Again at once: neither date would move. No question, nothing written.
    scan(QStringLiteral("DZ0001"));
    // Ticks every row explicitly, so the check does not depend on what the lookup ticks by itself.
    desk->LV1->pop_select_all->trigger();
    // Taken just before the click, to prove that a refused renewal writes nothing at all.
    const QString before = snapshot();
    desk->renewButton->click();
    // A single message means no question came first; the icon check below confirms that it only
    // informs.
    ASSERT_EQ(messages.size(), 1) << takeMessages().join(u'|').toStdString();
    EXPECT_EQ(messages[0].text, QStringLiteral("所选") + k.itemWord +
                                    QStringLiteral("续借不会推后应还日期，未办理续借！\r\r《名L1》应还日期为") + date(30) +
                                    QStringLiteral("\r《名L2》应还日期为") + date(40));
    EXPECT_EQ(messages[0].title, QStringLiteral("提醒"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(snapshot(), before);
}

// After a renewal or a return the reader stays shown, with the counts the
// database now holds: the total loans a renewal raised, the overdue count an
// overdue return raised.
TEST_P(DeskScanningTest, ReaderPanelShowsTheStoredCountsAfterAChange)
{
    // At a zero rate the overdue return below needs no way of paying, so one click completes it.
    setRate(book(), QStringLiteral("0"));
    // L1 becomes three days overdue, so that returning it raises the reader's overdue count.
    exec(QStringLiteral("UPDATE %1 SET yhrq = :d WHERE %2 = 'L1'").arg(t().loans, t().number),
         {{QStringLiteral("d"), date(-3)}});
    // The change is the step under test, and the last two fields are the values expected
    // afterwards, both on the panel and in the reader table.
    struct Case {
        const char* desk;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> change;
        const char* ljjs;
        const char* cqcs;
    };
    // The order matters, as both cases work on the same database. The renewal raises ljjs to 21
    // and leaves cqcs at 1; the return that follows keeps 21 and raises cqcs to 2 through the
    // overdue L1.
    const QList<Case> cases = {
        {"renewal", [this]() -> QWidget* { return book() ? static_cast<RenewalDesk*>(new Tfrmxujiebook) : new Tfrmxujieqikan; },
         [](QWidget* w) {
             auto* desk = static_cast<RenewalDesk*>(w);
             // Only L2 is renewed, so one loan is added to the total.
             desk->LV1->setChecked(0, false); // the overdue loan
             desk->renewButton->click();
         },
         "21", "1"},
        {"return", [this]() -> QWidget* { return book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan; },
         [](QWidget* w) { static_cast<ReturnDesk*>(w)->returnButton->click(); }, "21", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desk);
        open(c.make());
        scan(QStringLiteral("DZ0001"));
        ASSERT_EQ(shownReader(), QStringLiteral("DZ0001"));
        c.change(window.get());
        // The reader must still be on the panel without another scan, since the labels are read
        // next.
        EXPECT_EQ(shownReader(), QStringLiteral("DZ0001"));
        const auto shown = [this](const char* label) { return window->findChild<QLabel*>(QLatin1String(label))->text(); };
        // Both labels are compared as one list, so a failure shows the two values together.
        EXPECT_EQ(QStringList({shown("Lblljjs"), shown("Lblcqcs")}), QStringList({c.ljjs, c.cqcs}));
        EXPECT_EQ(text(QStringLiteral("SELECT ljjs || '/' || cqcs FROM reader WHERE dzbh = 'DZ0001'")),
                  QString::fromLatin1(c.ljjs) + u'/' + QString::fromLatin1(c.cqcs));
    }
}

TEST_P(DeskScanningTest, LossFormTakesAReaderAndThenAnItem)
{
    *(book() ? &BookLostPrefilled : &QikanLostPrefilled) = false;
    open<LossForm>(book() ? static_cast<LossForm*>(new Tfrmbooklost) : new Tfrmqikanlost);
    scan(QStringLiteral("DZ0001"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0001"));
    // The second scan goes in without a click, so the form must have moved the focus on from the
    // reader to the item.
    scan(QStringLiteral("L2"));
    EXPECT_EQ(window->findChild<QLabel*>(book() ? QStringLiteral("Lbltsbh") : QStringLiteral("Lblqkbh"))->text(),
              QStringLiteral("L2"));
}

// The due date, and on the return desk the overdue days and fine, show
// without scrolling at the desks' default sizes.
TEST_P(DeskScanningTest, DueDatesShowAtTheDefaultSize)
{
    // Finds the column by the start of its caption and checks that both its edges lie inside the
    // viewport. A caption that matches no column is a failure, so a renamed header cannot pass
    // unnoticed.
    const auto shows = [](QTreeWidget* list, const QString& caption) {
        SCOPED_TRACE(caption.toStdString());
        for (int c = 0; c < list->columnCount(); ++c)
            if (list->headerItem()->text(c).startsWith(caption)) {
                EXPECT_GE(list->header()->sectionViewportPosition(c), 0);
                EXPECT_LE(list->header()->sectionViewportPosition(c) + list->columnWidth(c), list->viewport()->width());
                return;
            }
        ADD_FAILURE() << "no column";
    };
    open<LendingDesk>(book() ? static_cast<LendingDesk*>(new Tfrmlentbook) : new Tfrmlentqikan);
    scan(QStringLiteral("DZ0001"));
    // The lending desk's list is filled by scanning items, so X1 is scanned to give it a row.
    scan(QStringLiteral("X1"));
    shows(window->findChild<QTreeWidget*>(QStringLiteral("LV1")), QStringLiteral("应还日期"));

    open<ReturnDesk>(book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan);
    scan(QStringLiteral("DZ0001"));
    for (const QString& caption : {QStringLiteral("应还日期"), QStringLiteral("超期天数"), QStringLiteral("超期罚款")})
        shows(window->findChild<QTreeWidget*>(QStringLiteral("LV1")), caption);

    open<RenewalDesk>(book() ? static_cast<RenewalDesk*>(new Tfrmxujiebook) : new Tfrmxujieqikan);
    scan(QStringLiteral("DZ0001"));
    shows(window->findChild<QTreeWidget*>(QStringLiteral("LV1")), QStringLiteral("应还日期"));
}

// What no scanner sends: a NUL must not match every item or loan, and a
// flood of text (in UTF-8 past the engine's pattern limit) is cut to a key's
// length instead of reaching the engine.
TEST_P(DeskScanningTest, OddKeysFindNothingAndSayItInChinese)
{
    // 100,000 characters of three bytes each make 300,000 bytes in UTF-8.
    const QString flood(100000, QChar(0x4e66));
    const QString nul(QChar(0));
    int modals = 0;
    // No lookup here may open a picker. One that does is counted and closed at once, so the test
    // fails at the end instead of hanging.
    onModal = [&modals](QDialog* d) {
        ++modals;
        d->reject();
    };
    // The text goes through the clipboard and Ctrl+V, so the field's own handling of pasted text
    // is exercised. Length and NUL are checked before Enter, which shows that the field cleaned
    // the key before any lookup.
    const auto paste = [](QLineEdit* field, const QString& key) {
        QApplication::clipboard()->setText(key);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_LE(field->text().size(), LookupField::maxKeyLength());
        EXPECT_FALSE(field->text().contains(QChar(0)));
        QTest::keyClick(field, Qt::Key_Return);
    };

    LendingDesk* lending = open<LendingDesk>(book() ? static_cast<LendingDesk*>(new Tfrmlentbook) : new Tfrmlentqikan);
    scan(QStringLiteral("DZ0001"));
    for (const QString& key : {nul, flood}) {
        messages.clear();
        paste(lending->Edtsearchitem, key);
        // A NUL treated as an empty pattern would match items and put one into the list.
        EXPECT_EQ(rows(), 0);
        const QStringList shown = takeMessages();
        ASSERT_EQ(shown.size(), 1);
        // Either text will do: a key may be empty once it is cleaned, or may simply match no item.
        EXPECT_TRUE(shown.first() == lending->kind().notFound || shown.first() == lending->kind().emptyKey)
            << shown.first().toStdString();
    }

    ReturnDesk* giveBack = open<ReturnDesk>(book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan);
    for (const QString& key : {nul, flood}) {
        messages.clear();
        paste(giveBack->itemField, key);
        // An item lookup that matched a loan would show that loan's reader, so the label must stay
        // empty.
        EXPECT_EQ(shownReader(), QString());
        // The desk may also stay silent; if it does speak, only this message is accepted.
        for (const QString& m : takeMessages())
            EXPECT_EQ(m, giveBack->kind().itemNotLent);
    }
    EXPECT_EQ(modals, 0);

    // A key handed over from elsewhere is cleaned the same way.
    EXPECT_EQ(lookupKeyText(QStringLiteral(" D\tZ") + nul + QStringLiteral("0001 ")), QStringLiteral("DZ0001"));
    EXPECT_EQ(lookupKeyText(flood).size(), LookupField::maxKeyLength());
}

// In every picker a scanned number chooses only the row of exactly that
// number; one that is not listed chooses nothing (type-ahead would stop on
// the row whose number begins like it) and the window says so.
TEST_P(DeskScanningTest, PickersChooseOnlyTheRowOfExactlyTheScannedNumber)
{
    // "ZS" is one reader's number and another's initials.
    addReader(QStringLiteral("ZS"), QStringLiteral("周四"));
    addReader(QStringLiteral("DZ0003"), QStringLiteral("张三"), QStringLiteral("ZS"));
    // A case opens its window and picker, is answered by the scans in order, and then reads back
    // what was chosen. The noun is the word expected in the message about a missing number.
    struct Case {
        const char* name;
        std::function<void()> open; // the window, then the picker
        QStringList scans;
        QString noun;
        std::function<QString()> chosen;
    };
    // The reader is scanned first, so that an item chosen in the picker can be entered in the
    // lending list.
    const auto lending = [this] {
        lendingDesk();
        scan(QStringLiteral("DZ0001"));
        return static_cast<LendingDesk*>(window.get());
    };
    // Column 0 of the lending list holds the item number.
    const auto listed = [this] { return window->findChild<QTreeWidget*>(QStringLiteral("LV1"))->topLevelItem(0)->text(0); };
    const Case cases[] = {
        {"item search grid at the lending desk", [&] { QTest::mouseClick(lending()->BtnItemInfo, Qt::LeftButton); },
         {QStringLiteral("X10"), QStringLiteral("X2")}, kindName(), listed},
        {"item search grid at the loss form", [&] { QTest::mouseClick(lossForm()->BtnItemInfo, Qt::LeftButton); },
         {QStringLiteral("X10"), QStringLiteral("X2")}, kindName(),
         [&] { return window->findChild<QLabel*>(book() ? QStringLiteral("Lbltsbh") : QStringLiteral("Lblqkbh"))->text(); }},
        {"item pick list", [&] {
             lending();
             // Both X1 and X2 have 'S' as their pyjm, so the lookup opens the pick list. This call
             // comes back only after the picker has closed.
             scan(QStringLiteral("S"));
         },
         {QStringLiteral("X3"), QStringLiteral("X"), QStringLiteral("X2")}, kindName(), listed},
        {"reader search grid", [&] { QTest::mouseClick(lendingDesk()->BtnSearchReader, Qt::LeftButton); },
         {QStringLiteral("DZ000"), QStringLiteral("DZ00011"), QStringLiteral("DZ0002")}, QStringLiteral("读者"),
         [&] { return shownReader(); }},
        {"reader pick list", [&] {
             lendingDesk();
             // The key fits ZS by number and DZ0003 by initials, so the desk has to ask.
             scan(QStringLiteral("ZS"));
         },
         {QStringLiteral("DZ000"), QStringLiteral("Z"), QStringLiteral("DZ0003")}, QStringLiteral("读者"), [&] { return shownReader(); }},
        {"loan chooser at the return desk", [&] {
             // Starts from fresh loans, then lends two copies with the same code to different
             // readers, so that scanning the code cannot settle on one loan.
             ReturnDesk* desk = openReturnDesk();
             lend(book(), QStringLiteral("DZ0001"), QStringLiteral("N1"), 5, QStringLiteral("978-9"));
             lend(book(), QStringLiteral("DZ0002"), QStringLiteral("N2"), 5, QStringLiteral("978-9"));
             // The new desk starts in the reader field, while the shared code belongs in the item
             // field.
             desk->itemField->setFocus();
             scan(QStringLiteral("978-9"));
         },
         {QStringLiteral("N"), QStringLiteral("N22"), QStringLiteral("N2")}, kindName(), [&] {
             // The copy of that title the reader now shown has out.
             return text(QStringLiteral("SELECT l.%1 FROM %2 l JOIN %3 i ON i.%1 = l.%1 WHERE l.dzbh = :r AND i.%4 = '978-9'")
                             .arg(t().number, t().loans, t().items, t().isbn),
                         {{QStringLiteral("r"), shownReader()}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer must be in place before the picker opens, because opening it blocks until it
        // is closed.
        answerByScans(c.scans, c.noun);
        c.open();
        // Cleared so that a later dialog is not answered with this case's numbers.
        onModal = {};
        EXPECT_EQ(c.chosen(), c.scans.last());
    }
}

// Enter with nothing typed still takes the row the operator moved to.
TEST_P(DeskScanningTest, EnterOnARowChosenByHandStillTakesIt)
{
    lendingDesk();
    scan(QStringLiteral("DZ0001"));
    onModal = [this](QDialog* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        auto* grid = d->findChild<DataGrid*>(QStringLiteral("DBGridEh1"));
        int row = 0;
        // The row is searched for because the grid's order is not taken for granted; the loop
        // relies on X2 having been seeded.
        while (grid->value(row, t().number).toString() != QStringLiteral("X2"))
            ++row;
        clickRow(grid->view(), grid->model()->index(row, 1));
        // Enter goes in with no digits before it, so the grid has no typed number to match and
        // must use the current row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    QTest::mouseClick(static_cast<LendingDesk*>(window.get())->BtnItemInfo, Qt::LeftButton);
    // One row, holding X2, shows that the picker passed on the clicked row and not the first one.
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(window->findChild<QTreeWidget*>(QStringLiteral("LV1"))->topLevelItem(0)->text(0), QStringLiteral("X2"));
}

// Enter in a picker's search field runs its search.
TEST_P(DeskScanningTest, EnterInAPickersSearchFieldSearches)
{
    // Opens a picker, types a key into its search field and returns the number of rows then
    // listed, or -1 if no picker opened or the handler stopped early.
    const auto searchBy = [this](QPushButton* opener, const char* field, const QString& key) {
        int listed = -1;
        onModal = [&](QDialog* d) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            QTest::mouseClick(d->findChild<QLineEdit*>(QLatin1String(field)), Qt::LeftButton);
            scan(key);
            // Enter must run the search without also accepting or closing the dialog.
            EXPECT_TRUE(d->isVisible());
            listed = d->findChild<DataGrid*>(QStringLiteral("DBGridEh1"))->rowCount();
        };
        QTest::mouseClick(opener, Qt::LeftButton);
        // The handler refers to locals of this call, so it must not outlive it.
        onModal = {};
        backToWindow();
        return listed;
    };
    LendingDesk* desk = lendingDesk();
    scan(QStringLiteral("DZ0001"));
    // X1 and X2 are both there to be found, so a count of one shows that the search did narrow the
    // list.
    EXPECT_EQ(searchBy(desk->BtnItemInfo, "Edtsearch_str", QStringLiteral("X2")), 1);
    EXPECT_EQ(searchBy(desk->BtnSearchReader, "Edtdzbh", QStringLiteral("DZ0002")), 1);
    EXPECT_TRUE(messages.isEmpty()) << takeMessages().join(u'|').toStdString();
}

// A picker closed without a choice leaves the focus in the lookup field it
// serves, text selected, not on the button that opened it: the next scan
// goes into the field and its Enter does not open the picker again.
TEST_P(DeskScanningTest, APickerClosedGivesTheFocusBackToTheLookupField)
{
    // Button and field are object names: the picker opened by the button must give the focus back
    // to that field.
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
        const char* button;
        const char* field;
    };
    // With a reader already shown, the item button can be used as well as the reader button.
    const auto lending = [this] {
        QWidget* w = lendingDesk();
        scan(QStringLiteral("DZ0001"));
        return w;
    };
    // The item field and its button are named differently on the book and the periodical windows.
    const char* itemField = book() ? "Edtsearchbookid" : "Edtsearchqikanid";
    const char* itemButton = book() ? "BtnBookInfo" : "BtnQikanInfo";
    const Case cases[] = {
        {"lending desk, items", lending, itemButton, itemField},
        {"lending desk, readers", lending, "BtnSearchReader", "Edtdzbh"},
        {"loss form, items", [this] { return lossForm(); }, itemButton, itemField},
        {"loss form, readers", [this] { return lossForm(); }, "BtnSearchReader", "Edtdzbh"},
        {"renewal desk", [this] { return open<RenewalDesk>(book() ? static_cast<RenewalDesk*>(new Tfrmxujiebook) : new Tfrmxujieqikan); },
         "BtnSearchReader", "Edtdzbh"},
        {"return desk", [this] { return open<ReturnDesk>(book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan); },
         "BtnSearchReader", "Edtdzbh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = c.open();
        auto* button = w->findChild<QPushButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        // Counts the pickers opened in this case, first by the click and then, if the focus is
        // wrong, by the scan's Enter.
        int opened = 0;
        onModal = [&opened](QDialog* d) {
            ++opened;
            d->reject();
        };
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(opened, 1);
        backToWindow();
        expectFocusedAndSelected(w->findChild<QLineEdit*>(QLatin1String(c.field)));
        scan(QStringLiteral("DZ0002"));
        // Had the focus stayed on the button, the Enter of the scan could have pressed it and
        // opened the picker a second time.
        EXPECT_EQ(opened, 1);
        // The handler refers to this round's counter, which goes at the end of the loop body.
        onModal = {};
    }
}

// Keys that reach a desk's list (after a click on a row, or where the desk
// puts the focus on the list) are looked up as if scanned into its field.
TEST_P(DeskScanningTest, ScansIntoADesksListAreLookedUp)
{
    // A loan for the second reader, so that a lookup from a list can change the reader shown.
    lend(book(), QStringLiteral("DZ0002"), QStringLiteral("L3"), 5);

    LendingDesk* lending = lendingDesk();
    scan(QStringLiteral("DZ0001"));
    scan(QStringLiteral("X1"));
    // The click moves the focus to the list, so the next scan starts there and not in the item
    // field.
    clickRow(lending->LV1, 0);
    scan(QStringLiteral("X2"));
    EXPECT_EQ(rows(), 2);
    // The keys must end up in the item field, which keeps the focus and is ready for the next
    // scan.
    expectFocusedAndSelected(lending->Edtsearchitem);
    // The space bar stays with the list, where it ticks.
    clickRow(lending->LV1, 1);
    QTest::keyClick(lending->LV1, Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), lending->LV1);
    // The field shows its prompt, so the space was not passed on to it as the start of a key.
    EXPECT_EQ(lending->Edtsearchitem->text(), LookupField::promptText());

    RenewalDesk* renewal = open<RenewalDesk>(book() ? static_cast<RenewalDesk*>(new Tfrmxujiebook) : new Tfrmxujieqikan);
    scan(QStringLiteral("DZ0001"));
    // No click is needed on this desk: after a lookup it puts the focus on the list itself.
    ASSERT_EQ(QApplication::focusWidget(), renewal->LV1);
    scan(QStringLiteral("DZ0002"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0002"));
    EXPECT_EQ(renewal->LV1->loanRowCount(), 1);

    ReturnDesk* giveBack = open<ReturnDesk>(book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan);
    scan(QStringLiteral("DZ0001"));
    clickRow(giveBack->LV1, 0);
    scan(QStringLiteral("L3"));
    // L3 is on loan to DZ0002, so the change of reader proves that the keys typed over the list
    // were looked up as an item.
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0002"));
}


// The reader brings back some of the books: each one scanned is the one
// returned, also when it brings its reader; a reader scanned alone still
// returns everything listed.
TEST_P(DeskScanningTest, ReturnDeskReturnsTheScannedItems)
{
    // Scans are made in order on a fresh desk, then the return is started by Alt+H or by a click.
    // The other two fields are the loans that must be gone and the fines that must be recorded.
    // The cases include an item scanned twice, an item that brings its reader, and a reader alone:
    // DZ0001 followed by L2 returns L2 only, while DZ0001 by itself returns L1, L2 and L3.
    struct Case {
        QStringList scans;
        bool altH;
        QStringList returned;
        QString fines;
    } cases[] = {
        {{"DZ0001", "L2"}, false, {"L2"}, {}},
        {{"DZ0001", "L3", "L3"}, true, {"L3"}, "DZ0001:L3:现金支付"},
        {{"L1", "L3"}, true, {"L1", "L3"}, "DZ0001:L3:现金支付"},
        {{"DZ0001", "L1", "L3", "L1"}, false, {"L1", "L3"}, "DZ0001:L3:现金支付"},
        {{"DZ0001"}, false, {"L1", "L2", "L3"}, "DZ0001:L3:现金支付"},
        {{"L2"}, true, {"L2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.scans.join(u' ') + (c.altH ? QStringLiteral(" Alt+H") : QStringLiteral(" click"))).toStdString());
        ReturnDesk* desk = openReturnDesk();
        // The desk opens in the reader field, so a case that begins with an item has to click into
        // the item field first.
        if (c.scans.first().startsWith(u'L'))
            QTest::mouseClick(desk->itemField, Qt::LeftButton);
        for (const QString& s : c.scans)
            scan(s);
        // The next item can be scanned without a click, whichever kind of number came last.
        EXPECT_EQ(QApplication::focusWidget(), desk->itemField);
        EXPECT_EQ(desk->itemField->selectedText(), desk->itemField->text());
        // Only L3 is overdue, so only returns that include it need a way of paying.
        if (c.returned.contains(QStringLiteral("L3")))
            chooseWay(desk, QStringLiteral("现金支付"));
        if (c.altH) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
            // The shortcut may take effect only after further event processing, so the test waits
            // for the first message.
            EXPECT_TRUE(QTest::qWaitFor([this] { return !messages.isEmpty(); }));
        } else {
            QTest::mouseClick(desk->returnButton, Qt::LeftButton);
        }
        // A focused return button would be pressed by the Enter of the next scan.
        EXPECT_EQ(QApplication::focusWidget() == desk->returnButton, false);
        // Starts from all four loans and takes out the returned ones, so M1 of the other reader
        // must survive every case.
        QStringList kept{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"), QStringLiteral("M1")};
        for (const QString& r : c.returned)
            kept.removeAll(r);
        EXPECT_EQ(stillLent(), kept) << takeMessages().join(u'|').toStdString();
        EXPECT_EQ(fineWays(), c.fines);
    }
}

// Whatever a scanner sends after a lookup, and while the return's question
// is open, returns nothing.
TEST_P(DeskScanningTest, StrayScansAtTheReturnDeskReturnNothing)
{
    // One desk serves the whole test, and the snapshot taken here is compared after each round and
    // again at the end.
    ReturnDesk* desk = openReturnDesk();
    const QString before = snapshot();
    for (const QString& first : {QStringLiteral("DZ0001"), QStringLiteral("L3")}) {
        SCOPED_TRACE(first.toStdString());
        desk->BtnClearReaderInfo->click();
        desk->Cmbzffs->setCurrentText(QStringLiteral("现金支付")); // a way left from before
        // Clearing the reader does not settle where the focus is, so the field that fits the first
        // number is clicked.
        QTest::mouseClick(first.startsWith(u'L') ? desk->itemField : desk->Edtdzbh, Qt::LeftButton);
        scan(first);
        // DZ0001 and its item L3 both lead to the same reader, who has three loans.
        ASSERT_EQ(desk->LV1->loanRowCount(), 3);
        // An empty scan is Enter alone, which must not set off the return even with a way of
        // paying already chosen.
        scan(QString());
        scan(QStringLiteral("DZ0001"));
        scan(QString());
        EXPECT_FALSE(asked()) << takeMessages().join(u'|').toStdString();
        EXPECT_EQ(snapshot(), before);
    }

    // The question on the screen, and scans arrive: none answers it.
    chooseWay(desk, QStringLiteral("从押金里扣"));
    messages.clear();
    // With the hook removed a real message box appears, which is needed to see how it takes the
    // keys.
    setMessageHook({});
    bool stayed = false;
    QString question;
    QTimer poll;
    bool scanned = false;
    // The click on the return button blocks while the box is open, so the scans are sent from a
    // timer that runs inside the box's own event loop.
    QObject::connect(&poll, &QTimer::timeout, desk, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the scans, which may process events and would otherwise run this handler
        // again.
        poll.stop();
        question = box->text();
        box->activateWindow(); // as the window manager does
        if (box->icon() == QMessageBox::Question
            && QTest::qWaitFor([box] { return QApplication::activeWindow() == box; })) {
            // The strays include the letters Y and N, a space and a lone Enter, all of which can
            // press a button in a message box.
            for (const QString& stray : {QStringLiteral("L1"), QStringLiteral("Y7"), QStringLiteral("N8 9"), QString()})
                scan(stray);
            scanned = true;
        }
        stayed = box->isVisible();
        // The hook is back before the box is dismissed, so any message that follows is recorded
        // instead of opening another box that nobody answers.
        setMessageHook([this](const MessageRecord& r) {
            messages << r;
            return QMessageBox::Ok;
        });
        // Escape declines the question; it is sent only if the box is still there to receive it.
        if (stayed)
            QTest::keyClick(box, Qt::Key_Escape);
    });
    // An interval of zero fires whenever the event loop is idle, so the box is found soon after it
    // opens.
    poll.start(0);
    QTest::mouseClick(desk->returnButton, Qt::LeftButton);
    EXPECT_TRUE(question.contains(QStringLiteral("【3】本"))) << question.toStdString();
    // Guards against a test that passes because the box never became active and no key was sent.
    EXPECT_TRUE(scanned);
    EXPECT_TRUE(stayed);
    // Neither the strays nor the Escape may have returned a loan or written a fine.
    EXPECT_EQ(snapshot(), before) << takeMessages().join(u'|').toStdString();
}

// The way of paying is chosen for one reader: the next one starts without.
TEST_P(DeskScanningTest, ReturnDeskAsksEachReaderForTheWay)
{
    // The next reader can arrive by card or through an item, and both ways must drop the earlier
    // choice.
    for (const bool byItem : {false, true}) {
        SCOPED_TRACE(byItem ? "next reader by an item" : "next reader by the card");
        ReturnDesk* desk = openReturnDesk();
        scan(QStringLiteral("DZ0001"));
        chooseWay(desk, QStringLiteral("以后再罚"));
        // The same reader again keeps it.
        QTest::mouseClick(desk->Edtdzbh, Qt::LeftButton);
        scan(QStringLiteral("DZ0001"));
        EXPECT_EQ(desk->Cmbzffs->currentText(), QStringLiteral("以后再罚"));
        // L2 belongs to the reader already shown, so this lookup does not count as a new reader
        // either.
        scan(QStringLiteral("L2"));
        EXPECT_EQ(desk->Cmbzffs->currentText(), QStringLiteral("以后再罚"));

        QTest::mouseClick(byItem ? desk->itemField : desk->Edtdzbh, Qt::LeftButton);
        scan(byItem ? QStringLiteral("M1") : QStringLiteral("DZ0002"));
        ASSERT_EQ(shownReader(), QStringLiteral("DZ0002"));
        // An index of -1 means that nothing is selected.
        EXPECT_EQ(desk->Cmbzffs->currentIndex(), -1);
        messages.clear();
        desk->returnButton->click();
        // M1 is overdue, so the return is refused until a way is chosen, and no fine is recorded
        // meanwhile.
        ASSERT_EQ(takeMessages(), QStringList{kReturnWayNeeded});
        EXPECT_EQ(fineWays(), QString());
        chooseWay(desk, QStringLiteral("现金支付"));
        desk->returnButton->click();
        EXPECT_EQ(fineWays(), QStringLiteral("DZ0002:M1:现金支付"));
        // L2 was scanned for the earlier reader, yet it stays on loan: a scanned item does not
        // carry over to the next reader.
        EXPECT_EQ(stillLent(), (QStringList{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")}));
    }
}

// The parameter becomes a readable suffix of the test name; the two suffixes must differ, because
// test names have to be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, DeskScanningTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Book" : "Periodical"; });

} // namespace
