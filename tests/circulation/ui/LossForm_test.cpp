/*
 * Drives the form that registers a lost item, once for books and once for periodicals, and checks
 * its messages, focus, labels and database rows. A KindCase supplies the LossKind, whose table,
 * column and label names fill the shared SQL and checks, so one test body serves both kinds. Each
 * fixture seeds readers, items and loans, then opens a form; the tests type into it through
 * helpers that call its key and click handlers directly. Dialogs are answered by a callback in
 * onModal, which must be set before the step that opens them. The global prefill and pick flags
 * are put back after each test, because the next form would otherwise see them.
 */
#include "app/ui/MainTasks.h"
#include "circulation/Tfrmbooklost.h"
#include "circulation/Tfrmqikanlost.h"
#include "circulation/ui/ItemPickers.h"
#include "readers/Tfrmlentbook_readerinfo.h"
#include "readers/Tfrmreadersearch_select.h"
#include "readers/ui/ReaderPanel.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/ListWindow.h"
#include "support/ui/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

using namespace zorvik;

// Lets a failed comparison show readable text instead of raw bytes. It has to stay in the global
// namespace beside QString, because GoogleTest finds PrintTo through the namespace of the
// argument's type.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

// The hint both entry fields show while idle. Tests compare against it to tell a field that was
// reset from one that was emptied or still holds typed text.
const QString kIdle = QStringLiteral("输入后按回车键");

// One kind of item to run the tests with. The kind is held as a function, not a reference, so that
// the table below can be initialised without calling it; seed() makes the call.
struct KindCase {
    const char* name;
    const LossKind& (*loss)();
    const char* prefix; // item numbers
};
const KindCase kKinds[] = {{"Book", &bookLoss, "B"}, {"Qikan", &qikanLoss, "Q"}};

