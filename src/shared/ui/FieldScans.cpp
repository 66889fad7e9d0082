#include "shared/ui/FieldScans.h"

#include "shared/NumberKinds.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ScanKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace zorvik {

FieldScans::FieldScans(QLineEdit* field, std::function<void(const QString&)> lookUp)
    : QObject(field), field_(field), lookUp_(std::move(lookUp))
{
    // On the application: the filter installed last sees a key first, before
    // a desk's DeskScans sends a key the field refuses to the lookup field.
    qApp->installEventFilter(this);
}

FieldScans::~FieldScans() { qApp->removeEventFilter(this); }

bool FieldScans::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != field_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return isFirstReceiver(watched) && keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        run_.clear();
        if (collecting_)
            drop();
        return false;
    default:
        return false;
    }
}

bool FieldScans::keyPress(QKeyEvent* e)
{
    if (isBareModifier(e))
        return false; // the Shift before a capital
    if (isEnterKey(e))
        return scanEntered();
    if (collecting_) {
        if (isTypedText(e)) {
            collected_ += e->text();
            return true;
        }
        if (e->key() == Qt::Key_Backspace) {
            collected_.chop(1);
            collecting_ = !collected_.isEmpty();
            return true;
        }
        drop();
        return false;
    }
    if (!isTypedText(e)) {
        run_.clear();
        return false;
    }
    if (refusedByValidator(field_, e)) {
        collecting_ = true;
        collected_ = e->text();
        return true;
    }
    run_.append({field_->text(), field_->cursorPosition(), field_->selectionStart(), int(field_->selectedText().size())});
    return false;
}

void FieldScans::takeBack(int n)
{
    if (n > run_.size()) {
        field_->setText(field_->text().chopped(n));
        return;
    }
    const Before b = run_.at(run_.size() - n);
    field_->setText(b.text);
    if (b.selectionLength > 0)
        field_->setSelection(b.selectionStart, b.selectionLength);
    else
        field_->setCursorPosition(b.cursor);
}

bool FieldScans::scanEntered()
{
    QString number;
    try {
        if (collecting_) {
            if (isReaderNumber(DM->FDCon1, collected_.trimmed()))
                number = collected_.trimmed();
        } else {
            number = readerNumberAtEnd(DM->FDCon1, field_->text());
            if (!number.isEmpty())
                takeBack(int(number.size()));
        }
    } catch (const DbError& e) {
        run_.clear();
        collecting_ = false;
        collected_.clear();
        error(field_->window(), e.text());
        return true;
    }
    const bool scanned = collecting_ || !number.isEmpty();
    run_.clear();
    collecting_ = false;
    collected_.clear();
    if (!scanned)
        return false; // a lone Enter goes on to the window (and to a desk's DeskScans)
    if (number.isEmpty() || !lookUp_)
        beep();
    else
        lookUp_(number);
    return true;
}

void FieldScans::drop()
{
    collecting_ = false;
    collected_.clear();
    beep();
}

} // namespace zorvik
