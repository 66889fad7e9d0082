#include "shared/ui/WorkProgress.h"

#include "shared/ui/BackgroundWork.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>
#include <QWindow>
#include <climits>

namespace zorvik {

namespace {
ProgressHook& hook()
{
    static ProgressHook h;
    return h;
}

// Well before the status bar's clock ticks again: the screen never stands
// still for a second under work that has not shown its dialog yet.
constexpr int kShowAfterMs = 500;
} // namespace

void setProgressHook(ProgressHook h) { hook() = std::move(h); }

void repaintAfterDialog(QWidget* window)
{
    if (window)
        window->window()->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WorkProgress::WorkProgress(QWidget* parent, const QString& title, const QString& label)
    : parent_(parent), title_(title), label_(label)
{
}

WorkProgress::~WorkProgress() { delete dialog_.data(); }

bool WorkProgress::update(qint64 done, qint64 total)
{
    if (cancelled_)
        return false;
    if (hook()) {
        cancelled_ = !hook()({title_, label_, done, total > 0 ? total : 0});
        return !cancelled_;
    }
    const int maximum = total > 0 && total <= INT_MAX ? int(total) : 0;
    if (!dialog_) {
        dialog_ = new QProgressDialog(label_, QStringLiteral("取消"), 0, maximum, parent_);
        dialog_->setWindowTitle(title_);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        // Shown once the work looks like lasting longer than this.
        dialog_->setMinimumDuration(kShowAfterMs);
        dialog_->setValue(0);
    }
    // A step with nothing to count (a total no longer known) turns the bar
    // into one that only says the work goes on.
    if (dialog_->maximum() != maximum)
        dialog_->setRange(0, maximum);
    if (maximum > 0)
        dialog_->setValue(int(std::min<qint64>(done, maximum)));
    // Until the dialog shows, the window only repaints: a click must not
    // start the same work again over this one.
    QCoreApplication::processEvents(dialog_->isVisible() ? QEventLoop::AllEvents
                                                          : QEventLoop::ExcludeUserInputEvents);
    cancelled_ = dialog_->wasCanceled();
    return !cancelled_;
}

bool WorkProgress::takesInput(QObject* receiver) const
{
    return inputFor(dialog_.data(), receiver);
}

} // namespace zorvik
