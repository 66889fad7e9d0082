// A barcode scanner in the list windows and browses, as the program runs
// them: opened from the logged-in main window with the filters the program
// installs, each key sent as the device sends it (a bare Shift press and
// release around each capital) into whatever has the focus. The numbers of
// the fixture stand beside near ones (TS000013 beside TS000012, DZ00011
// beside DZ0001, 20230011 beside 20230001), the near one first in each list.
#include "circulation/DeskSeeds.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/ScanKeys.h"
#include "support/ui/MainWindowDesk.h"
#include "support/ui/NoActiveWindow.h"
#include "support/ui/ScannerKeys.h"
#include "support/ui/WindowFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace zorvik;
using zorvik_test::press;
using zorvik_test::scan;

namespace {

class ListScansTest : public zorvik_test::MainWindowDesk<DeskSeeds<zorvik_test::WindowFixture>> {
protected:
    void SetUp() override
    {
        MainWindowDesk::SetUp();
        addCategory();
        for (const char* r : {"DZ00011", "DZ0001", "20230011", "20230001"})
            addReader(QString::fromLatin1(r), QStringLiteral("读者") + QString::fromLatin1(r));
        const QString t = date(0), due = date(-3);
        // Each item lent, lost, withdrawn and fined, the near number's first.
        for (const auto& [items, loanTable, number, title, price, status, lentOn, lost, withdrawn, kind] :
             {std::tuple{"book", "lentbook", "tsbh", "tsmc", "tsjg", "tszt", "jsrq", "lostbook", "zxbook", "图书"},
              std::tuple{"qikan", "lentqikan", "qkbh", "qkmc", "qkjg", "qkzt", "jcrq", "lostqikan", "zxqikan", "期刊"}}) {
            const QStringList numbers = QString::fromLatin1(items) == QStringLiteral("book")
                ? QStringList{"TS000013", "TS000012"}
                : QStringList{"QK0003", "QK0002", "QK0005"};
            for (int i = 0; i < numbers.size(); ++i) {
                const QVariantMap p{{"n", numbers[i]}, {"r", i == 1 ? "20230001" : "20230011"}, {"t", t}, {"due", due}};
                exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, pyjm, zt, jccs, flh, djrq) VALUES (:n, :n, 9, 'ZZ', '借出', 1, 'A1', :t)")
                         .arg(items, number, title, price),
                     p);
                exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, %3, yhrq, %4, sfzx) VALUES (:r, :n, :t, :due, '未还', 0)")
                         .arg(loanTable, number, lentOn, status),
                     p);
                exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, clrq, fkje, fjzf, %3, yhrq) VALUES (:r, :n, :t, 1, '现金支付', :t, :due)")
                         .arg(lost, number, lentOn),
                     p);
                exec(QStringLiteral("INSERT INTO %1 (%2, zxrq, zxyy) VALUES (:n, :t, '破损')").arg(withdrawn, number), p);
                exec(QStringLiteral("INSERT INTO fakuan (fkyy, fjzf, dzbh, zlid, zlmc, zllb, fkje, fkrq) VALUES ('逾期归还', "
                                    "'现金支付', :r, :n, :n, :k, 1, :t)"),
                     {{"r", p["r"]}, {"n", numbers[i]}, {"k", QString::fromUtf8(kind)}, {"t", t}});
            }
        }
        for (const char* r : {"20230011", "20230001"})
            exec(QStringLiteral("INSERT INTO chongzhi (czrq, dzbh, dzxm, czje) VALUES (:t, :r, :r, 10)"),
                 {{"t", t}, {"r", QString::fromLatin1(r)}});
        setBeepHook([this] { ++beeps; });
        openMain();
    }
    void TearDown() override
    {
        setBeepHook({});
        MainWindowDesk::TearDown();
    }

    // Runs a list window of the main window; `use` acts on it while it is up.
    void inWindow(const QString& handler, const std::function<void(QDialog*, DataGrid*)>& use)
    {
        bool used = false;
        EXPECT_TRUE(runModalDesk(handler, [&](QDialog* d) {
            auto* grid = d->findChild<DataGrid*>();
            if (grid && QTest::qWaitFor([grid] { return grid->rowCount() > 1; })) {
                used = true;
                use(d, grid);
            }
            setModalHook({});
            d->reject();
        }));
        EXPECT_TRUE(used) << handler.toStdString();
    }
    static QString currentNumber(DataGrid* grid, const QString& field) { return grid->currentValue(field).toString(); }
    // Makes current the first row of another number than this one.
    static int moveOff(DataGrid* grid, const QString& field, const QString& number)
    {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->value(row, field).toString() != number) {
                grid->setCurrentRow(row);
                return row;
            }
        return -1;
    }

    int beeps = 0;
};

