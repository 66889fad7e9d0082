// The serial module's whole content: a serial line through Qt SerialPort.
#include "shared/SerialLine.h"

#include <QSerialPort>

namespace {

class QtSerialLine : public zorvik::SerialLine {
public:
    QIODevice& device() override { return port; }
    void clearInput() override { port.clear(QSerialPort::Input); }
    QSerialPort port;
};

} // namespace

extern "C" Q_DECL_EXPORT zorvik::SerialLine* zorvik_serial_v1(const QString& device, int baud, QString* error)
{
    auto* line = new QtSerialLine;
    QSerialPort& serial = line->port;
    serial.setPortName(device);
    // Settings after the open, so that a speed the line cannot take is refused now.
    if (!serial.open(QIODevice::ReadWrite) || !serial.setBaudRate(baud) || !serial.setDataBits(QSerialPort::Data8)
        || !serial.setParity(QSerialPort::NoParity) || !serial.setStopBits(QSerialPort::OneStop)
        || !serial.setFlowControl(QSerialPort::NoFlowControl)) {
        *error = serial.errorString();
        delete line;
        return nullptr;
    }
    return line;
}
