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
#include <memory>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace zorvik;

namespace {

TEST(GuardName, FromTheProgramFileName)
{
    const struct {
        const char* file;
        const char* guard;
    } cases[] = {
        {"zorvik", "zorvik"},
        {"zorvik.exe", "zorvik"},
        {"ZORVIK.EXE", "Zorvik"},
        {"Zorvik", "Zorvik"},
        {"zORVIK", "zorvik"},
        {"Zorvik.Backup.exe", "Zorvik"},
        {"/opt/library/ZorVik.bin", "Zorvik"},
        {"zorvik2", "zorvik2"},
        {"图书管理.exe", "图书管理"},
        {".zorvik", ".zorvik"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guardNameFromFileName(QString::fromUtf8(c.file)), QString::fromUtf8(c.guard)) << c.file;
}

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

// Sockets go to a runtime folder of the test's own.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved_); }
    QTemporaryDir dir_;
    QByteArray saved_;
};

// A running copy answers from its own event loop, as the program's does.
class RunningCopy {
public:
    explicit RunningCopy(const QString& name)
    {
        thread_.start();
        guard_ = new InstanceGuard(name);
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
        QMetaObject::invokeMethod(guard_, [&] { ok = guard_->acquire(); }, Qt::BlockingQueuedConnection);
        return ok;
    }
    QString socketPath() const { return guard_->socketPath(); }
    std::atomic<int> asked{0};

private:
    QThread thread_;
    InstanceGuard* guard_ = nullptr;
};

TEST_F(GuardTest, ASecondStartAsksTheFirstAndGivesWay)
{
    RunningCopy first(QStringLiteral("Zorvik"));
    ASSERT_TRUE(first.acquire());
    EXPECT_EQ(QFileInfo(first.socketPath()).absolutePath(), QFileInfo(dir_.path()).absoluteFilePath());

    InstanceGuard second(QStringLiteral("Zorvik"));
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(waitFor([&] { return first.asked == 1; }));

    // A renamed program file has a guard of its own.
    InstanceGuard renamed(QStringLiteral("Zorvik2"));
    EXPECT_TRUE(renamed.acquire());
}

TEST_F(GuardTest, TheGuardIsFreeAgainAfterTheFirstEnds)
{
    {
        InstanceGuard first(QStringLiteral("Zorvik"));
        ASSERT_TRUE(first.acquire());
    }
    InstanceGuard next(QStringLiteral("Zorvik"));
    EXPECT_TRUE(next.acquire());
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
        RunningCopy guard(QStringLiteral("Zorvik"));
        PlantedSocket planted(guard.socketPath(), kind);
        ASSERT_TRUE(planted.ok) << kind;
        ASSERT_TRUE(QFileInfo::exists(guard.socketPath()));

        EXPECT_TRUE(guard.acquire()) << kind;
        InstanceGuard second(QStringLiteral("Zorvik"));
        EXPECT_FALSE(second.acquire()) << kind; // the new owner answers
    }
}

// A copy removes the socket it made when it ends, and only that one: what
// lies at the path by then is someone else's.
TEST_F(GuardTest, ACopyRemovesOnlyItsOwnSocket)
{
    QString path;
    {
        InstanceGuard first(QStringLiteral("Zorvik"));
        ASSERT_TRUE(first.acquire());
        path = first.socketPath();
        ASSERT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    auto first = std::make_unique<InstanceGuard>(QStringLiteral("Zorvik"));
    ASSERT_TRUE(first->acquire());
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

// Two real program processes against a temporary program folder.
class SecondInstanceTest : public GuardTest {
protected:
    void SetUp() override
    {
        GuardTest::SetUp();
        if (!QFileInfo::exists(QStringLiteral(ZORVIK_BINARY_DIR "/zorvik/zorvik")))
            GTEST_SKIP() << "the program is not built";
        zorvik_test::makeInstallation(folder_.path());
    }
    QString program(const QString& name)
    {
        const QString built = QStringLiteral(ZORVIK_BINARY_DIR "/zorvik/zorvik");
        const QString copy = QDir(folder_.path()).filePath(name);
        if (!QFileInfo::exists(copy))
            QFile::copy(built, copy);
        return copy;
    }
    void start(QProcess& p, const QString& name, bool sessionRuntime = true)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (sessionRuntime)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        else // as the test's own environment has it now
            for (const char* n : {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"})
                qEnvironmentVariableIsSet(n) ? env.insert(QLatin1String(n), qEnvironmentVariable(n))
                                             : env.remove(QLatin1String(n));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zorvik.instance.info=true"));
        p.setProcessEnvironment(env);
        p.start(program(name), {});
        ASSERT_TRUE(p.waitForStarted(120000));
    }
    bool listening(const QString& guard)
    {
        return waitFor([&] { return QFileInfo::exists(QDir(dir_.path()).filePath(guard)); });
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
    static void stop(QProcess& p)
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    QTemporaryDir folder_;
};

TEST_F(SecondInstanceTest, RaisesTheFirstAndEnds)
{

    QProcess first;
    start(first, QStringLiteral("zorvik"));
    ASSERT_TRUE(listening(QStringLiteral("zorvik"))) << first.readAllStandardError().toStdString();

    QProcess second;
    start(second, QStringLiteral("zorvik"));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    QByteArray log;
    EXPECT_TRUE(waitFor([&] {
        log += first.readAllStandardError();
        return log.contains("activation requested");
    })) << log.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // A renamed program file starts beside the first.
    QProcess renamed;
    start(renamed, QStringLiteral("Zorvik2"));
    EXPECT_TRUE(listening(QStringLiteral("Zorvik2")));
    EXPECT_FALSE(renamed.waitForFinished(1000));
    stop(renamed);

    // A crashed first instance leaves its socket behind; the next start takes over.
    first.kill();
    first.waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(QDir(dir_.path()).filePath(QStringLiteral("zorvik"))));
    QProcess next;
    start(next, QStringLiteral("zorvik"));
    EXPECT_FALSE(next.waitForFinished(2000));
    QProcess after;
    start(after, QStringLiteral("zorvik"));
    EXPECT_TRUE(after.waitForFinished(120000)); // the new first answers it
    EXPECT_EQ(after.exitCode(), 0);
    stop(next);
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

// Anything at the temporary folder's name that is not a private folder of
// this user sends the guard to the user's own cache folder, where it holds.
TEST_P(TakenFolderTest, TheGuardMovesToAPrivateFolderAndHolds)
{
    NoRuntimeFolder env;
    QTemporaryDir scratch;
    ASSERT_TRUE(GetParam().plant(env.shared(), scratch.path()));

    EXPECT_EQ(InstanceGuard::socketFolder(), env.own());
    EXPECT_TRUE(closedToOthers(env.own()));

    QProcess first;
    start(first, QStringLiteral("zorvik"), false);
    QByteArray log;
    ASSERT_TRUE(logs(first, log, "running as the instance")) << log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(env.own() + QStringLiteral("/zorvik")));
    QProcess second;
    start(second, QStringLiteral("zorvik"), false);
    givesWay(second, "asked the running instance");
    EXPECT_EQ(first.state(), QProcess::Running);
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
