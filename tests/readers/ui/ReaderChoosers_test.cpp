/*
 * Checks how a reader chosen in the search dialog or the pick list reaches the window that asked
 * for one. A flag per caller says who is waiting: the tests raise it before a search dialog runs,
 * while ReaderKeyLookup opens the pick list itself when several readers match. The choice is then
 * written to the window registered for that caller, here a StandInCaller with the controls that
 * caller needs. Modal dialogs are driven by a handler in onModal, which must be set before the
 * dialog opens. Flags, HandoverKey and the card reader are global state, so they have to be reset
 * between tests.
 */
#include "readers/Tfrmlentbook_readerinfo.h"
#include "readers/Tfrmreadersearch_select.h"
#include "readers/Tfrmviewphoto.h"
#include "readers/ui/PhotoBox.h"
#include "readers/ui/ReaderPanel.h"
#include "shared/Environment.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

using namespace zorvik;

namespace {

// A caller window as the later windows build it: the panel, the controls its
// row of the caller table names, registered while it lives.
class StandInCaller : public QWidget {
public:
    StandInCaller(ReaderCaller caller) : caller_(caller)
    {
        const ReaderCallerInfo& info = readerCaller(caller);
        setObjectName(info.window);
        auto* layout = new QVBoxLayout(this);
        panel = new ReaderPanel(caller, this);
        layout->addWidget(panel);
        const bool book = info.items == ReaderCallerItems::Book;
        if (!info.refusal.isEmpty() || info.lossForm)
            add<QLineEdit>(book ? "Edtsearchbookid" : "Edtsearchqikanid");
        // Callers with a refusal text also get an item list. Both rows start with an old date in
        // column 5, which lets a test tell a rewritten due date from one left alone.
        if (!info.refusal.isEmpty()) {
            auto* list = add<QTreeWidget>("LV1");
            list->setColumnCount(7);
            new QTreeWidgetItem(list, {QStringLiteral("B1"), {}, {}, {}, {}, QStringLiteral("旧日期")});
            new QTreeWidgetItem(list, {QStringLiteral("B2"), {}, {}, {}, {}, QStringLiteral("旧日期")});
        }
        // The controls for fining a lost item. Cmbzffs starts disabled, so finding it enabled
        // later proves that the choice of a reader switched it on.
        if (info.lossForm) {
            add<QLabel>(book ? "Lbltsbh" : "Lblqkbh");
            add<QLabel>("Lblprice");
            add<QLabel>("Lblfkje");
            add<QComboBox>("Cmbzffs")->setEnabled(false);
            add<QPushButton>(book ? "BtnLostBook" : "BtnLostQikan");
        }
        // From here on come controls that the choice moves the focus to. Edtyajin can also receive
        // an amount: for Tuika it ends up holding "-3.50".
        if (info.caller == ReaderCaller::Yajin || info.caller == ReaderCaller::Tuika)
            add<QLineEdit>("Edtyajin");
        if (info.caller == ReaderCaller::Zhuangtai)
            add<QComboBox>("Cmbzhuangtai");
        if (info.caller == ReaderCaller::IdChange)
            add<QLineEdit>("Edtnewdzbh");
        if (info.caller == ReaderCaller::Tuika)
            add<QPushButton>("BtnOK");
        registerReaderCaller(caller, this);
    }
    // Takes the window out of the registry before its widgets go, so a later choice cannot be
    // written to a destroyed window. The loops rely on this, as they build a new window on each
    // pass.
    ~StandInCaller() override { unregisterReaderCaller(caller_, this); }

    // The new widget is owned by this window and found again by its object name, which is how the
    // code under test and text() reach it.
    template <class T>
    T* add(const char* name)
    {
        auto* w = new T(this);
        w->setObjectName(QLatin1String(name));
        layout()->addWidget(w);
        return w;
    }
    QString text(const char* name) const
    {
        if (auto* l = findChild<QLabel*>(QLatin1String(name)))
            return l->text();
        if (auto* e = findChild<QLineEdit*>(QLatin1String(name)))
            return e->text();
        return QStringLiteral("<none>");
    }
    // Asks the window for its own focus child, not the application, so the answer does not depend
    // on the window being active on the desktop.
    QString focusName() const { return focusWidget() ? focusWidget()->objectName() : QString(); }
    // Reads the label's own hidden state. isVisible() would be false in any window that has not
    // been shown, and some tests do not show theirs.
    bool hintVisible() const { return !findChild<QLabel*>(QStringLiteral("Lblpichint"))->isHidden(); }
    QLineEdit* key() const { return panel->keyField(); }
    // Returns column 5 of each row from top to bottom, or an empty list if the caller has no LV1.
    QStringList dueDates() const
    {
        QStringList out;
        if (auto* list = findChild<QTreeWidget*>(QStringLiteral("LV1")))
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                out << list->topLevelItem(i)->text(5);
        return out;
    }

