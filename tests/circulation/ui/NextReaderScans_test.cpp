// The next reader at the lending and renewal desks, and a loan that changed
// in another window at the return desks, as at the counter: inside the
// logged-in main window, every key sent as the scanner sends it into
// whatever has the focus, and the database read afterwards.
#include "circulation/DeskSeeds.h"
#include "circulation/Loss.h"
#include "circulation/ui/LendingDesk.h"
#include "circulation/ui/LoanDeskParts.h"
#include "circulation/ui/RenewalDesk.h"
#include "circulation/ui/ReturnDesk.h"
#include "readers/ReaderChoice.h"
#include "shared/ui/Messages.h"
#include "support/ui/MainWindowDesk.h"
#include "support/ui/ScannerKeys.h"
#include "support/ui/WindowFixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <iterator>
#include <string>
#include <tuple>

using namespace zorvik;
using zorvik_test::press;
using zorvik_test::scan;

namespace {

// The values index the name table in caseName, so a new desk has to be added at the same position
// in both, and to the Values list at the end of this suite.
enum class Desk { BookLending, PeriodicalLending, BookRenewal, PeriodicalRenewal };

// What came before the next reader's card.
struct Situation {
    // Becomes the second half of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    bool refusal;      // the previous step was refused: an item lent to someone
                       // else (lending), an overdue loan checked (renewal)
    bool limit;        // at lending, the previous reader was at the limit
    // Has to be a reader added in SetUp. cardName knows two cards, DZ0002 and the all-digit one,
    // and takes whatever is not DZ0002 for the latter.
    const char* card;  // the next reader's card
};
// The test parameter holds an index into this table and the range is taken from its size, so a new
// row runs at the four desks by itself: five rows make 20 cases. At the renewal desks the limit
// flag changes nothing but the previous reader's category; the step before the card is then the
// overdue refusal.
const Situation kSituations[] = {
    {"AfterALentItemsRefusal", true, false, "DZ0002"},
    {"AfterAListedItem", false, false, "DZ0002"},
    {"AfterTheLimitRefusal", true, true, "DZ0002"},
    {"AllDigitCardAfterAListedItem", false, false, "20230002"},
    {"AllDigitCardAfterARefusal", true, false, "20230002"},
};

// One case is a desk and a row of kSituations. SetUp seeds rows to match the pair, the small
// accessors translate it into table names, numbers and readers, and lendingDesk or renewalDesk
// plays the scans and then reads the database back.
class NextReaderScansTest : public zorvik_test::MainWindowDesk<DeskSeeds<zorvik_test::WindowFixture>>,
                            public testing::WithParamInterface<std::tuple<Desk, int>> {
protected:
    // The base set-up comes first because the rows need its database. The main window is opened
    // after the seeding, and whatever messages came up until then are dropped, so that a count of
    // messages in a test starts from zero.
    void SetUp() override
    {
        MainWindowDesk::SetUp();
        CurrentOperator = QStringLiteral("系统管理员");
        addCategory();
        // A category whose readers may borrow nothing more.
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, ts_xjts, qk_limit_bs, qk_limit_ts, "
                            "qk_xjts) VALUES ('满额', 0, 60, 30, 0, 15, 30)"));
        addReader(QStringLiteral("DZ0001"), QStringLiteral("赵一"), QStringLiteral("ZY"));
        addReader(QStringLiteral("DZ0002"), QStringLiteral("钱二"), QStringLiteral("QE"));
        addReader(QStringLiteral("20230002"), QStringLiteral("孙三"), QStringLiteral("SS"));
        addReader(QStringLiteral("DZ0003"), QStringLiteral("李四"), QStringLiteral("LS"));
        // Just the previous reader is moved into the full category. The next reader keeps a
        // category that allows borrowing, so the loan at the end of the case can go through.
        if (situation().limit)
            exec(QStringLiteral("UPDATE reader SET dzlb = '满额' WHERE dzbh = 'DZ0001'"));
        addItem(first());
        addItem(second());
        // Lent to somebody else.
        lend(book(), QStringLiteral("DZ0003"), lentElsewhere(), 20);
        // The last argument of lend is the due day counted from today. P1 is two days overdue when
        // a refusal is wanted and otherwise has five days left; N1 of the next reader can be
        // renewed in either case.
        if (renewal()) {
            lend(book(), QStringLiteral("DZ0001"), QStringLiteral("P1"), situation().refusal ? -2 : 5);
            lend(book(), card(), QStringLiteral("N1"), 5);
        }
        openMain();
        messages.clear();
    }
    // What these two calls clear is not held by the fixture, so it would outlast the case and
    // could reach the next one.
    void TearDown() override
    {
        clearReaderSelectFlags();
        clearReaderPickFlags();
        MainWindowDesk::TearDown();
    }

    Desk desk() const { return std::get<0>(GetParam()); }
    const Situation& situation() const { return kSituations[std::get<1>(GetParam())]; }
    bool book() const { return desk() == Desk::BookLending || desk() == Desk::BookRenewal; }
    bool renewal() const { return desk() == Desk::BookRenewal || desk() == Desk::PeriodicalRenewal; }
    const ItemTables& t() const { return book() ? bookTables() : qikanTables(); }
    QString card() const { return QString::fromLatin1(situation().card); }
    QString cardName() const { return card() == QStringLiteral("DZ0002") ? QStringLiteral("钱二") : QStringLiteral("孙三"); }
    // Three numbers with different parts: first is offered to or listed for the previous reader,
    // second is lent to the next one, and lentElsewhere is already out to DZ0003. The first two
    // are put on the shelf by addItem, the third comes from lend.
    QString first() const { return book() ? QStringLiteral("TS000012") : QStringLiteral("QK0002"); }
    QString second() const { return book() ? QStringLiteral("TS000014") : QStringLiteral("QK0004"); }
    QString lentElsewhere() const { return book() ? QStringLiteral("TS000013") : QStringLiteral("QK0003"); }

    void addItem(const QString& number)
    {
        // Table and column names go in through arg, as they differ between books and periodicals,
        // while the values are bound. The price 36.03 is the one the lending question must show
        // later.
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, pyjm, %4, zt, jccs) VALUES (:n, :t, 'SM', 36.03, '在馆', 0)")
                 .arg(t().items, t().number, t().title, t().price),
             {{QStringLiteral("n"), number}, {QStringLiteral("t"), QStringLiteral("书") + number}});
    }
    // Every open loan, as reader:item, in the order written.
    QStringList openLoanRows()
    {
        // Ordering by id puts the seeded loan of DZ0003 ahead of what the desk writes, so a test
        // can compare the complete list, and a loan too many fails it as surely as a missing one.
        QStringList out;
        Query q(&dm().FDCon1);
        q.setSql(QStringLiteral("SELECT dzbh || ':' || %1 AS r FROM %2 WHERE %3 = '未还' ORDER BY id")
                     .arg(t().number, t().loans, t().loanStatus));
        q.open();
        for (; !q.eof(); q.next())
            out << q.text(QStringLiteral("r"));
        return out;
    }
    // Leaves out notices and warnings, so a test can count the confirmations even when a success
    // message follows them.
    QStringList questions() const
    {
        QStringList out;
        for (const MessageRecord& m : messages)
            if (m.icon == QMessageBox::Question)
                out << m.text;
        return out;
    }
    // Works for both desk types because it goes by the label's object name. The label must exist,
    // as the result of the search is used directly.
    static QString shownReader(const QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("Lbldzbh"))->text(); }
    // The item number is in column 0 of the lending list and in column 2 of the renewal list,
    // hence the column argument.
    static QStringList listed(QTreeWidget* list, int column)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }

    void lendingDesk();
    void renewalDesk();
};

