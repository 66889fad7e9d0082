#include "app/InstanceGuard.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zorvik;

namespace {

// Waits for the event; the limit only keeps a broken build from hanging, so it
// is far beyond any loaded machine.
bool waitFor(const std::function<bool()>& done, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Sockets go to a runtime folder of the test's own; the database lies in a
// program folder of the test's own.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
        QFile(db()).open(QIODevice::WriteOnly);
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved_); }
    QString db() const { return QDir(program_.path()).filePath(QStringLiteral("zorvik.mdb")); }
    QTemporaryDir dir_, program_;
    QByteArray saved_;
};

// A running copy answers from its own event loop, as the program's does.
class RunningCopy {
public:
    explicit RunningCopy(const QString& database)
    {
        thread_.start();
        guard_ = new InstanceGuard(database);
        guard_->moveToThread(&thread_);
        QObject::connect(guard_, &InstanceGuard::activationRequested, guard_, [this] { ++asked; },
                         Qt::DirectConnection);
    }
    ~RunningCopy()
    {
        QMetaObject::invokeMethod(guard_, [this] { delete guard_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool acquire()
    {
        bool ok = false;
        QMetaObject::invokeMethod(
            guard_, [&] { ok = guard_->acquire() == InstanceGuard::Start::Running; }, Qt::BlockingQueuedConnection);
        return ok;
    }
    QString socketPath() const { return guard_->socketPath(); }
    std::atomic<int> asked{0};

private:
    QThread thread_;
    InstanceGuard* guard_ = nullptr;
};

using Start = InstanceGuard::Start;

TEST_F(GuardTest, ASecondStartAsksTheFirstAndGivesWay)
{
    RunningCopy first(db());
    ASSERT_TRUE(first.acquire());
    EXPECT_EQ(QFileInfo(first.socketPath()).absolutePath(), QFileInfo(dir_.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(InstanceGuard::lockFileOf(db())).isFile());

    InstanceGuard second(db());
    EXPECT_EQ(second.acquire(), Start::GaveWay);
    EXPECT_TRUE(waitFor([&] { return first.asked == 1; }));

    // The same database through a link to its folder is the same database.
    QTemporaryDir links;
    const QString linked = links.path() + QStringLiteral("/program");
    ASSERT_TRUE(QFile::link(program_.path(), linked));
    InstanceGuard throughLink(linked + QStringLiteral("/zorvik.mdb"));
    EXPECT_EQ(throughLink.acquire(), Start::GaveWay);
    EXPECT_TRUE(waitFor([&] { return first.asked == 2; }));

    // Another installation's database has a guard of its own.
    QTemporaryDir other;
    InstanceGuard otherInstallation(QDir(other.path()).filePath(QStringLiteral("zorvik.mdb")));
    EXPECT_EQ(otherInstallation.acquire(), Start::Running);
    EXPECT_NE(otherInstallation.socketPath(), first.socketPath());
}

TEST_F(GuardTest, TheGuardIsFreeAgainAfterTheFirstEnds)
{
    {
        InstanceGuard first(db());
        ASSERT_EQ(first.acquire(), Start::Running);
    }
    InstanceGuard next(db());
    EXPECT_EQ(next.acquire(), Start::Running);
}

// The socket's folder follows the environment; the lock beside the database
// does not. A start whose environment leads to another folder, or to none,
// finds no socket to ask and gives way all the same.
TEST_F(GuardTest, TheLockDecidesWhateverTheSocketFolder)
{
    RunningCopy first(db());
    ASSERT_TRUE(first.acquire());
    const QString firstSocket = first.socketPath();
    ASSERT_TRUE(QFileInfo::exists(firstSocket));
    QTemporaryDir otherRuntime, openRuntime, tmp, cache;
    QFile::setPermissions(otherRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(openRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                              | QFile::ReadOther | QFile::ExeOther);
    const QByteArray savedTmp = qgetenv("TMPDIR"), savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const struct {
        const char* environment;
        QString runtime; // empty: not set
    } cases[] = {
        {"another runtime folder", otherRuntime.path()},
        {"no runtime folder", QString()},
        {"a runtime folder open to others", openRuntime.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        c.runtime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        InstanceGuard second(db());
        EXPECT_NE(QFileInfo(second.socketPath()).absolutePath(), QFileInfo(firstSocket).absolutePath());
        EXPECT_EQ(second.acquire(), Start::GaveWay);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    savedTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTmp);
    savedCache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", savedCache);
    EXPECT_EQ(first.asked, 0);
}

// The lock file carries the database's owner and group, and read and write
// rights only for those who may write the database: whoever may only read it
// cannot open the lock file, and so cannot hold the lock and keep the others
// out. A lock file others could open is narrowed so.
TEST_F(GuardTest, TheLockFileOpensOnlyToThoseWhoMayWriteTheDatabase)
{
    const QByteArray file = QFile::encodeName(db());
    const QByteArray lock = QFile::encodeName(InstanceGuard::lockFileOf(db()));
    const struct {
        mode_t database, lock;
    } cases[] = {{0600, 0600}, {0640, 0600}, {0644, 0600}, {0660, 0660}, {0664, 0660}, {0666, 0666}};
    for (const bool existing : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(QString::number(c.database, 8).toStdString() + (existing ? " existing" : " new"));
            ASSERT_EQ(::chmod(file.constData(), c.database), 0);
            // Only the super user can give the database to another user.
            const uid_t owner = ::getuid() == 0 ? 65534 : ::getuid();
            if (::getuid() == 0)
                ASSERT_EQ(::chown(file.constData(), owner, 65534), 0);
            ::unlink(lock.constData());
            if (existing) { // as another version, or a copy, may have left it
                const int fd = ::open(lock.constData(), O_CREAT | O_WRONLY, 0600);
                ASSERT_GE(fd, 0);
                ::fchmod(fd, 0666);
                ::close(fd);
            }
            InstanceGuard guard(db());
            ASSERT_EQ(guard.acquire(), Start::Running);
            struct stat st {};
            ASSERT_EQ(::stat(lock.constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.lock);
            if (!existing)
                EXPECT_EQ(st.st_uid, owner);
        }
}

// What may lie at the lock file's name, or where the folder cannot take one:
// the start is refused with the reason, in Chinese, and nothing else runs.
TEST_F(GuardTest, WithoutALockTheStartIsRefusedWithTheReason)
{
    const QString lock = InstanceGuard::lockFileOf(db());
    const struct {
        const char* name;
        std::function<bool()> plant;
        const char* reason;
    } cases[] = {
        {"a folder", [&] { return QDir().mkdir(lock); }, "这个名字已被一个文件夹占用"},
        {"a symlink", [&] { return QFile::link(db(), lock); }, "这个名字是一个链接"},
        {"a fifo", [&] { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; },
         "这个名字不是一个普通文件"},
        {"a lock file others made read-only for this user",
         [&] {
             QFile f(lock);
             return f.open(QIODevice::WriteOnly) && ::chmod(QFile::encodeName(lock).constData(), 0444) == 0
                 && ::access(QFile::encodeName(lock).constData(), W_OK) != 0;
         },
         "本用户没有在那里写入的权限"},
        {"no program folder", [&] { return program_.remove(); }, "文件夹不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.plant()) {
            // The super user writes whatever the rights say.
            EXPECT_EQ(::getuid(), 0u);
            QFile::remove(lock);
            continue;
        }
        InstanceGuard guard(db());
        QString reason;
        EXPECT_EQ(guard.acquire(&reason), Start::NoLock);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QStringLiteral("zorvik.mdb.lock"))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QStringLiteral("程序不能运行"))) << reason.toStdString();
        // Nothing made: no socket, and no lock file in place of what was there.
        EXPECT_FALSE(QFileInfo::exists(guard.socketPath()));
        QFileInfo(lock).isDir() && !QFileInfo(lock).isSymLink() ? QDir().rmdir(lock) : QFile::remove(lock);
    }
}

// A bound socket file at the guard's path; listening or not, answering or not.
class PlantedSocket {
public:
    enum Kind { Dead, Silent, Foreign };
    PlantedSocket(const QString& path, Kind kind)
    {
        const QByteArray p = QFile::encodeName(path);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, p.constData(), sizeof(addr.sun_path) - 1);
        ok = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        if (kind == Dead) { // as a killed process leaves it
            ::close(fd_);
            fd_ = -1;
            return;
        }
        ok = ok && ::listen(fd_, 4) == 0;
        if (kind == Foreign)
            answering_ = std::thread([fd = fd_] {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0)
                    return;
                char buf[64];
                [[maybe_unused]] auto n = ::read(c, buf, sizeof buf);
                const char reply[] = "HTTP/1.0 400 Bad Request\n";
                n = ::write(c, reply, sizeof reply - 1);
                ::close(c);
            });
    }
    ~PlantedSocket()
    {
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR); // wakes an accept nobody came to
        if (answering_.joinable())
            answering_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok = false;

private:
    int fd_ = -1;
    std::thread answering_;
};

// A socket at the guard's path that is not a running copy of this program
// (left by a crash, or another program's listener) neither blocks the start
// nor makes it give way.
TEST_F(GuardTest, ASocketThatDoesNotAnswerAsTheProgramIsReplaced)
{
    for (auto kind : {PlantedSocket::Dead, PlantedSocket::Silent, PlantedSocket::Foreign}) {
        RunningCopy guard(db());
        PlantedSocket planted(guard.socketPath(), kind);
        ASSERT_TRUE(planted.ok) << kind;
        ASSERT_TRUE(QFileInfo::exists(guard.socketPath()));

        EXPECT_TRUE(guard.acquire()) << kind;
        InstanceGuard second(db());
        EXPECT_EQ(second.acquire(), Start::GaveWay) << kind; // the new owner answers
        EXPECT_TRUE(waitFor([&] { return guard.asked == 1; })) << kind;
    }
}

// A copy removes the socket it made when it ends, and only that one: what
// lies at the path by then is someone else's.
TEST_F(GuardTest, ACopyRemovesOnlyItsOwnSocket)
{
    QString path;
    {
        InstanceGuard first(db());
        ASSERT_EQ(first.acquire(), Start::Running);
        path = first.socketPath();
        ASSERT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    auto first = std::make_unique<InstanceGuard>(db());
    ASSERT_EQ(first->acquire(), Start::Running);
    ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
    PlantedSocket other(path, PlantedSocket::Silent);
    ASSERT_TRUE(other.ok);
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(path));
}

// The environment of a start without a session runtime folder: the
// temporary folder and the cache folder are the test's own.
struct NoRuntimeFolder {
    NoRuntimeFolder()
        : saved{qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"), qgetenv("XDG_CACHE_HOME")}
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    }
    ~NoRuntimeFolder()
    {
        const char* names[] = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"};
        for (int i = 0; i < 3; ++i)
            saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    }
    QString shared() const { return tmp.path() + QStringLiteral("/zorvik-runtime-%1").arg(::getuid()); }
    QString own() const { return cache.path() + QStringLiteral("/zorvik-runtime"); }
    QByteArray saved[3];
    QTemporaryDir tmp, cache;
};

bool closedToOthers(const QString& folder)
{
    return (QFileInfo(folder).permissions()
            & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup
               | QFile::ExeGroup))
        == QFileDevice::Permissions();
}

TEST_F(GuardTest, WithoutARuntimeFolderAPrivateFolderInTheTemporaryFolder)
{
    NoRuntimeFolder env;
    EXPECT_EQ(InstanceGuard::socketFolder(), env.shared());
    EXPECT_TRUE(closedToOthers(env.shared()));

    // A runtime folder others can enter is passed over the same way.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    EXPECT_EQ(InstanceGuard::socketFolder(), env.shared());
}

// What another user (or anything) may have put at the temporary folder's
// name before the first start.
struct TakenFolder {
    const char* name;
    std::function<bool(const QString& at, const QString& scratch)> plant;
};

bool makeFolder(const QString& at, mode_t mode) { return ::mkdir(QFile::encodeName(at).constData(), 0700) == 0 && ::chmod(QFile::encodeName(at).constData(), mode) == 0; }

const TakenFolder kTakenFolders[] = {
    {"a file", [](const QString& at, const QString&) {
         QFile f(at);
         return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
     }},
    {"a symlink to a private folder",
     [](const QString& at, const QString& scratch) {
         return makeFolder(scratch + QStringLiteral("/private"), 0700)
             && QFile::link(scratch + QStringLiteral("/private"), at);
     }},
    {"a dangling symlink", [](const QString& at, const QString& scratch) {
         return QFile::link(scratch + QStringLiteral("/nowhere"), at);
     }},
    {"a folder open to all", [](const QString& at, const QString&) { return makeFolder(at, 0777); }},
    {"a folder others can read", [](const QString& at, const QString&) { return makeFolder(at, 0755); }},
    {"a folder of another user",
     [](const QString& at, const QString&) {
         // Only the super user can give a folder away; others see the case of
         // the folder open to all.
         return makeFolder(at, 0700) && (::getuid() != 0 || ::chown(QFile::encodeName(at).constData(), 65534, 65534) == 0)
             && (::getuid() == 0 || ::chmod(QFile::encodeName(at).constData(), 0777) == 0);
     }},
    {"a fifo", [](const QString& at, const QString&) { return ::mkfifo(QFile::encodeName(at).constData(), 0700) == 0; }},
    {"a socket",
     [](const QString& at, const QString&) {
         PlantedSocket s(at, PlantedSocket::Dead);
         return s.ok;
     }},
};

// Where one start looks for the socket: its runtime folder (empty: not set)
// and its temporary and cache folders.
struct Environment {
    QString runtime, tmp, cache;
};

// Whether the process has the file open; nothing where its descriptors cannot
// be read (the program keeps them from other processes of its own user; the
// super user reads them).
std::optional<bool> holdsFile(qint64 pid, const QString& file)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    if (::access(QFile::encodeName(fds).constData(), R_OK | X_OK) != 0)
        return std::nullopt;
    const QString target = QFileInfo(file).canonicalFilePath();
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds + u'/' + fd) == target)
            return true;
    return false;
}