    ReaderPanel* panel;

private:
    ReaderCaller caller_;
};

// Encodes a small filled image in memory, giving the reader record a photo that really decodes.
// The buffer must be open for writing before the image is saved into it.
QByteArray jpeg()
{
    QImage image(8, 10, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Goes through both flags of every caller, so it also catches a flag left up for a caller that the
// test did not use.
bool anyFlagSet()
{
    for (const auto& c : readerCallers())
        if (*c.selectFlag || *c.pickFlag)
            return true;
    return false;
}

class ReaderChoosersTest : public zorvik_test::WindowFixture {
protected:
    // "ZY" is at once the initials of reader R1 and the number of the second reader, so that key
    // matches two readers and opens the pick list, while "R1" matches one. The second reader has
    // the status "挂失", which the refusal test needs.
    void SetUp() override
    {
        WindowFixture::SetUp();
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, qk_limit_bs, qk_limit_ts)"
                            " VALUES ('教师', 10, 60, 4, 15)"));
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, lxdh, zt, regdate, zhjsrq, syyj,"
                            " bcjs, ljjs, cqcs, pic_type, photo) VALUES ('R1', '赵一', 'ZY', '男', '教师', '三年级',"
                            " '5550101', '正常', '2020-01-02', '2026-11-30', -3.5, 2, 9, 1, 'jpg', :p)"),
             {{QStringLiteral("p"), jpeg()}});
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzlb, zt, syyj) VALUES ('ZY', '钱二', 'QE', '学生', '挂失', 0)"));
        // R1 has one book not returned and one lost. Only the first counts as outstanding, which
        // is why the expected line says one book and one periodical.
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tszt, sfzx) VALUES ('R1', '未还', 0), ('R1', '遗失', 1)"));
        exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkzt, sfzx) VALUES ('R1', '未还', 0)"));
    }
    // The flags and the handed-over key outlive a test, so a failed one could otherwise direct the
    // next test's choice to the wrong caller.
    void TearDown() override
    {
        clearReaderSelectFlags();
        clearReaderPickFlags();
        HandoverKey.clear();
        WindowFixture::TearDown();
    }

    // The search dialog with its current row on the reader, confirmed.
    void chooseInSearch(QWidget* parent, const QString& dzbh)
    {
        onModal = [&](QDialog* d) {
            auto* dialog = qobject_cast<Tfrmreadersearch_select*>(d);
            ASSERT_NE(dialog, nullptr);
            // If no row has the number, the current row stays where it was and that reader is
            // confirmed instead.
            for (int r = 0; r < dialog->grid()->rowCount(); ++r)
                if (dialog->grid()->value(r, QStringLiteral("dzbh")).toString() == dzbh)
                    dialog->grid()->setCurrentRow(r);
            dialog->BtnSureClick();
            // The dialog must close on a valid choice even when no window is open to receive it.
            EXPECT_FALSE(dialog->isVisible());
        };
        Tfrmreadersearch_select dialog(parent);
        runModal(&dialog);
        // The handler refers to this call's arguments, so it must not remain set after the return.
        onModal = {};
    }
    // The pick list with the row of the reader chosen; visible tells whether
    // the list stayed open.
    void chooseInPick(const QString& dzbh, bool* stayedOpen = nullptr)
    {
        onModal = [&](QDialog* d) {
            auto* list = qobject_cast<Tfrmlentbook_readerinfo*>(d);
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->LV1->topLevelItemCount(); ++i)
                if (list->LV1->topLevelItem(i)->text(0) == dzbh)
                    list->LV1->setCurrentItem(list->LV1->topLevelItem(i));
            list->LV1DblClick();
            if (stayedOpen)
                *stayedOpen = list->isVisible();
            // A refused choice leaves the list open. Rejecting it ends the modal loop, without
            // which ReaderKeyLookup could not return.
            if (list->isVisible())
                list->reject();
        };
    }
};

// What one caller's window must show after reader R1 is chosen, with separate columns where the
// search dialog and the pick list differ.
struct CallerCase {
    ReaderCaller caller;
    QString limit;       // Lbllimit_bs, or "<none>"
    QString bcjs;        // Lblbcjs, or "<none>"
    QString searchFocus; // empty: stays in Edtdzbh
    QString pickFocus;
    // True if the search dialog puts the key field back to its idle text; after the pick list the
    // typed key stays.
    bool searchResets;
    // Days from today to the date expected in both list rows.
    int dueDays;         // -1: no list
    // True if Lblhackinfo must carry the sentence about items not returned.
    bool line;
    QString amount;      // Edtyajin after the choice, "<none>" without one
    // The two counts are joined as text, so "11" means one book and one periodical, not eleven.
    QString searchCounts; // Lblts_wh + Lblqk_wh after the search dialog
};

