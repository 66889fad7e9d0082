#include "shared/ui/BackgroundWork.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace zorvik;

namespace {

// The status bar's clock changes once a second; the display of long work must
// say that the work goes on well before that, so that no stretch of a still
// screen reaches a second. The bound is half of it.
constexpr int kStillBoundMs = 500;

// A step that counts nothing, at the start of the work and after a count:
// the display turns busy before a timer of the bound, started with the stretch,
// runs out. Timers fire in the order they run out, on a loaded machine too.
TEST(BackgroundWork, TheDisplayTurnsBusyBeforeHalfASecondOfStillness)
{
    for (const bool afterACount : {false, true}) {
        SCOPED_TRACE(afterACount ? "after a count" : "from the start");
        std::atomic<bool> release{false};
        QStringList order;
        QTimer bound;
        bound.setSingleShot(true);
        bound.setTimerType(Qt::PreciseTimer);
        bound.setInterval(kStillBoundMs);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            order << QStringLiteral("bound");
            release = true;
        });
        if (!afterACount)
            bound.start();
        QList<int> shown;
        runOffInterfaceThread(
            [&](const WorkStep& step) {
                if (afterACount)
                    step(1);
                // Held until the display has said something or the bound ran out.
                while (!release)
                    std::this_thread::yield();
            },
            [&](int done) {
                shown << done;
                if (afterACount && !bound.isActive() && order.isEmpty())
                    bound.start();
            },
            [&] {
                order << QStringLiteral("busy");
                release = true;
            });
        bound.stop();
        ASSERT_FALSE(order.isEmpty());
        EXPECT_EQ(order.first(), QStringLiteral("busy")) << order.join(u' ').toStdString();
        // The count that stood is shown again at the end.
        if (afterACount)
            EXPECT_EQ(shown.last(), 1);
    }
}

} // namespace
