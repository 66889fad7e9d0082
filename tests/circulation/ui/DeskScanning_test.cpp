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
#include "shared/ui/LookupField.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using namespace zorvik;

namespace {

class DeskScanningTest : public DeskSeeds<zorvik_test::WindowFixture>, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DeskSeeds::SetUp();
        addCategory();
        addReader(QStringLiteral("DZ0001"), QStringLiteral("赵一"));
        addReader(QStringLiteral("DZ0002"), QStringLiteral("钱二"));
        for (const char* n : {"X1", "X2"})
            exec(QStringLiteral("INSERT INTO %1 (%2, %3, pyjm, %4, zt, jccs) VALUES (:n, '书', 'S', 9, '在馆', 0)")
                     .arg(t().items, t().number, t().title, t().price),
                 {{QStringLiteral("n"), QString::fromLatin1(n)}});
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L1"), 5);
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L2"), 5);
    }
    void TearDown() override
    {
        window.reset();
        clearReaderSelectFlags();
        clearReaderPickFlags();
        BookLostPrefilled = QikanLostPrefilled = false;
        DeskSeeds::TearDown();
    }
    bool book() const { return GetParam(); }
    const ItemTables& t() const { return book() ? bookTables() : qikanTables(); }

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
    // Keys into the focused widget, then Enter.
    void scan(const QString& number)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        SCOPED_TRACE(focus->objectName().toStdString());
        QTest::keyClicks(focus, number);
        QTest::keyClick(focus, Qt::Key_Return);
    }
    QString shownReader() const { return window->findChild<QLabel*>(QStringLiteral("Lbldzbh"))->text(); }
    int rows() const { return window->findChild<QTreeWidget*>(QStringLiteral("LV1"))->topLevelItemCount(); }

    // A new return desk of the kind over fresh loans: L1 and L2 of DZ0001 on
    // time, its L3 three days and M1 of DZ0002 two days overdue at 0.50 a day.
    ReturnDesk* openReturnDesk()
    {
        window.reset();
        exec(QStringLiteral("DELETE FROM %1").arg(t().loans));
        exec(QStringLiteral("DELETE FROM %1 WHERE %2 <> 'X1' AND %2 <> 'X2'").arg(t().items, t().number));
        exec(QStringLiteral("DELETE FROM fakuan"));
        setRate(book(), QStringLiteral("0.50"));
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L1"), 5);
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L2"), 5);
        lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L3"), -3);
        lend(book(), QStringLiteral("DZ0002"), QStringLiteral("M1"), -2);
        return open<ReturnDesk>(book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan);
    }
    QStringList stillLent()
    {
        QStringList out;
        Query q(&dm().FDCon1);
        q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '未还' ORDER BY %1").arg(t().number, t().loans, t().loanStatus));
        q.open();
        for (; !q.eof(); q.next())
            out << q.value(0).toString();
        return out;
    }
    QString fineWays() { return text(QStringLiteral("SELECT group_concat(dzbh || ':' || zlid || ':' || fjzf) FROM fakuan")); }
    void chooseWay(ReturnDesk* desk, const QString& way)
    {
        desk->Cmbzffs->setCurrentText(way);
        desk->itemField->setFocus(); // back where scans go
    }
    bool asked() const
    {
        for (const MessageRecord& m : messages)
            if (m.icon == QMessageBox::Question)
                return true;
        return false;
    }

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
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE dzbh = 'DZ0001'").arg(t().loans)), 4);
    scan(QStringLiteral("DZ0002"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0002"));
    EXPECT_TRUE(messages.isEmpty() || messages.last().text == desk->kind().success) << takeMessages().join(u'|').toStdString();
}

TEST_P(DeskScanningTest, ReturnDeskTakesScansAfterOpeningAndAReturn)
{
    ReturnDesk* desk = open<ReturnDesk>(book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan);
    scan(QStringLiteral("DZ0001"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0001"));
    EXPECT_EQ(desk->LV1->loanRowCount(), 2);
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
    desk->renewButton->click();
    scan(QStringLiteral("DZ0001"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0001"));
    EXPECT_EQ(desk->LV1->loanRowCount(), 2);
}

TEST_P(DeskScanningTest, LossFormTakesAReaderAndThenAnItem)
{
    *(book() ? &BookLostPrefilled : &QikanLostPrefilled) = false;
    open<LossForm>(book() ? static_cast<LossForm*>(new Tfrmbooklost) : new Tfrmqikanlost);
    scan(QStringLiteral("DZ0001"));
    EXPECT_EQ(shownReader(), QStringLiteral("DZ0001"));
    scan(QStringLiteral("L2"));
    EXPECT_EQ(window->findChild<QLabel*>(book() ? QStringLiteral("Lbltsbh") : QStringLiteral("Lblqkbh"))->text(),
              QStringLiteral("L2"));
}

// The due date, and on the return desk the overdue days and fine, show
// without scrolling at the desks' default sizes.
TEST_P(DeskScanningTest, DueDatesShowAtTheDefaultSize)
{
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
    const QString flood(100000, QChar(0x4e66));
    const QString nul(QChar(0));
    int modals = 0;
    onModal = [&modals](QDialog* d) {
        ++modals;
        d->reject();
    };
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
        EXPECT_EQ(rows(), 0);
        const QStringList shown = takeMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first() == lending->kind().notFound || shown.first() == lending->kind().emptyKey)
            << shown.first().toStdString();
    }

    ReturnDesk* giveBack = open<ReturnDesk>(book() ? static_cast<ReturnDesk*>(new Tfrmhuanbook) : new Tfrmhuanqikan);
    for (const QString& key : {nul, flood}) {
        messages.clear();
        paste(giveBack->itemField, key);
        EXPECT_EQ(shownReader(), QString());
        for (const QString& m : takeMessages())
            EXPECT_EQ(m, giveBack->kind().itemNotLent);
    }
    EXPECT_EQ(modals, 0);

    // A key handed over from elsewhere is cleaned the same way.
    EXPECT_EQ(lookupKeyText(QStringLiteral(" D\tZ") + nul + QStringLiteral("0001 ")), QStringLiteral("DZ0001"));
    EXPECT_EQ(lookupKeyText(flood).size(), LookupField::maxKeyLength());
}

// The reader brings back some of the books: each one scanned is the one
// returned; a reader scanned alone still returns everything listed.
TEST_P(DeskScanningTest, ReturnDeskReturnsTheScannedItems)
{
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
        {{"L2"}, true, {"L1", "L2", "L3"}, "DZ0001:L3:现金支付"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.scans.join(u' ') + (c.altH ? QStringLiteral(" Alt+H") : QStringLiteral(" click"))).toStdString());
        ReturnDesk* desk = openReturnDesk();
        if (c.scans.first().startsWith(u'L'))
            QTest::mouseClick(desk->itemField, Qt::LeftButton);
        for (const QString& s : c.scans)
            scan(s);
        EXPECT_EQ(QApplication::focusWidget(), desk->itemField);
        EXPECT_EQ(desk->itemField->selectedText(), desk->itemField->text());
        if (c.returned.contains(QStringLiteral("L3")))
            chooseWay(desk, QStringLiteral("现金支付"));
        if (c.altH) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([this] { return !messages.isEmpty(); }));
        } else {
            QTest::mouseClick(desk->returnButton, Qt::LeftButton);
        }
        EXPECT_EQ(QApplication::focusWidget() == desk->returnButton, false);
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
    ReturnDesk* desk = openReturnDesk();
    const QString before = snapshot();
    for (const QString& first : {QStringLiteral("DZ0001"), QStringLiteral("L3")}) {
        SCOPED_TRACE(first.toStdString());
        desk->BtnClearReaderInfo->click();
        desk->Cmbzffs->setCurrentText(QStringLiteral("现金支付")); // a way left from before
        QTest::mouseClick(first.startsWith(u'L') ? desk->itemField : desk->Edtdzbh, Qt::LeftButton);
        scan(first);
        ASSERT_EQ(desk->LV1->loanRowCount(), 3);
        scan(QString());
        scan(QStringLiteral("DZ0001"));
        scan(QString());
        EXPECT_FALSE(asked()) << takeMessages().join(u'|').toStdString();
        EXPECT_EQ(snapshot(), before);
    }

    // The question on the screen, and scans arrive: none answers it.
    chooseWay(desk, QStringLiteral("从押金里扣"));
    messages.clear();
    setMessageHook({});
    bool stayed = false;
    QString question;
    QTimer poll;
    bool scanned = false;
    QObject::connect(&poll, &QTimer::timeout, desk, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        question = box->text();
        box->activateWindow(); // as the window manager does
        if (box->icon() == QMessageBox::Question
            && QTest::qWaitFor([box] { return QApplication::activeWindow() == box; })) {
            for (const QString& stray : {QStringLiteral("L1"), QStringLiteral("Y7"), QStringLiteral("N8 9"), QString()})
                scan(stray);
            scanned = true;
        }
        stayed = box->isVisible();
        setMessageHook([this](const MessageRecord& r) {
            messages << r;
            return QMessageBox::Ok;
        });
        if (stayed)
            QTest::keyClick(box, Qt::Key_Escape);
    });
    poll.start(0);
    QTest::mouseClick(desk->returnButton, Qt::LeftButton);
    EXPECT_TRUE(question.contains(QStringLiteral("【3】本"))) << question.toStdString();
    EXPECT_TRUE(scanned);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(snapshot(), before) << takeMessages().join(u'|').toStdString();
}

