// The return desks and loss forms used as at the counter: inside the logged-in
// main window, numbers typed by a barcode scanner into the focused field,
// real message boxes answered by clicks, and the database read afterwards.
#include "circulation/DeskSeeds.h"
#include "circulation/ui/LoanDeskParts.h"
#include "circulation/ui/LossForm.h"
#include "circulation/ui/ReturnDesk.h"
#include "readers/ui/ReaderPanel.h"
#include "shared/ui/ModalRunner.h"
#include "support/ui/MainWindowDesk.h"
#include "support/ui/ScannerKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace zorvik;

inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

// The message boxes on the screen, answered as the librarian answers them:
// each one's text is kept (line breaks as the box shows them), a question
// is answered Yes, any other box closed with its button.
class ClickedBoxes {
public:
    ClickedBoxes()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(5);
    }
    QStringList take()
    {
        QStringList out;
        out.swap(texts_);
        return out;
    }

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        texts_ << box->text();
        const bool question = box->standardButtons().testFlag(QMessageBox::Yes);
        QTest::mouseClick(box->button(question ? QMessageBox::Yes : QMessageBox::Ok), Qt::LeftButton);
    }

    QTimer timer_;
    QStringList texts_;
};

using DeskWindow = zorvik_test::MainWindowDesk<DeskSeeds<zorvik_test::Fixture>>;

// Readers DZ0001 and DZ0002 and items of the kind in the default numbering:
// $1 (on time) and $2 (three days overdue) lent to DZ0001, $3 (two days
// overdue) and the shorter number $0 (on time) to DZ0002; 0.50 a day.
class ScannedCounterTest : public DeskWindow, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DeskWindow::SetUp();
        addCategory();
        addReader(QStringLiteral("DZ0001"), QStringLiteral("赵一"), QStringLiteral("ZY"));
        addReader(QStringLiteral("DZ0002"), QStringLiteral("钱二"), QStringLiteral("QE"));
        setRate(book(), QStringLiteral("0.50"));
        lend(book(), QStringLiteral("DZ0001"), item(1), 5);
        lend(book(), QStringLiteral("DZ0001"), item(2), -3);
        lend(book(), QStringLiteral("DZ0002"), item(3), -2);
        lend(book(), QStringLiteral("DZ0002"), item(0), 5);
        openMain();
    }
    bool book() const { return GetParam(); }
    const ItemTables& t() const { return book() ? bookTables() : qikanTables(); }
    // TS000012, TS000013, TS000014 and S000012 (QK0002 … and K0002).
    QString item(int n) const
    {
        if (n == 0)
            return book() ? QStringLiteral("S000012") : QStringLiteral("K0002");
        return (book() ? QStringLiteral("TS0000%1") : QStringLiteral("QK000%1")).arg(book() ? 11 + n : 1 + n);
    }
    // "$n" in a text stands for item(n).
    QString expand(QString text) const
    {
        for (int n = 0; n <= 3; ++n)
            text.replace(QStringLiteral("$%1").arg(n), item(n));
        return text;
    }
    QString shownReader(QWidget* w) const { return w->findChild<QLabel*>(QStringLiteral("Lbldzbh"))->text(); }
    // A click into the field, then the scan; its window active again first,
    // as the desktop makes it after a message box.
    static void scanInto(QLineEdit* field, const QString& number)
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(field->window()));
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), field);
        zorvik_test::scan(number);
    }
    QStringList stillLent() { return lentNumbers(book()); }
    // Every fine: reader, item, way and whether it is paid.
    QString fines()
    {
        return text(QStringLiteral("SELECT group_concat(dzbh || ':' || zlid || ':' || fjzf || ':' || fkje || ':'"
                                   " || (fkrq IS NOT NULL), ' ') FROM fakuan"));
    }

    ClickedBoxes boxes;
};

// ----- the return desk -----

