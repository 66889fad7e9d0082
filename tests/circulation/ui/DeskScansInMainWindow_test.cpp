// A barcode scanner at the desks as the program runs them: inside the
// logged-in main window with the filters the program installs, each key sent
// as the device sends it (a bare Shift press and release around each capital)
// into whatever has the focus. The numbers are those of the default numbering
// (TS…, QK…, DZ…) beside shorter numbers that exist too.
#include "circulation/DeskSeeds.h"
#include "circulation/ui/LendingDesk.h"
#include "circulation/ui/LoanDeskParts.h"
#include "circulation/ui/LossForm.h"
#include "circulation/ui/RenewalDesk.h"
#include "circulation/ui/ReturnDesk.h"
#include "readers/ReaderChoice.h"
#include "readers/Tfrmreader_yajin.h"
#include "readers/Tfrmreadersearch_select.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/LookupField.h"
#include "shared/ui/Messages.h"
#include "support/ui/MainWindowDesk.h"
#include "support/ui/PersonKeys.h"
#include "support/ui/ScannerKeys.h"
#include "support/ui/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

using namespace zorvik;
using zorvik_test::press;
using zorvik_test::scan;

namespace {

using BoxStep = std::function<void(QMessageBox*)>;

class DeskScansInMainWindowTest : public zorvik_test::MainWindowDesk<DeskSeeds<zorvik_test::WindowFixture>>,
                                  public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        MainWindowDesk::SetUp();
        addCategory();
        addReader(QStringLiteral("DZ0001"), QStringLiteral("赵一"), QStringLiteral("ZY"));
        addReader(QStringLiteral("Z0001"), QStringLiteral("张一"), QStringLiteral("ZY"));
        addReader(QStringLiteral("DZ0002"), QStringLiteral("钱二"));
        for (const QString& n : {number(), shorter()})
            exec(QStringLiteral("INSERT INTO %1 (%2, %3, pyjm, %4, zt, jccs) VALUES (:n, :t, 'ZZSM', 9, '在馆', 0)")
                     .arg(t().items, t().number, t().title, t().price),
                 {{QStringLiteral("n"), n}, {QStringLiteral("t"), QStringLiteral("书") + n}});
        setBeepHook([this] { ++beeps; });
        openMain();
        forwardModals();
        messages.clear();
    }
    void TearDown() override
    {
        setBeepHook({});
        clearReaderSelectFlags();
        clearReaderPickFlags();
        MainWindowDesk::TearDown();
    }

    bool book() const { return GetParam(); }
    const ItemTables& t() const { return book() ? bookTables() : qikanTables(); }
    // A number of the default numbering, and the shorter one inside it.
    QString number() const { return book() ? QStringLiteral("TS000012") : QStringLiteral("QK0002"); }
    QString shorter() const { return book() ? QStringLiteral("S000012") : QStringLiteral("K0002"); }
    QString handler(const char* bookTask, const char* periodicalTask) const
    {
        return QString::fromLatin1(book() ? bookTask : periodicalTask);
    }
    LendingDesk* lendingDesk()
    {
        return qobject_cast<LendingDesk*>(openDesk(handler("Menu_base_manage_lentbookClick", "Menu_base_manage_lentqikanClick")));
    }
    ReturnDesk* returnDesk()
    {
        return qobject_cast<ReturnDesk*>(openDesk(handler("Menu_base_manage_returbookClick", "Menu_base_manage_returqikanClick")));
    }
    // A modal desk of the main window; the picker windows it opens go to
    // onModal again afterwards.
    template <class Desk>
    void modalDesk(const QString& task, const std::function<void(Desk*)>& use)
    {
        bool used = false;
        EXPECT_TRUE(runModalDesk(task, [&](QDialog* d) {
            auto* desk = qobject_cast<Desk*>(d);
            if (desk) {
                used = true;
                use(desk);
            }
            d->reject();
        }));
        EXPECT_TRUE(used);
        forwardModals();
    }
    void forwardModals()
    {
        setModalHook([this](QDialog* d) {
            if (onModal)
                onModal(d);
            else
                d->reject();
        });
    }

    // Real boxes while `action` runs: each box that opens is made the active
    // window, as a window manager does, and handed to the next step, which
    // must close it. The boxes are recorded in `boxTexts`.
    void withRealBoxes(const std::function<void()>& action, const QList<BoxStep>& steps)
    {
        setMessageHook({});
        int next = 0;
        QPointer<QMessageBox> handled;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == handled)
                return;
            if (next >= steps.size()) {
                ADD_FAILURE() << "a box more: " << box->text().toStdString();
                box->done(QMessageBox::Cancel);
                return;
            }
            handled = box;
            boxTexts << box->text();
            box->activateWindow();
            // (A box counts as active while its opener is, before it has the keys.)
            if (!QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }))
                ADD_FAILURE() << "the box never became active";
            steps[next++](box);
            if (box->isVisible()) {
                ADD_FAILURE() << "the step left the box open: " << box->text().toStdString();
                box->done(QMessageBox::Cancel);
            }
        });
        poll.start(0);
        action();
        poll.stop();
        EXPECT_EQ(next, steps.size()) << boxTexts.join(u'|').toStdString();
        setMessageHook([this](const MessageRecord& r) {
            messages << r;
            return r.buttons.testFlag(QMessageBox::Yes) ? answer : QMessageBox::Ok;
        });
    }
    // A scan arrives while the box is open: the box stays, the program beeps.
    void scanIntoOpenBox(QMessageBox* box, const QString& number)
    {
        const int before = beeps;
        scan(number);
        EXPECT_TRUE(box->isVisible()) << box->text().toStdString();
        EXPECT_EQ(beeps, before + 1);
    }

    // Two scans a moment apart at a desk, the first of a reader nobody has:
    // the second arrives while the box says so, which stays open with a beep
    // and takes it not; a lone Enter closes it and the focus is back in the
    // reader field.
    void unknownReaderThenAScan(QLineEdit* readerField, const QString& second)
    {
        boxTexts.clear();
        withRealBoxes([] { scan(QStringLiteral("DZ9999")); },
                      {[&](QMessageBox* box) {
                          scanIntoOpenBox(box, second);
                          press(Qt::Key_Return);
                      }});
        EXPECT_EQ(boxTexts.size(), 1); // the desk's "no such reader"
        expectHome(readerField);
        EXPECT_EQ(readerField->text(), LookupField::promptText());
        boxTexts.clear();
    }
    static QString shownReader(const QWidget* desk) { return desk->findChild<QLabel*>(QStringLiteral("Lbldzbh"))->text(); }
    static QStringList listed(QTreeWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }
    static void expectHome(QLineEdit* field)
    {
        // The window the box came from is activated again once it closed.
        (void)QTest::qWaitFor([field] { return field->hasFocus(); });
        EXPECT_EQ(QApplication::focusWidget(), field)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        EXPECT_EQ(field->selectedText(), field->text());
    }
    static QStringList checkedItems(ReturnDesk* desk)
    {
        QStringList out;
        for (int row : desk->LV1->checkedRows())
            out << desk->LV1->topLevelItem(row)->text(2);
        out.sort();
        return out;
    }
    int questions() const
    {
        int n = 0;
        for (const MessageRecord& m : messages)
            n += m.icon == QMessageBox::Question ? 1 : 0;
        return n;
    }

    int beeps = 0;
    QStringList boxTexts;
};

