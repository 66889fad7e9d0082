/*
 * Pushes a wait cursor onto Qt's override stack on construction and pops that same push on
 * destruction, so instances can nest.
 */
#include "shared/Hourglass.h"

#include <QCursor>
#include <QGuiApplication>

namespace zorvik {

Hourglass::Hourglass()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        active_ = true;
    }
}

Hourglass::~Hourglass()
{
    if (active_)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace zorvik
