/*
 * Shows one picture in a dialog that a single PhotoBox fills completely. The caller hands the
 * image over with setPicture, and releasing a mouse button on the picture accepts the dialog.
 */
#include "readers/Tfrmviewphoto.h"

#include "readers/ui/PhotoBox.h"
#include "shared/ui/ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace zorvik {

Tfrmviewphoto::Tfrmviewphoto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmviewphoto"));
    setWindowTitle(QStringLiteral("查看图片大图"));
    Image1 = new PhotoBox(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumSize(1, 1);
    // Mouse events on the picture go to Image1, not to the dialog, so the dialog watches them
    // through eventFilter.
    Image1->installEventFilter(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(Image1);
    resize(662, 462);
    // This needs the final size, so resize comes first. An available area of 1920 x 1040 at 0,0
    // has its centre at 959,519 and the window at 330,230, which puts the top left corner at
    // 629,289.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        moveInsideScreen(this, screen->availableGeometry().center() - rect().center());
}

void Tfrmviewphoto::setPicture(const QImage& image) { Image1->setPicture(image); }

bool Tfrmviewphoto::eventFilter(QObject* o, QEvent* e)
{
    if (o == Image1 && e->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace zorvik