// Two real program processes against a temporary program folder.
class SecondInstanceTest : public GuardTest {
protected:
    void SetUp() override
    {
        GuardTest::SetUp();
        if (!QFileInfo::exists(QStringLiteral(ZORVIK_BINARY_DIR "/zorvik/zorvik")))
            GTEST_SKIP() << "the program is not built";
        QFile::remove(db());
        zorvik_test::makeInstallation(program_.path());
    }
    QString program(const QString& name)
    {
        const QString built = QStringLiteral(ZORVIK_BINARY_DIR "/zorvik/zorvik");
        const QString copy = QDir(program_.path()).filePath(name);
        if (!QFileInfo::exists(copy))
            QFile::copy(built, copy);
        return copy;
    }
    // A start in the test's session: its runtime folder.
    void start(QProcess& p, const QString& name) { start(p, name, Environment{dir_.path(), {}, {}}); }
    void start(QProcess& p, const QString& name, const Environment& e)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const std::pair<const char*, QString> folders[] = {
            {"XDG_RUNTIME_DIR", e.runtime}, {"TMPDIR", e.tmp}, {"XDG_CACHE_HOME", e.cache}};
        for (const auto& [n, v] : folders)
            v.isEmpty() ? env.remove(QLatin1String(n)) : env.insert(QLatin1String(n), v);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zorvik.instance.info=true"));
        p.setProcessEnvironment(env);
        p.start(program(name), {});
        ASSERT_TRUE(p.waitForStarted(120000));
    }
    // The socket of the program folder's database in the test's runtime folder.
    QString socket() const { return InstanceGuard(db()).socketPath(); }
    bool listening() const
    {
        return waitFor([&] { return QFileInfo::exists(socket()); });
    }
    // Waits until the copy's guard has logged the text; what it logged is
    // kept in `log`.
    static bool logs(QProcess& p, QByteArray& log, const char* text)
    {
        return waitFor([&] {
            log += p.readAllStandardError();
            return log.contains(text) || (p.state() == QProcess::NotRunning && !p.bytesAvailable());
        }) && log.contains(text);
    }
    // A start that finds a running copy: it ends by itself, as a start that
    // gave way (a start that took over would open the database and run on).
    static void givesWay(QProcess& p, const char* how)
    {
        ASSERT_TRUE(p.waitForFinished(120000)) << "the second start runs";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        const QByteArray log = p.readAllStandardError();
        EXPECT_TRUE(log.contains(how)) << log.toStdString();
        EXPECT_FALSE(log.contains("running as the instance")) << log.toStdString();
    }
    // The copy has the database open; where its descriptors cannot be read,
    // its guard's word for it.
    void holdsTheDatabase(QProcess& p)
    {
        EXPECT_TRUE(waitFor([&] { return holdsFile(p.processId(), db()).value_or(true); }));
    }
    static void stop(QProcess& p)
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

