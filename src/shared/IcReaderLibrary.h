#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace zorvik {

// The five calls of the card reader library, with the results the windows
// rely on: a handle above 0 from rf_init, status 0 for a reader open on a
// handle, result 0 and a 32-bit serial from rf_card. Every call runs on the
// user-interface thread, so an implementation answers within a fraction of a
// second.
class IcReaderLibrary {
public:
    virtual ~IcReaderLibrary() = default;

    // Opens the reader on serial port index port (0 is COM1 .. 7 is COM8) at
    // baud; a handle above 0, or 0 or less when it cannot be opened.
    virtual qint32 rf_init(int port, int baud) = 0;
    // 0 when a reader is open on the handle; the reader's status text, if it
    // gives one, goes into statusText.
    virtual qint16 rf_get_status(qint32 handle, QByteArray* statusText) = 0;
    virtual qint16 rf_exit(qint32 handle) = 0;
    // 0 and the card's serial in *serial when a card was read.
    virtual qint16 rf_card(qint32 handle, int mode, qint32* serial) = 0;
    virtual qint16 rf_beep(qint32 handle, int length) = 0;
};

// The library in use: the serial reader unless a test installed another.
IcReaderLibrary& icReader();
// Installs a library (not owned); nullptr restores the serial reader.
void setIcReader(IcReaderLibrary* library);

// The program's one reader (IcDev, IcStatus, IcStatusBuf): closes it when a
// reader is open on the handle, whichever window opened it.
void closeSharedIcReader();
// Opens it (after closing one left open) and beeps; true when it is open.
bool openSharedIcReader(int port, int baud);

// The beep length every caller uses.
inline constexpr int kIcBeepLength = 20;

// The reader number of a card: the serial as a signed 32-bit value, made
// positive and written in decimal ("2147483648" for 0x80000000).
QString icCardNumberText(qint32 serial);

} // namespace zorvik
