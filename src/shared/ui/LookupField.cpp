#include "shared/ui/LookupField.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QValidator>

namespace zorvik {

namespace {

bool typeable(QChar c) { return c.category() != QChar::Other_Control; }

// Drops what no keyboard or scanner types; pasted or handed text goes
// through it too, since the line edit validates every change.
class TypeableValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        int kept = 0;
        QString clean;
        clean.reserve(input.size());
        for (int i = 0; i < input.size(); ++i) {
            if (!typeable(input[i]))
                continue;
            clean += input[i];
            if (i < pos)
                ++kept;
        }
        if (clean.size() != input.size()) {
            input = clean;
            pos = kept;
        }
        return Acceptable;
    }
};

} // namespace

QString lookupKeyText(const QString& typed)
{
    QString clean;
    clean.reserve(typed.size());
    for (QChar c : typed)
        if (typeable(c))
            clean += c;
    clean = clean.trimmed();
    if (clean.size() > LookupField::maxKeyLength())
        clean = clean.left(LookupField::maxKeyLength()).trimmed();
    return clean;
}

LookupField::LookupField(QWidget* parent) : LookupField(QString(), parent) {}

LookupField::LookupField(const QString& text, QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(maxKeyLength());
    setValidator(new TypeableValidator(this));
    setText(text);
    // The prompt stays selected whole whatever happens to it: written back
    // (even over itself, which drops the selection), left by a click or Tab,
    // or the cursor moved in it. A field the focus is set to in a window no
    // window manager has activated gets no focus-in, and the next scan must
    // replace the prompt there too.
    const auto keepPromptSelected = [this] {
        if (this->text() == promptText() && selectedText() != this->text())
            selectAll();
    };
    connect(this, &QLineEdit::textChanged, this, keepPromptSelected);
    connect(this, &QLineEdit::selectionChanged, this, keepPromptSelected);
    keepPromptSelected();
}

QString LookupField::key() const
{
    const QString k = lookupKeyText(text());
    return k == promptText() ? QString() : k;
}

void LookupField::reset()
{
    setText(promptText());
    selectAll();
}

void LookupField::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // A popup closing (the context menu) gives the focus back mid-edit.
    if (e->reason() != Qt::PopupFocusReason)
        selectAll();
}

void LookupField::mousePressEvent(QMouseEvent* e)
{
    // A click selects the whole text instead of placing the cursor.
    if (e->button() == Qt::LeftButton) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        selectAll();
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

} // namespace zorvik