const QString kNone = QStringLiteral("<none>");

// The figures follow from the rows inserted in SetUp. Category 教师 allows 10 books for 60 days and
// 4 periodicals for 15, so LentBook expects "10" and 60 and LentQikan "4" and 15. Other book and
// periodical callers show the limit but have no due dates; the last four show bcjs, 2 for R1,
// instead.
std::vector<CallerCase> callerCases()
{
    const QString line;
    return {
        {ReaderCaller::LentBook, "10", kNone, "Edtsearchbookid", "Edtsearchbookid", true, 60, false, kNone, kNone},
        {ReaderCaller::XujieBook, "10", kNone, "", "", true, -1, false, kNone, kNone},
        {ReaderCaller::HuanBook, "10", kNone, "", "", true, -1, false, kNone, kNone},
        {ReaderCaller::LentQikan, "4", kNone, "Edtsearchqikanid", "Edtsearchqikanid", true, 15, false, kNone, kNone},
        {ReaderCaller::XujieQikan, "4", kNone, "", "", true, -1, false, kNone, kNone},
        {ReaderCaller::HuanQikan, "4", kNone, "", "", true, -1, false, kNone, kNone},
        {ReaderCaller::BookLost, "10", kNone, "Edtsearchbookid", "Edtsearchbookid", true, -1, false, kNone, kNone},
        {ReaderCaller::QikanLost, "4", kNone, "Edtsearchqikanid", "Edtsearchqikanid", true, -1, false, kNone, kNone},
        {ReaderCaller::Yajin, kNone, "2", "Edtyajin", "", false, -1, false, "", kNone},
        {ReaderCaller::Zhuangtai, kNone, "2", "Cmbzhuangtai", "", false, -1, true, kNone, kNone},
        {ReaderCaller::IdChange, kNone, "2", "Edtnewdzbh", "", false, -1, true, kNone, kNone},
        {ReaderCaller::Tuika, kNone, "2", "BtnOK", "BtnOK", true, -1, true, "-3.50", "11"},
    };
}

// Every caller, through both choosers: what is written, in which format,
// the key, the focus, the due dates, and all flags down afterwards.
TEST_F(ReaderChoosersTest, EachCallerGetsItsWriteBackFromBothChoosers)
{
    // Twelve callers through two choosers make 24 passes, each with a new window, so nothing
    // written in one pass can satisfy the next.
    for (const CallerCase& c : callerCases()) {
        for (const bool search : {true, false}) {
            const ReaderCallerInfo& info = readerCaller(c.caller);
            SCOPED_TRACE((info.window + (search ? QStringLiteral(" search") : QStringLiteral(" pick"))).toStdString());
            StandInCaller window(c.caller);
            window.show();
            window.key()->setText(QStringLiteral("ZY"));
            window.key()->setFocus();
            if (search) {
                *info.selectFlag = 1;
                chooseInSearch(&window, QStringLiteral("R1"));
            } else {
                // No flag is raised here, because the lookup does that for the pick list. The key
                // "ZY" matches two readers, and R1 is then taken from the list.
                chooseInPick(QStringLiteral("R1"));
                EXPECT_EQ(ReaderKeyLookup(&window, c.caller), ReaderLookupResult::Several);
                EXPECT_EQ(HandoverKey, QStringLiteral("ZY"));
            }
            // Checked after both ways: a flag still up would send the next choice to this caller
            // again.
            EXPECT_FALSE(anyFlagSet());
            EXPECT_EQ(takeMessages(), QStringList());

            EXPECT_EQ(window.text("Lbldzbh"), QStringLiteral("R1"));
            EXPECT_EQ(window.text("Lbldzxm"), QStringLiteral("赵一"));
            EXPECT_EQ(window.text("Lblsex"), QStringLiteral("男"));
            EXPECT_EQ(window.text("Lbldzzt"), QStringLiteral("正常"));
            EXPECT_EQ(window.text("Lbldzlx"), QStringLiteral("教师"));
            EXPECT_EQ(window.text("Lblphone"), QStringLiteral("5550101"));
            EXPECT_EQ(window.text("Lbldwbm"), QStringLiteral("三年级"));
            EXPECT_EQ(window.text("Lblregdate"), QStringLiteral("2020-01-02"));
            EXPECT_EQ(window.text("Lblljjs"), QStringLiteral("9"));
            EXPECT_EQ(window.text("Lblcqcs"), QStringLiteral("1"));
            EXPECT_EQ(window.text("Lblyjje"), QStringLiteral("-3.50"));
            EXPECT_EQ(window.text("Lblzhyw"), QStringLiteral("2026-11-30"));
            EXPECT_EQ(window.text("Lbllimit_bs"), c.limit);
            EXPECT_EQ(window.text("Lblbcjs"), c.bcjs);
            EXPECT_FALSE(window.panel->photo()->isEmpty());
            EXPECT_FALSE(window.hintVisible());

            // Only the search dialog resets the key, and only for callers marked so. For LentBook
            // the field goes back to its idle text after a search but still reads "ZY" after a
            // pick.
            const bool reset = search && c.searchResets;
            EXPECT_EQ(window.key()->text(), reset ? readerKeyIdleText() : QStringLiteral("ZY"));
            const QString focus = search ? c.searchFocus : c.pickFocus;
            // An empty entry in the table means that the focus has not left the key field.
            EXPECT_EQ(window.focusName(), focus.isEmpty() ? QStringLiteral("Edtdzbh") : focus);
            if (c.dueDays >= 0) {
                const QString due = today().addDays(c.dueDays).toString(QStringLiteral("yyyy-MM-dd"));
                EXPECT_EQ(window.dueDates(), QStringList({due, due}));
            }
            EXPECT_EQ(window.text("Lblhackinfo"),
                      c.line ? QStringLiteral("读者【赵一】未还图书1本，期刊1本") : info.isAccount() ? QString() : kNone);
            EXPECT_EQ(window.text("Edtyajin"), c.amount);
            // Tuika fills the counts after the search dialog only, giving "11"; after a pick, and
            // for the other account callers, both labels stay at "0".
            if (info.isAccount())
                EXPECT_EQ(window.text("Lblts_wh") + window.text("Lblqk_wh"),
                          search && c.searchCounts != kNone ? c.searchCounts : QStringLiteral("00"));
        }
    }
}