// The way of paying is chosen for one reader: the next one starts without.
TEST_P(DeskScanningTest, ReturnDeskAsksEachReaderForTheWay)
{
    for (const bool byItem : {false, true}) {
        SCOPED_TRACE(byItem ? "next reader by an item" : "next reader by the card");
        ReturnDesk* desk = openReturnDesk();
        scan(QStringLiteral("DZ0001"));
        chooseWay(desk, QStringLiteral("以后再罚"));
        // The same reader again keeps it.
        QTest::mouseClick(desk->Edtdzbh, Qt::LeftButton);
        scan(QStringLiteral("DZ0001"));
        EXPECT_EQ(desk->Cmbzffs->currentText(), QStringLiteral("以后再罚"));
        scan(QStringLiteral("L2"));
        EXPECT_EQ(desk->Cmbzffs->currentText(), QStringLiteral("以后再罚"));

        QTest::mouseClick(byItem ? desk->itemField : desk->Edtdzbh, Qt::LeftButton);
        scan(byItem ? QStringLiteral("M1") : QStringLiteral("DZ0002"));
        ASSERT_EQ(shownReader(), QStringLiteral("DZ0002"));
        EXPECT_EQ(desk->Cmbzffs->currentIndex(), -1);
        messages.clear();
        desk->returnButton->click();
        ASSERT_EQ(takeMessages(), QStringList{kReturnWayNeeded});
        EXPECT_EQ(fineWays(), QString());
        chooseWay(desk, QStringLiteral("现金支付"));
        desk->returnButton->click();
        EXPECT_EQ(fineWays(), QStringLiteral("DZ0002:M1:现金支付"));
        EXPECT_EQ(stillLent(), (QStringList{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")}));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeskScanningTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Book" : "Periodical"; });

} // namespace
