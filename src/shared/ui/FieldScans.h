#pragma once

#include "shared/ui/ScanKeys.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QValidator;

namespace zorvik {

// A field the operator types into (an amount, a new number) in a window where
// a card may be scanned at any moment. The scanner types into whatever has
// the focus, so its number can arrive in the field, alone or after what was
// typed there. Typing stays typing: what a person types and the field takes
// is kept exactly as typed, whatever numbers the readers have.
//
// An entry is a run of keys with no pause between them that a scanner never
// leaves: it starts at the first key after the field was entered, clicked,
// confirmed with Enter or left by any other key, or after such a pause. A
// scanner's card is one entry with its Enter; a person's keys are entries of
// one key each, and a person's Enter comes alone.
// - A key the field's validator refuses (a letter in an amount, a seventh
//   whole digit) stays out of the field and beeps as soon as its entry
//   pauses; the keys after it go on into the field as it takes them. An
//   entry of several keys (a scanner's) with a refused key is all or
//   nothing: when it pauses without its Enter the field is put back as it
//   was before it, so no part of a scan joins what was typed.
// - At the Enter of an entry with a refused key, the whole entry (never an
//   end of it) that is exactly a reader's number is a card: the field is put
//   back as it was before the entry and the number handed to lookUp. Anything
//   else, or any card where there is no lookUp, is refused with a beep and
//   the field is put back all the same. Such an Enter presses nothing. A
//   scanner's Enter may lag behind its characters (scannerEnterGap); a
//   person's one-key entry gets its Enter only at a scanner's pace, so a
//   slip's Enter stays the window's and a one-character card is never read
//   from a slip.
// - With scannedCards, a whole entry of at least two keys that the field took
//   and that is exactly a reader's number is a card too (a card scanned into
//   a new number); any other such entry is the new number whole, and what
//   was typed before it goes: a scan never joins typed text.
// - Any other Enter is the window's.
// Installed after a desk's DeskScans, it sees the field's keys first.
class FieldScans : public QObject {
    Q_OBJECT
public:
    FieldScans(QLineEdit* field, std::function<void(const QString&)> lookUp, bool scannedCards = false);
    ~FieldScans() override;

    // The longest gap between two keys of a scanner (ms). USB scanners send
    // a key every 1 to 20 ms; a person, even at full speed, leaves 30 ms and
    // more between two keys, commonly 100 to 200.
    static constexpr qint64 scannerGap = RefusedRun::scannerGapMs;
    // The longest wait for the Enter after a scanner's last character. Some
    // scanners send their suffix as a separate report, and a loaded system
    // delivers it later still; no entry of several keys is a person's, so a
    // longer wait takes no typing for a scan.
    static constexpr qint64 scannerEnterGap = RefusedRun::enterGapMs;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(QKeyEvent* e);
    bool enter(QKeyEvent* e);
    // Ends the entry; a refused key of it not yet heard beeps now.
    void endEntry();
    // No key has come for a while: a refused key is heard, and a scanner's
    // entry with a refused key is taken out whole.
    void entryPaused();
    void closeEntry(bool beepNow);
    bool scanned() const { return keys_.size() >= 2; }
    void restore();
    void keepOnlyTheScan();

    // The field before the entry's first key.
    struct Before {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };

    QPointer<QLineEdit> field_;
    std::function<void(const QString&)> lookUp_;
    bool scannedCards_;
    bool open_ = false;
    QString keys_;
    bool refused_ = false;
    qint64 lastKey_ = 0;
    Before before_;
    // The beep of a refused key waits for its entry to pause: a card's Enter
    // may still come and make it no error.
    QTimer beep_;
};

// When a key was pressed (ms): the time the window system stamped on it, or,
// for a key without one, the clock below.
qint64 keyTime(const QKeyEvent* e);
// Tests set the clock of keys without a stamp; empty: a monotonic clock.
void setKeyClockHook(std::function<qint64()> hook);

// An amount as a library books one: at most six whole digits and two
// decimals, negative only where a refund is typed. An eight-digit card or a
// thirteen-digit ISBN is never such an amount.
QValidator* amountValidator(QObject* parent, bool negative);

} // namespace zorvik