TEST_F(SecondInstanceTest, RaisesTheFirstAndEnds)
{
    QProcess first;
    start(first, QStringLiteral("zorvik"));
    ASSERT_TRUE(listening()) << first.readAllStandardError().toStdString();

    QByteArray log;
    // A renamed program file opens the same database: it gives way too.
    for (const char* name : {"zorvik", "Zorvik2"}) {
        QProcess second;
        start(second, QString::fromLatin1(name));
        givesWay(second, "asked the running instance");
        EXPECT_TRUE(waitFor([&] {
            log += first.readAllStandardError();
            return log.count("activation requested") == (name[0] == 'z' ? 1 : 2);
        })) << log.toStdString();
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    // A crashed first instance leaves its socket behind; the next start takes over.
    first.kill();
    first.waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(socket()));
    QProcess next;
    start(next, QStringLiteral("zorvik"));
    QByteArray nextLog;
    EXPECT_TRUE(logs(next, nextLog, "running as the instance")) << nextLog.toStdString();
    QProcess after;
    start(after, QStringLiteral("zorvik"));
    givesWay(after, "asked the running instance"); // the new first answers it
    stop(next);
}

// Starts from one program folder whose environments lead to different socket
// folders or to none (a desktop session, su or ssh or cron, another session,
// a runtime folder someone opened to others): whichever starts first holds
// the database, and every other start gives way without opening it.
TEST_F(SecondInstanceTest, OneCopyHoldsTheDatabaseWhateverTheEnvironment)
{
    QTemporaryDir root;
    const auto folder = [&](const char* name, mode_t mode) {
        const QString at = QDir(root.path()).filePath(QLatin1String(name));
        EXPECT_TRUE(QDir().mkdir(at));
        ::chmod(QFile::encodeName(at).constData(), mode);
        return at;
    };
    const struct {
        const char* name;
        Environment env;
    } starts[] = {
        {"a desktop session", {folder("run-a", 0700), folder("tmp-a", 0700), folder("cache-a", 0700)}},
        {"no runtime folder", {QString(), folder("tmp-b", 0700), folder("cache-b", 0700)}},
        {"another runtime folder", {folder("run-c", 0700), folder("tmp-c", 0700), folder("cache-c", 0700)}},
        {"a runtime folder open to others", {folder("run-d", 0755), folder("tmp-d", 0700), folder("cache-d", 0700)}},
    };
    for (const auto& firstStart : starts) {
        SCOPED_TRACE(firstStart.name);
        QProcess first;
        start(first, QStringLiteral("zorvik"), firstStart.env);
        QByteArray log;
        ASSERT_TRUE(logs(first, log, "running as the instance")) << log.toStdString();
        holdsTheDatabase(first);

        std::vector<std::unique_ptr<QProcess>> others;
        for (const auto& other : starts)
            if (&other != &firstStart) {
                others.push_back(std::make_unique<QProcess>());
                start(*others.back(), QStringLiteral("zorvik"), other.env);
            }
        for (auto& other : others)
            givesWay(*other, "holds the lock");
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_NE(holdsFile(first.processId(), db()), std::optional<bool>(false));
        stop(first);
    }
}