// Plays the previous reader's step, scans the next card into the item field, then lends one item
// and checks that it went to the new reader alone. It returns void because the ASSERT macros leave
// the function with a plain return.
void NextReaderScansTest::lendingDesk()
{
    auto* desk = qobject_cast<LendingDesk*>(openDesk(
        book() ? QStringLiteral("Menu_base_manage_lentbookClick") : QStringLiteral("Menu_base_manage_lentqikanClick")));
    ASSERT_TRUE(desk);
    scan(QStringLiteral("DZ0001"));
    ASSERT_EQ(shownReader(desk), QStringLiteral("DZ0001"));
    if (situation().refusal) {
        // For the limit the item itself must be on the shelf, so that the reader's category is the
        // reason for the refusal. In the other case the reader could borrow, and the item is the
        // obstacle.
        scan(situation().limit ? first() : lentElsewhere());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(situation().limit ? messages[0].text.contains(QStringLiteral("限借"))
                                      : messages[0].text == desk->kind().notInLibrary.arg(kLent))
            << messages[0].text.toStdString();
        // Cleared so that the check after the next card sees only what that card caused.
        messages.clear();
        EXPECT_TRUE(listed(desk->LV1, 0).isEmpty());
    } else {
        scan(first());
        ASSERT_EQ(listed(desk->LV1, 0), QStringList{first()});
    }

    // The next reader's card, where the items go.
    ASSERT_EQ(QApplication::focusWidget(), desk->Edtsearchitem);
    scan(card());
    // A message here would mean that the card had been treated as an item number and refused, or
    // that the desk had asked about the item still listed.
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    EXPECT_EQ(shownReader(desk), card());
    // The previous reader's listed item must go without being lent, and the count with it;
    // otherwise the next confirmation would lend it to the wrong person.
    EXPECT_TRUE(listed(desk->LV1, 0).isEmpty()) << listed(desk->LV1, 0).join(u' ').toStdString();
    EXPECT_EQ(desk->Lblhack_sl->text(), QStringLiteral("0"));
    EXPECT_EQ(QApplication::focusWidget(), desk->Edtsearchitem);

    // That reader's own item, lent to that reader.
    scan(second());
    ASSERT_EQ(listed(desk->LV1, 0), QStringList{second()});
    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(questions().size(), 1) << messages.value(0).text.toStdString();
    // One item at 36.03. Had the previous reader's item stayed in the list, the text would say 2
    // items and 72.06.
    EXPECT_EQ(questions()[0], (book() ? QStringLiteral("确实要将这些图书借给读者〖")
                                      : QStringLiteral("确实要将这些期刊借给读者〖")) +
                                  cardName() + QStringLiteral("〗吗？\r\r数量共计【1】本，价格共计【36.03】元？"));
    EXPECT_EQ(openLoanRows(), (QStringList{QStringLiteral("DZ0003:") + lentElsewhere(), card() + u':' + second()}));
    // The counter of the previous reader stays at its seeded 3, while that of the next reader goes
    // from 3 to 4 for the one loan.
    EXPECT_EQ(count(QStringLiteral("SELECT bcjs FROM reader WHERE dzbh = 'DZ0001'")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT bcjs FROM reader WHERE dzbh = :r"), {{QStringLiteral("r"), card()}}), 4);
    EXPECT_EQ(text(QStringLiteral("SELECT zt FROM %1 WHERE %2 = :n").arg(t().items, t().number),
                   {{QStringLiteral("n"), first()}}),
              kInLibrary);
    closeDesk(desk);
}

// The desk is modal, so the scans run in a callback while it is open, and the database is read
// after it has closed. A failed ASSERT in the callback leaves just the callback, so the checks
// below it still run.
void NextReaderScansTest::renewalDesk()
{
    // Set once the dialog has proved to be a renewal desk. Without it a callback that never ran
    // would go unnoticed.
    bool used = false;
    EXPECT_TRUE(runModalDesk(book() ? QStringLiteral("Menu_base_manage_xujiebookClick")
                                    : QStringLiteral("Menu_base_manage_xujieqikanClick"),
                             [&](QDialog* d) {
                                 auto* desk = qobject_cast<RenewalDesk*>(d);
                                 ASSERT_TRUE(desk);
                                 used = true;
                                 scan(QStringLiteral("DZ0001"));
                                 ASSERT_EQ(shownReader(desk), QStringLiteral("DZ0001"));
                                 ASSERT_EQ(listed(desk->LV1, 2), QStringList{QStringLiteral("P1")});
                                 if (situation().refusal) {
                                     // The row is checked explicitly, so the refusal does not
                                     // depend on what the lookup checks by itself. The absence of
                                     // a question shows that the desk refused before asking to
                                     // confirm.
                                     desk->LV1->setChecked(0, true);
                                     press(Qt::Key_L, Qt::AltModifier);
                                     ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }));
                                     EXPECT_TRUE(questions().isEmpty());
                                     messages.clear();
                                 }
                                 // The keys go to whatever control has the focus after the list
                                 // was filled or the refusal was closed, without the test moving
                                 // it to the reader field first.
                                 scan(card());
                                 EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
                                 EXPECT_EQ(shownReader(desk), card());
                                 EXPECT_EQ(listed(desk->LV1, 2), QStringList{QStringLiteral("N1")});
                                 // Accepts a list with nothing checked, but no checked row may be
                                 // left over from the previous reader.
                                 for (int row : desk->LV1->checkedRows())
                                     EXPECT_EQ(desk->LV1->topLevelItem(row)->text(2), QStringLiteral("N1"));
                                 desk->LV1->setChecked(0, true);
                                 press(Qt::Key_L, Qt::AltModifier);
                                 ASSERT_TRUE(QTest::qWaitFor([&] { return questions().size() == 1; }));
                                 d->reject();
                             }));
    EXPECT_TRUE(used);
    // A loan that was never renewed has no xjrq, which reads as an empty string: P1 must give
    // "DZ0001:" with nothing after the colon, N1 the card, a colon and today's date.
    const QString renewed = QStringLiteral("SELECT dzbh || ':' || ifnull(xjrq, '') FROM %1 WHERE %2 = :n")
                                .arg(t().loans, t().number);
    EXPECT_EQ(text(renewed, {{QStringLiteral("n"), QStringLiteral("N1")}}),
              card() + u':' + today().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(text(renewed, {{QStringLiteral("n"), QStringLiteral("P1")}}), QStringLiteral("DZ0001:"));
}

