// The desks' lists show every value whole at the desks' default sizes: a
// 13-digit ISBN with its hyphens, an ISSN, long item numbers, dates, fines,
// operators.
#include "circulation/DeskSeeds.h"
#include "circulation/Tfrmlentbook.h"
#include "circulation/Tfrmlentqikan.h"
#include "circulation/ui/LoanDeskParts.h"
#include "circulation/ui/RenewalDesk.h"
#include "circulation/ui/ReturnDesk.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace zorvik;

namespace {

// Parameterised over books and periodicals, the fixture seeds one overdue loan and one free item
// whose values are as wide as real ones get. The single test then opens the lending, return and
// renewal desks in turn, scans a reader into each, and measures the columns of the list that
// appears. The window held by the fixture is the desk under test: opening the next desk destroys
// the one before, and scans go to whatever that desk has focused.
class DeskColumnsTest : public DeskSeeds<zorvik_test::WindowFixture>, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DeskSeeds::SetUp();
        addCategory();
        addReader(QStringLiteral("DZ0001"), QStringLiteral("赵一"));
        // Long past due, so that the days and the fine are wide too.
        const QString code = book() ? QStringLiteral("978-7-5327-1234-5") : QStringLiteral("ISSN 1234-567X");
        lend(book(), QStringLiteral("DZ0001"), kLent, -400, code);
        // The lending desk needs an item that is not on loan, so this one is inserted directly
        // with the same wide values.
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, pyjm, cfsj, zt, jccs) "
                            "VALUES (:n, '红楼梦', :code, '曹雪芹', 1234.5, 'HLM', 'A架', '在馆', 0)")
                 .arg(t().items, t().number, t().title, t().isbn, t().author, t().price),
             {{QStringLiteral("n"), kFree}, {QStringLiteral("code"), code}});
        // The lent item gets the same title and author, so the return and renewal lists are
        // measured with them too.
        exec(QStringLiteral("UPDATE %1 SET %2 = '红楼梦', %3 = '曹雪芹' WHERE %4 = :n")
                 .arg(t().items, t().title, t().author, t().number),
             {{QStringLiteral("n"), kLent}});
        exec(QStringLiteral("UPDATE %1 SET %2 = '系统管理员'").arg(t().loans, t().loanOperator));
        setRate(book(), QStringLiteral("1.5"));
    }
    void TearDown() override
    {
        // The desk goes first, while the fixture it was opened on still stands.
        window.reset();
        DeskSeeds::TearDown();
    }
    bool book() const { return GetParam(); }
    const ItemTables& t() const { return book() ? bookTables() : qikanTables(); }

    void open(QWidget* w)
    {
        window.reset(w);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // Keys into the focused field, then Enter, as a scanner sends them.
    void scan(const QString& number)
    {
        QWidget* focus = QApplication::focusWidget();
        // A failed assertion here leaves only this helper; the test goes on, and the row check in
        // showsEveryValueWhole reports the empty list.
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, number);
        QTest::keyClick(focus, Qt::Key_Return);
    }
    // Every column is at least as wide as what it holds, and lies within the
    // list without scrolling sideways.
    void showsEveryValueWhole()
    {
        auto* list = window->findChild<QTreeWidget*>(QStringLiteral("LV1"));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->topLevelItemCount(), 0);
        // QTreeView makes sizeHintForColumn protected, while the base class has it public, hence
        // the call through the base type.
        const auto* view = static_cast<const QAbstractItemView*>(list);
        for (int c = 0; c < list->columnCount(); ++c) {
            SCOPED_TRACE(list->headerItem()->text(c).toStdString() + " " + list->topLevelItem(0)->text(c).toStdString());
            // This hint measures the cells; the next check measures the caption, which can be the
            // wider of the two.
            EXPECT_GE(list->columnWidth(c), view->sizeHintForColumn(c));
            EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c));
            EXPECT_GE(list->header()->sectionViewportPosition(c), 0);
            EXPECT_LE(list->header()->sectionViewportPosition(c) + list->columnWidth(c), list->viewport()->width());
        }
    }

    const QString kLent = QStringLiteral("TS000000012345");
    const QString kFree = QStringLiteral("TS000000012346");
    std::unique_ptr<QWidget> window;
};

TEST_P(DeskColumnsTest, EveryValueShowsWholeAtTheDefaultSize)
{
    const struct {
        const char* desk;
        std::function<QWidget*()> make;
        bool lends;
    } desks[] = {
        {"lending", [this]() -> QWidget* { return book() ? static_cast<QWidget*>(new Tfrmlentbook) : new Tfrmlentqikan; }, true},
        {"return", [this]() -> QWidget* { return book() ? static_cast<QWidget*>(new Tfrmhuanbook) : new Tfrmhuanqikan; }, false},
        {"renewal", [this]() -> QWidget* { return book() ? static_cast<QWidget*>(new Tfrmxujiebook) : new Tfrmxujieqikan; }, false},
    };
    for (const auto& d : desks) {
        SCOPED_TRACE(d.desk);
        open(d.make());
        scan(QStringLiteral("DZ0001"));
        // The lending desk lists only items scanned for the reader; the other two list the
        // reader's loans as soon as the card is read.
        if (d.lends)
            scan(kFree);
        showsEveryValueWhole();
    }
}

// Bool() runs the test with false and true, so both item tables are covered.
INSTANTIATE_TEST_SUITE_P(Kinds, DeskColumnsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "book" : "qikan"; });

} // namespace
