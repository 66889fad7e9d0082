/*
 * Runs offThread with small work functions and checks that the work executes on another thread
 * while its answer, its progress positions and a LookupError thrown inside it come back to the
 * calling thread. A second case deletes the owner during the wait: the wait then ends with a
 * LookupError, while the work still runs to its end.
 */
#include "catalogue/lookup/LookupHttp.h"
#include "catalogue/lookup/LookupWorker.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

TEST(OffThread, WorksOnAnotherThreadAndBringsBackItsAnswerAndPositions)
{
    QObject owner;
    QThread* worker = nullptr;
    QList<int> positions;
    QList<QThread*> progressThreads;
    const int answer = offThread<int>(
        &owner,
        [&worker](const LookupProgress& p) {
            worker = QThread::currentThread();
            p(5);
            p(12);
            return 42;
        },
        [&](int position) {
            positions << position;
            progressThreads << QThread::currentThread();
        });
    EXPECT_EQ(answer, 42);
    EXPECT_NE(worker, nullptr);
    EXPECT_NE(worker, QThread::currentThread());
    // Positions arrive on this thread; one may be passed over when they come fast.
    EXPECT_FALSE(positions.isEmpty());
    for (QThread* t : progressThreads)
        EXPECT_EQ(t, QThread::currentThread());

    try {
        offThread<int>(&owner, [](const LookupProgress&) -> int {
            throw LookupError(LookupFailure::Other, QStringLiteral("“x”不是有效的整数。"));
        });
        ADD_FAILURE() << "no exception";
    } catch (const LookupError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("“x”不是有效的整数。"));
    }
}

TEST(OffThread, AnOwnerGoneWhileItWaitsDropsTheAnswer)
{
    auto* owner = new QObject;
    QSemaphore release;
    // Shared with the work by value, as the work writes to it after the wait has been given up.
    auto answer = std::make_shared<QString>();
    // The timer fires once events are processed, so the owner dies during the wait and not before
    // it.
    QTimer::singleShot(0, owner, [owner] { delete owner; });
    try {
        offThread<int>(owner, [&release, answer](const LookupProgress& p) {
            release.acquire();
            *answer = QStringLiteral("late");
            p(20);
            return 1;
        });
        ADD_FAILURE() << "the wait went on without its owner";
    } catch (const LookupError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("联网检索已取消！"));
    }
    // The work ends afterwards; its answer and position reach nobody.
    release.release();
    // The work holds a reference to release, so it must end before this function does; a late
    // position is queued by then for the next line.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(*answer, QStringLiteral("late"));
}

} // namespace
