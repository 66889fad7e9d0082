#pragma once

#include "shared/SheetSource.h"

#include <QtGlobal>
#include <functional>
#include <memory>

class QIODevice;

namespace zorvik {

// What an .xlsx workbook may inflate to: well above any real workbook, and
// far below what would exhaust the machine. A file beyond is refused.
constexpr qint64 kXlsxSheetBytes = qint64(1) << 30;   // the worksheet's part
constexpr qint64 kXlsxPartBytes = qint64(256) << 20;  // every other part read
constexpr qint64 kXlsxStringsBytes = qint64(256) << 20; // the shared strings held, as held
constexpr qint64 kXlsxRowBytes = qint64(64) << 20;    // one row's cells, as held

// The first worksheet (in workbook order) of the .xlsx workbook in `device`,
// which the source opens and keeps; nullptr with *error saying why when it
// cannot be read. `fileName` names the file in messages.
std::unique_ptr<SheetSource> openXlsxSheet(std::unique_ptr<QIODevice> device, const QString& fileName,
                                           std::function<void()> tick, QString* error);

} // namespace zorvik
