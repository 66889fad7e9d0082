/*
 * Cuts a portrait out of a camera frame that is shown scaled down in a box, and parks it in a
 * bitmap file. The crop rectangle is mapped from box to frame pixels with the factor from
 * shownScale, then drawn into an image of PortraitSize. Writing, reading and removing share one
 * path, so a new photo replaces the last.
 */
#include "readers/CameraPhoto.h"

#include "shared/Environment.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace zorvik {

double shownScale(QSize frame, QSize box)
{
    if (frame.isEmpty() || box.isEmpty())
        return 1.0;
    // A 1280x720 frame in a 640x480 box gives min(1, 0.5, 0.667) = 0.5. The 1.0 keeps small frames
    // from being enlarged.
    return std::min({1.0, double(box.width()) / frame.width(), double(box.height()) / frame.height()});
}

QRect frameRectUnder(QSize frame, QSize box, const QRect& crop)
{
    const double s = shownScale(frame, box);
    // Edges are rounded, not the width. At scale 0.5, x 101 and width 50 give 202 and 302; QRect
    // corners are inclusive, hence the minus 1.
    const int left = int(std::lround(crop.x() / s));
    const int top = int(std::lround(crop.y() / s));
    const int right = int(std::lround((crop.x() + crop.width()) / s));
    const int bottom = int(std::lround((crop.y() + crop.height()) / s));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), frame));
}

QImage cutOutPortrait(const QImage& frame, QSize box, const QRect& crop)
{
    QImage out(PortraitSize, QImage::Format_RGB888);
    out.fill(Qt::black);
    const QRect under = frameRectUnder(frame.size(), box, crop);
    if (under.isEmpty())
        return out;
    // Where the clipped part lies within the whole crop rectangle, in portrait pixels.
    const double s = shownScale(frame.size(), box);
    const double fx = PortraitSize.width() / (crop.width() / s);
    const double fy = PortraitSize.height() / (crop.height() / s);
    // Left unclipped on purpose of placement: a crop starting at x -20 at scale 0.5 has origin
    // -40, so the picture begins 40 * fx in and the strip before it stays black.
    const QPointF origin(crop.x() / s, crop.y() / s);
    const QRectF target((under.x() - origin.x()) * fx, (under.y() - origin.y()) * fy,
                        under.width() * fx, under.height() * fy);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, frame, under);
    return out;
}

QString pendingPhotoPath() { return programPath(QStringLiteral("pic/pztemp.bmp")); }

bool writePendingPhoto(const QImage& image, QString* error)
{
    if (!QDir().mkpath(programPath(QStringLiteral("pic")))) {
        *error = QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(programPath(QStringLiteral("pic"))));
        return false;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves the earlier photo
    // intact.
    QSaveFile file(pendingPhotoPath());
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        *error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool readPendingPhoto(QImage* image, QString* error)
{
    const QString path = pendingPhotoPath();
    if (!QFile::exists(path)) {
        *error = QStringLiteral("照相的照片文件不存在：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QImageReader reader(path, "bmp");
    *image = reader.read();
    if (image->isNull()) {
        *error = QStringLiteral("无法读取照相的照片文件 %1：%2").arg(QDir::toNativeSeparators(path), reader.errorString());
        return false;
    }
    return true;
}

bool removePendingPhoto()
{
    // A missing file counts as success.
    return !QFile::exists(pendingPhotoPath()) || QFile::remove(pendingPhotoPath());
}

} // namespace zorvik