// In every picker the whole scanned number chooses its row: the Shift before
// each capital does not cut what was collected, so TS000012 is not taken for
// the shorter number that also exists.
TEST_P(DeskScansInMainWindowTest, PickersTakeTheWholeNumberOfTheDefaultNumbering)
{
    struct Case {
        const char* name;
        std::function<void()> open; // the desk, then the picker, whose onModal is set
        bool clickRow;              // the reader search opens on its search field
        QString scanned;
        std::function<QString()> chosen;
        QString expected;
    };
    LendingDesk* lending = nullptr;
    ReturnDesk* giveBack = nullptr;
    const auto lendingFor = [&](const QString& reader) {
        lending = lendingDesk();
        ASSERT_NE(lending, nullptr);
        ASSERT_TRUE(lending->isVisible());
        lending->BtnClearItemInfo->click();
        lending->BtnClearReaderInfo->click();
        if (!reader.isEmpty())
            scan(reader);
    };
    const auto firstListed = [&] { return lending->LV1->topLevelItemCount() ? lending->LV1->topLevelItem(0)->text(0) : QString(); };
    const QString isbn = QStringLiteral("978-7-5327-0001-2");
    const QString lentNumber = book() ? QStringLiteral("TS000013") : QStringLiteral("QK0003");
    const Case cases[] = {
        {"item search grid", [&] {
             lendingFor(QStringLiteral("DZ0002"));
             QTest::mouseClick(lending->BtnItemInfo, Qt::LeftButton);
         },
         false, number(), firstListed, number()},
        {"item pick list", [&] {
             lendingFor(QStringLiteral("DZ0002"));
             scan(QStringLiteral("ZZSM"));
         },
         false, number(), firstListed, number()},
        {"reader pick list", [&] { lendingFor({}); scan(QStringLiteral("ZY")); }, false, QStringLiteral("DZ0001"),
         [&] { return shownReader(lending); }, QStringLiteral("DZ0001")},
        {"reader search grid", [&] {
             lendingFor({});
             QTest::mouseClick(lending->BtnSearchReader, Qt::LeftButton);
         },
         true, QStringLiteral("DZ0001"), [&] { return shownReader(lending); }, QStringLiteral("DZ0001")},
        {"loan chooser of the return desk", [&] {
             lend(book(), QStringLiteral("DZ0001"), lentNumber, 5, isbn);
             lend(book(), QStringLiteral("Z0001"), lentNumber.mid(1), 5, isbn);
             giveBack = returnDesk();
             ASSERT_NE(giveBack, nullptr);
             QTest::mouseClick(giveBack->itemField, Qt::LeftButton);
             scan(isbn);
         },
         false, lentNumber, [&] { return shownReader(giveBack); }, QStringLiteral("DZ0001")}, // the reader of that copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int opened = 0;
        onModal = [&](QDialog* d) {
            ++opened;
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            if (c.clickRow) {
                auto* grid = static_cast<Tfrmreadersearch_select*>(d)->grid();
                QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                                  grid->view()->visualRect(grid->model()->index(0, 1)).center());
            }
            scan(c.scanned);
            EXPECT_FALSE(d->isVisible()) << lastMessage().text.toStdString();
        };
        c.open();
        onModal = {};
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(c.chosen(), c.expected);
        closeDesk(lending);
        lending = nullptr;
    }
}