TEST_P(NextReaderScansTest, TheNextReadersCardLooksThatReaderUpAndNothingIsLentToThePreviousOne)
{
    if (renewal())
        renewalDesk();
    else
        lendingDesk();
}

// Joins desk and situation, so the pair of BookRenewal and index 1 is named
// BookRenewal_AfterAListedItem.
std::string caseName(const testing::TestParamInfo<std::tuple<Desk, int>>& i)
{
    const char* const desks[] = {"BookLending", "PeriodicalLending", "BookRenewal", "PeriodicalRenewal"};
    return std::string(desks[int(std::get<0>(i.param))]) + "_" + kSituations[std::get<1>(i.param)].name;
}

INSTANTIATE_TEST_SUITE_P(DesksAndSituations, NextReaderScansTest,
                         testing::Combine(testing::Values(Desk::BookLending, Desk::PeriodicalLending, Desk::BookRenewal,
                                                          Desk::PeriodicalRenewal),
                                          testing::Range(0, int(std::size(kSituations)))),
                         caseName);

// A loan of the list booked lost in another window before the return: the
// others are returned in the one transaction, the lost one is named and
// stays lost, and the list shows what is left.
class ReturnAfterLossElsewhereTest : public zorvik_test::MainWindowDesk<DeskSeeds<zorvik_test::WindowFixture>>,
                                     public testing::WithParamInterface<bool> {
protected:
    // The three loans are written before the main window opens and are due in five days, so no
    // overdue rule comes into play.
    void SetUp() override
    {
        MainWindowDesk::SetUp();
        CurrentOperator = QStringLiteral("系统管理员");
        addCategory();
        addReader(QStringLiteral("DZ0001"), QStringLiteral("赵一"), QStringLiteral("ZY"));
        for (const char* n : {"L1", "L2", "L3"})
            lend(book(), QStringLiteral("DZ0001"), QString::fromLatin1(n), 5);
        openMain();
        messages.clear();
    }
    bool book() const { return GetParam(); }
    const ItemTables& t() const { return book() ? bookTables() : qikanTables(); }
    // Status, sfzx and return date in one string, so one comparison covers the three. A missing
    // date reads as empty, as in the expected value of the lost loan.
    QString loan(const char* number)
    {
        return text(QStringLiteral("SELECT %1 || ':' || sfzx || ':' || ifnull(ghrq, '') FROM %2 WHERE %3 = :n")
                        .arg(t().loanStatus, t().loans, t().number),
                    {{QStringLiteral("n"), QString::fromLatin1(number)}});
    }
    QString item(const char* number)
    {
        return text(QStringLiteral("SELECT zt FROM %1 WHERE %2 = :n").arg(t().items, t().number),
                    {{QStringLiteral("n"), QString::fromLatin1(number)}});
    }
};

