#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QKeyEvent;
class QLineEdit;

namespace zorvik {

// A field the operator types into (an amount, a new number) in a window where
// a card may be scanned at any moment. The scanner types into whatever has
// the focus, so its number can arrive in the field, alone or after what was
// typed there. It is told from typing by what has been entered at its Enter:
// - A key the field refuses (a letter in an amount) stays out of the field
//   and begins a collected text; the keys after it join that text, not the
//   field, and Backspace takes the last one back.
// - At Enter, a collected text that is exactly a reader's number, or a
//   reader's number at the end of the field's text (an all-digit card in an
//   amount, a card after a new number), names that reader: the field is put
//   back as it was before the card's first key (its selection included) and
//   the number handed to lookUp. Without lookUp (a window that looks no
//   reader up) it is refused with a beep, as any other collected text is;
//   the field keeps what was typed before it and the focus stays.
// - Enter with nothing collected and no reader at the end is the window's,
//   as is every other key the field takes. (Digits that name no reader are
//   typed data: an amount's question shows them before anything is written.)
// - Another key, a click or the focus leaving the field drops a collected
//   text with a beep: nothing of it is lost without a sign.
// Installed after a desk's DeskScans, it sees the field's keys first.
class FieldScans : public QObject {
    Q_OBJECT
public:
    FieldScans(QLineEdit* field, std::function<void(const QString&)> lookUp);
    ~FieldScans() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(QKeyEvent* e);
    // True when the Enter ended a scan.
    bool scanEntered();
    void drop();
    // Puts the field back as it was before the last n keys of the run, when
    // they typed those n characters; else takes the last n characters off.
    void takeBack(int n);

    // The field before each key of the run of printable keys typed into it
    // since the last other key, click or focus change.
    struct Before {
        QString text;
        int cursor;
        int selectionStart;
        int selectionLength;
    };

    QPointer<QLineEdit> field_;
    std::function<void(const QString&)> lookUp_;
    QList<Before> run_;
    QString collected_;
    bool collecting_ = false;
};

} // namespace zorvik