// A desk's button answered No (or that refused) leaves the focus in the
// desk's lookup field, however it was pressed: an Alt key never puts the
// focus on a button that takes none, so the next scan is looked up and
// presses nothing.
TEST_P(DeskScansInMainWindowTest, AfterNoTheNextScanIsLookedUpAndPressesNothing)
{
    answer = QMessageBox::No;
    setRate(book(), QStringLiteral("0.50"));
    lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L1"), 5);
    lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L2"), 5);

    {
        SCOPED_TRACE("return desk, Alt+H");
        ReturnDesk* desk = returnDesk();
        scan(QStringLiteral("DZ0001"));
        press(Qt::Key_H, Qt::AltModifier);
        ASSERT_EQ(questions(), 1) << lastMessage().text.toStdString();
        expectHome(desk->itemField);
        scan(QStringLiteral("L2"));
        EXPECT_EQ(questions(), 1) << lastMessage().text.toStdString();
        EXPECT_EQ(checkedItems(desk), QStringList{QStringLiteral("L2")});
        closeDesk(desk);
    }
    {
        SCOPED_TRACE("lending desk, Alt+S");
        messages.clear();
        LendingDesk* desk = lendingDesk();
        scan(QStringLiteral("DZ0002"));
        scan(number());
        press(Qt::Key_S, Qt::AltModifier);
        ASSERT_EQ(questions(), 1);
        expectHome(desk->Edtsearchitem);
        scan(shorter());
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(listed(desk->LV1), QStringList({number(), shorter()}));
        closeDesk(desk);
    }
    messages.clear();
    modalDesk<RenewalDesk>(handler("Menu_base_manage_xujiebookClick", "Menu_base_manage_xujieqikanClick"), [&](RenewalDesk* desk) {
        SCOPED_TRACE("renewal desk, Alt+L");
        scan(QStringLiteral("DZ0001"));
        press(Qt::Key_L, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return questions() == 1; })); // Qt's mnemonic clicks after its animation
        expectHome(desk->Edtdzbh);
        scan(QStringLiteral("DZ0002"));
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(shownReader(desk), QStringLiteral("DZ0002"));
    });
    messages.clear();
    modalDesk<LossForm>(handler("Menu_base_manage_booklostClick", "Menu_base_manage_qikanlostClick"), [&](LossForm* form) {
        SCOPED_TRACE("loss form, click");
        scan(QStringLiteral("DZ0001"));
        scan(QStringLiteral("L1"));
        form->Cmbzffs->setCurrentIndex(0);
        QTest::mouseClick(form->BtnLost, Qt::LeftButton);
        ASSERT_EQ(questions(), 1);
        scan(QStringLiteral("L2"));
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(form->findChild<QLabel*>(book() ? QStringLiteral("Lbltsbh") : QStringLiteral("Lblqkbh"))->text(),
                  QStringLiteral("L2"));
    });
    messages.clear();
    modalDesk<Tfrmreader_yajin>(QStringLiteral("Menu_base_manage_yajinClick"), [&](Tfrmreader_yajin* w) {
        SCOPED_TRACE("deposit window, Enter alone on 确定");
        scan(QStringLiteral("DZ0001"));
        ASSERT_EQ(QApplication::focusWidget(), w->Edtyajin);
        zorvik_test::scannerType(QStringLiteral("50"));
        press(Qt::Key_Return); // on to 确定
        press(Qt::Key_Return); // a lone Enter presses it
        ASSERT_EQ(questions(), 1);
        expectHome(w->Edtdzbh);
        scan(QStringLiteral("DZ0002"));
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(shownReader(w), QStringLiteral("DZ0002"));
    });
    EXPECT_EQ(money(QStringLiteral("SELECT syyj FROM reader WHERE dzbh = 'DZ0001'")), QStringLiteral("10.00"));
}

