#include "shared/ui/BackgroundWork.h"

#include "shared/Hourglass.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <exception>
#include <thread>

namespace zorvik {

namespace {

// Drops what the operator does while the work runs: a click or key held
// back until afterwards would start something on a changed screen.
class InputHold : public QObject {
public:
    InputHold() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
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
};

} // namespace

void runOffInterfaceThread(const std::function<void(const WorkStep&)>& work, const std::function<void(int)>& shown)
{
    Hourglass wait;
    InputHold hold;
    QObject here; // the interface thread, for the work's reports
    QEventLoop loop;
    std::exception_ptr failure;
    const WorkStep step = [&here, &shown](int done) {
        if (shown)
            QMetaObject::invokeMethod(&here, [&shown, done] { shown(done); }, Qt::QueuedConnection);
    };
    std::thread worker([&] {
        try {
            work(step);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued behind the last report, so every report is shown first.
        QMetaObject::invokeMethod(&here, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zorvik