// Readers, items of the kind and loans as the lending desk leaves them:
// X1 (25.00) and X2 (0.00) lent to R1, X3 in the library, X4 lent to R2
// whose card is stopped, X3 to R4; an older returned loan of X1 comes first.
class LossFormBase : public zorvik_test::WindowFixture {
protected:
    // Must run before open() and the other helpers, which all rely on the kind and p set here.
    // Only the table and column names vary by kind; the values are the same, so expected results
    // differ just in the number prefix, the kind name and the loan limit.
    void seed(const KindCase& k)
    {
        kind = &k.loss();
        const ItemTables& t = *kind->tables;
        p = QString::fromLatin1(k.prefix);
        // The two limits differ on purpose: the reader label Lbllimit_bs must read 3 for books and
        // 2 for periodicals, which shows that the form takes the column of its own kind.
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, qk_limit_bs, qk_limit_ts)"
                            " VALUES ('学生', 3, 30, 2, 7)"));
        // R1 starts with 2 current loans and a deposit of 10, less than the price of X1, so a fine
        // taken from it goes below zero. R3 and R4 share the code SS, so that typing it leads to a
        // pick list instead of a single reader.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, zt, lxdh, dzbm, regdate, bcjs, ljjs, cqcs,"
                            " syyj, zhjsrq) VALUES"
                            " ('R1', '赵一', 'ZY', '男', '学生', '正常', '123', '数学系', '2020-01-01', 2, 9, 1, 10, '2026-11-02'),"
                            " ('R2', '钱二', 'QE', '女', '学生', '停用', '', '', '2020-01-02', 1, 1, 0, 5, NULL),"
                            " ('R3', '孙三', 'SS', '男', '学生', '正常', '', '', '2020-01-03', 0, 0, 0, 0, NULL),"
                            " ('R4', '宋四', 'SS', '男', '学生', '正常', '', '', '2020-01-04', 0, 0, 0, 0, NULL)"));
        // The codes SJK and SJJG both begin with SJ, which makes that entry ambiguous and opens
        // the item pick list. Item numbers are built from the prefix, for example B1 or Q1.
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, pyjm, %4, %5, cbs, flh, %6, %7, fujian, cfsj, zt, jccs) VALUES"
                            " (:p || '1', '数据库', 'SJK', '978-1', '甲', '出版甲', 'TP1', '计算机', 25, '光盘', 'A1', '借出', 4),"
                            " (:p || '2', '数据结构', 'SJJG', '978-2', '乙', '出版乙', 'TP2', '计算机', 0, '', 'A2', '借出', 4),"
                            " (:p || '3', '算法', 'SF', '978-3', '丙', '出版丙', 'TP3', '数学', 8, '磁带', 'A3', '在馆', 4),"
                            " (:p || '4', '编译', 'BY', '978-4', '丁', '出版丁', 'TP4', '计算机', 6, '', 'A4', '借出', 4)")
                 .arg(t.items, t.number, t.title, t.isbn, t.author, kind->categoryColumn, t.price),
             {{QStringLiteral("p"), p}});
        // R1 has two rows for X1, one returned and one open, so a loss that looked up the loan by
        // reader and number alone could hit the wrong one. Row order matters: later checks sort by
        // id and expect this sequence.
        exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, %3, %4, yhrq, ghrq, %5, sfzx) VALUES"
                            " ('R1', :p || '1', '2026-09-01', '丙', '2026-10-01', '2026-09-20', '已还', 0),"
                            " ('R1', :p || '1', '2026-11-01', '甲', '2026-12-01', NULL, '未还', 0),"
                            " ('R1', :p || '2', '2026-11-02', '乙', '2026-12-02', NULL, '未还', 0),"
                            " ('R2', :p || '4', '2026-11-03', '丁', '2026-12-03', NULL, '未还', 0),"
                            " ('R4', :p || '3', '2026-11-04', '戊', '2026-12-04', NULL, '未还', 0)")
                 .arg(t.loans, t.number, t.loanDate, t.loanOperator, t.loanStatus),
             {{QStringLiteral("p"), p}});
    }
    // The form goes first, while the database and the globals it may use are still in place, and
    // the base fixture comes last. The flags are globals and would otherwise carry a pick or a
    // prefilled opening into the next test.
    void TearDown() override
    {
        form.reset();
        BookPickForBookLost = QikanPickForQikanLost = 0;
        BookLostPrefilled = QikanLostPrefilled = false;
        clearReaderSelectFlags();
        clearReaderPickFlags();
        WindowFixture::TearDown();
    }

    // Gives the test an empty form in place of any earlier one. The flag is lowered before the
    // form is built, since a raised one makes it open with a loan filled in. Messages are cleared
    // at the end so that tests count only those their own steps cause.
    void open()
    {
        *kind->prefilled = false;
        form = makeForm();
        form->show();
        QCoreApplication::processEvents();
        messages.clear();
    }
    // The kind is recognised by address, so bookLoss() has to return the same object on each call.
    std::unique_ptr<LossForm> makeForm() const
    {
        if (kind == &bookLoss())
            return std::make_unique<Tfrmbooklost>();
        return std::make_unique<Tfrmqikanlost>();
    }
    QString item(int n) const { return p + QString::number(n); }
    // The name must belong to a label of the form: findChild gives null for an unknown one, and
    // that is dereferenced here.
    QString label(const QString& name) const { return form->findChild<QLabel*>(name)->text(); }
    QStringList itemLabels() const
    {
        QStringList out;
        for (const QString& name : kind->labels)
            out << label(name);
        return out;
    }
    // Asks the form for its focus child instead of asking the application, so the answer does not
    // depend on the window being active on the test machine.
    QString focusName() const { return form->focusWidget() ? form->focusWidget()->objectName() : QString(); }
    // Stands for typing a key and pressing Enter: the handler is called directly, with no keyboard
    // event. A key may be a full number such as R1 or a code such as SS.
    void readerKey(const QString& key)
    {
        form->Edtdzbh->setText(key);
        form->EdtdzbhKeyPress();
    }
    void itemKey(const QString& key)
    {
        form->Edtsearchitem->setText(key);
        form->EdtsearchitemKeyPress();
    }
    // Answers the next item pick list or search grid with the row of that number.
    void chooseItem(const QString& number)
    {
        const QString column = kind->tables->number;
        // Number and column are captured by value because the callback runs later, when a dialog
        // opens inside a form handler. If no row matches, the current row stays as it was and is
        // chosen, so the number has to be in the list.
        onModal = [number, column](QDialog* d) {
            if (auto* pick = qobject_cast<ItemPickList*>(d)) {
                for (int i = 0; i < pick->LV1->topLevelItemCount(); ++i)
                    if (pick->LV1->topLevelItem(i)->text(0) == number)
                        pick->LV1->setCurrentItem(pick->LV1->topLevelItem(i));
                pick->LV1DblClick();
            } else if (auto* grid = qobject_cast<ItemSearchGrid*>(d)) {
                for (int r = 0; r < grid->DBGridEh1->rowCount(); ++r)
                    if (grid->DBGridEh1->value(r, column).toString() == number)
                        grid->DBGridEh1->setCurrentRow(r);
                grid->BtnChoiceClick();
            }
            // Making the choice must itself close the dialog; otherwise the form's handler would
            // still be waiting for it.
            EXPECT_FALSE(d->isVisible());
        };
    }
    // Runs a query and flattens the result to text, cells joined by | and rows by line breaks, so
    // a whole result compares in one go. A null cell reads NULL and stays distinct from an empty
    // one; no rows give an empty string. The parameter p is set for each statement, also for those
    // that do not mention it.
    QString row(const QString& sql)
    {
        Query q(&dm().FDCon1);
        q.setSql(sql);
        q.setParam(QStringLiteral("p"), p);
        q.open();
        QStringList out;
        for (const QVariantList& r : q.rows()) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << cells.join(u'|');
        }
        return out.join(u'\n');
    }
    // Everything a loss may write.
    QString snapshot()
    {
        const ItemTables& t = *kind->tables;
        return row(QStringLiteral("select * from %1").arg(t.losses)) + row(QStringLiteral("select * from fakuan"))
            + row(QStringLiteral("select %1, zt, jccs from %2").arg(t.number, t.items))
            + row(QStringLiteral("select * from %1").arg(t.loans))
            + row(QStringLiteral("select dzbh, bcjs, ljjs, cqcs, syyj from reader"));
    }

    const LossKind* kind = nullptr;
    QString p;
    std::unique_ptr<LossForm> form;
};

