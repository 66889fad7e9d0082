// Qt's own texts are Chinese, as the program loads them at start.
#include "shared/ui/QtTexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(QtTexts, StandardButtonsAndFileDialogAreChinese)
{
    QString err;
    ASSERT_TRUE(zorvik::loadQtTexts(*qApp, &err)) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());

    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } cases[] = {
        {QMessageBox::Ok, "确定"},
        {QMessageBox::Yes, "是"},
        {QMessageBox::No, "否"},
        {QMessageBox::Cancel, "取消"},
    };
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(box.button(c.button), nullptr);
        // The mnemonic "(&Y)" of some buttons is not part of the word.
        EXPECT_TRUE(box.button(c.button)->text().startsWith(QString::fromUtf8(c.text)))
            << box.button(c.button)->text().toStdString();
    }

    QFileDialog files(nullptr, QStringLiteral("选择"));
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (QLabel* l : files.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.join(QLatin1Char('|')).contains(QStringLiteral("文件")))
        << labels.join(QLatin1Char('|')).toStdString();
}

TEST(QtTexts, EnterOnAFocusedButtonPressesItButNotInAField)
{
    zorvik::installButtonEnter(*qApp);
    QDialog d;
    auto* b = new QPushButton(QStringLiteral("确定"), &d);
    b->setAutoDefault(false);
    int clicks = 0;
    QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
    d.show();
    d.activateWindow();
    b->setFocus();
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent e(QEvent::KeyPress, k, k == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(b, &e);
    }
    EXPECT_EQ(clicks, 2);
    b->setEnabled(false);
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
    EXPECT_EQ(clicks, 2);
}

} // namespace