TEST_P(ReturnAfterLossElsewhereTest, TheOtherLoansReturnAndTheLostOneIsNamed)
{
    auto* desk = qobject_cast<ReturnDesk*>(openDesk(book() ? QStringLiteral("Menu_base_manage_returbookClick")
                                                           : QStringLiteral("Menu_base_manage_returqikanClick")));
    ASSERT_TRUE(desk);
    scan(QStringLiteral("DZ0001"));
    // The lookup has checked the three loans, so L2 is still marked for return when it is booked
    // lost behind the desk's back.
    ASSERT_EQ(desk->LV1->checkedRows().size(), 3);

    // Meanwhile the loss form books L2 lost.
    LossEntry e;
    // Written straight to the database, so the open desk is not told and its list is out of date
    // when the return starts. The title is the one the desk must name in its message.
    e.reader = QStringLiteral("DZ0001");
    e.item = QStringLiteral("L2");
    e.title = QStringLiteral("名L2");
    e.readerName = QStringLiteral("赵一");
    e.price = QStringLiteral("35.50");
    registerLoss(dm().FDCon1, t(), e, today(), QStringLiteral("李管"));

    press(Qt::Key_H, Qt::AltModifier);
    QStringList texts;
    for (const MessageRecord& m : messages)
        texts << m.text;
    // An ASSERT, since the entries are read by index below. The order matters too: the lost loan
    // is named first, then the question counts 2 instead of the 3 checked, then comes the success
    // message.
    ASSERT_EQ(texts.size(), 3) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("《名L2》已在别处办理遗失，未归还。"));
    EXPECT_EQ(texts[1], desk->kind().questionStart + QStringLiteral("2】本，确定吗？"));
    EXPECT_EQ(texts[2], desk->kind().success);

    const QString day = today().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(loan("L1"), QStringLiteral("已还:0:") + day);
    EXPECT_EQ(loan("L2"), QStringLiteral("遗失:1:"));
    EXPECT_EQ(loan("L3"), QStringLiteral("已还:0:") + day);
    EXPECT_EQ(item("L1"), kInLibrary);
    EXPECT_EQ(item("L2"), QStringLiteral("遗失"));
    EXPECT_EQ(item("L3"), kInLibrary);
    // 3 open before: one written off by the loss, two returned.
    EXPECT_EQ(count(QStringLiteral("SELECT bcjs FROM reader WHERE dzbh = 'DZ0001'")), 0);
    // The lost loan has left the list along with the two returned ones, as it is no longer open.
    EXPECT_EQ(desk->LV1->loanRowCount(), 0);
    closeDesk(desk);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReturnAfterLossElsewhereTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Book" : "Periodical"; });

} // namespace