// Each test runs once per kind and starts with an open, empty form. The base set-up comes first,
// then the data, then the form, as open() needs the kind that seed() stores.
class LossFormTest : public LossFormBase, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override
    {
        LossFormBase::SetUp();
        seed(GetParam());
        open();
    }
};

// One loss per way of payment and one of a price of 0, row by row.
struct WayCase {
    const char* name;
    // With -1 the test leaves the box alone and expects it to be disabled.
    int way;   // index in Cmbzffs, -1 none
    int item;  // X1 priced 25.00, X2 priced 0.00
    const char* lossWay; // lostbook.fjzf
    const char* fine;    // fakuan row: way|fkrq|fkjsr, or "" for none
    // The deposit of R1 afterwards. It starts at 10, so paying 25 from it gives -15; with any
    // other way it stays 10.
    const char* deposit;
};
const WayCase kWays[] = {
    {"Deposit", 0, 1, "从押金里扣", "从押金里扣|2026-12-17|系统管理员", "-15"},
    {"Cash", 1, 1, "现金支付", "现金支付|2026-12-17|系统管理员", "10"},
    {"Later", 2, 1, "以后再罚", "以后再罚|NULL|NULL", "10"},
    {"PriceZero", -1, 2, "NULL", "", "10"},
};

// Runs each kind with each way, 2 x 4 = 8 tests.
class LossWayTest : public LossFormBase, public ::testing::WithParamInterface<std::tuple<KindCase, WayCase>> {
protected:
    void SetUp() override
    {
        LossFormBase::SetUp();
        seed(std::get<0>(GetParam()));
        open();
    }
};

