// Where no scan can land, every key keeps the meaning Qt gives it, in the
// windows of the logged-in main window with the filters the program
// installs: drop-downs choose by typed letters, trees fold with + and -,
// the space bar ticks and presses after a stray letter, the menu bar takes
// its letters and gives the keyboard back on Esc, a code list finds a typed
// code, keys sent while a list opens reach it whole, and a question is
// answered by the button a person moved to. Keys go as a person types them
// (one at a time, with pauses) or as a scanner sends them.
#include "circulation/DeskSeeds.h"
#include "circulation/ui/LendingDesk.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ScanKeys.h"
#include "support/ui/MainWindowDesk.h"
#include "support/ui/ScannerKeys.h"
#include "support/ui/WindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

using namespace zorvik;
using zorvik_test::keyTarget;
using zorvik_test::press;
using zorvik_test::scan;

namespace {

class OrdinaryKeysTest : public zorvik_test::MainWindowDesk<DeskSeeds<zorvik_test::WindowFixture>> {
protected:
    void SetUp() override
    {
        MainWindowDesk::SetUp();
        addCategory();
        for (const char* r : {"DZ00011", "DZ0001", "5", "50", "100", "20230002"})
            addReader(QString::fromLatin1(r), QStringLiteral("读者") + QString::fromLatin1(r));
        const QString t = date(0);
        // Near numbers first, so that a number cut at its start finds a row.
        for (const char* n : {"S000012", "TS000013", "TS000012"})
            exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, tsjg, pyjm, zt, jccs, flh, djrq) VALUES (:n, :n, 9, 'ZZ', "
                                "'在库', 0, 'A1', :t)"),
                 {{"n", QString::fromLatin1(n)}, {"t", t}});
        for (const char* n : {"K0002", "QK0003", "QK0002"})
            exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, qkjg, pyjm, zt, jccs, flh, djrq) VALUES (:n, :n, 9, 'ZZ', "
                                "'在库', 0, 'A1', :t)"),
                 {{"n", QString::fromLatin1(n)}, {"t", t}});
        for (const auto& [reader, amount] : {std::pair{"DZ0001", "1.50"}, std::pair{"DZ00011", "8"}})
            exec(QStringLiteral("INSERT INTO fakuan (fkyy, fjzf, dzbh, zlid, zlmc, zllb, fkje, fkrq) VALUES ('图书逾期归还', "
                                "'现金支付', :r, 'TS000012', 'TS000012', '图书', :a, :t)"),
                 {{"r", QString::fromLatin1(reader)}, {"a", QString::fromLatin1(amount)}, {"t", t}});
        for (const char* place : {"A10", "A1", "B1"})
            exec(QStringLiteral("INSERT INTO place (placename, spell) VALUES (:p, :p)"), {{"p", QString::fromLatin1(place)}});
        exec(QStringLiteral("INSERT INTO pass (czy, pwd) VALUES ('wang', '')"));
        setBeepHook([this] { ++beeps; });
        openMain();
    }
    void TearDown() override
    {
        setBeepHook({});
        MainWindowDesk::TearDown();
    }

    // A key as a person presses it: after a pause no scanner leaves.
    static void personKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::qWait(RefusedRun::enterGapMs + 50);
        press(key, modifiers);
    }
    static void personTypes(const QString& text)
    {
        for (QChar c : text) {
            QTest::qWait(RefusedRun::unstampedGapMs + 50);
            zorvik_test::deviceChar(c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, nullptr);
        }
    }
    static void focusOn(QWidget* w)
    {
        // The page of a tab the widget is on comes to the front first.
        for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget())
            if (auto* pages = qobject_cast<QStackedWidget*>(p->parentWidget()))
                pages->setCurrentWidget(p);
        w->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); })) << w->objectName().toStdString();
    }
    template <class W>
    static W* child(QWidget* parent, const char* name)
    {
        auto* w = parent->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Runs a modal window of the main window; `use` acts on it while it is up.
    void inWindow(const QString& handler, const std::function<void(QDialog*)>& use)
    {
        bool used = false;
        EXPECT_TRUE(runModalDesk(handler, [&](QDialog* d) {
            used = true;
            use(d);
            setModalHook({});
            d->reject();
        }));
        EXPECT_TRUE(used) << handler.toStdString();
    }
    static bool waitForRows(DataGrid* grid)
    {
        return QTest::qWaitFor([grid] { return grid->rowCount() > 1; });
    }

    int beeps = 0;
};