// After the search dialog the loss forms fine the chosen item at its price.
TEST_F(ReaderChoosersTest, LossFormsFineAnItemAlreadyChosen)
{
    // A price above zero leads to the payment method in Cmbzffs. With "0.00" there is nothing to
    // pay, so the focus goes straight to the button that records the loss.
    struct Case {
        ReaderCaller caller;
        const char* itemLabel;
        QString price;
        QString focus;
    };
    const Case cases[] = {{ReaderCaller::BookLost, "Lbltsbh", "25.00", "Cmbzffs"},
                          {ReaderCaller::BookLost, "Lbltsbh", "0.00", "BtnLostBook"},
                          {ReaderCaller::QikanLost, "Lblqkbh", "8.50", "Cmbzffs"},
                          {ReaderCaller::QikanLost, "Lblqkbh", "0.00", "BtnLostQikan"}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.price + c.focus).toStdString());
        StandInCaller window(c.caller);
        window.show();
        // Text in the item label is what marks an item as already chosen; the general test leaves
        // it empty.
        window.findChild<QLabel*>(QLatin1String(c.itemLabel))->setText(QStringLiteral("X1"));
        window.findChild<QLabel*>(QStringLiteral("Lblprice"))->setText(c.price);
        window.key()->setText(QStringLiteral("ZY"));
        *readerCaller(c.caller).selectFlag = 1;
        chooseInSearch(&window, QStringLiteral("R1"));
        EXPECT_EQ(window.text("Lblfkje"), c.price);
        EXPECT_TRUE(window.findChild<QComboBox*>(QStringLiteral("Cmbzffs"))->isEnabled());
        EXPECT_EQ(window.focusName(), c.focus);
        // With an item already chosen the typed key stays. The same callers reset it to the idle
        // text when no item is chosen.
        EXPECT_EQ(window.key()->text(), QStringLiteral("ZY"));
        EXPECT_EQ(window.text("Lbldzbh"), QStringLiteral("R1"));
    }
}

