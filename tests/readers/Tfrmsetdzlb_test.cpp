/*
 * Opens the reader category and department windows on a test database, works them through their
 * own edits, buttons and grid, and checks both the messages and the rows that result. Each dialog
 * is driven by a callback put in onModal before the click that opens it, so the callback runs
 * inside that click and the checks after it see the finished work. Picking a value for the reader
 * editor depends on shared state: the editor has to be registered and its flag raised before the
 * double-click, and the flag drops once the pick is made.
 */
#include "readers/Tfrmsetdzlb.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/PickTargets.h"
#include "support/DbRefusals.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

using namespace zorvik;

namespace {

// Kept in the order of the values in each case's list and of the columns in the select that reads
// them back, so value i goes into edit i and returns as column i.
const char* const kLimits[] = {"Edt_ts_limit_bs", "Edt_ts_limit_ts", "Edt_ts_xjts",
                               "Edt_qk_limit_bs", "Edt_qk_limit_ts", "Edt_qk_xjts"};

class ReaderCodeTables : public zorvik_test::WindowFixture {
protected:
    // The caller owns the window. Pending events are run first, so work queued by showing it is
    // done before a test reads it.
    template <class W> std::unique_ptr<W> show()
    {
        auto w = std::make_unique<W>();
        w->show();
        QApplication::processEvents();
        return w;
    }
    static QLineEdit* edit(CodeTableDialog* d, const char* name) { return d->edit(QString::fromLatin1(name)); }
    static void save(CodeTableDialog* d) { d->findChild<QPushButton*>(QStringLiteral("BtnSave"))->click(); }
    void fill(CodeTableDialog* d, const QString& name, const QStringList& limits)
    {
        // setText replaces what the case before left behind, so one open dialog can serve a whole
        // table of cases.
        edit(d, "Edtlbmc")->setText(name);
        // value() gives an empty string past the end of the list, so a case with no limits clears
        // the six edits.
        for (int i = 0; i < 6; ++i)
            edit(d, kLimits[i])->setText(limits.value(i));
    }
};

// The first bad field in order decides the message: in the case with limits 1 and 4 both empty,
// only the loan days for books are named, not those for periodicals.
TEST_F(ReaderCodeTables, CategoryLimitsAreCheckedInFieldOrder)
{
    const QStringList full = {"5", "30", "15", "3", "15", "7"};
    // The message is compared in every case, stored ones included, which expect the success text.
    // An empty stored value means that no row of that name may exist.
    struct Case {
        const char* name;
        QStringList limits;
        QString message; // empty: stored
        QString stored;  // the six limits as stored
    } cases[] = {
        {"学生", full, QStringLiteral("保存成功！"), "5,30,15,3,15,7"},
        {"零", {"0", "0", "0", "0", "0", "0"}, QStringLiteral("保存成功！"), "0,0,0,0,0,0"},
        {"前导零", {"007", "30", "15", "3", "15", "7"}, QStringLiteral("保存成功！"), "7,30,15,3,15,7"},
        {"缺一", {"5", "", "15", "3", "", "7"}, QStringLiteral("请填写图书限借天数！"), {}},
        {"缺六", {"5", "30", "15", "3", "15", " "}, QStringLiteral("请填写期刊续借天数！"), {}},
        {"缺四", {"5", "30", "15", "", "15", "7"}, QStringLiteral("请填写限借期刊本数！"), {}},
        {"过大", {"5", "30", "15", "3", "12345678901", "7"}, QStringLiteral("“12345678901”不是有效的整数值！"), {}},
        {"", full, QStringLiteral("请填写读者类别名称！"), {}},
        {"a'b", {}, QStringLiteral("读者类别名称中不能出现引号！"), {}},
    };
    auto w = show<Tfrmsetdzlb>();
    // Runs while TBtnAddClick waits on the dialog. A failed ASSERT in here leaves only this
    // callback, not the test.
    onModal = [&](QDialog* dialog) {
        auto* d = qobject_cast<CodeTableDialog*>(dialog);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("新增读者类别"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            fill(d, QString::fromUtf8(c.name), c.limits);
            save(d);
            EXPECT_EQ(lastMessage().text, c.message);
            // The name is bound, so the case with a quote in it cannot break this query. Without a
            // matching row the result reads as an empty string; 007 comes back as 7, which shows
            // that a number was stored.
            const QVariant row = scalar(QStringLiteral("select ts_limit_bs||','||ts_limit_ts||','||ts_xjts||','||qk_limit_bs"
                                                       "||','||qk_limit_ts||','||qk_xjts from dzlb where lbmc=:n"),
                                        {{QStringLiteral("n"), QString::fromUtf8(c.name)}});
            EXPECT_EQ(row.toString(), c.stored);
        }
        // Letters, signs and points cannot be typed; a click selects all.
        QLineEdit* limit = edit(d, "Edt_ts_limit_bs");
        limit->clear();
        // Sent as single key presses because setText would bypass the handling of typed keys. Of
        // 1a-2.3 the letter, the minus and the point are dropped, which leaves 123.
        for (const QChar ch : QStringLiteral("1a-2.3")) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(limit, &key);
        }
        EXPECT_EQ(limit->text(), QStringLiteral("123"));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), limit->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(limit, &press);
        // Lets a selection that is queued by the press take effect before it is read.
        QApplication::processEvents();
        EXPECT_EQ(limit->selectedText(), QStringLiteral("123"));
        // The name proposes its initials.
        edit(d, "Edtlbmc")->setText(QStringLiteral("教师"));
        EXPECT_EQ(edit(d, "Edtspell")->text(), QStringLiteral("JS"));
    };
    // Three of the cases are stored, and with the one category the database starts with the footer
    // counts 4.
    w->TBtnAddClick();
    EXPECT_EQ(w->footerText(), QStringLiteral("共4条记录"));
}

