#include "shared/ui/ModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace zorvik {

namespace {
ModalHook& hook()
{
    static ModalHook h;
    return h;
}
} // namespace

void setModalHook(ModalHook h) { hook() = std::move(h); }

void activateOpener(QWidget* opener)
{
    // A modal window still open below the one that closed keeps the keys;
    // otherwise the window the closed one came from takes them.
    QWidget* target = QApplication::activeModalWidget();
    if (!target && opener)
        target = opener->window();
    if (!target || !target->isVisible() || target->isMinimized())
        return;
    target->raise();
    target->activateWindow();
}

int runModal(QDialog* dialog)
{
    const QPointer<QWidget> opener = dialog->parentWidget() ? dialog->parentWidget() : QApplication::activeWindow();
    int r = QDialog::Rejected;
    if (hook()) {
        dialog->setResult(QDialog::Rejected);
        dialog->show();
        QCoreApplication::processEvents();
        ModalHook h = hook();
        h(dialog);
        r = dialog->result();
        if (dialog->isVisible())
            dialog->hide();
    } else {
        r = dialog->exec();
    }
    activateOpener(opener);
    return r;
}

} // namespace zorvik
