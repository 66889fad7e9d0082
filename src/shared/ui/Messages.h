#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace zorvik {

// What a message box showed; tests receive it through the hook.
struct MessageRecord {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// Every message box and confirmation of the program goes through here. Each
// "\r" in a text is a line break, so "\r\r" leaves an empty line. Returns
// the button pressed.
QMessageBox::StandardButton showMessage(QWidget* parent, const QString& text, const QString& title,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

inline void info(QWidget* p, const QString& text, const QString& title = QStringLiteral("提示"))
{
    showMessage(p, text, title, QMessageBox::Information);
}
inline void warn(QWidget* p, const QString& text, const QString& title = QStringLiteral("提示"))
{
    showMessage(p, text, title, QMessageBox::Warning);
}
inline void error(QWidget* p, const QString& text, const QString& title = QStringLiteral("错误"))
{
    showMessage(p, text, title, QMessageBox::Critical);
}
// Yes/No question; true for Yes. No is the default, and the keys a scanner
// sends (characters, Enter) answer no question of the program. No box is
// closed by a scan either (see showMessage).
bool ask(QWidget* p, const QString& text, const QString& title = QStringLiteral("提示"),
         QMessageBox::Icon icon = QMessageBox::Question);

using MessageHook = std::function<QMessageBox::StandardButton(const MessageRecord&)>;
// Installs a hook that sees every message instead of a box (tests); an empty
// hook restores the real boxes.
void setMessageHook(MessageHook hook);

// The program's sign that it did not take a key (a scan while a box is
// open): QApplication::beep, or the hook when one is installed (tests; an
// empty hook restores the beep).
void beep();
void setBeepHook(std::function<void()> hook);

// The text as shown: each "\r" and each "\r\n" becomes a line break.
QString displayText(const QString& text);

} // namespace zorvik
