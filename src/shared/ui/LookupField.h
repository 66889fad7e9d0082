#pragma once

#include <QLineEdit>

namespace zorvik {

// The text a lookup may take from whatever was typed, scanned, pasted or
// handed over: control characters dropped (a NUL would end a LIKE pattern
// early and match every row), trimmed, and no longer than any number,
// ISBN or initials can be (a huge key would only make the engine refuse it).
QString lookupKeyText(const QString& typed);

// The lookup field of the desks, pickers and loss forms. It holds the prompt
// "输入后按回车键" when idle, which counts as empty. Whenever it takes the
// focus, however that happens (opening, focus set after an operation, Tab, a
// click), its whole text is selected, so a typed or scanned number replaces
// the prompt; the prompt itself is kept selected whole at all times, with or
// without the focus (no focus-in comes where no window manager activates). It
// accepts only what a scanner or a person can type: no control characters,
// at most maxKeyLength() characters.
class LookupField : public QLineEdit {
    Q_OBJECT
public:
    explicit LookupField(QWidget* parent = nullptr);
    LookupField(const QString& text, QWidget* parent);

    static QString promptText() { return QStringLiteral("输入后按回车键"); }
    static constexpr int maxKeyLength() { return 64; }

    // The text to look up: lookupKeyText of the field, empty for the prompt.
    QString key() const;
    bool isIdle() const { return key().isEmpty(); }
    // The prompt back in the field, selected.
    void reset();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
};

} // namespace zorvik
