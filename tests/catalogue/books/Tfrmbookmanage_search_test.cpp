/*
 * Runs the book search dialog over three seeded books and checks which of the data module's two
 * queries it rewrites. The fixture gives both queries the whole table; a test then sets
 * BookSearchForManage, builds the dialog, fills its fields by object name and calls
 * BtnSearchClick. The rows are read back through numbers(). Messages go to a hook that records
 * them and answers Ok, so a refused search can be told from one that ran.
 */
#include "shared/TDM.h"
#include "catalogue/books/Tfrmbookmanage_search.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "support/Fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace zorvik;

namespace {

class BookSearchDialog : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // 001 is the whole number of one book and a part of the other two, which separates exact
        // from partial matching. The prices 19.99, 20 and 35 lie around the limit of 20 used
        // below.
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, tsjg, jccs, djrq, zt, cbs) VALUES"
                            " ('001', 'A', 20, 0, '2026-12-17', '在馆', '人民出版社'),"
                            " ('1001', 'B', 19.99, 2, '2026-11-17', '借出', '人民出版社'),"
                            " ('0012', 'C', 35, 1, '2026-11-16', '在馆', NULL)"));
        exec(QStringLiteral("INSERT INTO publish (cbs) VALUES ('人民出版社')"));
        setMessageHook([this](const MessageRecord& r) {
            messages << r;
            return QMessageBox::Ok;
        });
        dm().FDQy_Book.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
        dm().FDQuery1.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    }
    void TearDown() override
    {
        // The hook captures this, so it must be gone before the fixture object is; a later message
        // would otherwise be appended to a destroyed list.
        setMessageHook({});
        Fixture::TearDown();
    }
    static QStringList numbers(QueryModel& m)
    {
        m.ensureCount();
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.value(r, QStringLiteral("tsbh")).toString();
        return out;
    }
    template <class T> static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QList<MessageRecord> messages;
};

TEST_F(BookSearchDialog, RewritesOnlyItsTarget)
{
    for (int flag : {1, 0}) {
        BookSearchForManage = uint8_t(flag);
        // Both queries start each pass unfiltered, because the previous pass left one of them
        // narrowed to a single row.
        dm().FDQy_Book.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
        dm().FDQuery1.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
        Tfrmbookmanage_search d;
        d.show();
        child<QLineEdit>(&d, "Edttsbh")->setText(QStringLiteral("001"));
        child<QRadioButton>(&d, "Opt2")->setChecked(true);
        d.BtnSearchClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        QueryModel& searched = flag == 1 ? dm().FDQy_Book : dm().FDQuery1;
        QueryModel& untouched = flag == 1 ? dm().FDQuery1 : dm().FDQy_Book;
        EXPECT_EQ(numbers(searched), QStringList{QStringLiteral("001")});
        EXPECT_EQ(numbers(untouched).size(), 3);
        // The kept condition holds the placeholder s0, not the typed 001.
        EXPECT_EQ(SearchWhere, QStringLiteral("tsbh = :s0"));
    }
}

TEST_F(BookSearchDialog, ModePresetFromSettingsAndPartialMatch)
{
    exec(QStringLiteral("UPDATE zvset SET searchdefault = 0"));
    BookSearchForManage = 1;
    Tfrmbookmanage_search d;
    d.show();
    EXPECT_TRUE(child<QRadioButton>(&d, "Opt1")->isChecked());
    EXPECT_EQ(child<QComboBox>(&d, "Cmbcbs")->count(), 1);
    EXPECT_EQ(child<QLineEdit>(&d, "Edtprice")->text(), QStringLiteral("0"));
    child<QLineEdit>(&d, "Edttsbh")->setText(QStringLiteral("001"));
    d.BtnSearchClick();
    // With Opt1 the text may stand anywhere: 001 is found at the end of 1001 and at the start of
    // 0012. The exact mode gave one row for the same input.
    EXPECT_EQ(numbers(dm().FDQy_Book), (QStringList{QStringLiteral("001"), QStringLiteral("1001"), QStringLiteral("0012")}));
}

TEST_F(BookSearchDialog, PriceOperatorWithoutNumberAsksAndSearchesNothing)
{
    BookSearchForManage = 1;
    // This query has no rows, so an empty result after the refused search proves that it was not
    // replaced.
    dm().FDQy_Book.setQuery(QStringLiteral("select * from book where 0"), QStringLiteral("id"));
    Tfrmbookmanage_search d;
    d.show();
    child<QComboBox>(&d, "Cmbprice_tj")->setCurrentText(QStringLiteral(">="));
    child<QLineEdit>(&d, "Edtprice")->setText(QString());
    d.BtnSearchClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("请输入图书价格！"));
    EXPECT_EQ(messages[0].title, QStringLiteral("提示"));
    EXPECT_EQ(numbers(dm().FDQy_Book).size(), 0);
    EXPECT_NE(d.result(), QDialog::Accepted);

    child<QLineEdit>(&d, "Edtprice")->setText(QStringLiteral("20"));
    child<QCheckBox>(&d, "Check1")->setChecked(true); // preset: the last 31 days
    d.BtnSearchClick();
    // A price of at least 20 fits 001 and 0012. Counted back from 2026-12-17, 31 days including
    // both ends begin on 2026-11-17, so 0012 of 2026-11-16 drops out.
    EXPECT_EQ(numbers(dm().FDQy_Book), QStringList{QStringLiteral("001")});
}

TEST_F(BookSearchDialog, CancelLeavesTheQuery)
{
    BookSearchForManage = 1;
    Tfrmbookmanage_search d;
    d.show();
    child<QLineEdit>(&d, "Edttsbh")->setText(QStringLiteral("none"));
    child<QPushButton>(&d, "CancelBtn")->click();
    // No book has the number none, so three rows mean the typed text never reached the query.
    EXPECT_EQ(numbers(dm().FDQy_Book).size(), 3);
}

} // namespace
