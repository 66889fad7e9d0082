#pragma once

// What the program and the serial module share. The module (zorvik_serial,
// shipped beside the program) holds everything that needs Qt SerialPort, so
// that it and the libraries under it load when a card reader is first
// opened, never at start. Only Qt Core types cross this line: the module
// needs no symbol of the program.

#include <QIODevice>
#include <QString>

namespace zorvik {

// An open serial line, 8 data bits, no parity, one stop bit, no flow control.
class SerialLine {
public:
    virtual ~SerialLine() = default;
    // The line for reading, writing and waiting for either.
    virtual QIODevice& device() = 0;
    // Drops what has come in and not been read, in the driver too.
    virtual void clearInput() = 0;
};

// The module's one entry point: the line opened at that speed, or null with
// why in *error. Bumped with any change to the class above so that a stale
// module is refused rather than called wrongly.
#define ZORVIK_SERIAL_ENTRY "zorvik_serial_v1"
using SerialLineEntry = SerialLine* (*)(const QString& device, int baud, QString* error);

} // namespace zorvik