class ScannedReturnTest : public ScannedCounterTest {
protected:
    void SetUp() override
    {
        ScannedCounterTest::SetUp();
        if (HasFatalFailure())
            return;
        desk = static_cast<ReturnDesk*>(
            openDesk(book() ? QStringLiteral("Menu_base_manage_returbookClick") : QStringLiteral("Menu_base_manage_returqikanClick")));
        ASSERT_NE(desk, nullptr);
    }
    QStringList checkedNumbers() const
    {
        QStringList out;
        for (int row : desk->LV1->checkedRows())
            out << desk->LV1->topLevelItem(row)->text(2);
        out.sort();
        return out;
    }
    // One step at the desk: "reader N" and "item N" scan N into that field,
    // "way W" chooses the way of paying, "return" clicks 归还, which must
    // return exactly the rows checked at that moment.
    void step(const QString& s)
    {
        SCOPED_TRACE(s.toStdString());
        const QString arg = expand(s.section(u' ', 1));
        if (s.startsWith(QStringLiteral("reader"))) {
            scanInto(desk->Edtdzbh, arg);
        } else if (s.startsWith(QStringLiteral("item"))) {
            scanInto(desk->itemField, arg);
        } else if (s == QStringLiteral("idle")) {
            EXPECT_EQ(desk->itemField->text(), readerKeyIdleText());
            EXPECT_EQ(desk->Edtdzbh->text(), readerKeyIdleText());
        } else if (s.startsWith(QStringLiteral("way"))) {
            desk->Cmbzffs->setCurrentText(arg);
        } else {
            const QStringList checked = checkedNumbers();
            QStringList before = stillLent();
            QTest::mouseClick(desk->returnButton, Qt::LeftButton);
            for (const QString& n : stillLent())
                before.removeAll(n);
            EXPECT_EQ(before, checked);
        }
    }

    ReturnDesk* desk = nullptr;
};

