/*
 * Plays given pictures as camera frames and logs starts and stops. The id in playing_ is the whole
 * state: while it is empty the camera counts as inactive, and pictures are dropped instead of
 * shown.
 */
#include "support/FakeCamera.h"

#include <QPainter>

using namespace zorvik;

namespace zorvik_test {

FakeCamera::~FakeCamera()
{
    if (!playing_.isEmpty())
        log_->append(QStringLiteral("stop"));
}

void FakeCamera::startInput(const VideoInput& input)
{
    playing_ = input.id;
    log_->append(QStringLiteral("start ") + QString::fromLatin1(input.id));
    // An input without an entry in pictures yields a null image, so it starts without a frame.
    showPicture(pictures.value(input.id));
}

void FakeCamera::stopInput()
{
    if (playing_.isEmpty())
        return;
    log_->append(QStringLiteral("stop"));
    playing_.clear();
}

void FakeCamera::showPicture(const QImage& picture)
{
    if (!playing_.isEmpty() && !picture.isNull())
        showFrame(picture);
}

void FakeCamera::breakDown(const QString& text)
{
    // Stopping first means that slots of failed() already find the camera inactive.
    stopInput();
    emit failed(text);
}

QImage testPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    // Red grows with x and green with y: at width 100, x = 50 gives red 127. Blue alternates
    // between 90 and 150 like a chessboard.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 255 / size.width(), y * 255 / size.height(), (x + y) % 2 ? 90 : 150));
    // Something to recognise when looked at.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(240, 200, 160));
    p.setPen(QPen(Qt::black, 3));
    const QRectF head(size.width() * 0.35, size.height() * 0.2, size.width() * 0.3, size.height() * 0.5);
    p.drawEllipse(head);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(head.center().x() - head.width() / 5, head.top() + head.height() * 0.4), 6, 6);
    p.drawEllipse(QPointF(head.center().x() + head.width() / 5, head.top() + head.height() * 0.4), 6, 6);
    // Angles are in sixteenths of a degree: 140 degrees counter-clockwise from 200, the lower part
    // of the ellipse.
    p.drawArc(QRectF(head.center().x() - head.width() / 4, head.top() + head.height() * 0.55, head.width() / 2,
                     head.height() / 4), 200 * 16, 140 * 16);
    return image;
}

} // namespace zorvik_test
