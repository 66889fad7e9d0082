/*
 * Exercises the card reader helper of the member windows, with a fake device behind it and the
 * message box replaced by a hook. Showing a window opens the device if the settings row permits,
 * F8 puts a card number into the window's field and runs its follow-up, and closing shuts the
 * device. The open handle is kept in the global IcDev, so windows that are stacked or side by side
 * share one device, and the tests watch which of them holds it. A failed opening switches the
 * reader off in the settings row, which later windows then obey.
 */
#include "shared/ui/IcCardReader.h"

#include "shared/TDM.h"
#include "shared/FakeIcReader.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zorvik;

namespace {

// The carriage returns belong to the text and are compared as they stand.
const QString kOpenFailed = QStringLiteral(
    "IC卡读卡器没有连接或当前串口被占用，为了不影响软件\r\r运行速度，现在取消支持IC卡读卡器功能！");
const QString kReadFailed = QStringLiteral("无法读取IC卡的卡号！");
// Added to a window's caption once its reader is open, so its presence tells that the opening
// succeeded; the leading spaces count in the comparison.
const QString kSuffix = QStringLiteral("  --按F8键读IC卡");

// The follow-ups of the member windows.
enum class FollowUp { Lookup, FocusName, None };

// A member window as the desks, account and search windows are: a reader
// number field, a name field, a button; its show handler prepares the field.
class MemberWindow : public QDialog {
public:
    MemberWindow(const QString& caption, IcCardReader::FailureReset reset, FollowUp followUp)
    {
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        Edtdzbh = new QLineEdit(this);
        Edtdzbh->setObjectName(QStringLiteral("Edtdzbh"));
        Edtdzxm = new QLineEdit(this);
        Edtdzxm->setObjectName(QStringLiteral("Edtdzxm"));
        button = new QPushButton(QStringLiteral("确定"), this);
        layout->addWidget(Edtdzbh);
        layout->addWidget(Edtdzxm);
        layout->addWidget(button);
        // Stays empty for None, the case of a window without a follow-up.
        std::function<void()> f;
        if (followUp == FollowUp::Lookup)
            f = [this] { lookups << Edtdzbh->text(); };
        else if (followUp == FollowUp::FocusName)
            f = [this] { Edtdzxm->setFocus(); };
        // No pointer is kept: the tests work the helper through the window's show, key and close
        // events alone.
        new IcCardReader(this, Edtdzbh, reset, f);
    }
    QLineEdit* Edtdzbh;
    QLineEdit* Edtdzxm;
    QPushButton* button;
    QStringList lookups;
    // The caption as it was inside the show handler. It must lack the suffix, which proves that
    // the reader is opened only after the window's own handling.
    QString captionAtShow;

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        // Writes the prompt at each showing, so a reader number from an earlier showing does not
        // survive.
        Edtdzbh->setText(IcCardReader::promptText());
        captionAtShow = windowTitle();
    }
};

class IcCardReaderTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // These are globals, so values left by an earlier test are wiped before a window can use
        // them.
        IcDev = 0;
        IcCardSnr = 0;
        IcStatus = 0;
        // The fake has to be in place before any window is shown, because showing one opens the
        // device.
        setIcReader(&fake);
        setMessageHook([this](const MessageRecord& m) {
            messages << m;
            return QMessageBox::Ok;
        });
        setReaderOn(true);
        // The two values come back in the call rf_init 2 9600 that the member test expects.
        exec(QStringLiteral("UPDATE zvset SET IC_Ckh = 2, IC_Btl = 9600"));
    }
    void TearDown() override
    {
        // The hooks and the fake belong to this test object and are detached before the base
        // fixture is torn down.
        setModalHook({});
        setMessageHook({});
        setIcReader(nullptr);
        Fixture::TearDown();
    }
    void setReaderOn(bool on) { exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = :on"), {{"on", on ? 1 : 0}}); }
    bool readerOn() { return scalar(QStringLiteral("SELECT Is_IC_Read FROM zvset")).toInt() == 1; }

    // The reader opens after the show handler has run, so pending events are processed here before
    // a test looks at the result.
    static void showNow(QWidget& w)
    {
        w.show();
        QCoreApplication::processEvents();
    }
    // Sent straight to the given control, so neither an active window nor the keyboard focus
    // matters, and handling is over when this returns.
    static void pressF8(QWidget* target)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }

    // Its card holds the bits to be read, or none after reset(); with attached set to false,
    // opening fails.
    FakeIcReader fake;
    QList<MessageRecord> messages;
};

