#pragma once

#include "support/ui/ScannerKeys.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

namespace zorvik_test {

// The clock of keys sent without a time stamp, as the test program installs
// it: keys come at the instant it shows, so a scan's keys come with no gap
// between them, and time passes between keys only where a test says so.
inline qint64& keyClock()
{
    static qint64 now = 1000000;
    return now;
}

// A pause no scanner leaves: a person between two keys, or picking up the
// scanner after typing.
inline void keyPause(qint64 ms = 500) { keyClock() += ms; }

// Keys as a person types them, into whatever has the focus: each after a
// pause of `gap` ms (a capital with Shift), '\b' a Backspace, the window's
// events handled between two keys.
inline void personType(const QString& text, qint64 gap = 120)
{
    for (QChar c : text) {
        keyPause(gap);
        if (c == u'\b')
            press(Qt::Key_Backspace);
        else
            deviceChar(c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, nullptr);
        QCoreApplication::processEvents();
    }
}

// Enter as a person presses it, after a pause.
inline void personEnter()
{
    keyPause(120);
    press(Qt::Key_Return);
}

} // namespace zorvik_test