// The issue of a busy copy: its interface thread does not answer within the
// wait (here it is stopped), yet a second start never takes its place.
TEST_F(SecondInstanceTest, AFirstCopyStoppedPastTheAnswerWaitKeepsItsPlace)
{

    QProcess first;
    start(first, QStringLiteral("zorvik"));
    QByteArray firstLog;
    ASSERT_TRUE(logs(first, firstLog, "running as the instance")) << firstLog.toStdString();
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);

    QProcess second;
    start(second, QStringLiteral("zorvik"));
    givesWay(second, "did not answer");

    // Continued, the first finds the request and comes to the front.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGCONT), 0);
    EXPECT_TRUE(logs(first, firstLog, "activation requested")) << firstLog.toStdString();
    QProcess third;
    start(third, QStringLiteral("zorvik"));
    givesWay(third, "asked the running instance");
    EXPECT_EQ(first.state(), QProcess::Running);

    // Killed, the first leaves its socket behind but not its lock: the next
    // start runs, and the one after it gives way to that one.
    first.kill();
    first.waitForFinished(5000);
    QProcess next;
    start(next, QStringLiteral("zorvik"));
    QByteArray nextLog;
    EXPECT_TRUE(logs(next, nextLog, "running as the instance")) << nextLog.toStdString();
    QProcess after;
    start(after, QStringLiteral("zorvik"));
    givesWay(after, "asked the running instance");
    EXPECT_EQ(next.state(), QProcess::Running);
    stop(next);
}

