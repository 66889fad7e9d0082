/*
 * Rewrites changed text in upper case; the signal raised by its own setText finds nothing left to
 * change and stops there.
 */
#include "shared/ui/UpperCaseEdit.h"

namespace zorvik {

UpperCaseEdit::UpperCaseEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end.
        const int pos = cursorPosition();
        setText(upper);
        setCursorPosition(qMin(pos, upper.size()));
    });
}

} // namespace zorvik