// A drop-down that takes no typing chooses the item that begins with the
// letters typed on it, as a person types them.
TEST_F(OrdinaryKeysTest, ADropDownChoosesByTypedLetters)
{
    struct Case {
        const char* handler;
        const char* box;
        const char* typed;
        const char* chosen;
    };
    const Case cases[] = {
        {"Menu_system_reloginClick", "UserCmb", "w", "wang"},
        {"Menu_system_xtcs_setClick", "Cmbckh", "com3", "COM3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        inWindow(QString::fromLatin1(c.handler), [&](QDialog* d) {
            auto* box = child<QComboBox>(d, c.box);
            ASSERT_NE(box, nullptr);
            ASSERT_FALSE(box->isEditable());
            focusOn(box);
            beeps = 0;
            personTypes(QString::fromLatin1(c.typed));
            EXPECT_EQ(box->currentText(), QString::fromLatin1(c.chosen));
            EXPECT_EQ(beeps, 0);
        });
    }
}

// ">" typed on the fine search's amount operator chooses that operator, and
// the search then keeps only the fines above the amount.
TEST_F(OrdinaryKeysTest, TheSearchUsesTheOperatorChosenByTyping)
{
    inWindow(QStringLiteral("Menu_base_fakuanmanageClick"), [&](QDialog* list) {
        auto* grid = list->findChild<DataGrid*>();
        ASSERT_TRUE(waitForRows(grid));
        setModalHook([&](QDialog* d) {
            setModalHook({});
            d->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            auto* op = child<QComboBox>(d, "Cmbfkje_tj");
            focusOn(op);
            personKey(Qt::Key_Greater, Qt::ShiftModifier);
            EXPECT_EQ(op->currentText(), QStringLiteral(">"));
            focusOn(child<QLineEdit>(d, "Edtfkje"));
            personTypes(QStringLiteral("5"));
            child<QPushButton>(d, "BtnSearch")->click();
        });
        child<QToolButton>(list, "TBtnSearch")->click();
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->value(0, QStringLiteral("dzbh")).toString(), QStringLiteral("DZ00011"));
    });
}

// The tree beside a list folds with - and unfolds with +, on the main row
// and on the keypad; the Enter after them looks nothing up.
TEST_F(OrdinaryKeysTest, TheTreeBesideAListFoldsWithMinusAndUnfoldsWithPlus)
{
    const std::pair<Qt::KeyboardModifiers, Qt::KeyboardModifiers> rows[] = {
        {Qt::NoModifier, Qt::ShiftModifier}, // main row: + is shifted
        {Qt::KeypadModifier, Qt::KeypadModifier},
    };
    for (const char* handler : {"Menu_base_bookmanageClick", "Menu_base_readermanageClick"}) {
        SCOPED_TRACE(handler);
        inWindow(QString::fromLatin1(handler), [&](QDialog* d) {
            ASSERT_TRUE(waitForRows(d->findChild<DataGrid*>()));
            auto* tree = d->findChild<QTreeWidget*>();
            ASSERT_NE(tree, nullptr);
            QTreeWidgetItem* node = tree->topLevelItem(0);
            ASSERT_GT(node->childCount(), 0);
            tree->setCurrentItem(node);
            focusOn(tree);
            for (const auto& [minus, plus] : rows) {
                node->setExpanded(true);
                messages.clear();
                personKey(Qt::Key_Minus, minus);
                EXPECT_FALSE(node->isExpanded());
                personKey(Qt::Key_Plus, plus);
                EXPECT_TRUE(node->isExpanded());
                personKey(Qt::Key_Return);
                EXPECT_TRUE(messages.isEmpty()) << lastMessage().text.toStdString();
            }
            EXPECT_EQ(tree->currentItem(), node);
        });
    }
}

