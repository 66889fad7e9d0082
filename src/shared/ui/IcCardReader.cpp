/*
 * Ties the shared card reader to one window by filtering the application's events. A real show
 * queues the opening of the reader, F8 inside the window reads a card into the field, and a real
 * hide closes the reader. The steps run through guarded(), and opening and reading fetch the
 * settings row first, so a reader switched off after a failed opening is not tried again. IcDev,
 * IcStatus and IcCardSnr are shared by the whole program.
 */
#include "shared/ui/IcCardReader.h"

#include "shared/TDM.h"
#include "shared/IcReaderLibrary.h"
#include "shared/db/Database.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace zorvik {

namespace {

constexpr int kCardMode = 1;

struct ReaderSettings {
    bool on = false;
    int port = 0;
    int baud = 0;
};

// Read afresh at every step: another window or the settings page may have
// changed them.
ReaderSettings readSettings()
{
    // A missing column yields an invalid variant, which reads as off or 0.
    const QVariantMap row = DM->FDTable1.readSettings();
    return {row.value(QStringLiteral("Is_IC_Read")).toBool(), row.value(QStringLiteral("IC_Ckh")).toInt(),
            row.value(QStringLiteral("IC_Btl")).toInt()};
}

} // namespace

IcCardReader::IcCardReader(QWidget* window, QLineEdit* field, FailureReset onFailure,
                           std::function<void()> followUp)
    : QObject(window), window_(window), field_(field), onFailure_(std::move(onFailure)),
      followUp_(std::move(followUp))
{
    // The application's filter sees the window's show and hide, and F8 on
    // whichever of its controls has the focus.
    qApp->installEventFilter(this);
}

IcCardReader::~IcCardReader()
{
    // Covers a window destroyed while still shown. After a hide shown_ is false, and the reader,
    // perhaps another window's by now, is left alone.
    if (shown_)
        guarded([] { closeSharedIcReader(); });
}

void IcCardReader::guarded(const std::function<void()>& step)
{
    // Without the data module there are no settings to read, so the step is skipped silently.
    if (!DM)
        return;
    try {
        step();
    } catch (const DbError& e) {
        error(window_, e.text());
    }
}

void IcCardReader::open()
{
    guarded([this] {
        const ReaderSettings s = readSettings();
        if (!s.on)
            return;
        if (openSharedIcReader(s.port, s.baud)) {
            // The caption keeps its suffix when the window is hidden, so showing it again must not
            // add a second one.
            if (window_ && !window_->windowTitle().endsWith(captionSuffix()))
                window_->setWindowTitle(window_->windowTitle() + captionSuffix());
            return;
        }
        showMessage(window_,
                    QStringLiteral("IC卡读卡器没有连接或当前串口被占用，为了不影响软件\r\r"
                                   "运行速度，现在取消支持IC卡读卡器功能！"),
                    QStringLiteral("提醒"), QMessageBox::Warning);
        DM->FDTable1.updateSettings({{QStringLiteral("Is_IC_Read"), 0}});
    });
}

void IcCardReader::read()
{
    guarded([this] {
        if (!readSettings().on)
            return;
        qint32 serial = 0;
        // Zero means success. On failure IcCardSnr keeps its former number and the follow-up does
        // not run.
        IcStatus = icReader().rf_card(IcDev, kCardMode, &serial);
        if (IcStatus != 0) {
            showMessage(window_, QStringLiteral("无法读取IC卡的卡号！"), QStringLiteral("提醒"),
                        QMessageBox::Warning);
            if (field_) {
                field_->setText(onFailure_.text);
                if (onFailure_.focus)
                    field_->setFocus();
            }
            return;
        }
        IcCardSnr = serial;
        icReader().rf_beep(IcDev, kIcBeepLength);
        if (field_)
            field_->setText(icCardNumberText(IcCardSnr));
        // Runs last, when the field and IcCardSnr both hold the new number. A database error it
        // throws is shown by guarded() too.
        if (followUp_)
            followUp_();
    });
}

void IcCardReader::close()
{
    guarded([] { closeSharedIcReader(); });
}

void IcCardReader::openIfStillShown()
{
    // Show, hide and show again before the timer fires leaves two calls queued; the first opens
    // the reader, the second finds the flag cleared.
    if (!openPending_)
        return;
    openPending_ = false;
    if (window_ && window_->isVisible())
        open();
}

bool IcCardReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // Spontaneous show and hide come from minimising; only real showing counts.
        if (event->type() == QEvent::Show && !event->spontaneous() && !shown_) {
            shown_ = true;
            // After the window's own show handling has prepared it.
            openPending_ = true;
            QTimer::singleShot(0, this, &IcCardReader::openIfStillShown);
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && shown_) {
            shown_ = false;
            openPending_ = false;
            close();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || !shown_ || !window_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The application's filter also sees keys sent to objects that are no widgets; the cast leaves
    // those out. isAncestorOf() stops at window borders, so F8 in a dialog opened from this window
    // is not taken.
    auto* target = qobject_cast<QWidget*>(watched);
    if (key->key() != Qt::Key_F8 || !target || (target != window_ && !window_->isAncestorOf(target)))
        return false;
    // Holding F8 down reads one card; the repeats are swallowed.
    if (!key->isAutoRepeat())
        read();
    // An unhandled key would travel on to the parent widgets and pass this filter again at every
    // one.
    return true;
}

} // namespace zorvik
