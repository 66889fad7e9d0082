#include "app/InstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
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
        ::unlink(QFile::encodeName(listenPath_).constData());
    }
}

namespace {

// What a second start says and what only a running copy of this program answers.
constexpr char kGreeting[] = "zorvik-activate\n";
constexpr char kAnswer[] = "zorvik-here\n";

// Only a folder of this user that nobody else can enter may hold the socket:
// anyone who can write there could plant a listener that makes every start
// give way.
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

// An exclusive lock on a file, waited for up to five seconds; the file stays
// (taking the lock of a removed file would let a third start in).
class LockHeld {
public:
    explicit LockHeld(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        QElapsedTimer waited;
        waited.start();
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            if (waited.elapsed() > 5000) {
                qCWarning(lcInstance) << "instance lock not taken:" << path;
                break;
            }
            ::usleep(10000);
        }
    }
    ~LockHeld()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LockHeld(const LockHeld&) = delete;
    LockHeld& operator=(const LockHeld&) = delete;

private:
    int fd_;
};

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
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) {
        // No session runtime folder: a private folder of this user in /tmp.
        dir = QDir::tempPath() + QStringLiteral("/zorvik-runtime-%1").arg(::getuid());
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
    }
    if (!isPrivateFolder(dir)) {
        qCWarning(lcInstance) << "not a private folder of this user, no instance guard:" << dir;
        return QString();
    }
    return dir;
}

QString InstanceGuard::socketPath() const
{
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name_);
}

bool InstanceGuard::askRunningInstance(const QString& path)
{
    sockaddr_un addr;
    if (!socketAddress(path, &addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    QByteArray reply;
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // A listener whose queue is full takes the connection later, or never.
    if (rc < 0 && errno == EAGAIN && waitReady(fd, POLLOUT, 1000)) {
        int err = 0;
        socklen_t len = sizeof err;
        rc = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
    }
    if (rc == 0 && ::send(fd, kGreeting, sizeof kGreeting - 1, MSG_NOSIGNAL) == ssize_t(sizeof kGreeting - 1)) {
        // Only a listener that answers as this program does is the running copy.
        char buf[64];
        while (!reply.contains('\n') && reply.size() < 64 && waitReady(fd, POLLIN, kAnswerWaitMs)) {
            const ssize_t n = ::read(fd, buf, sizeof buf - reply.size());
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                break;
            reply.append(buf, n);
        }
    }
    ::close(fd);
    if (rc != 0)
        return false;
    if (reply != kAnswer) {
        qCWarning(lcInstance) << "a listener that is not this program sits at" << path;
        return false;
    }
    qCInfo(lcInstance) << "asked the running instance" << name_ << "to come to the front";
    return true;
}

bool InstanceGuard::acquire()
{
    if (listenFd_ >= 0)
        return true;
    const QString path = socketPath();
    if (path.isEmpty())
        return true; // run unguarded rather than not at all
    // Two starts at the same moment must not both find the socket dead and
    // both listen: the test and the take-over run under a short lock. The
    // system drops it with the process, so a crash leaves none behind, and
    // nothing is written: no wait for the disk at every start.
    const LockHeld lock(path + QStringLiteral(".lock"));

    if (askRunningInstance(path))
        return false;

    // Nobody answers: any socket file there is left over from a crash.
    const QByteArray file = QFile::encodeName(path);
    ::unlink(file.constData());
    sockaddr_un addr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Bound in a fresh folder of its own, closed to others, and moved into
    // place: the socket is never reachable before it is the user's alone.
    QByteArray scratch = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.guardXXXXXX";
    const bool made = ::mkdtemp(scratch.data()) != nullptr;
    const QByteArray bound = scratch + "/s";
    const bool listening = fd >= 0 && made && socketAddress(QFile::decodeName(bound), &addr)
        && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::chmod(bound.constData(), 0700) == 0
        && ::listen(fd, 8) == 0 && ::rename(bound.constData(), file.constData()) == 0;
    const int err = errno;
    if (made) {
        ::unlink(bound.constData());
        ::rmdir(scratch.constData());
    }
    if (!listening) {
        qCWarning(lcInstance) << "cannot listen on" << path << std::strerror(err);
        if (fd >= 0)
            ::close(fd);
        return true; // run unguarded rather than not at all
    }
    listenFd_ = fd;
    listenPath_ = path;
    listening_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
    return true;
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