// After a stray letter (one beep), the space bar pressed on its own ticks
// the focused right or presses the focused button, and a lone Enter
// presses it too.
TEST_F(OrdinaryKeysTest, SpaceAndEnterAfterAStrayLetterKeepTheirMeaning)
{
    struct Case {
        const char* focus;
        Qt::Key key;
    };
    const Case cases[] = {{"RzCheckTree", Qt::Key_Space}, {"BitBtn1", Qt::Key_Space}, {"BitBtn1", Qt::Key_Return}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + (c.key == Qt::Key_Space ? " space" : " enter"));
        inWindow(QStringLiteral("Menu_system_czy_quanxianClick"), [&](QDialog* d) {
            auto* w = child<QWidget>(d, c.focus);
            ASSERT_NE(w, nullptr);
            auto* tree = qobject_cast<QTreeWidget*>(w);
            QTreeWidgetItem* right = tree ? tree->topLevelItem(0) : nullptr;
            if (tree) {
                ASSERT_NE(right, nullptr);
                tree->setCurrentItem(right);
            }
            const Qt::CheckState before = right ? right->checkState(0) : Qt::Unchecked;
            focusOn(w);
            beeps = 0;
            messages.clear();
            personTypes(QStringLiteral("x"));
            EXPECT_EQ(beeps, 1);
            personKey(c.key);
            if (right)
                EXPECT_NE(right->checkState(0), before);
            else
                EXPECT_EQ(messages.size(), 1); // the button's own message
            EXPECT_EQ(beeps, 1);
        });
    }
}

// Esc closing a menu of the menu bar gives the keyboard back to the desk,
// whose field the next scan reaches; the menu bar in its keyboard mode
// opens the menu of a letter.
TEST_F(OrdinaryKeysTest, EscAfterAMenuGivesTheKeyboardBackAndTheMenuBarTakesItsLetters)
{
    auto* desk = qobject_cast<LendingDesk*>(openDesk(QStringLiteral("Menu_base_manage_lentbookClick")));
    ASSERT_NE(desk, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([desk] { return desk->Edtdzbh->hasFocus(); }));
    const std::pair<Qt::Key, const char*> cases[] = {{Qt::Key_M, "DZ0001"}, {Qt::Key_V, "20230002"}};
    for (const auto& [menuKey, card] : cases) {
        SCOPED_TRACE(card);
        focusOn(desk->Edtdzbh);
        press(menuKey, Qt::AltModifier);
        ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
        press(Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), desk->Edtdzbh);
        beeps = 0;
        messages.clear();
        scan(QString::fromLatin1(card));
        EXPECT_EQ(beeps, 0);
        EXPECT_TRUE(messages.isEmpty()) << lastMessage().text.toStdString();
        EXPECT_TRUE(desk->findChild<QLabel*>(QStringLiteral("Lbldzbh"))->text().contains(QString::fromLatin1(card)));
    }

    // Alt pressed and let go alone puts the bar in its keyboard mode.
    focusOn(desk->Edtdzbh);
    press(Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(main->menuBar()->hasFocus());
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    beeps = 0;
    press(Qt::Key_O);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("基本业务(&O)"));
    EXPECT_EQ(beeps, 0);
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), desk->Edtdzbh);
    closeDesk(desk);
}

// The keys of a scan sent right after the key that opens a list (the
// first opening since the start): those handled before the list is up and
// those the window system still hands to the main window after it reach
// the list whole and in order, and it shows the row of that number, never
// one whose number is the scan with its first characters cut.
TEST_F(OrdinaryKeysTest, AScanSentRightAfterTheKeyThatOpensAListReachesItWhole)
{
    struct Case {
        Qt::Key item; // the menu item's letter in 数据管理(&M)
        const char* number;
        const char* field;
    };
    const Case cases[] = {{Qt::Key_B, "TS000012", "tsbh"}, {Qt::Key_Q, "QK0002", "qkbh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QString number = QString::fromLatin1(c.number);
        QString current;
        bool shown = false;
        setModalHook([&](QDialog* d) {
            setModalHook({});
            shown = true;
            auto* grid = d->findChild<DataGrid*>();
            // The rest of the scan, handed to the main window before the
            // list has the keyboard.
            for (QChar ch : number.mid(3)) {
                QTest::keyClick(main->windowHandle(), ch.toLatin1(), ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
            }
            QTest::keyClick(main->windowHandle(), Qt::Key_Return);
            (void)QTest::qWaitFor([&] { return grid->currentValue(QString::fromLatin1(c.field)).toString() == number; });
            current = grid->currentValue(QString::fromLatin1(c.field)).toString();
            d->reject();
        });
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        messages.clear();
        beeps = 0;
        press(Qt::Key_M, Qt::AltModifier);
        ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
        // The first keys are on their way while the menu item runs.
        for (QChar ch : number.left(3)) {
            const Qt::KeyboardModifiers m = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            QCoreApplication::postEvent(main.get(), new QKeyEvent(QEvent::KeyPress, ch.toUpper().unicode(), m, QString(ch)));
            QCoreApplication::postEvent(main.get(), new QKeyEvent(QEvent::KeyRelease, ch.toUpper().unicode(), m, QString(ch)));
        }
        press(c.item);
        setModalHook({});
        EXPECT_TRUE(shown);
        EXPECT_EQ(current, number);
        EXPECT_TRUE(messages.isEmpty()) << lastMessage().text.toStdString();
        EXPECT_EQ(beeps, 0);
    }
}

// A code typed or scanned into a code list makes exactly that code current.
TEST_F(OrdinaryKeysTest, ACodeListFindsATypedCodeExactly)
{
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "scanned");
        inWindow(QStringLiteral("Menu_stsz_placeClick"), [&](QDialog* d) {
            auto* grid = d->findChild<DataGrid*>();
            ASSERT_TRUE(waitForRows(grid));
            grid->setCurrentRow(0);
            // Where the window put the focus when it opened.
            EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->view()->hasFocus(); }));
            messages.clear();
            if (typed) {
                personTypes(QStringLiteral("A1"));
                personKey(Qt::Key_Return);
            } else {
                scan(QStringLiteral("A1"));
            }
            EXPECT_EQ(grid->currentValue(QStringLiteral("placename")).toString(), QStringLiteral("A1"));
            EXPECT_TRUE(messages.isEmpty()) << lastMessage().text.toStdString();
        });
    }
}

