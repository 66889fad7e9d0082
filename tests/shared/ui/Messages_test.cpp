#include "shared/ui/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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
