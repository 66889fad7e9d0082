#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

namespace zorvik_test {

// Where a key goes, as X hands it over: an open pop-up's focus widget (or
// the pop-up), else the focused widget; with nothing focused, the active
// window, else the window given.
inline QWidget* keyTarget(QWidget* fallback = nullptr)
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget* w = QApplication::focusWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return fallback;
}

// One character key, press then release, each sent to whatever has the focus
// at that moment (the press may move it). With Shift, QTest sends what a
// keyboard device sends: a bare Shift press (no text) before the key and the
// Shift release after it.
inline void deviceChar(char c, Qt::KeyboardModifiers modifiers, QWidget* fallback)
{
    if (QWidget* to = keyTarget(fallback))
        QTest::keyPress(to, c, modifiers);
    if (QWidget* to = keyTarget(fallback))
        QTest::keyRelease(to, c, modifiers);
}

// A key a person presses (Enter, Esc, an Alt mnemonic), into the focus.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* fallback = nullptr)
{
    if (QWidget* to = keyTarget(fallback))
        QTest::keyPress(to, key, modifiers);
    if (QWidget* to = keyTarget(fallback))
        QTest::keyRelease(to, key, modifiers);
}

// The characters as a USB barcode scanner types them, without Enter: each
// capital with a bare Shift press before it and the Shift release after.
inline void scannerType(const QString& text, QWidget* fallback = nullptr)
{
    for (QChar c : text)
        deviceChar(c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, fallback);
}

// A whole scan: the characters, then Enter.
inline void scan(const QString& number, QWidget* fallback = nullptr)
{
    scannerType(number, fallback);
    press(Qt::Key_Return, Qt::NoModifier, fallback);
}

} // namespace zorvik_test