// Registers one loss and then checks each table it touches. The reader is entered before the item,
// because that order leaves the way box disabled for an item priced 0.
TEST_P(LossWayTest, WritesEachRowAndClearsTheForm)
{
    const WayCase& c = std::get<1>(GetParam());
    const ItemTables& t = *kind->tables;
    const QString what = t.kindName;
    readerKey(QStringLiteral("R1"));
    itemKey(item(c.item));
    EXPECT_EQ(form->Cmbzffs->isEnabled(), c.way >= 0);
    if (c.way >= 0)
        form->Cmbzffs->setCurrentIndex(c.way);
    // One click raises two messages, the question and the success notice, and the question is
    // answered with yes for the loss to go through.
    form->BtnLostClick();
    const QString title = c.item == 1 ? QStringLiteral("数据库") : QStringLiteral("数据结构");
    // The question shows the amount with two decimals, while the stored number reads back as plain
    // 25 or 0; hence the separate text for the rows below.
    const QString amount = c.item == 1 ? QStringLiteral("25.00") : QStringLiteral("0.00");
    // A fine's question names its way; a loss without a fine asks for none.
    const QString asked = c.way >= 0 ? QStringLiteral("元，罚金支付方式为【") + QString::fromUtf8(c.lossWay)
                                           + QStringLiteral("】，确定吗？")
                                     : QStringLiteral("元 吗？");
    EXPECT_EQ(takeMessages(), QStringList({QStringLiteral("读者“赵一” 遗失") + what + QStringLiteral("《") + title
                                               + QStringLiteral("》，\r\r罚款：") + amount + asked,
                                           what + QStringLiteral("遗失罚款登记成功！")}));

    // Loan date, operator and due date of the open loan. For X1 they must come from the row of
    // 2026-11-01, not from the returned loan of 2026-09-01.
    const QString loanDate = c.item == 1 ? QStringLiteral("2026-11-01|甲|2026-12-01") : QStringLiteral("2026-11-02|乙|2026-12-02");
    const QString fine = c.item == 1 ? QStringLiteral("25") : QStringLiteral("0");
    // The loss row is written for a price of 0 as well, with a fine of 0 and no way of payment.
    EXPECT_EQ(row(QStringLiteral("select dzbh, %1, clrq, cljsr, fkje, fjzf, %2, %3, yhrq from %4")
                      .arg(t.number, t.loanDate, t.loanOperator, t.losses)),
              QStringLiteral("R1|") + item(c.item) + QStringLiteral("|2026-12-17|系统管理员|") + fine + u'|'
                  + QString::fromUtf8(c.lossWay) + u'|' + loanDate);
    const QString fineRow = QString::fromUtf8(c.fine);
    // A fine row exists only when there is something to pay. Its last two columns, the return date
    // and the operator of the return, stay NULL because a lost item never came back.
    EXPECT_EQ(row(QStringLiteral("select fkyy, fjzf, fkrq, fkjsr, fkje, dzbh, zlid, zlmc, isbn_issn, yzz, price, zllb,"
                                 " jcrq, jcjsr, yhrq, shrq, ghjsr from fakuan")),
              fineRow.isEmpty() ? QString()
                                : what + QStringLiteral("遗失|") + fineRow + QStringLiteral("|25|R1|") + item(1)
                                      + QStringLiteral("|数据库|978-1|甲|25|") + what + u'|' + loanDate
                                      + QStringLiteral("|NULL|NULL"));
    // The status changes to lost, while the loan count stays at the seeded 4.
    EXPECT_EQ(row(QStringLiteral("select zt, jccs from %1 where %2 = :p || '%3'").arg(t.items, t.number).arg(c.item)),
              QStringLiteral("遗失|4"));
    // Just the open loan of the lost item changes: it is marked lost, its sfzx becomes 1 and it
    // gets no return date. The earlier returned loan and the other open loan must keep their
    // values.
    EXPECT_EQ(row(QStringLiteral("select %1, sfzx, ghrq from %2 where dzbh = 'R1' order by id").arg(t.loanStatus, t.loans)),
              c.item == 1 ? QStringLiteral("已还|0|2026-09-20\n遗失|1|NULL\n未还|0|NULL")
                          : QStringLiteral("已还|0|2026-09-20\n未还|0|NULL\n遗失|1|NULL"));
    // Current loans fall from 2 to 1. The total of 9, the overdue count of 1 and the last loan
    // date stay, since a loss is not a new loan.
    EXPECT_EQ(row(QStringLiteral("select bcjs, ljjs, cqcs, syyj, zhjsrq from reader where dzbh = 'R1'")),
              QStringLiteral("1|9|1|") + QString::fromUtf8(c.deposit) + QStringLiteral("|2026-11-02"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from readerlent_tj")).toInt(), 0);

    // The form stays open for the next loss, so reader, item, fine and way must all be reset; a
    // leftover value could end up in the next entry.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(label(QStringLiteral("Lbldzbh")), QString());
    EXPECT_EQ(itemLabels().join(QString()), QString());
    EXPECT_EQ(form->Lblfkje->text(), QStringLiteral("0.00"));
    EXPECT_FALSE(form->Cmbzffs->isEnabled());
    EXPECT_EQ(form->Cmbzffs->currentIndex(), -1);
    EXPECT_EQ(form->Edtdzbh->text(), kIdle);
    EXPECT_EQ(form->Edtsearchitem->text(), kIdle);
}

// Test names join both parts, for example BookDeposit or QikanPriceZero.
INSTANTIATE_TEST_SUITE_P(Kinds, LossWayTest, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kWays)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// Each click stops at the first thing that is not met: no reader, no item, item not lent to this
// reader, no way of payment. The test supplies them one at a time, so the messages show the order
// of the checks.
TEST_P(LossFormTest, RefusesInOrderAndWritesNothing)
{
    const QString what = kind->tables->kindName;
    const QString before = snapshot();
    form->BtnLostClick();
    EXPECT_EQ(focusName(), QStringLiteral("Edtdzbh"));
    readerKey(QStringLiteral("R1"));
    form->BtnLostClick();
    EXPECT_EQ(focusName(), kind->lending().keyField);
    // X3 is out to R4, not R1. No way has been chosen at this point either, so the third message
    // also shows that the loan is checked before the way.
    itemKey(item(3));
    form->BtnLostClick();
    itemKey(item(1));
    EXPECT_TRUE(form->Cmbzffs->isEnabled());
    form->BtnLostClick();
    EXPECT_EQ(focusName(), QStringLiteral("Cmbzffs"));
    const auto all = messages;
    // Stops the test if a message is absent, as the indexing below would then run past the end.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].text, QStringLiteral("请先填写遗失") + what + QStringLiteral("的读者资料！"));
    EXPECT_EQ(all[1].text, QStringLiteral("请先填写遗失的") + what + QStringLiteral("资料！"));
    // For books the sentence uses the short word 书 in place of the kind name 图书; for periodicals
    // the kind name itself is used.
    EXPECT_EQ(all[2].text, QStringLiteral("读者〖赵一〗没有借过《算法》这本") + (what == QStringLiteral("图书") ? QStringLiteral("书") : what)
                               + QStringLiteral("！"));
    EXPECT_EQ(all[3].text, QStringLiteral("请选择罚金支付方式！"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i].title, QStringLiteral("错误"));
        EXPECT_EQ(all[i].icon, QMessageBox::Critical);
    }
    EXPECT_EQ(all[3].title, QStringLiteral("提醒"));
    // Answering No changes nothing either.
    form->Cmbzffs->setCurrentIndex(1);
    answer = QMessageBox::No;
    messages.clear();
    form->BtnLostClick();
    // Only the question appears and no success notice follows. The form keeps its entries, so the
    // user can change the way and try again.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(label(kind->labels[0]), item(1));
    EXPECT_EQ(snapshot(), before);
}

// A reader with another status is fined like any other.
TEST_P(LossFormTest, StoppedReaderIsFined)
{
    readerKey(QStringLiteral("R2"));
    itemKey(item(4));
    form->Cmbzffs->setCurrentIndex(1);
    form->BtnLostClick();
    EXPECT_EQ(lastMessage().text, kind->tables->kindName + QStringLiteral("遗失罚款登记成功！"));
    EXPECT_EQ(scalar(QStringLiteral("select bcjs from reader where dzbh = 'R2'")).toInt(), 0);
}

// A trigger makes the update of the reader fail. Anything the click had written before that must
// be undone, and the form must keep its entries so that the same click can be repeated.
TEST_P(LossFormTest, FailureRollsBackAndKeepsTheForm)
{
    readerKey(QStringLiteral("R1"));
    itemKey(item(1));
    form->Cmbzffs->setCurrentIndex(0);
    const QString before = snapshot();
    // Created after the first snapshot; it alters no rows, so the two snapshots remain comparable.
    exec(QStringLiteral("CREATE TRIGGER refuse_fine BEFORE UPDATE ON reader BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    form->BtnLostClick();
    EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("磁盘已满"))) << lastMessage().text.toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(label(QStringLiteral("Lbldzbh")), QStringLiteral("R1"));
    EXPECT_EQ(label(kind->labels[0]), item(1));
    EXPECT_EQ(form->Cmbzffs->currentIndex(), 0);
    exec(QStringLiteral("DROP TRIGGER refuse_fine"));
    form->BtnLostClick();
    EXPECT_EQ(lastMessage().text, kind->tables->kindName + QStringLiteral("遗失罚款登记成功！"));
    // Shows that the fine was taken once: 10 - 25 = -15. Had the failed attempt kept its
    // deduction, the result would be -40.
    EXPECT_EQ(scalar(QStringLiteral("select syyj from reader where dzbh = 'R1'")).toInt(), -15);
}

// The way box and the focus for every order of entry.
TEST_P(LossFormTest, WayBoxAndFocusFollowTheOrderOfEntry)
{
    const QString lost = kind->lostButton;
    const QString key = kind->lending().keyField;
    // The steps are run later, on a form opened afresh for each case, so the lambdas reach the
    // form through the fixture and not through a stored pointer.
    struct Case {
        const char* name;
        std::function<void()> steps;
        bool enabled;
        QString focus; // empty: not checked
        QString fine;
    };
    // Sets the answer first and clicks second, because the dialog runs inside the click. The box
    // for the number is ticked so that the search uses it.
    const auto searchReader = [&](const QString& number) {
        onModal = [number](QDialog* d) {
            auto* s = qobject_cast<Tfrmreadersearch_select*>(d);
            ASSERT_NE(s, nullptr);
            s->Edtdzbh->setText(number);
            s->CheckBox1->setChecked(true);
            s->BtnSearchClick();
            s->BtnSureClick();
        };
        form->BtnSearchReaderClick();
    };
    // Row counts from 0 in the list for SS, which holds R3 and R4.
    const auto pickReader = [&](int row) {
        onModal = [row](QDialog* d) {
            auto* pick = qobject_cast<Tfrmlentbook_readerinfo*>(d);
            ASSERT_NE(pick, nullptr);
            pick->LV1->setCurrentItem(pick->LV1->topLevelItem(row));
            pick->LV1DblClick();
        };
        readerKey(QStringLiteral("SS"));
    };
    // Order matters. Item X2, priced 0, leaves the box disabled when entered after the reader but
    // enabled when entered before. With X1 entered first, the reader's number or the search dialog
    // enables the box, while the reader pick list leaves it disabled and puts the focus on the
    // item field.
    const Case cases[] = {
        {"reader then item", [&] { readerKey("R1"); itemKey(item(1)); }, true, "Cmbzffs", "25.00"},
        {"reader then free item", [&] { readerKey("R1"); itemKey(item(2)); }, false, lost, "0.00"},
        {"item alone", [&] { itemKey(item(1)); }, false, "", "25.00"},
        {"item then reader", [&] { itemKey(item(1)); readerKey("R1"); }, true, "Cmbzffs", "25.00"},
        {"free item then reader", [&] { itemKey(item(2)); readerKey("R1"); }, true, lost, "0.00"},
        {"item then search dialog", [&] { itemKey(item(1)); searchReader("R1"); }, true, "Cmbzffs", "25.00"},
        {"search dialog without item", [&] { searchReader("R1"); }, false, key, "0.00"},
        {"item then reader pick list", [&] { itemKey(item(1)); pickReader(0); }, false, key, "25.00"},
        {"reader then search grid", [&] { readerKey("R1"); chooseItem(item(1)); form->BtnItemInfoClick(); }, true, "", "25.00"},
        {"reader then item pick list", [&] { readerKey("R1"); chooseItem(item(1)); itemKey("SJ"); }, true, "Cmbzffs", "25.00"},
        {"reader then free item from pick list", [&] { readerKey("R1"); chooseItem(item(2)); itemKey("SJ"); }, false, lost, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.steps();
        // Drops the answer so that a dialog opened by a later case is not handled by a callback
        // meant for this one.
        onModal = {};
        EXPECT_EQ(form->Cmbzffs->isEnabled(), c.enabled);
        if (!c.focus.isEmpty())
            EXPECT_EQ(focusName(), c.focus);
        EXPECT_EQ(form->Lblfkje->text(), c.fine);
        EXPECT_EQ(messages.size(), 0) << (messages.isEmpty() ? QString() : messages.first().text).toStdString();
    }
    // A pick list closed without a choice leaves an empty item part alone.
    open();
    // No answer is set at this point, so the list for SJ ends without a choice; the typed text
    // stays for correction.
    readerKey(QStringLiteral("R1"));
    itemKey(QStringLiteral("SJ"));
    EXPECT_EQ(label(kind->labels[0]), QString());
    EXPECT_EQ(form->Edtsearchitem->text(), QStringLiteral("SJ"));
    // The confirmation enables the box a chosen reader left disabled.
    open();
    // The pick must land on R4, who has the open loan of X3. With another reader the click would
    // stop at the message that the item was not borrowed, before it reached the way.
    itemKey(item(3));
    pickReader(1);
    EXPECT_FALSE(form->Cmbzffs->isEnabled());
    form->BtnLostClick();
    EXPECT_TRUE(form->Cmbzffs->isEnabled());
    EXPECT_EQ(lastMessage().text, QStringLiteral("请选择罚金支付方式！"));
}

// Goes through both ways of choosing an item, the search grid and the pick list, with one item
// marked in the library and one lent. The reader has no loan of X3, yet it is still shown with its
// price as the fine: the loan is checked only on registering.
TEST_P(LossFormTest, PickersFillEveryLabelWhateverTheStatus)
{
    readerKey(QStringLiteral("R1"));
    chooseItem(item(3));
    form->BtnItemInfoClick();
    EXPECT_EQ(itemLabels(), QStringList({item(3), "算法", "978-3", "丙", "出版丙", "TP3", "数学", "8.00", "磁带"}));
    EXPECT_EQ(form->Lblfkje->text(), QStringLiteral("8.00"));
    EXPECT_TRUE(form->Cmbzffs->isEnabled());
    EXPECT_EQ(form->Edtsearchitem->text(), kIdle);
    // The hint comes back selected, so the next typing replaces it.
    EXPECT_EQ(form->Edtsearchitem->selectedText(), kIdle);
    EXPECT_EQ(*kind->lending().lossPickFlag, 1);
    chooseItem(item(1));
    itemKey(QStringLiteral("SJ"));
    EXPECT_EQ(itemLabels(), QStringList({item(1), "数据库", "978-1", "甲", "出版甲", "TP1", "计算机", "25.00", "光盘"}));
    EXPECT_EQ(form->Lblfkje->text(), QStringLiteral("25.00"));
    EXPECT_TRUE(messages.isEmpty());
    // Not found: the item part is emptied, the fine back to 0.00.
    itemKey(QStringLiteral("无此号"));
    EXPECT_EQ(itemLabels().join(QString()), QString());
    EXPECT_EQ(form->Lblfkje->text(), QStringLiteral("0.00"));
    // After a failed search the field is empty and does not show the hint, unlike after a
    // successful pick.
    EXPECT_EQ(form->Edtsearchitem->text(), QString());
    EXPECT_EQ(lastMessage().text, kind->lending().notFound);
}

// Opens the form for a known loan with an IC reader configured. Showing the form must not wipe the
// filled labels, and the flag that marks such an opening must not leak into the next form.
TEST_P(LossFormTest, PrefilledOpeningClearsNothing)
{
    FakeIcReader fake;
    setIcReader(&fake);
    IcDev = 0;
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
    form.reset();
    bool seen = false;
    // The checks run inside the modal call below and refer to locals of this test, which is fine
    // because that call returns before they go out of scope.
    onModal = [&](QDialog* d) {
        seen = true;
        auto* f = qobject_cast<LossForm*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->objectName(), kind->formName);
        // The reader is opened by an event after the form appears, so the test waits for it before
        // it reads the title.
        ASSERT_TRUE(zorvik_test::waitUntil([&] { return fake.openCount() == 1; }));
        EXPECT_TRUE(f->windowTitle().endsWith(QStringLiteral("  --按F8键读IC卡")));
        const auto l = [f](const char* n) { return f->findChild<QLabel*>(QLatin1String(n))->text(); };
        EXPECT_EQ(QStringList({l("Lbldzbh"), l("Lbldzxm"), l("Lblsex"), l("Lbldzzt"), l("Lbldzlx"), l("Lbllimit_bs"),
                               l("Lblphone"), l("Lbldwbm"), l("Lblregdate"), l("Lblljjs"), l("Lblcqcs"), l("Lblyjje"),
                               l("Lblzhyw")}),
                  QStringList({"R1", "赵一", "男", "正常", "学生", kind == &bookLoss() ? "3" : "2", "123", "数学系",
                               "2020-01-01", "9", "1", "10.00", "2026-11-02"}));
        QStringList items;
        for (const QString& name : kind->labels)
            items << f->findChild<QLabel*>(name)->text();
        EXPECT_EQ(items, QStringList({item(1), "数据库", "978-1", "甲", "出版甲", "TP1", "计算机", "25.00", "光盘"}));
        EXPECT_EQ(f->Lblfkje->text(), QStringLiteral("25.00"));
        EXPECT_EQ(f->Edtdzbh->text(), kIdle);
        EXPECT_EQ(f->Edtsearchitem->text(), kIdle);
        EXPECT_TRUE(f->Cmbzffs->isEnabled());
        // Index 2 is the way that pays later; its fine row has no payment date, which the count
        // after the dialog relies on.
        f->Cmbzffs->setCurrentIndex(2);
        f->BtnLostClick();
        EXPECT_EQ(lastMessage().text, kind->tables->kindName + QStringLiteral("遗失罚款登记成功！"));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("Lbldzbh"))->text(), QString());
        EXPECT_EQ(f->Lblfkje->text(), QStringLiteral("0.00"));
        EXPECT_FALSE(f->Cmbzffs->isEnabled());
        // A registered loss leaves the form open, so it has to be closed here for the modal call
        // to return.
        f->reject();
    };
    openLossFormForLoan(nullptr, *kind->tables, QStringLiteral("R1"), item(1));
    // Without this check the test could pass even if no dialog had opened, since the other checks
    // sit in the callback.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(*kind->prefilled);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fakuan where fkrq is null")).toInt(), 1);

    // The menu puts the flag back: the next form starts empty.
    findTask(kind == &bookLoss() ? QStringLiteral("Menu_base_manage_booklostClick")
                                 : QStringLiteral("Menu_base_manage_qikanlostClick"))
        ->resetFlags();
    EXPECT_FALSE(*kind->prefilled);
    onModal = {};
    // Built by hand and not through open(), which would lower the flag itself and hide whether the
    // menu task did.
    form = makeForm();
    form->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Cmbzffs->isEnabled());
    EXPECT_EQ(focusName(), QStringLiteral("Edtdzbh"));
    // The form is destroyed before the reader is unset, and both happen before the local fake goes
    // out of scope; the global pointer would otherwise dangle.
    form.reset();
    setIcReader(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LossFormTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
