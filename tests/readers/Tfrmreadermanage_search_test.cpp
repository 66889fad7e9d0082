/*
 * Runs the reader search dialog against a small seeded table and checks what it leaves in the two
 * shared query models. SetUp opens both models on the full reader list, search() shows a fresh
 * dialog, lets the test fill it and clicks the search button, and numbers() reads back the reader
 * numbers a model then holds. ReaderSearchForManage decides which of the two models the dialog
 * rewrites, so a test sets it before searching. A dialog that is no longer visible counts as a
 * completed search; one still open means it refused and left a message in the hook's list.
 */
#include "readers/Readers.h"
#include "readers/Tfrmreadermanage_search.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

using namespace zorvik;

namespace {

class ReaderSearch : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Today is 2026-12-17.
        exec(QStringLiteral("INSERT INTO dzbm (bmmc, pyjm) VALUES ('计算机系', 'JSJX')"));
        // The three numbers overlap on purpose: 012 and 1200 both contain 12, so a fuzzy and an
        // exact search for 12 give different results. The deposits sit at, just below and above
        // 100, and one last loan date is NULL to show that a date range leaves such a row out.
        exec(QStringLiteral(
            "INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, dzbm, zt, syyj, bcjs, ljjs, cqcs, regdate, zhjsrq) VALUES"
            " ('012', '张三', '男', '普通读者', '计算机系', '正常', 100, 1, 5, 0, '2026-11-17', '2026-12-17'),"
            " ('1200', '李四', '女', '普通读者', '外语系', '挂失', 99.99, 0, 3, 1, '2026-11-16', NULL),"
            " ('12', '张五', '男', '普通读者', '计算机系', '正常', 150, 2, 2, 2, '2026-12-17', '2026-10-01')"));
        // Message boxes are answered with Ok here and their text is kept, so a refusal neither
        // blocks the run nor goes unnoticed.
        setMessageHook([this](const MessageRecord& r) {
            messages << r.text;
            return QMessageBox::Ok;
        });
        // A search rewrites a query that is already open, so both models start with the three
        // readers; the one not targeted must still have them afterwards.
        dm().FDQy_Reader.setQuery(readerListSelect(), QStringLiteral("id"));
        dm().FDQuery1.setQuery(QStringLiteral("select * from reader"), QStringLiteral("id"));
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does.
        setMessageHook({});
        Fixture::TearDown();
    }
    static QStringList numbers(QueryModel& m)
    {
        // The loop below runs to rowCount(), so the count has to be complete before it is read.
        m.ensureCount();
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.value(r, QStringLiteral("dzbh")).toString();
        return out;
    }
    // Opens the dialog, fills it, searches; true when it closed.
    bool search(const std::function<void(Tfrmreadermanage_search&)>& fill, bool exact = false)
    {
        Tfrmreadermanage_search d;
        d.show();
        // Pending show events run before the fields are filled, so that presets applied on opening
        // cannot overwrite the test's values.
        QApplication::processEvents();
        (exact ? d.Opt2 : d.Opt1)->setChecked(true);
        // The mode is already chosen at this point, so a fill could still change it.
        fill(d);
        d.BtnSearch->click();
        return !d.isVisible();
    }
    template <class T> static T* child(QWidget& w, const char* name) { return w.findChild<T*>(QString::fromLatin1(name)); }
    QStringList messages;
};

