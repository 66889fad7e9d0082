#pragma once

#include "shared/TDM.h"

#include <condition_variable>
#include <mutex>

namespace zorvik_test {

// While it lives, a data module's opening in the background waits on its
// thread until release(): the windows can then be driven while the database
// is still opening, whatever the machine's speed.
class OpeningGate {
public:
    OpeningGate()
    {
        zorvik::TDM::setOpeningHook([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            released_.wait(lock, [this] { return open_; });
        });
    }
    // Only once the opening has ended (the thread has left the hook).
    ~OpeningGate()
    {
        release();
        zorvik::TDM::setOpeningHook({});
    }
    OpeningGate(const OpeningGate&) = delete;
    OpeningGate& operator=(const OpeningGate&) = delete;

    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
};

} // namespace zorvik_test