// Two scans a moment apart, the first of a number nobody has: the second
// scan neither closes the box unseen nor answers a question; the program
// beeps and takes it not. A lone Enter closes the box; a question stays
// until it is answered.
TEST_P(DeskScansInMainWindowTest, AScanWhileABoxIsOpenLeavesItOpenWithABeep)
{
    LendingDesk* lending = lendingDesk();
    unknownReaderThenAScan(lending->Edtdzbh, number());
    EXPECT_TRUE(shownReader(lending).isEmpty());

    scan(QStringLiteral("DZ0001"));
    scan(number());
    withRealBoxes([&] { QTest::mouseClick(lending->BtnLent, Qt::LeftButton); },
                  {[&](QMessageBox* box) {
                      scanIntoOpenBox(box, shorter());
                      press(Qt::Key_Return); // Enter answers no question
                      EXPECT_TRUE(box->isVisible());
                      press(Qt::Key_Escape);
                      EXPECT_FALSE(box->isVisible());
                  }});
    ASSERT_EQ(boxTexts.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(t().loans)), 0);
    EXPECT_EQ(listed(lending->LV1), QStringList{number()});
    expectHome(lending->Edtsearchitem);
}

TEST_P(DeskScansInMainWindowTest, RenewalDeskKeepsItsBoxesOpenWhileScansArrive)
{
    lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L1"), 5);
    modalDesk<RenewalDesk>(handler("Menu_base_manage_xujiebookClick", "Menu_base_manage_xujieqikanClick"), [&](RenewalDesk* desk) {
        unknownReaderThenAScan(desk->Edtdzbh, QStringLiteral("DZ0001"));
        scan(QStringLiteral("DZ0001"));
        ASSERT_EQ(desk->LV1->loanRowCount(), 1);
        withRealBoxes([&] { QTest::mouseClick(desk->renewButton, Qt::LeftButton); },
                      {[&](QMessageBox* question) {
                           scanIntoOpenBox(question, QStringLiteral("L1"));
                           QTest::mouseClick(question->button(QMessageBox::Yes), Qt::LeftButton);
                       },
                       [&](QMessageBox* done) {
                           scanIntoOpenBox(done, QStringLiteral("DZ0002"));
                           press(Qt::Key_Return);
                       }});
        EXPECT_EQ(boxTexts.size(), 2);
        expectHome(desk->Edtdzbh);
    });
    EXPECT_EQ(text(QStringLiteral("SELECT yhrq FROM %1 WHERE %2 = 'L1'").arg(t().loans, t().number)), date(30));
}

