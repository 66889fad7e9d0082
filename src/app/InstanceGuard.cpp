#include "app/InstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "zorvik.instance", QtWarningMsg)

namespace zorvik {

QString guardNameFromFileName(const QString& fileName)
{
    const QString base = QFileInfo(fileName).fileName();
    QString name = base.section(u'.', 0, 0);
    if (name.isEmpty()) // ".zorvik": nothing before the dot, keep the whole name
        name = base;
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

InstanceGuard::InstanceGuard(const QString& guardName, QObject* parent)
    : QObject(parent), name_(guardName)
{
}

InstanceGuard::~InstanceGuard()
{
    if (listenFd_ >= 0) {
        delete listening_;
        ::close(listenFd_);
        // Only the socket this copy made: whatever else lies at the path now
        // belongs to someone else.
        const QByteArray path = QFile::encodeName(listenPath_);
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && quint64(st.st_dev) == listenDevice_
            && quint64(st.st_ino) == listenInode_)
            ::unlink(path.constData());
    }
    // Last: while the lock is held no other copy makes a socket at the path.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

namespace {

// What a second start says and what only a running copy of this program answers.
constexpr char kGreeting[] = "zorvik-activate\n";
constexpr char kAnswer[] = "zorvik-here\n";

// Only a folder of this user that nobody else can enter may hold the lock and
// the socket: anyone who can write there could hold a lock file of their own
// that keeps every start out.
bool isPrivateFolder(const QString& dir)
{
    struct stat st {};
    const QByteArray path = QFile::encodeName(dir);
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) == 0;
}

// The address of a socket file; false when the path does not fit.
bool socketAddress(const QString& path, sockaddr_un* addr)
{
    const QByteArray p = QFile::encodeName(path);
    *addr = {};
    addr->sun_family = AF_UNIX;
    if (p.size() >= int(sizeof(addr->sun_path)))
        return false;
    std::memcpy(addr->sun_path, p.constData(), p.size());
    return true;
}

// Waits for the descriptor to be ready for events; false at the time-out.
bool waitReady(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int n;
    do
        n = ::poll(&p, 1, ms);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

// The lock of the running copy, without waiting; false when another holds it
// (errno EWOULDBLOCK) or the file system has none.
bool takeLock(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The folder, made closed to others where nothing is yet; empty unless it is
// a private folder of this user.
QString privateFolderAt(const QString& dir)
{
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
    return isPrivateFolder(dir) ? dir : QString();
}

// A connection of a later start, answered once its greeting line is in.
class Greeted : public QObject {
public:
    Greeted(int fd, InstanceGuard* guard, std::function<void()> activate)
        : QObject(guard), fd_(fd), activate_(std::move(activate)), notifier_(fd, QSocketNotifier::Read, this)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readSome(); });
    }
    ~Greeted() override
    {
        notifier_.setEnabled(false); // before its descriptor goes
        ::close(fd_);
    }

private:
    void readSome()
    {
        char buf[64];
        const ssize_t n = ::read(fd_, buf, sizeof buf - std::min<qsizetype>(line_.size(), sizeof buf - 1));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0) { // the other side went away
            finish();
            return;
        }
        line_.append(buf, n);
        const qsizetype end = line_.indexOf('\n');
        if (end < 0 && line_.size() < 64)
            return;
        if (line_.left(end + 1) == kGreeting) {
            // A few bytes into an empty socket buffer: the write does not block.
            [[maybe_unused]] const ssize_t w = ::send(fd_, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
            qCInfo(lcInstance) << "activation requested by a second start";
            activate_();
        }
        finish();
    }
    void finish()
    {
        notifier_.setEnabled(false);
        deleteLater();
    }

    int fd_;
    std::function<void()> activate_;
    QSocketNotifier notifier_;
    QByteArray line_;
};

} // namespace

QString InstanceGuard::socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (isPrivateFolder(runtime))
            return runtime;
        qCWarning(lcInstance) << "the runtime folder is not a private folder of this user:" << runtime;
    }
    // No session runtime folder: a folder of this user in the temporary folder.
    const QString shared = QDir::tempPath() + QStringLiteral("/zorvik-runtime-%1").arg(::getuid());
    if (!privateFolderAt(shared).isEmpty())
        return shared;
    // Anyone can take that name first, and must not switch the guard off by
    // it: the user's own cache folder, which nobody else can write.
    qCWarning(lcInstance) << "not a private folder of this user, the cache folder is used:" << shared;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    const QString own = privateFolderAt(cache + QStringLiteral("/zorvik-runtime"));
    if (own.isEmpty())
        qCWarning(lcInstance) << "no private folder of this user, no instance guard";
    return own;
}

