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
// closes by an Enter or a space bar pressed on its own (not inside a run of
// characters), by Esc or by a click. A question is answered by a click, Alt
// with the button's letter, Esc for No, or Enter or the space bar on the
// button a person moved the focus to with Tab or the arrows (a scanner sends
// neither); before that they answer nothing, whichever button is the
// default. Installed on the application, after the filter that lets Enter
// press a focused button, so it sees the keys first.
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
        const bool inRun = run_.goesOn(k);
        const bool space = isTypedText(k) && isSpace(k);
        if (isTypedText(k) && !(space && !inRun)) {
            if (run_.refuse(k))
                beep();
            return true;
        }
        run_.end();
        if (isEnterKey(k) || space) {
            if (inRun)
                return true; // the end of a scan
            if (!question_ || moved_)
                return false; // the focused button is pressed
            beep();
            return true;
        }
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            moved_ = true;
            break;
        default:
            break;
        }
        return false; // Esc, Tab and the arrows keep their meaning
    }

private:
    QWidget* box_;
    bool question_;
    RefusedRun run_;
    // A person moved the focus between the buttons.
    bool moved_ = false;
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
