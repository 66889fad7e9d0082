#include "app/InstanceGuard.h"

#include <QCryptographicHash>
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

InstanceGuard::InstanceGuard(const QString& databaseFile, QObject* parent)
    : QObject(parent), database_(databaseFile)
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

// Only a folder of this user that nobody else can enter may hold the socket:
// anyone who can write there could answer in the running copy's place, and
// the user's copy would never come to the front.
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
    // Anyone can take that name first: the user's own cache folder, which
    // nobody else can write. Whatever the folder, the lock decides.
    qCWarning(lcInstance) << "not a private folder of this user, the cache folder is used:" << shared;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    const QString own = privateFolderAt(cache + QStringLiteral("/zorvik-runtime"));
    if (own.isEmpty())
        qCWarning(lcInstance) << "no private folder of this user for the socket";
    return own;
}

namespace {

// The database file as every copy that opens it names it: through the real
// folder, so that a link to the program folder leads to the same socket.
QString sameFileName(const QString& databaseFile)
{
    const QFileInfo db(databaseFile);
    const QString folder = QFileInfo(db.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? db.absolutePath() : folder) + u'/' + db.fileName();
}

// What went wrong, for the user.
QString reasonOf(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("本用户没有在那里写入的权限");
    case EROFS:
        return QStringLiteral("文件夹在只读的磁盘上");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EISDIR:
        return QStringLiteral("这个名字已被一个文件夹占用");
    case ELOOP:
        return QStringLiteral("这个名字是一个链接");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘已满");
    case ENOLCK:
    case EOPNOTSUPP:
        return QStringLiteral("这个磁盘不支持文件锁");
    case EINVAL: // what stat reports of anything but a plain file here
        return QStringLiteral("这个名字不是一个普通文件");
    default:
        return QStringLiteral("系统错误代码 %1").arg(err);
    }
}

// The rights of the lock file beside a database of these rights: read and
// write for those who may write the database, nothing for the others. A lock
// is taken through any open file, one opened for reading too: a user who may
// only read the database must not be able to open its lock file at all, or
// he could hold the lock and keep every start out.
mode_t lockRights(mode_t database)
{
    mode_t rights = 0;
    for (int shift : {6, 3, 0})
        if (database & (S_IWOTH << shift))
            rights |= mode_t(S_IROTH | S_IWOTH) << shift;
    return rights;
}

// Opens the lock file, making it where there is none yet. A new one gets the
// owner and group of the database and the rights that go with the
// database's; one that others could open without being allowed to write the
// database is narrowed. -1 with errno when there is no plain file to lock.
int openLockFile(const QString& path, const QString& databaseFile)
{
    const QByteArray file = QFile::encodeName(path);
    struct stat db {};
    const bool database = ::stat(QFile::encodeName(databaseFile).constData(), &db) == 0;
    // Nonblocking: a fifo planted at the name must not hang the start.
    constexpr int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(file.constData(), flags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(file.constData(), flags | O_CREAT | O_EXCL, 0600);
            if (fd < 0 && errno == EEXIST)
                continue; // another start made it meanwhile
            // Only the super user may give the file away; others keep it and
            // give it the database's group where they belong to it.
            if (fd >= 0 && database && ::fchown(fd, db.st_uid, db.st_gid) != 0
                && ::fchown(fd, uid_t(-1), db.st_gid) != 0)
                qCInfo(lcInstance) << "the lock file keeps the group of this user";
        }
        if (fd < 0)
            return -1;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        const mode_t rights = lockRights(database ? db.st_mode : S_IWUSR);
        // Only its owner (or the super user) can narrow a file others may open.
        if ((st.st_mode & 07777) != rights && ::fchmod(fd, rights) != 0)
            qCInfo(lcInstance) << "the lock file keeps its rights" << Qt::oct << (st.st_mode & 07777);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

QString InstanceGuard::lockFileOf(const QString& databaseFile) { return databaseFile + QStringLiteral(".lock"); }

QString InstanceGuard::socketPath() const
{
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return {};
    // Named after the database: a renamed program file on the same database
    // finds its running copy, and two installations have a socket each.
    const QByteArray id =
        QCryptographicHash::hash(sameFileName(database_).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(folder).filePath(QStringLiteral("zorvik-") + QString::fromLatin1(id));
}

InstanceGuard::Start InstanceGuard::acquire(QString* reason)
{
    if (lockFd_ >= 0)
        return Start::Running;
    const QString lockFile = lockFileOf(database_);
    // The lock file stays when the copy ends: taking the lock of a removed
    // file would let a third start in beside the holder of the old one.
    const int fd = openLockFile(lockFile, database_);
    const bool locked = fd >= 0 && takeLock(fd);
    if (!locked && (fd < 0 || errno != EWOULDBLOCK)) {
        const int err = errno;
        qCWarning(lcInstance) << "no lock on" << lockFile << std::strerror(err);
        if (fd >= 0)
            ::close(fd);
        // Running without it could put two copies on one database.
        if (reason)
            *reason = QStringLiteral("无法在程序文件夹“%1”里建立并锁定文件“%2”：%3。\r\r"
                                     "这个锁保证同一个数据库只被一个程序打开，没有它程序不能运行，将结束。"
                                     "请让系统管理员给本用户这个文件夹和文件的写入权限。")
                          .arg(QDir::toNativeSeparators(QFileInfo(lockFile).absolutePath()),
                               QFileInfo(lockFile).fileName(), reasonOf(err));
        return Start::NoLock;
    }
    const QString path = socketPath();
    if (!locked && !waitForRunningCopy(path, fd)) {
        ::close(fd);
        return Start::GaveWay;
    }
    lockFd_ = fd;
    if (path.isEmpty())
        qCWarning(lcInstance) << "no private folder of this user: a later start cannot bring this copy to the front";
    else
        listenAt(path);
    qCInfo(lcInstance) << "running as the instance on" << database_;
    return Start::Running;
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
    const bool addressable = !path.isEmpty() && socketAddress(path, &addr);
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
                qCInfo(lcInstance) << "asked the running instance to come to the front";
            else
                qCInfo(lcInstance) << "the running instance holds the lock and did not answer; it"
                                   << "comes to the front when it can";
            return false;
        }
        if (fd >= 0)
            ::close(fd);
        // No socket to reach: the holder is still making it, or is ending.
        if (takeLock(lockFd)) {
            qCInfo(lcInstance) << "the running instance ended meanwhile";
            return true;
        }
        if (left() == 0) {
            qCInfo(lcInstance) << "the running instance holds the lock and has no socket here";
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