class BoxKeysTest : public OrdinaryKeysTest {
protected:
    // Shows a real box from the main window; `use` acts on it while it is up.
    QMessageBox::StandardButton withBox(bool question, const std::function<void(QMessageBox*)>& use)
    {
        setMessageHook({});
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no box";
                return;
            }
            box->activateWindow();
            if (!QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }))
                ADD_FAILURE() << "the box never became active";
            use(box);
            if (box->isVisible()) {
                ADD_FAILURE() << "the box stayed open";
                box->done(QMessageBox::Cancel);
            }
        });
        return question ? showMessage(main.get(), QStringLiteral("确实要删除吗？"), QStringLiteral("提示"),
                                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                        : showMessage(main.get(), QStringLiteral("保存成功！"), QStringLiteral("提醒"),
                                      QMessageBox::Information, QMessageBox::Ok, QMessageBox::NoButton);
    }
};

// In a question Enter or the space bar presses the button a person moved
// the focus to with Tab or an arrow; before that, and as the end of a scan,
// they answer nothing.
TEST_F(BoxKeysTest, AQuestionIsAnsweredByTheButtonMovedTo)
{
    struct Case {
        Qt::Key move;
        Qt::Key key;
    };
    const Case cases[] = {{Qt::Key_Tab, Qt::Key_Return}, {Qt::Key_Tab, Qt::Key_Space}, {Qt::Key_Left, Qt::Key_Return},
                          {Qt::Key_Tab, Qt::Key_Enter}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.move) + " " + std::to_string(c.key));
        QMessageBox::StandardButton focused = QMessageBox::NoButton;
        const auto answer = withBox(true, [&](QMessageBox* box) {
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            beeps = 0;
            personKey(c.key);
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(beeps, 1);
            personKey(c.move);
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            ASSERT_NE(button, nullptr);
            focused = box->standardButton(button);
            // A scan whose Enter comes a moment after its characters.
            zorvik_test::scannerType(QStringLiteral("DZ0001"));
            QTest::qWait(RefusedRun::unstampedGapMs);
            press(Qt::Key_Return);
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(beeps, 2);
            personKey(c.key);
            EXPECT_TRUE(QTest::qWaitFor([box] { return !box->isVisible(); }));
        });
        EXPECT_EQ(focused, QMessageBox::Yes); // moved off the default
        EXPECT_EQ(answer, focused);
    }
}

// An information box closes by the space bar as by Enter, but not by the
// end of a scan.
TEST_F(BoxKeysTest, AnInformationBoxClosesBySpaceOrEnter)
{
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(int(key));
        withBox(false, [&](QMessageBox* box) {
            scan(QStringLiteral("DZ0001"));
            EXPECT_TRUE(box->isVisible());
            personKey(key);
            EXPECT_TRUE(QTest::qWaitFor([box] { return !box->isVisible(); }));
        });
    }
}

} // namespace
