#pragma once

#include "shared/IcReaderLibrary.h"

#include <QStringList>
#include <map>
#include <optional>

namespace zorvik {

// An in-process reader for tests: a reader attached or not, a card on it or
// not. A port holds one open handle at a time, as a real line does; every
// call is logged ("rf_init 2 9600", "rf_beep 1 20", ...).
class FakeIcReader : public IcReaderLibrary {
public:
    qint32 rf_init(int port, int baud) override;
    qint16 rf_get_status(qint32 handle, QByteArray* statusText) override;
    qint16 rf_exit(qint32 handle) override;
    qint16 rf_card(qint32 handle, int mode, qint32* serial) override;
    qint16 rf_beep(qint32 handle, int length) override;

    bool attached = true;                 // rf_init succeeds
    std::optional<quint32> card;          // serial bits of the card on the reader

    QStringList calls;                    // every call, in order
    int beeps = 0;
    bool isOpen(qint32 handle) const { return open_.count(handle) != 0; }
    int openCount() const { return int(open_.size()); }
    // The calls whose name is name ("rf_init", ...).
    QStringList callsOf(const QString& name) const;

private:
    qint32 nextHandle_ = 1;
    std::map<qint32, int> open_;          // handle -> port
};

} // namespace zorvik