struct ListCase {
    const char* handler;
    const char* field; // the number column the scan names a row by
    const char* number;
    const char* near; // no row holds it, some begin alike
    bool tree;
};

// Every list and browse: an exact number makes its row current, a near one
// moves nothing and says so, a scan into the tree beside the list leaves the
// category and names the row of the list.
TEST_F(ListScansTest, AScanMakesCurrentOnlyTheRowOfExactlyThatNumber)
{
    const ListCase cases[] = {
        {"Menu_base_bookmanageClick", "tsbh", "TS000012", "TS00001", true},
        {"Menu_View_AllBookClick", "tsbh", "TS000012", "TS00001", true},
        {"Menu_base_qikanmanageClick", "qkbh", "QK0002", "QK0009", true},
        {"Menu_View_AllQikanClick", "qkbh", "QK0002", "QK0009", true},
        {"Menu_base_readermanageClick", "dzbh", "DZ0001", "DZ000", true},
        {"Menu_View_AllReaderClick", "dzbh", "20230001", "2023000", true},
        {"Menu_base_fakuanmanageClick", "dzbh", "20230001", "2023000", true},
        {"Menu_View_AllLentBookClick", "dzbh", "20230001", "2023000", false},
        {"Menu_View_AllLentBookClick", "tsbh", "TS000012", "TS00001", false},
        {"Menu_View_AllLentChaoBookClick", "dzbh", "20230001", "2023000", false},
        {"Menu_View_AllLentQikanClick", "qkbh", "QK0002", "QK0009", false},
        {"Menu_View_AllLentChaoQikanClick", "dzbh", "20230001", "2023000", false},
        {"Menu_View_zhuxiaobookClick", "tsbh", "TS000012", "TS00001", false},
        {"Menu_View_AllLostBookClick", "dzbh", "20230001", "2023000", false},
        {"Menu_View_AllMemberMoneyClick", "dzbh", "20230001", "2023000", false},
        {"Menu_Today_lentbookClick", "dzbh", "20230001", "2023000", false},
        {"Menu_Today_reader_yajinClick", "dzbh", "20230001", "2023000", false},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.handler);
        const QString field = QString::fromLatin1(c.field), number = QString::fromLatin1(c.number);
        inWindow(QString::fromLatin1(c.handler), [&](QDialog* d, DataGrid* grid) {
            grid->view()->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->view()->hasFocus(); }));
            ASSERT_GE(moveOff(grid, field, number), 0); // the row is found, not kept
            messages.clear();
            scan(number);
            EXPECT_EQ(currentNumber(grid, field), number);
            EXPECT_TRUE(messages.isEmpty()) << lastMessage().text.toStdString();

            const int before = moveOff(grid, field, number);
            scan(QString::fromLatin1(c.near));
            EXPECT_EQ(grid->currentRow(), before);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("表格内没有编号为“%1”的").arg(QString::fromLatin1(c.near))))
                << messages[0].text.toStdString();

            auto* tree = d->findChild<QTreeWidget*>();
            if (!c.tree) {
                EXPECT_EQ(tree, nullptr);
                return;
            }
            ASSERT_NE(tree, nullptr);
            moveOff(grid, field, number);
            tree->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([tree] { return tree->hasFocus(); }));
            QTreeWidgetItem* node = tree->currentItem();
            const int rows = grid->rowCount();
            messages.clear();
            scan(number);
            EXPECT_EQ(tree->currentItem(), node);
            EXPECT_EQ(grid->rowCount(), rows);
            EXPECT_EQ(currentNumber(grid, field), number);
            EXPECT_TRUE(grid->view()->hasFocus());
            EXPECT_TRUE(messages.isEmpty()) << lastMessage().text.toStdString();
        });
    }
}

// The toolbar's actions on the current record act on the row the scan named.
TEST_F(ListScansTest, AnActionAfterAScanActsOnTheScannedRow)
{
    struct ActionCase {
        const char* handler;
        const char* number;
        const char* button;
        const char* named; // what the question names
    };
    const ActionCase cases[] = {
        {"Menu_base_bookmanageClick", "TS000012", "TBtnDelete", "TS000012"},
        {"Menu_base_qikanmanageClick", "QK0002", "TBtnDelete", "QK0002"},
        {"Menu_base_readermanageClick", "DZ0001", "TBtnDelete", "DZ0001"},
        {"Menu_View_AllLentBookClick", "20230011", "TBtnlost_fakuan", "〖TS000013〗"},
        // A reader with two loans: the first of them in the list's order.
        {"Menu_View_AllLentChaoQikanClick", "20230011", "TBtnlost_fakuan", "〖QK0005〗"},
    };
    answer = QMessageBox::No;
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.handler);
        inWindow(QString::fromLatin1(c.handler), [&](QDialog* d, DataGrid* grid) {
            grid->view()->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->view()->hasFocus(); }));
            messages.clear();
            scan(QString::fromLatin1(c.number));
            ASSERT_TRUE(messages.isEmpty());
            auto* b = d->findChild<QToolButton*>(QString::fromLatin1(c.button));
            ASSERT_NE(b, nullptr);
            b->click();
            ASSERT_EQ(messages.size(), 1);
            const QString named = QString::fromUtf8(c.named);
            EXPECT_TRUE(messages[0].text.contains(named)) << messages[0].text.toStdString();
            EXPECT_FALSE(messages[0].text.contains(named + QStringLiteral("1"))) << messages[0].text.toStdString();
        });
    }
}

