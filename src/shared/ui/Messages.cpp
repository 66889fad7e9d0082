#include "shared/ui/Messages.h"

#include "shared/ui/ModalRunner.h"

#include <QApplication>
#include <QPointer>
#include <QKeyEvent>
#include <memory>

namespace zorvik {

namespace {
MessageHook& hook()
{
    static MessageHook h;
    return h;
}
// A barcode scanner types into whatever has the focus and ends with Enter:
// while a question is open, neither its Enter nor its characters (a letter
// would press the button of that mnemonic) may answer it. It is answered by
// a click, Alt with the button's letter, or Esc for No. Installed on the
// application, after the filter that lets Enter press a focused button, so
// it sees the keys first.
class ScanKeysAside : public QObject {
public:
    explicit ScanKeysAside(QWidget* box) : box_(box) { qApp->installEventFilter(this); }
    ~ScanKeysAside() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != box_)
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const bool ends = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const bool typed = !k->text().isEmpty() && k->text().at(0).isPrint();
        return ends || typed;
    }

private:
    QWidget* box_;
};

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
    std::unique_ptr<ScanKeysAside> scanAside;
    if (buttons.testFlag(QMessageBox::Yes))
        scanAside = std::make_unique<ScanKeysAside>(&box);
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