TEST_P(ScannedReturnTest, ReturnsWhatWasScannedOrTheWholeListOfAReaderNamed)
{
    const QString ask1 = desk->kind().questionStart + QStringLiteral("1】本，确定吗？");
    const QString askFined = desk->kind().questionStart + QStringLiteral("%1】本，超期罚款〖%2〗元，罚金支付\n\n方式为【%3】，确定吗？");
    const QString done = desk->kind().success;
    struct Case {
        const char* name;
        QStringList steps;
        QStringList boxes;    // "%1 %2 %3" filled in askFined
        QStringList lentAfter;
        QString fines;
    };
    const Case cases[] = {
        {"a book brought back before any reader is the only one checked",
         {"item $2", "way 现金支付", "return"},
         {askFined.arg(1).arg(QStringLiteral("1.50"), QStringLiteral("现金支付")), done},
         {"$0", "$1", "$3"},
         "DZ0001:$2:现金支付:1.5:1"},
        {"the reader scanned again brings every loan checked, the book scanned before too",
         {"reader DZ0001", "item $1", "reader DZ0001", "way 现金支付", "return"},
         {askFined.arg(2).arg(QStringLiteral("1.50"), QStringLiteral("现金支付")), done},
         {"$0", "$3"},
         "DZ0001:$2:现金支付:1.5:1"},
        {"the next reader's card scanned into the item field brings that reader",
         {"item $1", "return", "item DZ0002", "way 以后再罚", "return"},
         {ask1, done, askFined.arg(2).arg(QStringLiteral("1.00"), QStringLiteral("以后再罚")), done},
         {"$2"},
         "DZ0002:$3:以后再罚:1:0"},
        {"a book scanned into the reader field as the desk opens is the only one checked",
         {"reader $2", "idle", "way 现金支付", "return"},
         {askFined.arg(1).arg(QStringLiteral("1.50"), QStringLiteral("现金支付")), done},
         {"$0", "$1", "$3"},
         "DZ0001:$2:现金支付:1.5:1"},
        {"after a return, the next book dropped off is scanned into the reader field",
         {"item $1", "return", "reader $3", "idle", "way 以后再罚", "return"},
         {ask1, done, askFined.arg(1).arg(QStringLiteral("1.00"), QStringLiteral("以后再罚")), done},
         {"$0", "$2"},
         "DZ0002:$3:以后再罚:1:0"},
        {"a number of neither a reader nor a lent item in the reader field is refused",
         {"reader $1", "reader XX0009"},
         {QStringLiteral("没有找到该读者，请点击右边查找按钮详细查询！")},
         {"$0", "$1", "$2", "$3"},
         ""},
        {"a number of neither an item nor a reader is refused",
         {"item $1", "item DZ0009"},
         {desk->kind().itemNotLent},
         {"$0", "$1", "$2", "$3"},
         ""},
    };
    // Each case over the seeded loans, as they were.
    const QString seeded = snapshot();
    const QStringList lentFirst = stillLent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(stillLent(), lentFirst) << "the previous case's database is still there";
        desk->BtnClearReaderInfo->click();
        for (const QString& s : c.steps)
            step(s);
        EXPECT_EQ(boxes.take(), c.boxes);
        QStringList lentAfter;
        for (const QString& n : c.lentAfter)
            lentAfter << expand(n);
        EXPECT_EQ(stillLent(), lentAfter);
        EXPECT_EQ(fines(), expand(c.fines));
        // Back to the seeded loans for the next case.
        exec(QStringLiteral("UPDATE %1 SET %2 = '未还', ghrq = NULL, ghjsr = NULL, cqts = NULL, cqfk = NULL")
                 .arg(t().loans, t().loanStatus));
        exec(QStringLiteral("UPDATE %1 SET zt = '借出'").arg(t().items));
        exec(QStringLiteral("DELETE FROM fakuan"));
        exec(QStringLiteral("UPDATE reader SET bcjs = 3, cqcs = 1, syyj = 10"));
        EXPECT_EQ(snapshot(), seeded);
    }
    // The number scanned last was refused: the reader shown before stays.
    EXPECT_EQ(shownReader(desk), QStringLiteral("DZ0001"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScannedReturnTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Book" : "Periodical"; });

// ----- the loss form -----

class ScannedLossTest : public ScannedCounterTest {
protected:
    // The loss form of the kind from the main menu, shown modally and active
    // while `use` runs (MainWindowDesk::runModalDesk, with the wait for the
    // window checked).
    bool runLossForm(const std::function<void(QDialog*)>& use)
    {
        return runModalDesk(book() ? QStringLiteral("Menu_base_manage_booklostClick")
                                   : QStringLiteral("Menu_base_manage_qikanlostClick"),
                            use);
    }
};

// The way of paying belongs to one reader's loss of one item: a different
// item or reader starts without one, and the loss then asks for it; its
// question names the way and the amount.
TEST_P(ScannedLossTest, AWayIsChosenForEachReaderAndItem)
{
    const bool ran = runLossForm([&](QDialog* d) {
        auto* form = qobject_cast<LossForm*>(d);
        ASSERT_NE(form, nullptr);
        const auto way = [form] { return form->Cmbzffs->currentText(); };
        scanInto(form->Edtdzbh, QStringLiteral("DZ0001"));
        scanInto(form->Edtsearchitem, item(1));
        struct Change {
            const char* name;
            QString chosen; // the way chosen before the change, if any
            QLineEdit* field;
            QString number;
            bool keeps;
        } changes[] = {{"the same reader again", QStringLiteral("现金支付"), form->Edtdzbh, QStringLiteral("DZ0001"), true},
                       {"another item", QStringLiteral("从押金里扣"), form->Edtsearchitem, item(2), false},
                       {"another reader", QStringLiteral("以后再罚"), form->Edtdzbh, QStringLiteral("DZ0002"), false},
                       {"that reader's item", QString(), form->Edtsearchitem, item(3), false}};
        for (const Change& c : changes) {
            SCOPED_TRACE(c.name);
            if (!c.chosen.isEmpty())
                form->Cmbzffs->setCurrentText(c.chosen);
            scanInto(c.field, c.number);
            EXPECT_EQ(way(), c.keeps ? c.chosen : QString());
            if (!c.keeps)
                EXPECT_EQ(form->Cmbzffs->currentIndex(), -1);
        }
        ASSERT_EQ(shownReader(form), QStringLiteral("DZ0002"));
        // Nobody chose a way for this reader: the loss asks for one.
        QTest::mouseClick(form->BtnLost, Qt::LeftButton);
        EXPECT_EQ(boxes.take(), QStringList{QStringLiteral("请选择罚金支付方式！")});
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(t().losses)), 0);
        form->Cmbzffs->setCurrentText(QStringLiteral("现金支付"));
        QTest::mouseClick(form->BtnLost, Qt::LeftButton);
        EXPECT_EQ(boxes.take(), (QStringList{QStringLiteral("读者“钱二” 遗失") + t().kindName + QStringLiteral("《名") + item(3)
                                                 + QStringLiteral("》，\n\n罚款：35.50元，罚金支付方式为【现金支付】，确定吗？"),
                                             t().kindName + QStringLiteral("遗失罚款登记成功！")}));
        d->reject();
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(dzbh || ':' || %1 || ':' || fjzf || ':' || fkje) FROM %2")
                       .arg(t().number, t().losses)),
              QStringLiteral("DZ0002:") + item(3) + QStringLiteral(":现金支付:35.5"));
    EXPECT_EQ(fines(), QStringLiteral("DZ0002:") + item(3) + QStringLiteral(":现金支付:35.5:1"));
    EXPECT_EQ(stillLent(), (QStringList{item(0), item(1), item(2)}));
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(syyj) FROM reader")), QStringLiteral("10,10"));
}

