/*
 * Paints the held image itself instead of giving the label a pixmap, so the full picture stays
 * available for enlarging while the drawn copy follows the label's size.
 */
#include "readers/ui/PhotoBox.h"

#include <QPainter>

namespace zorvik {

PhotoBox::PhotoBox(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

void PhotoBox::setPicture(const QImage& image)
{
    picture_ = image;
    update();
}

void PhotoBox::paintEvent(QPaintEvent* e)
{
    QLabel::paintEvent(e);
    if (picture_.isNull())
        return;
    const QRect area = contentsRect();
    // A 300x400 picture in a 96x120 area is scaled to 90x120, which leaves 3 pixels free at the
    // left and right.
    const QSize shown = picture_.size().scaled(area.size(), Qt::KeepAspectRatio);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(area.x() + (area.width() - shown.width()) / 2, area.y() + (area.height() - shown.height()) / 2,
                      shown.width(), shown.height()),
                picture_);
}

void showPicture(QLabel* label, const QImage& image)
{
    if (auto* box = qobject_cast<PhotoBox*>(label))
        box->setPicture(image);
    else
        label->setPixmap(QPixmap::fromImage(image));
}

} // namespace zorvik