class TakenFolderTest : public SecondInstanceTest, public ::testing::WithParamInterface<TakenFolder> {};

void PrintTo(const TakenFolder& c, std::ostream* os) { *os << c.name; }

// What lies at the name, taken away again.
bool removePlanted(const QString& at)
{
    const QByteArray p = QFile::encodeName(at);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(p.constData()) == 0;
    ::chmod(p.constData(), 0700);
    return QDir(at).removeRecursively();
}

// Another user may put anything at the temporary folder's name before the
// first start and take it away after. The first copy's socket goes to the
// user's own cache folder; a later start makes a fresh folder at the name,
// finds no socket in it, and gives way all the same: the lock beside the
// database decides.
TEST_P(TakenFolderTest, AFolderTakenAndGivenBackDoesNotSplitTheGuard)
{
    NoRuntimeFolder env;
    const Environment withoutRuntime{QString(), env.tmp.path(), env.cache.path()};
    QTemporaryDir scratch;
    ASSERT_TRUE(GetParam().plant(env.shared(), scratch.path()));

    EXPECT_EQ(InstanceGuard::socketFolder(), env.own());
    EXPECT_TRUE(closedToOthers(env.own()));
    const QString ownSocket = InstanceGuard(db()).socketPath();

    QProcess first;
    start(first, QStringLiteral("zorvik"), withoutRuntime);
    QByteArray log;
    ASSERT_TRUE(logs(first, log, "running as the instance")) << log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(ownSocket));
    holdsTheDatabase(first);
    QProcess second;
    start(second, QStringLiteral("zorvik"), withoutRuntime);
    givesWay(second, "asked the running instance");

    ASSERT_TRUE(removePlanted(env.shared()));
    QProcess third;
    start(third, QStringLiteral("zorvik"), withoutRuntime);
    givesWay(third, "holds the lock and has no socket here");
    EXPECT_TRUE(closedToOthers(env.shared())); // the third start made it afresh
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_NE(holdsFile(first.processId(), db()), std::optional<bool>(false));
    stop(first);
}

INSTANTIATE_TEST_SUITE_P(Guard, TakenFolderTest, ::testing::ValuesIn(kTakenFolders), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += (name.empty() || c[-1] != ' ') ? *c : char(std::toupper(static_cast<unsigned char>(*c)));
    return name;
});

} // namespace
