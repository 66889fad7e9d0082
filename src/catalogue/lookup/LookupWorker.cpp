/*
 * Runs work on the global thread pool while a nested event loop keeps the caller's thread handling
 * events. A promise carries progress and completion back through a future watcher, and a shared
 * record carries the exception. The loop ends when the work finishes or the owner is destroyed.
 */
#include "catalogue/lookup/LookupWorker.h"

#include "catalogue/lookup/LookupHttp.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <exception>

namespace zorvik {

namespace {

QMutex g_probeMutex;
std::function<void()> g_probe;

void probe()
{
    std::function<void()> p;
    {
        // Copied under the lock but called outside it, so the probe may itself call
        // setOffThreadProbe without deadlock.
        QMutexLocker lock(&g_probeMutex);
        p = g_probe;
    }
    if (p)
        p();
}

// What the work hands back besides its answer.
struct Outcome {
    std::exception_ptr error;
};

} // namespace

void setOffThreadProbe(std::function<void()> p)
{
    QMutexLocker lock(&g_probeMutex);
    g_probe = std::move(p);
}

void runOffThread(QObject* owner, std::function<void(const LookupProgress&)> work, const LookupProgress& progress)
{
    // Shared with the pool task, which may still be running after this function has thrown for a
    // destroyed owner.
    auto promise = std::make_shared<QPromise<void>>();
    auto outcome = std::make_shared<Outcome>();
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    bool dropped = false;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, &loop, [&progress](int position) {
        if (progress)
            progress(position);
    });
    QPointer<QObject> alive(owner);
    if (owner)
        QObject::connect(owner, &QObject::destroyed, &loop, [&] {
            dropped = true;
            loop.quit();
        });
    promise->setProgressRange(0, 20);
    watcher.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, outcome, work = std::move(work)] {
        probe();
        try {
            work([promise](int position) { promise->setProgressValue(position); });
        } catch (...) {
            // Stored before finish(), so the waiting thread finds it once the future has ended.
            outcome->error = std::current_exception();
        }
        promise->finish();
    });
    if (!watcher.isFinished())
        loop.exec();
    // Tested before waitForFinished(), so a destroyed owner does not block on unfinished work.
    if (dropped || (owner && !alive))
        throw LookupError(LookupFailure::Other, QStringLiteral("联网检索已取消！"));
    // The finished signal may have come before the work's last words reached
    // this thread; the future's end orders them.
    watcher.waitForFinished();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
}

} // namespace zorvik