// The pick list refuses a reader not "正常" at the lending desks only.
TEST_F(ReaderChoosersTest, PickListRefusesALentOutReaderAtTheLendingDesks)
{
    // Two callers with a refusal text and one without, so the same reader is refused twice and
    // accepted once.
    for (const ReaderCaller caller : {ReaderCaller::LentBook, ReaderCaller::LentQikan, ReaderCaller::XujieBook}) {
        const ReaderCallerInfo& info = readerCaller(caller);
        SCOPED_TRACE((info.window).toStdString());
        StandInCaller window(caller);
        window.show();
        window.key()->setText(QStringLiteral("ZY"));
        bool stayedOpen = false;
        bool flagKept = false;
        onModal = [&](QDialog* d) {
            auto* list = static_cast<Tfrmlentbook_readerinfo*>(d);
            // Picks the second reader by number in column 0, the one with status "挂失".
            list->LV1->setCurrentItem(list->LV1->findItems(QStringLiteral("ZY"), Qt::MatchExactly).value(0));
            list->LV1DblClick();
            stayedOpen = list->isVisible();
            // The flag has to be read while the list is open, because closing the list lowers it.
            flagKept = *info.pickFlag == 1;
            if (stayedOpen)
                list->reject();
        };
        ReaderKeyLookup(&window, caller);
        EXPECT_FALSE(anyFlagSet());
        // A caller without a refusal text takes the reader with any status, closes the list and
        // shows "挂失" in the panel.
        if (info.refusal.isEmpty()) {
            EXPECT_FALSE(stayedOpen);
            EXPECT_EQ(window.text("Lbldzzt"), QStringLiteral("挂失"));
            EXPECT_TRUE(takeMessages().isEmpty());
            continue;
        }
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(flagKept);
        EXPECT_EQ(window.text("Lbldzbh"), QString());
        // A refusal must leave the listed items untouched, so both rows still hold their starting
        // text.
        EXPECT_EQ(window.dueDates(), QStringList({QStringLiteral("旧日期"), QStringLiteral("旧日期")}));
        EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("读者〖钱二〗处于“挂失”状态，暂时不能借") +
                                              (caller == ReaderCaller::LentBook ? QStringLiteral("书！")
                                                                                : QStringLiteral("期刊！"))});
    }
}

// Each caller's own prompt and no-match message; one match fills the panel.
TEST_F(ReaderChoosersTest, KeyLookupNoneOneSeveral)
{
    for (const ReaderCallerInfo& info : readerCallers()) {
        SCOPED_TRACE((info.window).toStdString());
        StandInCaller window(info.caller);
        window.show();
        window.key()->setText(QStringLiteral("  "));
        EXPECT_EQ(ReaderKeyLookup(&window, info.caller), ReaderLookupResult::Prompted);
        window.key()->setText(readerKeyIdleText());
        // The idle text counts as an empty key for every caller except XujieQikan, which looks it
        // up like a typed key and finds nobody. Its blank prompt is also worded differently from
        // emptyPrompt, hence the separate expectation.
        const ReaderLookupResult idle = ReaderKeyLookup(&window, info.caller);
        if (info.caller == ReaderCaller::XujieQikan) {
            EXPECT_EQ(idle, ReaderLookupResult::NoMatch);
            EXPECT_EQ(takeMessages(), QStringList({QStringLiteral("读者编号不能为空！"), info.noMatch}));
        } else {
            EXPECT_EQ(idle, ReaderLookupResult::Prompted);
            EXPECT_EQ(takeMessages(), QStringList({info.emptyPrompt, info.emptyPrompt}));
        }

        // Spaces around the key must not prevent the match.
        window.key()->setText(QStringLiteral(" R1 "));
        EXPECT_EQ(ReaderKeyLookup(&window, info.caller), ReaderLookupResult::One);
        EXPECT_EQ(window.text("Lblyjje"), QStringLiteral("-3.50"));
        EXPECT_FALSE(window.hintVisible());

        // The previous lookup filled the panel, so this shows that a failed one empties it,
        // removes the photo, brings the hint back and returns the focus to the key field.
        window.key()->setText(QStringLiteral("NOBODY"));
        EXPECT_EQ(ReaderKeyLookup(&window, info.caller), ReaderLookupResult::NoMatch);
        EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));
        EXPECT_EQ(takeMessages(), QStringList{info.noMatch});
        EXPECT_EQ(window.text("Lbldzbh"), QString());
        EXPECT_TRUE(window.panel->photo()->isEmpty());
        EXPECT_TRUE(window.hintVisible());
        EXPECT_EQ(window.focusName(), QStringLiteral("Edtdzbh"));

        // Esc in the pick list leaves the panel as it was.
        window.key()->setText(QStringLiteral("ZY"));
        // Without a handler nothing is picked. The panel was emptied by the failed lookup just
        // before, so it must still be empty.
        onModal = {};
        EXPECT_EQ(ReaderKeyLookup(&window, info.caller), ReaderLookupResult::Several);
        EXPECT_EQ(window.text("Lbldzbh"), QString());
        EXPECT_FALSE(anyFlagSet());
    }
    const QString circ = QStringLiteral("没有该编号的读者资料，请仔细核对！");
    EXPECT_EQ(readerCaller(ReaderCaller::LentBook).noMatch, circ);
    EXPECT_EQ(readerCaller(ReaderCaller::QikanLost).noMatch, circ);
    EXPECT_EQ(readerCaller(ReaderCaller::HuanQikan).noMatch, QStringLiteral("没有找到该读者，请点击右边查找按钮详细查询！"));
    EXPECT_EQ(readerCaller(ReaderCaller::Tuika).noMatch, QStringLiteral("没有找到符合条件的读者资料，请仔细核对！"));
}

