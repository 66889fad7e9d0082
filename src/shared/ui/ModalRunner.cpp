#include "shared/ui/ModalRunner.h"

#include <QCoreApplication>
#include <QDialog>

namespace zorvik {

namespace {
ModalHook& hook()
{
    static ModalHook h;
    return h;
}
} // namespace

void setModalHook(ModalHook h) { hook() = std::move(h); }

int runModal(QDialog* dialog)
{
    if (hook()) {
        dialog->setResult(QDialog::Rejected);
        dialog->show();
        QCoreApplication::processEvents();
        ModalHook h = hook();
        h(dialog);
        const int r = dialog->result();
        if (dialog->isVisible())
            dialog->hide();
        return r;
    }
    return dialog->exec();
}

} // namespace zorvik