struct Member {
    const char* window;
    IcCardReader::FailureReset reset;
    FollowUp followUp;
};
// GoogleTest calls this to describe a parameter; without it a failing row would be printed as raw
// bytes.
void PrintTo(const Member& c, std::ostream* os) { *os << c.window; }

class IcCardReaderMembers : public IcCardReaderTest, public ::testing::WithParamInterface<Member> {};

// Open, F8 with a card, F8 without, close: what every member row shares,
// with its own failure reset and follow-up.
TEST_P(IcCardReaderMembers, OpenReadFailAndClose)
{
    const Member m = GetParam();
    MemberWindow w(QString::fromUtf8(m.window), m.reset, m.followUp);
    showNow(w);

    // Opened after the window's own show handling, with the suffix and a beep.
    EXPECT_EQ(w.captionAtShow, QString::fromUtf8(m.window));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(m.window) + kSuffix);
    ASSERT_GT(IcDev, 0);
    EXPECT_TRUE(fake.isOpen(IcDev));
    EXPECT_EQ(fake.callsOf("rf_init"), QStringList{QStringLiteral("rf_init 2 9600")});
    EXPECT_EQ(fake.calls.last(), QStringLiteral("rf_beep %1 20").arg(IcDev));
    EXPECT_TRUE(messages.isEmpty());

    // F8 from another control: the number, a beep, the follow-up; twice.
    for (quint32 bits : {0xFFFFFFFFu, 0x80000000u, 0u}) {
        // The values cover all bits set, the top bit alone and zero. The expected text comes from
        // the same bits taken as signed: 0xFFFFFFFF is passed as -1 and 0x80000000 as -2147483648.
        fake.card = bits;
        // Set again in each round, because the FocusName follow-up moves the focus away.
        w.button->setFocus();
        // Opening has beeped already, so only the increase is compared.
        const int beeps = fake.beeps;
        pressF8(w.button);
        const QString number = icCardNumberText(static_cast<qint32>(bits));
        EXPECT_EQ(w.Edtdzbh->text(), number);
        EXPECT_EQ(fake.beeps, beeps + 1);
        EXPECT_EQ(fake.callsOf("rf_card").last(), QStringLiteral("rf_card %1 1").arg(IcDev));
        if (m.followUp == FollowUp::Lookup)
            EXPECT_EQ(w.lookups.last(), number);
        if (m.followUp == FollowUp::FocusName)
            EXPECT_EQ(w.focusWidget(), w.Edtdzxm);
    }
    // Zero came last and is an ordinary card number: it is shown as 0 and not taken for a missing
    // card.
    EXPECT_EQ(w.Edtdzbh->text(), QStringLiteral("0"));
    EXPECT_EQ(w.lookups.size(), m.followUp == FollowUp::Lookup ? 3 : 0);
    EXPECT_TRUE(messages.isEmpty());

    // No card: the warning, the field reset, the focus as the member says; no beep.
    fake.card.reset();
    w.button->setFocus();
    const int beeps = fake.beeps;
    // The key goes to the name field while the button has the focus. The focus must then jump to
    // the number field or stay on the button, according to the reset.
    pressF8(w.Edtdzxm);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, kReadFailed);
    EXPECT_EQ(messages[0].title, QStringLiteral("提醒"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(w.Edtdzbh->text(), m.reset.text);
    // The cast gives both branches a common type; the two widget pointers alone would not compile
    // in one conditional expression.
    EXPECT_EQ(w.focusWidget(), m.reset.focus ? static_cast<QWidget*>(w.Edtdzbh) : w.button);
    EXPECT_EQ(fake.beeps, beeps);
    // Still the count from the successful reads: a failed read does not run the follow-up.
    EXPECT_EQ(w.lookups.size(), m.followUp == FollowUp::Lookup ? 3 : 0);
    // A failed read leaves the setting alone, unlike a failed opening.
    EXPECT_TRUE(readerOn());

    // Close: the reader is shut.
    const qint32 dev = IcDev;
    w.close();
    EXPECT_FALSE(fake.isOpen(dev));
    // The last two calls must come in this order: the status is asked for while the handle is
    // still open, then the device is shut.
    EXPECT_EQ(fake.calls.mid(fake.calls.size() - 2),
              (QStringList{QStringLiteral("rf_get_status %1").arg(dev), QStringLiteral("rf_exit %1").arg(dev)}));
}

// The two parts are the text the number field receives after a failed read and whether it also
// takes the focus.
const IcCardReader::FailureReset kPromptFocused{IcCardReader::promptText(), true};
const IcCardReader::FailureReset kPrompt{IcCardReader::promptText(), false};
const IcCardReader::FailureReset kEmpty{QString(), false};
const IcCardReader::FailureReset kEmptyFocused{QString(), true};

// Between them the rows use all four resets and all three follow-ups.
INSTANTIATE_TEST_SUITE_P(
    Rows, IcCardReaderMembers,
    ::testing::Values(Member{"图书借阅", kPromptFocused, FollowUp::Lookup},
                      Member{"图书续借", kPrompt, FollowUp::Lookup},
                      Member{"读者状态设置", kEmpty, FollowUp::Lookup},
                      Member{"添加新读者", kEmptyFocused, FollowUp::FocusName},
                      Member{"读者资料查询", kEmpty, FollowUp::None}));

TEST_F(IcCardReaderTest, SwitchedOffTheWindowNeitherOpensNorReadsButStillCloses)
{
    setReaderOn(false);
    // A card is present, so a read that should not happen would change the field.
    fake.card = 7;
    // A reader some other window left open.
    IcDev = fake.rf_init(5, 9600);
    // Forgets the opening made by the test itself, so that any remaining call must come from the
    // window.
    fake.calls.clear();

    MemberWindow w(QStringLiteral("图书归还"), kPrompt, FollowUp::Lookup);
    showNow(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("图书归还"));
    pressF8(w.Edtdzbh);
    EXPECT_EQ(w.Edtdzbh->text(), IcCardReader::promptText());
    EXPECT_TRUE(w.lookups.isEmpty());
    EXPECT_TRUE(fake.calls.isEmpty()) << fake.calls.join(u',').toStdString();
    EXPECT_TRUE(messages.isEmpty());

    // Closing shuts the device IcDev refers to, even though this window never opened it and the
    // setting is off.
    w.close();
    EXPECT_EQ(fake.openCount(), 0);
}

TEST_F(IcCardReaderTest, FailedOpenWarnsOnceAndSwitchesTheReaderOff)
{
    fake.attached = false;
    // With a card present, the silence of F8 cannot be put down to a missing card.
    fake.card = 7;
    {
        MemberWindow w(QStringLiteral("图书借阅"), kPromptFocused, FollowUp::Lookup);
        showNow(w);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, kOpenFailed);
        EXPECT_EQ(messages[0].title, QStringLiteral("提醒"));
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        // The off state is stored in the settings row, which is how the next window learns of it.
        EXPECT_FALSE(readerOn());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("图书借阅"));
        // Typing the number still works; F8 is now silent.
        pressF8(w.Edtdzbh);
        EXPECT_EQ(w.Edtdzbh->text(), IcCardReader::promptText());
        w.close();
    }
    // Even with the reader attached again, later windows no longer try.
    fake.attached = true;
    fake.calls.clear();
    MemberWindow next(QStringLiteral("期刊借阅"), kPromptFocused, FollowUp::Lookup);
    showNow(next);
    pressF8(next.Edtdzbh);
    next.close();
    // The count covers both windows: the second one added no warning.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(fake.callsOf("rf_init").isEmpty());
    EXPECT_TRUE(fake.callsOf("rf_card").isEmpty());
    EXPECT_EQ(next.windowTitle(), QStringLiteral("期刊借阅"));
}

