// Qt's own texts are Chinese, as the program loads them at start.
#include "shared/ui/QtTexts.h"
#include "shared/ui/ScanKeys.h"

#include "shared/ui/Messages.h"
#include "support/ui/ScannerKeys.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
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

// A dialog with a field and a button that counts its clicks, shown with the
// program's Enter filter.
struct ButtonDialog {
    ButtonDialog()
    {
        zorvik::installWindowKeys(*qApp);
        field = new QLineEdit(&d);
        b = new QPushButton(QStringLiteral("确定"), &d);
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, [this] { ++clicks; });
        d.show();
        d.activateWindow();
    }
    QDialog d;
    QLineEdit* field;
    QPushButton* b;
    int clicks = 0;
};

TEST(QtTexts, EnterOnAFocusedButtonPressesItButNotInAField)
{
    ButtonDialog w;
    auto* b = w.b;
    int& clicks = w.clicks;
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

// A scanner types into whatever has the focus: characters and then Enter
// into a focused button press nothing and beep once; an Enter alone still
// presses it, also after characters typed elsewhere or a key of its own
// between.
TEST(QtTexts, EnterAtTheEndOfTypedCharactersPressesNoButton)
{
    int beeps = 0;
    zorvik::setBeepHook([&] { ++beeps; });
    ButtonDialog w;
    auto* b = w.b;
    int& clicks = w.clicks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w.d; }));
    b->setFocus();
    zorvik_test::scan(QStringLiteral("TS000012"));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(beeps, 1);
    zorvik_test::press(Qt::Key_Return);
    EXPECT_EQ(clicks, 1);

    w.field->setFocus();
    zorvik_test::scannerType(QStringLiteral("DZ0001"));
    b->setFocus(); // as Tab moves it on
    zorvik_test::press(Qt::Key_Return);
    EXPECT_EQ(clicks, 2);

    zorvik_test::scannerType(QStringLiteral("QK0002")); // refused: a beep
    EXPECT_EQ(beeps, 2);
    zorvik_test::press(Qt::Key_Backspace);
    zorvik_test::press(Qt::Key_Return);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(beeps, 2);
    zorvik::setBeepHook({});
}

} // namespace
