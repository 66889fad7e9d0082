/*
 * Drives a combo box through real focus changes and checks what leaving it does to its text. The
 * fixture points the global DM at its own database, fills a temporary publish table with one row
 * and records messages instead of showing them. A test types, moves the focus to the next control,
 * then reads back the text, the messages and the focus.
 */
#include "shared/TDM.h"
#include "shared/ui/Messages.h"
#include "shared/ui/QuickEntryBox.h"
#include "support/Fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

using namespace zorvik;

namespace {

class QuickEntryBoxTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // installQuickEntry takes no database, so the global is set before the box is used and
        // cleared in TearDown.
        DM = &dm();
        exec(QStringLiteral("CREATE TEMP TABLE publish (id INTEGER PRIMARY KEY, cbs TEXT, pyjm TEXT)"));
        exec(QStringLiteral("INSERT INTO publish (cbs, pyjm) VALUES ('中国文学出版社', 'ZGWXCBS')"));
        setMessageHook([this](const MessageRecord& m) {
            messages.push_back(m);
            return QMessageBox::Ok;
        });
        box = new QComboBox(&window);
        box->setObjectName(QStringLiteral("Cmbcbs"));
        box->setEditable(true);
        next = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(next);
        installQuickEntry(box, QuickEntryField::Publisher);
        window.show();
        window.activateWindow();
        // Focus events need an active window.
        for (int i = 0; i < 100 && !window.isActiveWindow(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(window.isActiveWindow());
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must not outlive it.
        setMessageHook({});
        DM = nullptr;
        Fixture::TearDown();
    }
    // Types into the box and moves on to the next control.
    void typeAndLeave(const QString& text)
    {
        // The box must have the focus first, or moving to the next control would not be a leave.
        box->setFocus(Qt::OtherFocusReason);
        box->setEditText(text);
        next->setFocus(Qt::TabFocusReason);
    }

    QWidget window;
    QComboBox* box = nullptr;
    QLineEdit* next = nullptr;
    std::vector<MessageRecord> messages;
};

TEST_F(QuickEntryBoxTest, LeavingTheBoxPutsInTheName)
{
    EXPECT_EQ(box->toolTip(), QStringLiteral("输入出版社的拼音简码，软件自动识别。"));
    typeAndLeave(QStringLiteral("ZGWXCBS"));
    EXPECT_EQ(box->currentText(), QStringLiteral("中国文学出版社"));
    // The code matches by case: in lower case it stays as typed, without a message.
    typeAndLeave(QStringLiteral("zgwxcbs"));
    EXPECT_EQ(box->currentText(), QStringLiteral("zgwxcbs"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(QuickEntryBoxTest, QuoteWarnsAndKeepsTheFocus)
{
    typeAndLeave(QStringLiteral("ZG'WX"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("出版社栏里不能出现引号，否则无法快速查找！"));
    EXPECT_EQ(messages[0].title, QStringLiteral("失败"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(box->currentText(), QStringLiteral("ZG'WX"));
    EXPECT_TRUE(box->hasFocus());
}

} // namespace
