// The .xlsx reader over the bytes of a zip: the first worksheet read through
// twice (the second time after a rewind), every cell turned to text and date.

#include "shared/XlsxSheet.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A damaged archive makes the buffer warn at every seek past its end.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto device = std::make_unique<QBuffer>();
    device->setData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto sheet = zorvik::openXlsxSheet(std::move(device), QStringLiteral("fuzz.xlsx"), {}, &error);
    if (!sheet)
        return 0;
    for (int pass = 0; pass < 2; ++pass) {
        int row = 0;
        QVector<zorvik::SheetCell> cells;
        while (sheet->readRow(&row, &cells)) {
            if (row < 1 || row > zorvik::kSheetRows || cells.size() > zorvik::kSheetColumns)
                __builtin_trap();
            for (const zorvik::SheetCell& c : cells) {
                zorvik::cellText(c);
                zorvik::cellDate(c, sheet->dates1904);
            }
        }
        if (!sheet->restart())
            break;
    }
    return 0;
}
