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
#include <cstring>
#include <functional>
#include <sys/socket.h>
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

// Without a session runtime folder the sockets go to a private folder of this
// user; one that others can enter is refused and the program runs unguarded.
TEST_F(GuardTest, TheFolderWithoutARuntimeFolderMustBePrivate)
{
    qunsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir tmp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString folder = QDir::tempPath() + QStringLiteral("/zorvik-runtime-%1").arg(::getuid());
    ASSERT_TRUE(folder.startsWith(tmp.path()));
    EXPECT_EQ(InstanceGuard::socketFolder(), folder);
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther
                                                 | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
              QFileDevice::Permissions());

    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther);
    EXPECT_EQ(InstanceGuard::socketFolder(), QString());
    InstanceGuard guard(QStringLiteral("ZorvikOpen"));
    EXPECT_EQ(guard.socketPath(), QString());
    EXPECT_TRUE(guard.acquire());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A runtime folder others can enter is refused the same way.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    EXPECT_EQ(InstanceGuard::socketFolder(), QString());
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
}

// Two real program processes against a temporary program folder.
class SecondInstanceTest : public GuardTest {
protected:
    QString program(const QString& name)
    {
        const QString built = QStringLiteral(ZORVIK_BINARY_DIR "/zorvik/zorvik");
        const QString copy = QDir(folder_.path()).filePath(name);
        if (!QFileInfo::exists(copy))
            QFile::copy(built, copy);
        return copy;
    }
    void start(QProcess& p, const QString& name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zorvik.instance.info=true"));
        p.setProcessEnvironment(env);
        p.start(program(name), {});
        ASSERT_TRUE(p.waitForStarted(120000));
    }
    bool listening(const QString& guard)
    {
        return waitFor([&] { return QFileInfo::exists(QDir(dir_.path()).filePath(guard)); });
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
    if (!QFileInfo::exists(QStringLiteral(ZORVIK_BINARY_DIR "/zorvik/zorvik")))
        GTEST_SKIP() << "the program is not built";
    zorvik_test::makeInstallation(folder_.path());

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

} // namespace
