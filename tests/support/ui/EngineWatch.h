#pragma once

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sqlcipher/sqlite3.h>

namespace zorvik_test {

// While it lives, the engine working on the connection off the interface
// thread stops every few instructions until the interface thread has run
// `look` from its event loop: a test sees the windows as they are in the
// middle of the work, whatever the machine's speed. Work that runs on the
// interface thread itself is only counted; it is never looked at. `look` must
// not use the connection (the engine holds it while it waits).
class EngineWatch {
public:
    EngineWatch(sqlite3* db, std::function<void()> look) : db_(db), look_(std::move(look))
    {
        sqlite3_progress_handler(db_, kInstructions, &EngineWatch::step, this);
    }
    ~EngineWatch() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    EngineWatch(const EngineWatch&) = delete;
    EngineWatch& operator=(const EngineWatch&) = delete;

    int looks() const { return looks_; }
    int stepsOnInterfaceThread() const { return onInterfaceThread_; }

private:
    static constexpr int kInstructions = 10;

    static int step(void* self)
    {
        auto* w = static_cast<EngineWatch*>(self);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++w->onInterfaceThread_;
            return 0;
        }
        std::unique_lock<std::mutex> lock(w->mutex_);
        bool looked = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [w, &looked] {
                w->look_();
                ++w->looks_;
                {
                    std::lock_guard<std::mutex> l(w->mutex_);
                    looked = true;
                }
                w->done_.notify_all();
            },
            Qt::QueuedConnection);
        w->done_.wait(lock, [&looked] { return looked; });
        return 0;
    }

    sqlite3* db_;
    std::function<void()> look_;
    std::mutex mutex_;
    std::condition_variable done_;
    int looks_ = 0;
    int onInterfaceThread_ = 0;
};

} // namespace zorvik_test