// A scan into a control that takes no typing (a grid without numbers, a
// check box, a button) is refused with one beep, and its Enter presses no
// button, neither the focused one nor the dialog's default one.
TEST_F(ListScansTest, AScanIntoAControlThatTakesNoTypingPressesNothing)
{
    struct EnterCase {
        const char* handler;
        const char* focus; // the object the scan comes to, or empty: where the window put it
    };
    const EnterCase cases[] = {
        {"Menu_system_czy_quanxianClick", ""},
        {"Menu_system_czy_quanxianClick", "RzCheckTree"},
        {"Menu_system_czy_quanxianClick", "BitBtn1"},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " " + c.focus);
        bool used = false;
        EXPECT_TRUE(runModalDesk(QString::fromLatin1(c.handler), [&](QDialog* d) {
            used = true;
            if (*c.focus) {
                auto* w = d->findChild<QWidget*>(QString::fromLatin1(c.focus));
                ASSERT_NE(w, nullptr);
                w->setFocus();
                ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
            }
            messages.clear();
            beeps = 0;
            scan(QStringLiteral("DZ0001"));
            EXPECT_TRUE(messages.isEmpty()) << lastMessage().text.toStdString();
            EXPECT_EQ(beeps, 1);
            EXPECT_TRUE(d->isVisible());
            // A lone Enter on a focused button still presses it.
            if (qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
                press(Qt::Key_Return);
                EXPECT_EQ(messages.size(), 1);
            }
            d->reject();
        }));
        EXPECT_TRUE(used);
    }
}

// 罚款资料查询 opens with the focus on a check box: a scan there runs no
// search, its characters land nowhere, and the program beeps.
TEST_F(ListScansTest, AScanIntoTheFineSearchRunsNoSearch)
{
    bool searched = false;
    inWindow(QStringLiteral("Menu_base_fakuanmanageClick"), [&](QDialog* list, DataGrid* grid) {
        const int rows = grid->rowCount();
        setModalHook([&](QDialog* d) {
            setModalHook({});
            d->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            auto* box = qobject_cast<QCheckBox*>(QApplication::focusWidget());
            ASSERT_NE(box, nullptr);
            const bool ticked = box->isChecked();
            beeps = 0;
            scan(QStringLiteral("20230001"));
            EXPECT_EQ(beeps, 1);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(box->isChecked(), ticked);
            searched = d->result() == QDialog::Accepted || !d->isVisible();
            d->reject();
        });
        list->findChild<QToolButton*>(QStringLiteral("TBtnSearch"))->click();
        EXPECT_EQ(grid->rowCount(), rows);
    });
    EXPECT_FALSE(searched);
}

// With a desk active in the work area, an Alt key the desk carries is the
// desk's; the others open the menu bar's menus.
TEST_F(ListScansTest, TheMenuBarsAltKeysOpenTheirMenusWhileADeskIsActive)
{
    QWidget* desk = openDesk(QStringLiteral("Menu_base_manage_lentbookClick"));
    ASSERT_NE(desk, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([desk] { return desk->isAncestorOf(QApplication::focusWidget()); }));
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_V, "数据查询(&V)"}, {Qt::Key_O, "基本业务(&O)"}, {Qt::Key_M, "数据管理(&M)"}};
    for (const auto& [key, title] : keys) {
        SCOPED_TRACE(title);
        press(key, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromUtf8(title));
        press(Qt::Key_Escape);
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; });
        QWidget* popup = QApplication::activePopupWidget();
        if (popup)
            popup->close();
        main->menuBar()->setActiveAction(nullptr);
    }

    // With no window active (a session without a window manager), X hands
    // the keys to the desk's focus all the same: the letter is never typed
    // there, and the menu of that letter opens.
    zorvik_test::leaveNoWindowActive();
    QWidget* focus = desk->focusWidget();
    auto* field = qobject_cast<QLineEdit*>(focus);
    ASSERT_NE(field, nullptr);
    const QString text = field->text();
    QTest::keyClick(focus, Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(field->text(), text);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("数据查询(&V)"));
    menu->close();
    main->menuBar()->setActiveAction(nullptr);
    closeDesk(desk);
}

} // namespace
