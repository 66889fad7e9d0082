/*
 * Runs work in a forked child under a lowered address-space limit and brings its bytes back
 * through a pipe. The parent works out the limit before forking, reads until the child closes its
 * end, and only then collects the exit status.
 */
#include "support/AddressSpaceLimit.h"

#include <QFile>
#include <cerrno>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvik_test {

namespace {

// The address space this process maps, from the kernel's own count.
qint64 mappedBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The first number in statm counts pages: 1000 pages of 4096 bytes are 4096000 bytes.
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// A write may take only part of the data, so it goes on from what was taken. An interrupted call
// is repeated; another error ends the sending early.
void writeAll(int fd, const QByteArray& data)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

ChildRun runWithAddressSpaceLimit(qint64 bytes, const std::function<QByteArray()>& work)
{
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) {
        run.how = "no pipe";
        return run;
    }
    const rlim_t limit = rlim_t(mappedBytes() + bytes);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        run.how = "no child";
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlimit as{};
        getrlimit(RLIMIT_AS, &as);
        // Only the soft limit is lowered; the hard one stays as read.
        as.rlim_cur = limit;
        setrlimit(RLIMIT_AS, &as);
        int code = 0;
        QByteArray out;
        try {
            out = work();
        } catch (const std::bad_alloc&) {
            out = "out of memory";
            // The parent then reports "exited with 3: out of memory".
            code = 3;
        }
        writeAll(fds[1], out);
        ::close(fds[1]);
        ::_exit(code);
    }
    ::close(fds[1]);
    // Reading comes before waitpid, since a child with more output than the pipe holds would block
    // while the parent waited.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.result.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status))
        run.how = "ended by signal " + QByteArray::number(WTERMSIG(status));
    else if (!run.finished)
        run.how = "exited with " + QByteArray::number(WEXITSTATUS(status)) + ": " + run.result;
    return run;
}

} // namespace zorvik_test
