#include "shared/ui/FieldScans.h"

#include "shared/NumberKinds.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ScanKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <chrono>

namespace zorvik {

namespace {

std::function<qint64()>& keyClockHook()
{
    static std::function<qint64()> hook;
    return hook;
}

} // namespace

qint64 keyTime(const QKeyEvent* e)
{
    if (e->timestamp() != 0)
        return qint64(e->timestamp());
    if (keyClockHook())
        return keyClockHook()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void setKeyClockHook(std::function<qint64()> hook) { keyClockHook() = std::move(hook); }

QValidator* amountValidator(QObject* parent, bool negative)
{
    return new QRegularExpressionValidator(
        QRegularExpression(negative ? QStringLiteral("-?[0-9]{0,6}(\\.[0-9]{0,2})?") : QStringLiteral("[0-9]{0,6}(\\.[0-9]{0,2})?")),
        parent);
}

FieldScans::FieldScans(QLineEdit* field, std::function<void(const QString&)> lookUp, bool scannedCards)
    : QObject(field), field_(field), lookUp_(std::move(lookUp)), scannedCards_(scannedCards)
{
    beep_.setSingleShot(true);
    connect(&beep_, &QTimer::timeout, this, &FieldScans::entryPaused);
    // On the application: the filter installed last sees a key first, before
    // a desk's DeskScans.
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
        endEntry();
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
        return enter(e);
    if (!isTypedText(e)) {
        endEntry(); // Backspace, arrows, Tab: the person edits the field
        return false;
    }
    const qint64 at = keyTime(e);
    if (!open_ || at < lastKey_ || at - lastKey_ > scannerGap) {
        endEntry();
        open_ = true;
        before_ = {field_->text(), field_->cursorPosition(), field_->selectionStart(),
                   int(field_->selectedText().size())};
    }
    lastKey_ = at;
    keys_ += e->text();
    const bool refusedNow = refusedByValidator(field_, e);
    refused_ = refused_ || refusedNow;
    // Again at each key: it sounds when the entry pauses. A scan's wait
    // covers its lagging Enter, which may still make it a card.
    if (refused_)
        beep_.start(int(scanned() ? scannerEnterGap : 2 * scannerGap));
    return refusedNow;
}

bool FieldScans::enter(QKeyEvent* e)
{
    const qint64 at = keyTime(e);
    // After a pause the entry is over: the Enter comes alone, the window's.
    // Typed data stays typed, whatever numbers the readers have.
    const qint64 wait = scanned() ? scannerEnterGap : scannerGap;
    if (!open_ || at < lastKey_ || at - lastKey_ > wait || (!refused_ && !(scannedCards_ && scanned()))) {
        endEntry();
        return false;
    }
    const QString number = keys_;
    bool card = false;
    try {
        card = isReaderNumber(DM->FDCon1, number);
    } catch (const DbError& err) {
        beep_.stop();
        endEntry();
        error(field_->window(), err.text());
        return true;
    }
    if (!refused_ && !card) {
        // A new number scanned: it is the whole number, never the end of
        // what was typed before it.
        keepOnlyTheScan();
        endEntry();
        return false;
    }
    beep_.stop();
    restore();
    endEntry();
    if (card && lookUp_)
        lookUp_(number);
    else
        beep();
    return true;
}

void FieldScans::endEntry()
{
    const bool unheard = beep_.isActive();
    beep_.stop();
    closeEntry(unheard);
}

void FieldScans::entryPaused() { closeEntry(true); }

void FieldScans::closeEntry(bool beepNow)
{
    if (open_ && refused_ && scanned())
        restore();
    if (beepNow)
        beep();
    open_ = false;
    keys_.clear();
    refused_ = false;
}

void FieldScans::keepOnlyTheScan()
{
    // What the scan put into the field, as the field took it (an upper-case
    // field changes what it is given): the text less what was kept of the
    // field before it.
    const int from = before_.selectionLength > 0 ? before_.selectionStart : before_.cursor;
    const int kept = int(before_.text.size()) - before_.selectionLength;
    const int length = int(field_->text().size()) - kept;
    if (kept == 0 || from < 0 || length <= 0)
        return;
    field_->setText(field_->text().mid(from, length));
}

void FieldScans::restore()
{
    field_->setText(before_.text);
    if (before_.selectionLength > 0)
        field_->setSelection(before_.selectionStart, before_.selectionLength);
    else
        field_->setCursorPosition(before_.cursor);
}

} // namespace zorvik
