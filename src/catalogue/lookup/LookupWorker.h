#pragma once

#include "catalogue/lookup/LookupParsers.h"

#include <QObject>
#include <functional>
#include <memory>

namespace zorvik {

// Cutting a page apart can take a while on a large page, so it runs on a
// pool thread while the window keeps painting and taking input. The work
// gets its own copies of the pages and never touches a window; its answer
// comes back to the caller's thread by a queued signal.

// Runs `work` on a pool thread and waits for it in a local event loop. The
// positions the work reports reach `progress` on the caller's thread. An
// exception of the work is thrown here. When `owner` is destroyed before the
// answer comes, the wait ends with LookupError "联网检索已取消！" and the
// answer is dropped when it comes.
void runOffThread(QObject* owner, std::function<void(const LookupProgress&)> work, const LookupProgress& progress);

template <typename T>
T offThread(QObject* owner, std::function<T(const LookupProgress&)> work, const LookupProgress& progress = {})
{
    auto answer = std::make_shared<T>();
    runOffThread(owner, [answer, work = std::move(work)](const LookupProgress& p) { *answer = work(p); }, progress);
    return std::move(*answer);
}

// Called on the thread of every piece of work as it starts (tests check
// where it runs); empty for none.
void setOffThreadProbe(std::function<void()> probe);

} // namespace zorvik