TEST_F(ReaderSearch, FieldsOfEveryKindInBothModes)
{
    ReaderSearchForManage = 1;
    const auto text = [](const char* name, const char* value) {
        return [=](Tfrmreadermanage_search& d) { child<QLineEdit>(d, name)->setText(QString::fromUtf8(value)); };
    };
    // Sets free text in an editable combo box, so the value need not be one of its entries.
    const auto combo = [](const char* name, const char* value) {
        return [=](Tfrmreadermanage_search& d) { child<QComboBox>(d, name)->setEditText(QString::fromUtf8(value)); };
    };
    // The operator is picked by its position in the list: 0 is no operator, 2 is not equal and 5
    // is greater than or equal. With index 5 and 100, deposits 100 and 150 match and 99.99 does
    // not.
    const auto number = [](const char* op, const char* edit, int index, const char* value) {
        return [=](Tfrmreadermanage_search& d) {
            child<QComboBox>(d, op)->setCurrentIndex(index);
            child<QLineEdit>(d, edit)->setText(QString::fromLatin1(value));
        };
    };
    // Expected numbers are in insertion order. The cases run one after another on the same model,
    // and a wide result follows a narrow one (number exact gives one row, name then gives two), so
    // a search must replace the previous condition instead of adding to it.
    const struct {
        const char* name;
        std::function<void(Tfrmreadermanage_search&)> fill;
        bool exact;
        QStringList want;
    } cases[] = {
        {"nothing", [](Tfrmreadermanage_search&) {}, false, {"012", "1200", "12"}},
        {"number fuzzy", text("Edtdzbh", "12"), false, {"012", "1200", "12"}},
        {"number exact", text("Edtdzbh", "12"), true, {"12"}},
        {"name", text("Edtdzxm", "张"), false, {"012", "12"}},
        {"sex", combo("Cmbsex", "女"), true, {"1200"}},
        {"status", combo("Cmbdzzt", "挂失"), false, {"1200"}},
        {"department", combo("Cmbdwbm", "计算机系"), true, {"012", "12"}},
        {"deposit >= 100", number("Cmbyjje_tj", "Edtyjje", 5, "100"), false, {"012", "12"}},
        {"no operator, a value", number("Cmbyjje_tj", "Edtyjje", 0, "100"), false, {"012", "1200", "12"}},
        {"overdue <>", number("Cmbcqcs_tj", "Edtcqcs", 2, "1"), false, {"012", "12"}},
        {"registered on both ends",
         [](Tfrmreadermanage_search& d) {
             // Reader 012 was registered on the start day itself and 12 on the last day, so both
             // bounds are inclusive; 1200 is one day too early.
             child<QCheckBox>(d, "Check1")->setChecked(true);
             child<QDateEdit>(d, "DT_Djrq_1")->setDate(QDate(2026, 11, 17));
         },
         false, {"012", "12"}},
        {"last loan in the preset month", [](Tfrmreadermanage_search& d) { child<QCheckBox>(d, "Check3")->setChecked(true); },
         false, {"012"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(search(c.fill, c.exact));
        EXPECT_EQ(numbers(dm().FDQy_Reader), c.want);
    }
    EXPECT_TRUE(messages.isEmpty());
    // The list's rows still leave the photo out.
    EXPECT_EQ(dm().FDQy_Reader.fieldIndex(QStringLiteral("photo")), -1);
}

TEST_F(ReaderSearch, OpeningPresetsAndQuickEntry)
{
    // The stored default has to be written before the dialog opens, as it decides which mode is
    // checked on opening.
    exec(QStringLiteral("UPDATE zvset SET searchdefault = 1"));
    Tfrmreadermanage_search d;
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("读者资料查询"));
    EXPECT_TRUE(d.Opt2->isChecked());
    EXPECT_EQ(child<QDateEdit>(d, "DT_Zhyw_1")->date(), QDate(2026, 11, 17));
    EXPECT_EQ(child<QDateEdit>(d, "DT_Zhyw_2")->date(), QDate(2026, 12, 17));
    EXPECT_EQ(child<QLineEdit>(d, "Edtbcjs")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QComboBox>(d, "Cmbyjje_tj")->count(), 7);
    auto* department = child<QComboBox>(d, "Cmbdwbm");
    // The list comes from dzbm, which holds one department; 外语系 occurs just in a reader row and is
    // not offered.
    EXPECT_EQ(department->count(), 1);
    EXPECT_EQ(department->toolTip(), QStringLiteral("输入读者单位或部门的拼音简码，软件自动识别。"));
    EXPECT_EQ(child<QComboBox>(d, "Cmbdzlb")->itemText(0), QStringLiteral("普通读者"));
}

TEST_F(ReaderSearch, AnOperatorWithoutValueKeepsTheDialogOpen)
{
    ReaderSearchForManage = 1;
    const struct {
        const char* op;
        const char* edit;
        QString message;
    } cases[] = {
        {"Cmbyjje_tj", "Edtyjje", QStringLiteral("请输入押金金额！")},
        {"Cmbbcjs_tj", "Edtbcjs", QStringLiteral("请输入本次借阅！")},
        {"Cmbljjs_tj", "Edtljjs", QStringLiteral("请输入累计借阅！")},
        {"Cmbcqcs_tj", "Edtcqcs", QStringLiteral("请输入超期次数！")},
    };
    for (const auto& c : cases) {
        messages.clear();
        EXPECT_FALSE(search([&](Tfrmreadermanage_search& d) {
            child<QComboBox>(d, c.op)->setCurrentIndex(1);
            // Clearing is needed because a field can open with a preset, as Edtbcjs does with 0,
            // and would then count as filled in.
            child<QLineEdit>(d, c.edit)->setText(QString());
        }));
        EXPECT_EQ(messages, QStringList{c.message});
    }
    // The refused searches never reached the query, so the list still has its three rows.
    EXPECT_EQ(numbers(dm().FDQy_Reader).size(), 3);
}

TEST_F(ReaderSearch, RewritesOnlyItsTarget)
{
    // Both models are reopened in each round. Otherwise the one narrowed to 1200 in the first
    // round would still have one row when the second round expects three.
    for (int flag : {1, 0}) {
        ReaderSearchForManage = uint8_t(flag);
        dm().FDQy_Reader.setQuery(readerListSelect(), QStringLiteral("id"));
        dm().FDQuery1.setQuery(QStringLiteral("select * from reader"), QStringLiteral("id"));
        EXPECT_TRUE(search([](Tfrmreadermanage_search& d) { child<QLineEdit>(d, "Edtdzbh")->setText(QStringLiteral("1200")); }, true));
        QueryModel& hit = flag == 1 ? dm().FDQy_Reader : dm().FDQuery1;
        QueryModel& left = flag == 1 ? dm().FDQuery1 : dm().FDQy_Reader;
        EXPECT_EQ(numbers(hit), QStringList{"1200"});
        EXPECT_EQ(numbers(left).size(), 3);
        EXPECT_EQ(SearchWhere.isEmpty(), false);
    }
    // The browse window's rows are whole.
    EXPECT_GE(dm().FDQuery1.fieldIndex(QStringLiteral("photo")), 0);
}

} // namespace
