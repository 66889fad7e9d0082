#include "shared/ui/Messages.h"

#include "shared/ui/ModalRunner.h"

#include <QApplication>
#include <QPointer>

namespace zorvik {

namespace {
MessageHook& hook()
{
    static MessageHook h;
    return h;
}
} // namespace

void setMessageHook(MessageHook h) { hook() = std::move(h); }

QString displayText(const QString& text)
{
    // Every carriage return is a line break, so two leave an empty line
    // between the parts; a CR LF pair (an engine's or a file's text) is one.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

QMessageBox::StandardButton showMessage(QWidget* parent, const QString& text, const QString& title,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    if (hook()) {
        MessageRecord r{text, title, icon, buttons};
        return hook()(r);
    }
    const QPointer<QWidget> opener = parent ? parent : QApplication::activeWindow();
    QMessageBox box(icon, title, displayText(text), buttons, parent);
    // As typed: a text that looks like markup (an engine's message with "<")
    // would otherwise lose its line breaks.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    QApplication::restoreOverrideCursor();
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    activateOpener(opener);
    return pressed;
}

bool ask(QWidget* p, const QString& text, const QString& title, QMessageBox::Icon icon)
{
    return showMessage(p, text, title, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

} // namespace zorvik
