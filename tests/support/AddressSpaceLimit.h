#pragma once

#include <QByteArray>
#include <functional>

namespace zorvik_test {

// How work run in a child process ended.
struct ChildRun {
    bool finished = false; // returned normally, not ended by a signal, an exit or a lack of memory
    QByteArray result;     // what the work returned
    QByteArray how;        // when it did not finish: why
};

// Runs `work` in a child process whose address space may grow by at most
// `bytes` past what this process already maps: a test of the memory a task
// takes that waits for nothing and times nothing. The child writes no core.
ChildRun runWithAddressSpaceLimit(qint64 bytes, const std::function<QByteArray()>& work);

} // namespace zorvik_test
