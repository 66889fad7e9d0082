#include "shared/ui/Messages.h"

#include "shared/ui/ModalRunner.h"
#include "shared/ui/ScanKeys.h"

#include <QApplication>
#include <QPointer>
#include <QKeyEvent>

namespace zorvik {

namespace {
MessageHook& hook()
{
    static MessageHook h;
    return h;
}
std::function<void()>& beepHook()
{
    static std::function<void()> h;
    return h;
}

// A barcode scanner types into whatever has the focus and ends with Enter:
// while a box is open, neither a scan's Enter nor its characters (a letter
// would press the button of that mnemonic) may answer or close it, and the
// scan is refused with a beep, once for each scan. An information box still
// closes by an Enter that comes alone (no printable key since the last
// Enter), by Esc or by a click; a question only by a click, Alt with the
// button's letter, or Esc for No. Installed on the application, after the
// filter that lets Enter press a focused button, so it sees the keys first.
class ScanKeysAside : public QObject {
public:
    ScanKeysAside(QWidget* box, bool question) : box_(box), question_(question) { qApp->installEventFilter(this); }
    ~ScanKeysAside() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !isFirstReceiver(watched))
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != box_)
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        if (isBareModifier(k) || (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        if (isTypedText(k)) {
            if (!typed_)
                beep();
            typed_ = true;
            return true;
        }
        if (isEnterKey(k)) {
            const bool alone = !typed_;
            typed_ = false;
            if (alone && question_)
                beep(); // a question is never answered by Enter
            return !alone || question_;
        }
        typed_ = false; // Esc, arrows, Tab keep their meaning
        return false;
    }

private:
    QWidget* box_;
    bool question_;
    bool typed_ = false;
};

} // namespace

void setMessageHook(MessageHook h) { hook() = std::move(h); }

void setBeepHook(std::function<void()> h) { beepHook() = std::move(h); }

void beep()
{
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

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
    ScanKeysAside scanAside(&box, buttons.testFlag(QMessageBox::Yes));
    QApplication::restoreOverrideCursor();
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    activateOpener(opener);
    return pressed;
}

bool ask(QWidget* p, const QString& text, const QString& title, QMessageBox::Icon icon)
{
    return showMessage(p, text, title, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace zorvik
