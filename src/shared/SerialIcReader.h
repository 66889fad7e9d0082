#pragma once

#include "shared/IcReaderLibrary.h"
#include "shared/SerialLine.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>

class QIODevice;

namespace zorvik {

// A card reader on a serial line speaking the protocol of IcReaderProtocol.h.
// Port index i is the device InstallSettings::current().icPorts[i]. A reader
// counts as present only when it answers STATUS at the open; every reply is
// awaited for at most the time-out, since the calls block the user interface.
// The line itself comes from the serial module (SerialLine.h), loaded at the
// first open; without the module no reader opens.
class SerialIcReader : public IcReaderLibrary {
public:
    explicit SerialIcReader(int replyTimeoutMs = 300);
    ~SerialIcReader() override;

    qint32 rf_init(int port, int baud) override;
    qint16 rf_get_status(qint32 handle, QByteArray* statusText) override;
    qint16 rf_exit(qint32 handle) override;
    qint16 rf_card(qint32 handle, int mode, qint32* serial) override;
    qint16 rf_beep(qint32 handle, int length) override;

    // Why the last rf_init failed (for the log and for trying by hand).
    QString lastError() const { return lastError_; }

private:
    // Sends one request line and returns the reply line, or nothing on a
    // time-out or a line error.
    std::optional<QByteArray> ask(SerialLine& line, const QByteArray& request);
    SerialLine* lineOf(qint32 handle) const;

    int timeoutMs_;
    qint32 nextHandle_ = 1;
    std::map<qint32, std::unique_ptr<SerialLine>> open_;
    QString lastError_;
};

} // namespace zorvik
