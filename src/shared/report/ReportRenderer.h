#pragma once

#include "shared/report/ReportEngine.h"

#include <QImage>
#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace zorvik {

// Draws one prepared page onto a painter whose device has its logical
// resolution set (printer, PDF writer, image): the paper's top-left corner at
// the device's origin, millimetres converted by the device's resolution.
void renderPage(QPainter& painter, const PreparedReport& report, int page);

// Told after each page drawn (pages done, pages in all); returning false
// stops the work after that page.
using RenderProgress = std::function<bool(int done, int total)>;

// Every page onto a paged device (a printer or a PDF writer), starting a new
// page between them. False when the painter cannot start or the progress
// stopped the work.
bool renderReport(QPagedPaintDevice& device, const PreparedReport& report, const RenderProgress& progress = {});

// Sets the device's paper to the report's paper, with no margins.
void setReportPageLayout(QPagedPaintDevice& device, const PreparedReport& report);

// One page as an image at the given resolution (tests and thumbnails).
QImage renderPageImage(const PreparedReport& report, int page, int dpi = 150);

// Writes the whole report as a PDF file. The file is written beside path
// under a temporary name and takes path's place only when complete, so a
// stop or a failure leaves path as it was. False when stopped (error left
// empty) or failed (error says why).
bool writePdf(const PreparedReport& report, const QString& path, QString* error, const RenderProgress& progress = {});

// Draws a barcode of the data into the rectangle (device units): bars from
// Zint's vector output, the number under them when showText is set. False
// when the data cannot be encoded.
bool drawBarcode(QPainter& painter, const QRectF& rect, const QString& data, const QString& symbology,
                 bool showText, const QFont& font);

} // namespace zorvik
