// Keys into an amount and a new number as the window system stamps them:
// a scanner's 1 to 20 ms apart, a person's 30 ms and more. The stamps, not
// the test clock, tell a scan from typing.
#include "shared/TDM.h"
#include "shared/ui/FieldScans.h"
#include "shared/ui/Messages.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace zorvik;

namespace {

class FieldScansTest : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm) VALUES ('5', '五'), ('20230002', '钱二'), ('DZ0002', '孙二')"));
        auto* box = new QVBoxLayout(&window);
        amount = new QLineEdit(&window);
        amount->setValidator(amountValidator(amount, true));
        number = new QLineEdit(&window);
        box->addWidget(amount);
        box->addWidget(number);
        for (QLineEdit* f : {amount, number}) {
            new FieldScans(f, [this](const QString& n) { looked << n; }, f == number);
            QObject::connect(f, &QLineEdit::returnPressed, [this] { ++enters; });
        }
        setBeepHook([this] { ++beeps; });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        setBeepHook({});
        WindowFixture::TearDown();
    }

    // The keys (Enter as "\n"), each `gap` ms after the one before (an Enter
    // enterGap ms, where given), the first after a pause, into the focused
    // field.
    void keys(const QString& text, int gap, int enterGap = -1)
    {
        stamp += 1000;
        for (QChar c : text) {
            const bool enter = c == u'\n';
            stamp += enter && enterGap >= 0 ? enterGap : gap;
            QKeyEvent e(QEvent::KeyPress, enter ? Qt::Key_Return : c.toUpper().unicode(), Qt::NoModifier,
                        enter ? QString() : QString(c));
            e.setTimestamp(stamp);
            QApplication::sendEvent(QApplication::focusWidget(), &e);
        }
    }

    QWidget window;
    QLineEdit* amount = nullptr;
    QLineEdit* number = nullptr;
    QStringList looked;
    int enters = 0;
    int beeps = 0;
    quint64 stamp = 5000000;
};

TEST_F(FieldScansTest, StampsTellAScanFromTyping)
{
    const struct {
        const char* name;
        bool intoNumber;
        const char* typed; // a person's keys, 150 ms apart
        const char* scanned;
        int scanGap;
        const char* field; // afterwards
        const char* looked;
        int enters;
        int beeps;
    } cases[] = {
        {"a card scanned after a typed amount", false, "50", "20230002\n", 1, "50", "20230002", 0, 0},
        {"a slow scanner", false, "", "20230002\n", 20, "", "20230002", 0, 0},
        {"a card typed fast stays typing", false, "", "20230002\n", 30, "202300", "", 1, 2},
        {"a slip typed fast", false, "", "12w5\n", 30, "125", "", 1, 1},
        {"a scan naming nobody", false, "7", "12w5\n", 2, "7", "", 0, 1},
        {"an amount scanned", false, "", "100\n", 1, "100", "", 1, 0},
        {"a card scanned after a typed number", true, "N1", "DZ0002\n", 1, "N1", "DZ0002", 0, 0},
        {"a new number scanned after a typed one", true, "N1", "DZ0016\n", 1, "DZ0016", "", 1, 0},
        {"a number ending in a reader's", true, "", "DZ0015\n", 120, "DZ0015", "", 1, 0},
        {"a reader's number typed", true, "", "DZ0002\n", 120, "DZ0002", "", 1, 0},
        {"a new number scanned", true, "", "DZ0015\n", 1, "DZ0015", "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* field = c.intoNumber ? number : amount;
        field->clear();
        field->setFocus();
        looked.clear();
        enters = beeps = 0;
        keys(QString::fromLatin1(c.typed), 150);
        keys(QString::fromLatin1(c.scanned), c.scanGap);
        // A refused key not yet heard is heard when its entry pauses.
        static_cast<void>(QTest::qWaitFor([&] { return beeps >= c.beeps; }));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.field));
        EXPECT_EQ(looked.join(u','), QString::fromLatin1(c.looked));
        EXPECT_EQ(enters, c.enters);
        EXPECT_EQ(beeps, c.beeps);
    }
}

// A scanner whose Enter comes as a separate report, or a loaded system, parts
// the Enter from the characters by more than their own gap: the scan is
// still one entry, and none of it joins what was typed before it.
TEST_F(FieldScansTest, AScannersLateEnterStillEndsItsScan)
{
    const struct {
        const char* name;
        const char* scanned;
        int enterGap; // -1: no Enter comes
        const char* field;
        const char* looked;
        int enters;
        int beeps;
    } cases[] = {
        {"a card", "20230002\n", 120, "50", "20230002", 0, 0},
        {"a number naming nobody", "20230009\n", 120, "50", "", 0, 1},
        {"an ISBN", "9787111000012\n", 250, "50", "", 0, 1},
        {"a card whose Enter never comes", "20230002", -1, "50", "", 0, 1},
        {"an Enter past a scanner's wait is the window's", "20230009\n", 1000, "50", "", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        amount->clear();
        amount->setFocus();
        looked.clear();
        enters = beeps = 0;
        keys(QStringLiteral("50"), 150);
        keys(QString::fromLatin1(c.scanned), 1, c.enterGap);
        if (c.enterGap > int(FieldScans::scannerEnterGap) || c.enterGap < 0)
            static_cast<void>(QTest::qWaitFor([&] { return beeps >= c.beeps; }));
        EXPECT_EQ(amount->text(), QString::fromLatin1(c.field));
        EXPECT_EQ(looked.join(u','), QString::fromLatin1(c.looked));
        EXPECT_EQ(enters, c.enters);
        EXPECT_EQ(beeps, c.beeps);
    }
    // A person's slip and a quick Enter: the slip beeps, the Enter is the
    // window's, even where the slipped key is a reader's number.
    amount->clear();
    looked.clear();
    enters = beeps = 0;
    keys(QStringLiteral("12.555\n"), 150, 100);
    EXPECT_EQ(amount->text(), QStringLiteral("12.55"));
    EXPECT_TRUE(looked.isEmpty());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(beeps, 1);
}

} // namespace
