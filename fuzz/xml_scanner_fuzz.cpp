// The XML scanner over any bytes: every token read, attributes looked up,
// some elements read as text or skipped whole, as the workbook reader does.

#include "shared/XmlScanner.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer device;
    device.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    device.open(QIODevice::ReadOnly);
    zorvik::XmlScanner x(&device);
    for (;;) {
        switch (x.next()) {
        case zorvik::XmlScanner::StartElement: {
            if (x.depth() > zorvik::XmlScanner::kMostDepth)
                __builtin_trap();
            QByteArrayView v;
            x.attribute("r", &v);
            x.attributeByLocalName("id", &v);
            if (x.nameIs("t") || x.nameIs("v"))
                x.readText(&v);
            else if (x.nameIs("rPh"))
                x.skipElement();
            break;
        }
        case zorvik::XmlScanner::Characters:
            if (x.text().size() > zorvik::XmlScanner::kMostText)
                __builtin_trap();
            break;
        case zorvik::XmlScanner::EndElement:
            break;
        case zorvik::XmlScanner::EndDocument:
        case zorvik::XmlScanner::Invalid:
            return 0;
        }
    }
}
