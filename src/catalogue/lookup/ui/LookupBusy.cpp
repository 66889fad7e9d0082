#include "catalogue/lookup/ui/LookupBusy.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

namespace zorvik {

LookupBusy::LookupBusy(QWidget* window) : window_(window)
{
    window->setProperty("zv_lookupBusy", true);
    window->installEventFilter(this);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->isEnabled() && b->window() == window) {
            b->setEnabled(false);
            disabled_ << b;
        }
    }
}

LookupBusy::~LookupBusy()
{
    for (const auto& b : disabled_)
        if (b)
            b->setEnabled(true);
    if (window_) {
        window_->removeEventFilter(this);
        window_->setProperty("zv_lookupBusy", false);
    }
}

bool LookupBusy::eventFilter(QObject* o, QEvent* e)
{
    if (o == window_) {
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            return true;
    }
    return QObject::eventFilter(o, e);
}

} // namespace zorvik
