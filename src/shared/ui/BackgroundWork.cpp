#include "shared/ui/BackgroundWork.h"

#include "shared/Hourglass.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <exception>
#include <thread>

namespace zorvik {

namespace {

// Drops what the operator does while the work runs: a click or key held
// back until afterwards would start something on a changed screen.
class InputHold : public QObject {
public:
    explicit InputHold(const std::function<bool(QObject*)>& takesInput) : takesInput_(takesInput)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (takesInput_ && takesInput_(receiver))
            return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            return true;
        case QEvent::Close:
            // The window manager's close button; the program's own closing goes on.
            return e->spontaneous();
        default:
            return false;
        }
    }

private:
    const std::function<bool(QObject*)>& takesInput_;
};

} // namespace

bool inputFor(const QWidget* answers, QObject* receiver)
{
    if (!answers || !receiver)
        return false;
    if (receiver->isWindowType())
        return receiver == answers->windowHandle();
    for (QObject* o = receiver; o; o = o->parent())
        if (o == answers)
            return true;
    return false;
}

void runOffInterfaceThread(const std::function<void(const WorkStep&)>& work, const std::function<void(int)>& shown,
                           const std::function<void()>& busy, const std::function<bool(QObject*)>& takesInput)
{
    Hourglass wait;
    InputHold hold(takesInput);
    QObject here; // the interface thread, for the work's reports
    QEventLoop loop;
    std::exception_ptr failure;
    // Restarted by every report: when it runs out, the step under way is a long one.
    QTimer longStep;
    longStep.setSingleShot(true);
    longStep.setTimerType(Qt::PreciseTimer);
    longStep.setInterval(kBusyAfterMs);
    int last = 0;
    bool busyShown = false;
    QObject::connect(&longStep, &QTimer::timeout, [&busy, &busyShown] {
        if (busy) {
            busy();
            busyShown = true;
        }
    });
    const auto report = [&](int done) {
        last = done;
        busyShown = false;
        longStep.start();
        if (shown)
            shown(done);
    };
    const WorkStep step = [&here, &report](int done) {
        QMetaObject::invokeMethod(&here, [&report, done] { report(done); }, Qt::QueuedConnection);
    };
    std::thread worker([&] {
        try {
            work(step);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued behind the last report, so every report is shown first.
        QMetaObject::invokeMethod(&here, [&] {
            longStep.stop();
            if (busyShown && shown)
                shown(last);
            loop.quit();
        }, Qt::QueuedConnection);
    });
    longStep.start();
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zorvik