// Only the flagged caller's open window is written; none open, nothing is.
TEST_F(ReaderChoosersTest, OnlyTheFlaggedCallersWindowIsWritten)
{
    StandInCaller lending(ReaderCaller::LentBook);
    StandInCaller renewal(ReaderCaller::XujieBook);
    // The renewal flag alone decides the target. The lending window is registered too but must
    // keep its empty panel and old dates.
    ReaderSelectForXujieBook = 1;
    chooseInSearch(&renewal, QStringLiteral("R1"));
    EXPECT_EQ(renewal.text("Lbldzbh"), QStringLiteral("R1"));
    EXPECT_EQ(lending.text("Lbldzbh"), QString());
    EXPECT_EQ(lending.dueDates(), QStringList({QStringLiteral("旧日期"), QStringLiteral("旧日期")}));

    ReaderSelectForHuanBook = 1; // no return desk is open
    // The dialog's parent is the renewal window, but the raised flag belongs to another caller.
    // The renewal window therefore keeps R1, and the flag is lowered although nobody received the
    // choice.
    chooseInSearch(&renewal, QStringLiteral("ZY"));
    EXPECT_EQ(renewal.text("Lbldzbh"), QStringLiteral("R1"));
    EXPECT_FALSE(anyFlagSet());
}

TEST_F(ReaderChoosersTest, SearchDialogRefusesAnEmptyChoiceAndSearches)
{
    ReaderSelectForYajin = 1;
    StandInCaller window(ReaderCaller::Yajin);
    onModal = [&](QDialog* d) {
        auto* dialog = static_cast<Tfrmreadersearch_select*>(d);
        // The dialog opens with both readers listed, before any search.
        EXPECT_EQ(dialog->grid()->rowCount(), 2);
        dialog->BtnSearchClick();
        EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("请填写相关查找选项！")});
        // "z" is found in the initials "ZY" of R1. The other reader has "ZY" as a number, not as
        // initials, so one row remains.
        dialog->Edtdzxm->setText(QStringLiteral("z"));
        dialog->BtnSearchClick(); // contains, on name or initials, case as SQLite's like
        EXPECT_EQ(dialog->grid()->rowCount(), 1);
        // "Z" is still part of "ZY", so the empty result comes from the check box: part of the
        // initials is no longer enough. It also gives the empty grid that the next step needs.
        dialog->CheckBox1->setChecked(true);
        dialog->Edtdzxm->setText(QStringLiteral("Z"));
        dialog->BtnSearchClick();
        EXPECT_EQ(dialog->grid()->rowCount(), 0);
        dialog->BtnSureClick();
        EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("表格内没有要选取的读者！")});
        EXPECT_TRUE(dialog->isVisible());
        // A refused confirmation keeps the dialog open and the caller waiting; only closing the
        // dialog lowers the flag.
        EXPECT_EQ(ReaderSelectForYajin, 1);
        dialog->reject();
    };
    Tfrmreadersearch_select dialog(&window);
    runModal(&dialog);
    EXPECT_FALSE(anyFlagSet());
    EXPECT_EQ(window.text("Lbldzbh"), QString());
}

// What is typed is found literally: "%" and "_" match only themselves.
TEST_F(ReaderChoosersTest, SearchDialogTakesWildcardsLiterally)
{
    // The two rows are built so that a wildcard would find too much. As a wildcard, "R_1" would
    // also match RX1, and "%班" would also match 一班.
    exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, lxdh, dzbm, zt) VALUES"
                        " ('RX1', '孙%三', 'SS', '555_01', '一班', '正常'), ('R_1', '李四', 'LS', '5550', '一%班', '正常')"));
    const struct {
        const char* field;
        const char* text;
        // The reader numbers expected. "_0" occurs in 555_01 only, but as a wildcard it would also
        // match 5550101. A lone backslash must find nothing.
        QStringList found;
    } cases[] = {
        {"Edtdzbh", "R_1", {"R_1"}},
        {"Edtdzbh", "R%1", {}},
        {"Edtdzxm", "%", {"RX1"}},
        {"Edtdzxm", "_", {}},
        {"Edtlxdh", "_0", {"RX1"}},
        {"Cmbdwbm", "%班", {"R_1"}},
        {"Edtdzbh", "\\", {}},
    };
    ReaderSelectForYajin = 1;
    StandInCaller window(ReaderCaller::Yajin);
    onModal = [&](QDialog* d) {
        auto* dialog = static_cast<Tfrmreadersearch_select*>(d);
        for (const auto& c : cases) {
            // Every field is emptied first, so that the previous case's text does not narrow the
            // next search.
            dialog->Edtdzbh->clear();
            dialog->Edtdzxm->clear();
            dialog->Edtlxdh->clear();
            dialog->Cmbdwbm->setEditText(QString());
            const QString text = QString::fromUtf8(c.text);
            // Cmbdwbm is a combo box, so the search for a line edit of that name gives null and
            // the text goes into the combo box instead.
            if (auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(c.field)))
                edit->setText(text);
            else
                dialog->Cmbdwbm->setEditText(text);
            dialog->BtnSearchClick();
            QStringList found;
            for (int r = 0; r < dialog->grid()->rowCount(); ++r)
                found << dialog->grid()->value(r, QStringLiteral("dzbh")).toString();
            EXPECT_EQ(found, c.found) << c.field << " " << c.text;
        }
        dialog->reject();
    };
    Tfrmreadersearch_select dialog(&window);
    runModal(&dialog);
}