// The reader search dialog over a lending desk: the dialog takes the reader
// over, shuts it when it closes, and the desk below then reports failure.
TEST_F(IcCardReaderTest, StackedWindowTakesTheReaderOverAndShutsIt)
{
    // This is 12345678 in decimal, the text expected in the field.
    fake.card = 0x00BC614Eu;
    MemberWindow desk(QStringLiteral("图书借阅"), kPromptFocused, FollowUp::Lookup);
    showNow(desk);
    const qint32 deskDev = IcDev;
    ASSERT_GT(deskDev, 0);

    MemberWindow search(QStringLiteral("读者查询系统"), kEmpty, FollowUp::None);
    // The dialog flag keeps it a window of its own; a plain setParent would embed it in the desk.
    // It is declared after the desk, so it is destroyed first and the desk does not delete it.
    search.setParent(&desk, Qt::Dialog);
    qint32 searchDev = 0;
    // Runs while the dialog is up, in the place of the user, and has to end it with accept().
    setModalHook([&](QDialog*) {
        searchDev = IcDev;
        // Opening for the dialog has shut the desk's handle, so one device is open at a time.
        EXPECT_FALSE(fake.isOpen(deskDev));
        EXPECT_TRUE(fake.isOpen(searchDev));
        EXPECT_EQ(search.windowTitle(), QStringLiteral("读者查询系统") + kSuffix);
        // F8 belongs to the window on top.
        pressF8(search.button);
        EXPECT_EQ(search.Edtdzbh->text(), QStringLiteral("12345678"));
        EXPECT_EQ(desk.Edtdzbh->text(), IcCardReader::promptText());
        search.accept();
    });
    runModal(&search);
    // A larger handle shows that the dialog made an opening of its own instead of reusing the
    // desk's.
    ASSERT_GT(searchDev, deskDev);
    EXPECT_EQ(fake.openCount(), 0);
    EXPECT_TRUE(messages.isEmpty());

    // The desk keeps its suffix, but its reader is gone.
    EXPECT_EQ(desk.windowTitle(), QStringLiteral("图书借阅") + kSuffix);
    // The card is still there, so this failure comes from the handle shut with the dialog. It is
    // not reopened on F8; only a new showing does that.
    pressF8(desk.Edtdzxm);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, kReadFailed);
    EXPECT_EQ(desk.Edtdzbh->text(), IcCardReader::promptText());
    EXPECT_TRUE(desk.lookups.isEmpty());
    EXPECT_TRUE(readerOn());

    // Shown again, a window opens anew with the suffix still once.
    desk.hide();
    showNow(desk);
    EXPECT_EQ(desk.windowTitle(), QStringLiteral("图书借阅") + kSuffix);
    pressF8(desk.Edtdzbh);
    EXPECT_EQ(desk.lookups, QStringList{QStringLiteral("12345678")});
}

