#include "shared/ui/LookupField.h"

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
             x.field->deselect();
             QTest::mouseClick(x.field, Qt::LeftButton, {}, QPoint(3, 3));
         }},
        {"prompt put back while focused", [](Window& x) {
             x.field->setFocus();
             QTest::keyClicks(x.field, QStringLiteral("ZZ"));
             x.field->setText(LookupField::promptText());
         }},
        {"window activated again", [](Window& x) {
             x.field->setFocus();
             x.field->deselect();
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
        ASSERT_EQ(QApplication::focusWidget(), x.field);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("DZ0001"));
        EXPECT_EQ(x.field->text(), QStringLiteral("DZ0001"));
        EXPECT_EQ(x.field->key(), QStringLiteral("DZ0001"));
    }
}

TEST(LookupFieldTest, ThePromptCountsAsEmptyAndOnlyTypeableTextIsKept)
{
    Window x;
    EXPECT_TRUE(x.field->isIdle());
    EXPECT_EQ(x.field->key(), QString());
    x.field->setText(QStringLiteral("  ") + LookupField::promptText() + QStringLiteral(" "));
    EXPECT_TRUE(x.field->isIdle());
    x.field->setText(QStringLiteral("D\0Z\r\n01"));
    EXPECT_EQ(x.field->text(), QStringLiteral("DZ01"));
    x.field->setText(QString(1000, u'9'));
    EXPECT_EQ(x.field->text().size(), LookupField::maxKeyLength());
}

} // namespace
