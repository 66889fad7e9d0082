#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace zorvik {

// The cut-out's size, in pixels of a 640 x 480 frame.
inline constexpr QSize PortraitSize{360, 440};

// The scale at which a box shows a frame: a larger frame is shrunk to fit,
// keeping its proportions; a smaller one is shown as it is.
double shownScale(QSize frame, QSize box);

// The rectangle of the frame under a crop rectangle measured on the box that
// shows it from its top-left corner, clipped to the frame (empty when they
// do not meet).
QRect frameRectUnder(QSize frame, QSize box, const QRect& crop);

// The portrait under the crop rectangle, scaled to PortraitSize, as 24-bit
// RGB. Nothing outside the frame is read; uncovered parts stay black.
QImage cutOutPortrait(const QImage& frame, QSize box, const QRect& crop);

// pic/pztemp.bmp: the photo the capture window hands to the reader editor,
// waiting there until the editor's save has stored it.
QString pendingPhotoPath();

// Writes the photo as a 24-bit bitmap through a temporary file renamed over
// the pending one, so that a failed write keeps the earlier photo. Creates
// the folder pic when missing. False with the reason.
bool writePendingPhoto(const QImage& image, QString* error);

// For the editor's save: the pending photo, or false with the reason.
bool readPendingPhoto(QImage* image, QString* error);
// For the editor, once the save that stored the photo has committed.
bool removePendingPhoto();

} // namespace zorvik