// The lending desks lend under the reader's category: a reader whose
// category is gone is refused by the lookup and both choosers, the desk
// keeps its panel empty and its listed items their dates.
TEST_F(ReaderChoosersTest, LendingDesksRefuseAReaderWhoseCategoryIsGone)
{
    // Both readers share the initials SS3, so that key opens the pick list, while "R3" goes
    // straight to one reader. The two ways to a refusal are thus tested separately.
    exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzlb, zt) VALUES ('R3', '孙三', 'SS3', '已删类别', '正常'),"
                        " ('R4', '李四', 'SS3', '已删类别', '正常')"));
    const QString refusal = QStringLiteral("读者〖孙三〗的读者类别“已删类别”不存在，请检查读者类别设置！");
    for (const ReaderCaller caller : {ReaderCaller::LentBook, ReaderCaller::LentQikan}) {
        const ReaderCallerInfo& info = readerCaller(caller);
        SCOPED_TRACE(info.window.toStdString());
        StandInCaller window(caller);
        window.show();
        const QStringList dates = window.dueDates();

        window.key()->setText(QStringLiteral("R3"));
        // A single match is refused by the lookup itself, with its own result and one message,
        // before anything is written to the panel.
        EXPECT_EQ(ReaderKeyLookup(&window, caller), ReaderLookupResult::Refused);
        EXPECT_EQ(takeMessages(), QStringList{refusal});
        EXPECT_EQ(window.text("Lbldzbh"), QString());

        bool stayedOpen = false;
        chooseInPick(QStringLiteral("R3"), &stayedOpen);
        window.key()->setText(QStringLiteral("SS3"));
        EXPECT_EQ(ReaderKeyLookup(&window, caller), ReaderLookupResult::Several);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(takeMessages(), QStringList{refusal});
        EXPECT_EQ(window.text("Lbldzbh"), QString());

        *info.selectFlag = 1;
        // chooseInSearch cannot be used here, as it expects the dialog to close. This handler
        // confirms, notes that the dialog is still open, and then rejects it.
        onModal = [&](QDialog* d) {
            auto* dialog = static_cast<Tfrmreadersearch_select*>(d);
            for (int r = 0; r < dialog->grid()->rowCount(); ++r)
                if (dialog->grid()->value(r, QStringLiteral("dzbh")).toString() == QStringLiteral("R3"))
                    dialog->grid()->setCurrentRow(r);
            dialog->BtnSureClick();
            stayedOpen = dialog->isVisible();
            dialog->reject();
        };
        {
            Tfrmreadersearch_select dialog(&window);
            runModal(&dialog);
        }
        onModal = {};
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(takeMessages(), QStringList{refusal});
        EXPECT_EQ(window.text("Lbldzbh"), QString());
        EXPECT_EQ(window.dueDates(), dates);
        EXPECT_FALSE(anyFlagSet());
    }
    // Other callers take the reader as it is.
    StandInCaller renewal(ReaderCaller::XujieBook);
    // Renewal does not need the category's limits to go on, so the same reader comes back as a
    // single match without a message.
    renewal.key()->setText(QStringLiteral("R3"));
    EXPECT_EQ(ReaderKeyLookup(&renewal, ReaderCaller::XujieBook), ReaderLookupResult::One);
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(ReaderChoosersTest, PhotoDoubleClickOpensTheViewerOrSaysThereIsNone)
{
    for (const ReaderCaller caller : {ReaderCaller::LentBook, ReaderCaller::Yajin}) {
        StandInCaller window(caller);
        // The panel is still empty, so the caller's own message appears instead of the viewer.
        showReaderPhoto(&window, caller);
        EXPECT_EQ(takeMessages(), QStringList{readerCaller(caller).noPhoto});
        window.key()->setText(QStringLiteral("R1"));
        ReaderKeyLookup(&window, caller);
        QString shown;
        // The text stays empty if a dialog other than the viewer opens, so the check below fails
        // in that case as well as for a viewer without a picture.
        onModal = [&](QDialog* d) {
            if (auto* v = qobject_cast<Tfrmviewphoto*>(d))
                shown = v->Image1->isEmpty() ? QStringLiteral("empty") : QStringLiteral("picture");
            d->reject();
        };
        showReaderPhoto(&window, caller);
        EXPECT_EQ(shown, QStringLiteral("picture"));
        onModal = {};
    }
    EXPECT_EQ(readerCaller(ReaderCaller::Yajin).noPhoto, QStringLiteral("暂时还没有选好照片文件！"));
    EXPECT_EQ(readerCaller(ReaderCaller::Tuika).noPhoto, QStringLiteral("没有照片，无法查看大图！"));
}