QString InstanceGuard::socketPath() const
{
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name_);
}

bool InstanceGuard::acquire()
{
    if (lockFd_ >= 0)
        return true;
    const QString path = socketPath();
    if (path.isEmpty())
        return true; // run unguarded rather than not at all
    // The lock file stays: taking the lock of a removed file would let a
    // third start in beside the holder of the old one.
    const QByteArray lockFile = QFile::encodeName(path + QStringLiteral(".lock"));
    const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcInstance) << "no lock file, no instance guard:" << lockFile << std::strerror(errno);
        return true;
    }
    if (!takeLock(fd)) {
        if (errno != EWOULDBLOCK) {
            qCWarning(lcInstance) << "no lock, no instance guard:" << lockFile << std::strerror(errno);
            ::close(fd);
            return true;
        }
        if (!waitForRunningCopy(path, fd)) {
            ::close(fd);
            return false;
        }
    }
    lockFd_ = fd;
    listenAt(path);
    return true;
}

// Asks the holder of the lock to come to the front and waits a bounded time
// for its answer; it may be too busy to answer at all, and keeps its place all
// the same. True only when the holder ended meanwhile and the lock is now
// this copy's.
bool InstanceGuard::waitForRunningCopy(const QString& path, int lockFd)
{
    QElapsedTimer waited;
    waited.start();
    const auto left = [&waited] { return int(std::max<qint64>(0, kAnswerWaitMs - waited.elapsed())); };
    sockaddr_un addr;
    const bool addressable = socketAddress(path, &addr);
    for (;;) {
        const int fd = addressable ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
        int rc = fd < 0 ? -1 : ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // A listener whose queue is full takes the connection later, or never.
        if (rc < 0 && fd >= 0 && errno == EAGAIN && waitReady(fd, POLLOUT, left())) {
            int err = 0;
            socklen_t len = sizeof err;
            rc = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
        }
        if (rc == 0) {
            QByteArray reply;
            if (::send(fd, kGreeting, sizeof kGreeting - 1, MSG_NOSIGNAL) == ssize_t(sizeof kGreeting - 1)) {
                char buf[64];
                while (!reply.contains('\n') && reply.size() < 64 && waitReady(fd, POLLIN, left())) {
                    const ssize_t n = ::read(fd, buf, sizeof buf - reply.size());
                    if (n < 0 && (errno == EAGAIN || errno == EINTR))
                        continue;
                    if (n <= 0)
                        break;
                    reply.append(buf, n);
                }
            }
            ::close(fd);
            if (reply == kAnswer)
                qCInfo(lcInstance) << "asked the running instance" << name_ << "to come to the front";
            else
                qCInfo(lcInstance) << "the running instance" << name_ << "holds the lock and did not answer; it"
                                   << "comes to the front when it can";
            return false;
        }
        if (fd >= 0)
            ::close(fd);
        // No socket to reach: the holder is still making it, or is ending.
        if (takeLock(lockFd)) {
            qCInfo(lcInstance) << "the running instance" << name_ << "ended meanwhile";
            return true;
        }
        if (left() == 0) {
            qCInfo(lcInstance) << "the running instance" << name_ << "holds the lock and has no socket";
            return false;
        }
        ::usleep(20000);
    }
}

void InstanceGuard::listenAt(const QString& path)
{
    // The lock is this copy's: a socket file at the path is left over from a
    // copy that ended without removing it, as only the holder makes one.
    const QByteArray file = QFile::encodeName(path);
    ::unlink(file.constData());
    sockaddr_un addr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct stat st {};
    // The folder is closed to others, so the socket is reachable by this user alone.
    const bool listening = fd >= 0 && socketAddress(path, &addr)
        && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0
        && ::lstat(file.constData(), &st) == 0;
    if (!listening) {
        // The lock still keeps later starts out; they only cannot raise this one.
        qCWarning(lcInstance) << "cannot listen on" << path << std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    listenFd_ = fd;
    listenPath_ = path;
    listenDevice_ = quint64(st.st_dev);
    listenInode_ = quint64(st.st_ino);
    listening_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    qCInfo(lcInstance) << "running as the instance" << name_;
    connect(listening_, &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
}

void InstanceGuard::acceptWaiting()
{
    for (;;) {
        const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0)
            return;
        new Greeted(c, this, [this] { emit activationRequested(); });
    }
}

} // namespace zorvik