// R1 has the category that is renamed and R2 another, while both share the department, so the two
// renames must touch different sets of readers.
TEST_F(ReaderCodeTables, RenameRewritesReadersOnlyOrNothing)
{
    exec(QStringLiteral("INSERT INTO reader (dzbh, dzlb, dzbm) VALUES ('R1', '普通读者', '一部'), ('R2', '其他', '一部')"));
    exec(QStringLiteral("INSERT INTO chongzhi (dzbh, dzlb, dzbm) VALUES ('R1', '普通读者', '一部')"));
    exec(QStringLiteral("INSERT INTO dzbm (bmmc, pyjm) VALUES ('一部', 'YB')"));
    const auto rename = [&](auto window, const char* nameEdit, const QString& to) {
        // Refers to the arguments of this call, so it is good only until rename returns; a later
        // dialog needs a callback of its own.
        onModal = [&](QDialog* dialog) {
            auto* d = qobject_cast<CodeTableDialog*>(dialog);
            d->edit(QString::fromLatin1(nameEdit))->setText(to);
            save(d);
        };
        window->TBtnModifyClick();
    };
    // A failure in the readers' rename keeps the category and the readers.
    auto categories = show<Tfrmsetdzlb>();
    zorvik_test::refuseColumnReads(dm().FDCon1, "reader", "dzlb");
    rename(categories.get(), "Edtlbmc", QStringLiteral("普通"));
    // Lifted before the checks, since the second of them reads the refused column itself.
    zorvik_test::refuseNothing(dm().FDCon1);
    EXPECT_EQ(scalar(QStringLiteral("select lbmc from dzlb")).toString(), QStringLiteral("普通读者"));
    EXPECT_EQ(scalar(QStringLiteral("select dzlb from reader where dzbh='R1'")).toString(), QStringLiteral("普通读者"));

    rename(categories.get(), "Edtlbmc", QStringLiteral("普通"));
    EXPECT_EQ(lastMessage().text, QStringLiteral("修改成功！"));
    // The limit set before the rename is still there, so the row was changed and not replaced by a
    // fresh one.
    EXPECT_EQ(scalar(QStringLiteral("select ts_limit_bs from dzlb")).toInt(), 5);
    auto departments = show<Tfrmsetdzbm>();
    rename(departments.get(), "Edtbmmc", QStringLiteral("二部"));
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(dzlb||dzbm) from reader")).toString(),
              QStringLiteral("普通二部,其他二部"));
    // The deposit movement keeps the names that held when it was made, through both renames.
    EXPECT_EQ(scalar(QStringLiteral("select dzlb||dzbm from chongzhi")).toString(), QStringLiteral("普通读者一部"));
}

TEST_F(ReaderCodeTables, PickWritesIntoTheReaderEditor)
{
    exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('教师')"));
    exec(QStringLiteral("INSERT INTO dzbm (bmmc) VALUES ('一部'), ('二部')"));
    // Stands in for the reader editor. It owns the two combo boxes, which carry the object names
    // the pick needs to find them.
    QWidget editor;
    auto* category = new QComboBox(&editor);
    category->setObjectName(QStringLiteral("Cmbdzlx"));
    auto* department = new QComboBox(&editor);
    department->setObjectName(QStringLiteral("Cmbdwbm"));
    category->setEditable(true);
    department->setEditable(true);
    setPickEditor(PickEditor::Reader, &editor);

    DzlbForReaderEdit = true;
    auto categories = show<Tfrmsetdzlb>();
    // Row 0 is the category the database starts with, row 1 the one inserted above.
    categories->grid()->setCurrentRow(1);
    categories->DBGridEh1DblClick();
    EXPECT_EQ(category->currentText(), QStringLiteral("教师"));
    // Both categories are in the box, so the pick refreshes its list as well as its text.
    EXPECT_EQ(category->count(), 2);
    EXPECT_FALSE(DzlbForReaderEdit);
    EXPECT_FALSE(categories->isVisible());

    DzbmForReaderEdit = true;
    auto departments = show<Tfrmsetdzbm>();
    EXPECT_EQ(departments->windowTitle(), QStringLiteral("读者单位或部门设置"));
    departments->DBGridEh1DblClick();
    EXPECT_EQ(department->currentText(), QStringLiteral("一部"));
    EXPECT_EQ(department->count(), 2);
    EXPECT_FALSE(DzbmForReaderEdit);
    // Has to come before the editor goes out of scope, or its registration would outlive it.
    clearPickEditor(PickEditor::Reader, &editor);

    // From the menu a double-click modifies.
    auto again = show<Tfrmsetdzbm>();
    // Stays false if no dialog opens at all, so a double-click that does nothing fails the test
    // too.
    bool modifying = false;
    onModal = [&](QDialog* d) { modifying = d->windowTitle() == QStringLiteral("修改读者部门"); };
    again->DBGridEh1DblClick();
    EXPECT_TRUE(modifying);
}

} // namespace
