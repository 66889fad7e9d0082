#include "shared/ui/Messages.h"

#include "shared/ui/ModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace zorvik;

// Each carriage return is a line break in the box shown, so two leave an
// empty line between the parts of a message.
TEST(Messages, CarriageReturnsBreakTheLinesOfTheBoxShown)
{
    struct Case {
        QString given;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("确实要将这些图书借出吗？\r\r数量共计【2】本"), QStringLiteral("确实要将这些图书借出吗？\n\n数量共计【2】本")},
        {QStringLiteral("第一行\r第二行"), QStringLiteral("第一行\n第二行")},
        {QStringLiteral("磁盘已满：\r\ndisk full"), QStringLiteral("磁盘已满：\ndisk full")},
        {QStringLiteral("甲\r\r\r乙"), QStringLiteral("甲\n\n\n乙")},
        {QStringLiteral("无法打开<文件>\r\r请检查"), QStringLiteral("无法打开<文件>\n\n请检查")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayText(c.given), c.shown) << c.given.toStdString();

    // The real box, closed as soon as it shows: its text as given to the
    // screen, plain, so a "<" never turns the line breaks into blanks.
    for (const Case& c : {cases[0], cases[4]}) {
        QString seen;
        Qt::TextFormat format = Qt::AutoText;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    seen = box->text();
                    format = box->textFormat();
                    box->done(QMessageBox::Ok);
                }
        });
        closer.start(0);
        showMessage(nullptr, c.given, QStringLiteral("提示"), QMessageBox::Information);
        EXPECT_EQ(seen, c.shown);
        EXPECT_EQ(format, Qt::PlainText);
    }
}

namespace {
// Closes the message box about to show, as a click on its button would.
void closeTheNextBox()
{
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
    });
}
} // namespace

// A message box or modal window that closes leaves the window it came from
// active: without a window manager nothing else would, and its keys and the
// next scan would go nowhere.
TEST(Messages, AClosedBoxOrModalWindowLeavesItsOpenerActive)
{
    QWidget opener;
    opener.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));
    struct Case {
        const char* name;
        std::function<QWidget*()> open; // the window that must be active after
    };
    const Case cases[] = {
        {"message box", [&] {
             closeTheNextBox();
             info(&opener, QStringLiteral("图书借阅成功！"));
             return &opener;
         }},
        {"modal window", [&] {
             QDialog d(&opener);
             QTimer::singleShot(0, &d, &QDialog::accept);
             runModal(&d);
             return &opener;
         }},
        {"modal window closed by a test's hook", [&] {
             setModalHook([](QDialog* d) { d->accept(); });
             QDialog d(&opener);
             runModal(&d);
             setModalHook({});
             return &opener;
         }},
        {"box without a parent over a modal window", [&] {
             auto* d = new QDialog(&opener);
             bool active = false;
             QTimer::singleShot(0, d, [d, &active] {
                 closeTheNextBox();
                 info(nullptr, QStringLiteral("请选择超期罚金支付方式！"));
                 active = QTest::qWaitForWindowActive(d);
                 d->accept();
             });
             runModal(d);
             delete d;
             EXPECT_TRUE(active);
             return &opener;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* back = c.open();
        EXPECT_TRUE(QTest::qWaitForWindowActive(back));
    }
}