TEST_P(DeskScansInMainWindowTest, DepositWindowKeepsItsBoxesOpenWhileScansArrive)
{
    if (!book())
        GTEST_SKIP() << "one deposit window for both kinds";
    modalDesk<Tfrmreader_yajin>(QStringLiteral("Menu_base_manage_yajinClick"), [&](Tfrmreader_yajin* w) {
        unknownReaderThenAScan(w->Edtdzbh, QStringLiteral("DZ0001"));
        scan(QStringLiteral("DZ0001"));
        zorvik_test::scannerType(QStringLiteral("25"));
        press(Qt::Key_Return);
        withRealBoxes([&] { press(Qt::Key_Return); },
                      {[&](QMessageBox* question) {
                           scanIntoOpenBox(question, QStringLiteral("DZ0002"));
                           press(Qt::Key_Y, Qt::AltModifier);
                           // Qt's mnemonic clicks after its animation.
                           EXPECT_TRUE(QTest::qWaitFor([question] { return !question->isVisible(); }));
                       },
                       [&](QMessageBox* done) {
                           scanIntoOpenBox(done, QStringLiteral("DZ0002"));
                           press(Qt::Key_Return);
                       }});
        ASSERT_EQ(boxTexts.size(), 2) << boxTexts.join(u'|').toStdString();
        EXPECT_TRUE(boxTexts[1].contains(QStringLiteral("35.00"))) << boxTexts[1].toStdString();
        expectHome(w->Edtdzbh);
    });
    EXPECT_EQ(money(QStringLiteral("SELECT syyj FROM reader WHERE dzbh = 'DZ0001'")), QStringLiteral("35.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT syyj FROM reader WHERE dzbh = 'DZ0002'")), QStringLiteral("10.00"));
}

// Scans that reach the way-of-paying box, or any other widget a desk holds
// or gains, are looked up in the desk's lookup field.
TEST_P(DeskScansInMainWindowTest, ScansOnTheWayBoxAndOtherWidgetsGoToTheLookupField)
{
    setRate(book(), QStringLiteral("0.50"));
    lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L1"), 5);
    lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L3"), -3);
    {
        SCOPED_TRACE("return desk, after the way was asked for");
        ReturnDesk* desk = returnDesk();
        scan(QStringLiteral("DZ0001"));
        QTest::mouseClick(desk->returnButton, Qt::LeftButton);
        ASSERT_EQ(lastMessage().text, kReturnWayNeeded);
        ASSERT_EQ(QApplication::focusWidget(), desk->Cmbzffs);
        scan(QStringLiteral("L1"));
        EXPECT_EQ(checkedItems(desk), QStringList{QStringLiteral("L1")});
        expectHome(desk->itemField);

        // A widget the desk gains later is covered as well.
        auto* later = new QCheckBox(QStringLiteral("新"), desk->Cmbzffs->parentWidget());
        later->show();
        later->setFocus();
        scan(QStringLiteral("L3"));
        EXPECT_EQ(checkedItems(desk), QStringList({QStringLiteral("L1"), QStringLiteral("L3")}));
        expectHome(desk->itemField);
        closeDesk(desk);
    }
    const QString itemLabel = book() ? QStringLiteral("Lbltsbh") : QStringLiteral("Lblqkbh");
    answer = QMessageBox::No;
    modalDesk<LossForm>(handler("Menu_base_manage_booklostClick", "Menu_base_manage_qikanlostClick"), [&](LossForm* form) {
        SCOPED_TRACE("loss form, after a lookup and after No");
        scan(QStringLiteral("DZ0001"));
        scan(QStringLiteral("L3"));
        ASSERT_EQ(QApplication::focusWidget(), form->Cmbzffs);
        scan(QStringLiteral("L1"));
        EXPECT_EQ(form->findChild<QLabel*>(itemLabel)->text(), QStringLiteral("L1"));

        ASSERT_EQ(QApplication::focusWidget(), form->Cmbzffs);
        form->Cmbzffs->setCurrentIndex(0);
        press(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return questions() == 1; })); // Qt's mnemonic clicks after its animation
        scan(QStringLiteral("L3"));
        EXPECT_EQ(form->findChild<QLabel*>(itemLabel)->text(), QStringLiteral("L3"));
        EXPECT_EQ(questions(), 1);
    });
}