// A photo that does not decode shows none; a later reader without a photo
// does not bring the hint back.
TEST_F(ReaderChoosersTest, BrokenPhotoShowsNone)
{
    exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pic_type, photo) VALUES ('R3', '孙三', 'jpg', X'00112233')"));
    StandInCaller window(ReaderCaller::Zhuangtai);
    // R1 comes first so that a good photo is in place. The broken one must then clear it and not
    // leave the previous reader's face beside the new name.
    window.key()->setText(QStringLiteral("R1"));
    ReaderKeyLookup(&window, ReaderCaller::Zhuangtai);
    window.key()->setText(QStringLiteral("R3"));
    ReaderKeyLookup(&window, ReaderCaller::Zhuangtai);
    EXPECT_TRUE(window.panel->photo()->isEmpty());
    EXPECT_FALSE(window.hintVisible());
    // This reader has no date of last business, so the one shown for R1 must be gone as well.
    EXPECT_EQ(window.text("Lblzhyw"), QString());
}

TEST_F(ReaderChoosersTest, CardReaderIsClosedAfterTheSearchDialog)
{
    FakeIcReader fake;
    setIcReader(&fake);
    IcDev = 0;
    // The card settings must be stored before the dialog is built and shown.
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
    ReaderSelectForLentBook = 1;
    StandInCaller window(ReaderCaller::LentBook);
    bool openWhileShown = false;
    onModal = [&](QDialog* d) {
        // Runs events still queued from showing the dialog before its state is checked.
        QCoreApplication::processEvents();
        openWhileShown = fake.openCount() == 1;
        EXPECT_TRUE(d->windowTitle().endsWith(QStringLiteral("--按F8键读IC卡")));
        d->reject();
    };
    {
        // The inner block destroys the dialog before the count of open readers is checked.
        Tfrmreadersearch_select dialog(&window);
        runModal(&dialog);
    }
    EXPECT_TRUE(openWhileShown);
    EXPECT_EQ(fake.openCount(), 0);
    // The fake lives on this test's stack, so the global pointer to it must be cleared before it
    // goes.
    setIcReader(nullptr);
}

} // namespace

namespace {

// Sends the key press straight to the widget and returns once it is handled. A widget that ignores
// the key passes it to its parent, so the dialog's own handling of Enter is exercised too.
void pressEnter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Enter takes the first row of the pick list at once, and means nothing in
// the search dialog.
TEST_F(ReaderChoosersTest, EnterPicksTheFirstRowButNotInTheSearchDialog)
{
    StandInCaller window(ReaderCaller::Yajin);
    window.show();
    window.key()->setText(QStringLiteral("ZY"));
    QString first;
    onModal = [&](QDialog* d) {
        auto* list = static_cast<Tfrmlentbook_readerinfo*>(d);
        // No row is selected first. The number is read from the list, so the test does not depend
        // on the order of the two readers.
        first = list->LV1->topLevelItem(0)->text(0);
        pressEnter(list->LV1);
    };
    EXPECT_EQ(ReaderKeyLookup(&window, ReaderCaller::Yajin), ReaderLookupResult::Several);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(window.text("Lbldzbh"), first);
    // Empties the panel, otherwise the reader just picked would make the last check on it
    // meaningless.
    clearReaderPanel(&window);

    ReaderSelectForYajin = 1;
    bool stayedOpen = false;
    onModal = [&](QDialog* d) {
        auto* dialog = static_cast<Tfrmreadersearch_select*>(d);
        // A row is current, so an Enter treated as confirmation would have a reader to write. It
        // is tried in the edit field and in the table, as each may handle the key differently.
        dialog->grid()->setCurrentRow(1);
        dialog->Edtdzbh->setFocus();
        pressEnter(dialog->Edtdzbh);
        pressEnter(dialog->grid()->view());
        stayedOpen = dialog->isVisible();
        dialog->reject();
    };
    Tfrmreadersearch_select dialog(&window);
    runModal(&dialog);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(window.text("Lbldzbh"), QString());
    EXPECT_FALSE(anyFlagSet());
}

} // namespace