// A reader's card scanned into the item field looks up the reader; an item
// scanned into the reader field looks up the item; what is neither is refused
// as before.
TEST_P(ScannedLossTest, ANumberScannedIntoTheOtherFieldIsTakenForWhatItIs)
{
    const bool ran = runLossForm([&](QDialog* d) {
        auto* form = qobject_cast<LossForm*>(d);
        ASSERT_NE(form, nullptr);
        scanInto(form->Edtdzbh, item(2));
        EXPECT_EQ(boxes.take(), QStringList());
        EXPECT_EQ(form->label(0), item(2));
        EXPECT_EQ(shownReader(form), QString());
        EXPECT_EQ(form->Edtdzbh->text(), readerKeyIdleText());
        scanInto(form->Edtsearchitem, QStringLiteral("DZ0001"));
        EXPECT_EQ(boxes.take(), QStringList());
        EXPECT_EQ(shownReader(form), QStringLiteral("DZ0001"));
        EXPECT_EQ(form->label(0), item(2));
        EXPECT_EQ(form->Edtsearchitem->text(), readerKeyIdleText());
        // Neither a reader's nor an item's: the refusals as ever.
        scanInto(form->Edtsearchitem, QStringLiteral("DZ0009"));
        scanInto(form->Edtdzbh, QStringLiteral("XX0009"));
        EXPECT_EQ(boxes.take(), (QStringList{QStringLiteral("没有找到符合条件的") + t().kindName + QStringLiteral("资料，请仔细核对！"),
                                             QStringLiteral("没有该编号的读者资料，请仔细核对！")}));
        scanInto(form->Edtsearchitem, item(2));
        scanInto(form->Edtsearchitem, QStringLiteral("DZ0001"));
        form->Cmbzffs->setCurrentText(QStringLiteral("现金支付"));
        QTest::mouseClick(form->BtnLost, Qt::LeftButton);
        EXPECT_EQ(boxes.take().value(1), t().kindName + QStringLiteral("遗失罚款登记成功！"));
        d->reject();
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(dzbh || ':' || %1 || ':' || fjzf) FROM %2").arg(t().number, t().losses)),
              QStringLiteral("DZ0001:") + item(2) + QStringLiteral(":现金支付"));
    EXPECT_EQ(stillLent(), (QStringList{item(0), item(1), item(3)}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScannedLossTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Book" : "Periodical"; });

} // namespace