// A scan while the way box's list is open: the list closes with the way
// left as it was (nothing chosen by the scan's keys or its Enter) and the
// number is looked up. Arrows, a lone Enter and Esc keep choosing the way.
TEST_P(DeskScansInMainWindowTest, AScanIntoTheWayBoxsOpenListChoosesNothingAndIsLookedUp)
{
    setRate(book(), QStringLiteral("0.50"));
    lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L1"), 5);
    lend(book(), QStringLiteral("DZ0001"), QStringLiteral("L3"), -3);
    const auto openList = [](QComboBox* way) {
        QTest::mouseClick(way, Qt::LeftButton);
        QWidget* list = way->view()->window();
        EXPECT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
        return list;
    };
    // The scan goes in while the list is open; the way and the list after it.
    const auto scanIntoList = [&](QComboBox* way, const QString& number) {
        const int before = way->currentIndex();
        int chosen = 0;
        const auto c = QObject::connect(way, &QComboBox::activated, [&] { ++chosen; });
        QWidget* list = openList(way);
        scan(number);
        QObject::disconnect(c);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(chosen, 0);
        return before;
    };
    {
        SCOPED_TRACE("return desk");
        ReturnDesk* desk = returnDesk();
        QTest::mouseClick(desk->itemField, Qt::LeftButton);
        scan(QStringLiteral("L1"));
        ASSERT_EQ(checkedItems(desk), QStringList{QStringLiteral("L1")});
        const int before = scanIntoList(desk->Cmbzffs, QStringLiteral("L3"));
        EXPECT_EQ(desk->Cmbzffs->currentIndex(), before);
        EXPECT_EQ(checkedItems(desk), QStringList({QStringLiteral("L1"), QStringLiteral("L3")}));
        expectHome(desk->itemField);

        // The operator's own keys in the list: Esc leaves the way, arrows
        // and Enter choose one.
        QWidget* list = openList(desk->Cmbzffs);
        press(Qt::Key_Escape);
        EXPECT_TRUE(desk->isVisible()); // the desk's own Esc does not close it
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(desk->Cmbzffs->currentIndex(), before);
        openList(desk->Cmbzffs);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
        EXPECT_NE(desk->Cmbzffs->currentIndex(), before);
        EXPECT_NE(desk->Cmbzffs->currentIndex(), -1);

        // The loan list's menu is a pop-up of the desk as well.
        emit desk->LV1->customContextMenuRequested(QPoint(5, 5));
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        press(Qt::Key_Up); // on its last item, 取消所有
        ASSERT_EQ(static_cast<QMenu*>(menu)->activeAction(), desk->LV1->pop_delete_all);
        scan(QStringLiteral("L1"));
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(checkedItems(desk), QStringList({QStringLiteral("L1"), QStringLiteral("L3")}));
        expectHome(desk->itemField);
        closeDesk(desk);
    }
    const QString itemLabel = book() ? QStringLiteral("Lbltsbh") : QStringLiteral("Lblqkbh");
    modalDesk<LossForm>(handler("Menu_base_manage_booklostClick", "Menu_base_manage_qikanlostClick"), [&](LossForm* form) {
        SCOPED_TRACE("loss form");
        scan(QStringLiteral("DZ0001"));
        scan(QStringLiteral("L3"));
        scanIntoList(form->Cmbzffs, QStringLiteral("L1"));
        EXPECT_EQ(form->findChild<QLabel*>(itemLabel)->text(), QStringLiteral("L1"));
        EXPECT_EQ(form->Cmbzffs->currentIndex(), -1); // a new item: no way chosen
    });
}

// The next reader's card scanned while the focus is in the deposit amount,
// after an amount typed by hand: the whole scan, which the amount refuses,
// looks the reader up, the amount typed for the reader before is not left
// for the next one, and nothing is booked. Digits still go into the amount,
// and looking the same reader up again empties it too.
TEST_P(DeskScansInMainWindowTest, AReaderCardScannedIntoTheDepositAmountLooksTheReaderUp)
{
    if (!book())
        GTEST_SKIP() << "one deposit window for both kinds";
    modalDesk<Tfrmreader_yajin>(QStringLiteral("Menu_base_manage_yajinClick"), [&](Tfrmreader_yajin* w) {
        scan(QStringLiteral("DZ0001"));
        ASSERT_EQ(QApplication::focusWidget(), w->Edtyajin);
        zorvik_test::personType(QStringLiteral("50"));
        EXPECT_EQ(w->Edtyajin->text(), QStringLiteral("50"));

        zorvik_test::keyPause();
        scan(QStringLiteral("DZ0002"));
        EXPECT_EQ(shownReader(w), QStringLiteral("DZ0002"));
        EXPECT_EQ(w->Edtyajin->text(), QString());
        EXPECT_EQ(QApplication::focusWidget(), w->Edtyajin);
        press(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); })); // Qt's mnemonic clicks after its animation
        EXPECT_EQ(lastMessage().text, QStringLiteral("请输入本次充退押金金额！"));
        EXPECT_EQ(questions(), 0);

        w->Edtyajin->setFocus();
        zorvik_test::personType(QStringLiteral("25"));
        zorvik_test::keyPause();
        scan(QStringLiteral("DZ0002"));
        EXPECT_EQ(shownReader(w), QStringLiteral("DZ0002"));
        EXPECT_EQ(w->Edtyajin->text(), QString());
    });
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM chongzhi")), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeskScansInMainWindowTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Book" : "Periodical"; });

} // namespace
