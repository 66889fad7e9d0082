/*
 * Checks that a typed or scanned key replaces the prompt however the lookup field got the focus,
 * and that the prompt itself counts as no input. The two table tests build a new window for each
 * case, bring the field into some state, type a key and compare the whole text, so one surviving
 * character is enough to fail. The first keeps the window active, while the second takes
 * activation away and depends on the selection already being there.
 */
#include "shared/ui/LookupField.h"
#include "support/ui/NoActiveWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

// A window with a plain field before the lookup field, so the focus can
// come from elsewhere.
struct Window {
    // Declared first because the two fields are built as its children and deleted by it. They are
    // created in tab order, so Tab in the plain field leads to the lookup field.
    QWidget w;
    QLineEdit* before = new QLineEdit(&w);
    LookupField* field = new LookupField(LookupField::promptText(), &w);
    Window()
    {
        auto* l = new QVBoxLayout(&w);
        l->addWidget(before);
        l->addWidget(field);
        w.show();
        w.activateWindow();
        // Without an active window no focus events arrive. EXPECT is used because ASSERT returns
        // from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        before->setFocus();
    }
};

TEST(LookupFieldTest, EveryWayOfTakingTheFocusLetsTypingReplaceTheText)
{
    struct Way {
        const char* name;
        std::function<void(Window&)> focus;
    };
    const Way ways[] = {
        {"programmatic", [](Window& x) { x.field->setFocus(); }},
        {"Tab", [](Window& x) { QTest::keyClick(x.before, Qt::Key_Tab); }},
        {"click", [](Window& x) { QTest::mouseClick(x.field, Qt::LeftButton, {}, QPoint(3, 3)); }},
        {"click while focused", [](Window& x) {
             x.field->setFocus();
             // The field has the focus but no selection, and the click brings no new focus-in, so
             // the click itself must select the text.
             x.field->deselect();
             QTest::mouseClick(x.field, Qt::LeftButton, {}, QPoint(3, 3));
         }},
        {"prompt put back while focused", [](Window& x) {
             // The focus never leaves the field here, so writing the prompt has to select it.
             x.field->setFocus();
             QTest::keyClicks(x.field, QStringLiteral("ZZ"));
             x.field->setText(LookupField::promptText());
         }},
        {"window activated again", [](Window& x) {
             x.field->setFocus();
             x.field->deselect();
             // Takes the activation and gives it back, so the lookup field loses and regains the
             // focus without being clicked.
             QWidget other;
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
             x.w.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&x.w));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Window x;
        way.focus(x);
        // The keys go to whatever has the focus, so this must be the lookup field before any are
        // sent.
        ASSERT_EQ(QApplication::focusWidget(), x.field);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("DZ0001"));
        EXPECT_EQ(x.field->text(), QStringLiteral("DZ0001"));
        EXPECT_EQ(x.field->key(), QStringLiteral("DZ0001"));
    }
}

// However the prompt came back, it stands selected whole, so that the focus
// set where no focus-in comes (no window active) still lets a scan replace it.
TEST(LookupFieldTest, ThePromptStaysSelectedWhereNoFocusInComes)
{
    struct Way {
        const char* name;
        std::function<void(Window&)> back;
    };
    const Way ways[] = {
        {"as made", [](Window&) {}},
        {"reset after typing", [](Window& x) {
             x.field->setFocus();
             QTest::keyClicks(x.field, QStringLiteral("ZZ"));
             x.field->reset();
         }},
        {"written over itself after a click elsewhere", [](Window& x) {
             x.field->setFocus();
             // The click moves the focus away; the text then written equals the text already
             // there, so selecting it cannot depend on a change of text.
             QTest::mouseClick(x.before, Qt::LeftButton, {}, QPoint(3, 3));
             x.field->setText(LookupField::promptText());
         }},
        {"written over itself after the cursor moved", [](Window& x) {
             x.field->setFocus();
             // Home drops the selection while the text stays the same.
             QTest::keyClick(x.field, Qt::Key_Home);
             x.field->setText(LookupField::promptText());
         }},
        {"left by Tab", [](Window& x) {
             x.field->setFocus();
             QTest::keyClick(x.field, Qt::Key_Tab);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Window x;
        way.back(x);
        EXPECT_EQ(x.field->selectedText(), LookupField::promptText());
        zorvik_test::leaveNoWindowActive();
        // With no window active this only records the field as the window's focus widget; the
        // selection must survive from before.
        x.field->setFocus();
        EXPECT_EQ(x.field->selectedText(), LookupField::promptText());
        // The window is asked for its focus widget, because the application has none while no
        // window is active.
        QTest::keyClicks(x.w.focusWidget(), QStringLiteral("DZ0001"));
        EXPECT_EQ(x.field->text(), QStringLiteral("DZ0001"));
    }
}

TEST(LookupFieldTest, ThePromptCountsAsEmptyAndOnlyTypeableTextIsKept)
{
    Window x;
    EXPECT_TRUE(x.field->isIdle());
    EXPECT_EQ(x.field->key(), QString());
    // Spaces around the prompt do not turn it into input.
    x.field->setText(QStringLiteral("  ") + LookupField::promptText() + QStringLiteral(" "));
    EXPECT_TRUE(x.field->isIdle());
    // The literal keeps its embedded null character. That one, the carriage return and the line
    // feed are dropped, which leaves DZ01.
    x.field->setText(QStringLiteral("D\0Z\r\n01"));
    EXPECT_EQ(x.field->text(), QStringLiteral("DZ01"));
    // Text that is too long is cut to the limit, not refused.
    x.field->setText(QString(1000, u'9'));
    EXPECT_EQ(x.field->text().size(), LookupField::maxKeyLength());
}

} // namespace