// Desks side by side inside the main window: the one shown last owns the
// reader, F8 fills the desk it is pressed in, closing either closes it for all.
TEST_F(IcCardReaderTest, ChildWindowsSideBySideShareTheReader)
{
    fake.card = 42;
    QMdiArea area;
    showNow(area);
    // Allocated without a parent because addSubWindow puts each into a sub-window belonging to the
    // area, which then owns it.
    auto* lend = new MemberWindow(QStringLiteral("图书借阅"), kPromptFocused, FollowUp::Lookup);
    auto* giveBack = new MemberWindow(QStringLiteral("图书归还"), kPrompt, FollowUp::Lookup);
    QMdiSubWindow* lendSub = area.addSubWindow(lend);
    QMdiSubWindow* giveBackSub = area.addSubWindow(giveBack);
    lendSub->show();
    QCoreApplication::processEvents();
    giveBackSub->show();
    QCoreApplication::processEvents();
    // Two openings but one open device: the second window's opening replaced the first one's.
    EXPECT_EQ(fake.callsOf("rf_init").size(), 2);
    EXPECT_EQ(fake.openCount(), 1);
    EXPECT_TRUE(lendSub->windowTitle().endsWith(kSuffix));

    // The number goes to the desk where the key was pressed, although the other desk opened the
    // device.
    pressF8(lend->button);
    EXPECT_EQ(lend->lookups, QStringList{QStringLiteral("42")});
    EXPECT_EQ(giveBack->Edtdzbh->text(), IcCardReader::promptText());
    EXPECT_TRUE(messages.isEmpty());

    // The device is shared, so closing this desk also leaves the lending desk without one, as the
    // failed read below shows.
    giveBackSub->close();
    EXPECT_EQ(fake.openCount(), 0);
    pressF8(lend->Edtdzbh);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, kReadFailed);
}

TEST_F(IcCardReaderTest, ADatabaseErrorOfTheSettingsRowIsShown)
{
    // Without a settings row it cannot be decided whether to use the reader. The error is shown as
    // critical, not as a reader warning, and the device is left untouched.
    exec(QStringLiteral("DELETE FROM zvset"));
    MemberWindow w(QStringLiteral("图书借阅"), kPromptFocused, FollowUp::Lookup);
    showNow(w);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(fake.calls.isEmpty());
}

} // namespace
