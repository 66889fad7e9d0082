#include "app/InstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <sys/stat.h>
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
    if (server_)
        server_->close(); // removes the socket file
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
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kGreeting);
    socket.waitForBytesWritten(1000);
    // Only a listener that answers as this program does is the running copy.
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < 64
           && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(kAnswerWaitMs)))
        reply += socket.read(64 - reply.size());
    socket.disconnectFromServer();
    if (reply != kAnswer) {
        qCWarning(lcInstance) << "a listener that is not this program sits at" << path;
        return false;
    }
    qCInfo(lcInstance) << "asked the running instance" << name_ << "to come to the front";
    return true;
}

bool InstanceGuard::acquire()
{
    if (server_)
        return true;
    const QString path = socketPath();
    if (path.isEmpty())
        return true; // run unguarded rather than not at all
    // Two starts at the same moment must not both find the socket dead and
    // both listen: the test and the take-over run under a short lock.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        qCWarning(lcInstance) << "instance lock not taken:" << lock.error();

    if (askRunningInstance(path))
        return false;

    // Nobody answers: any socket file there is left over from a crash.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        qCWarning(lcInstance) << "cannot listen on" << path << server->errorString();
        delete server;
        return true; // run unguarded rather than not at all
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            auto answer = [this, s] {
                if (!s->canReadLine())
                    return;
                if (s->readLine(64) != kGreeting) {
                    s->abort();
                    return;
                }
                s->write(kAnswer);
                s->flush();
                qCInfo(lcInstance) << "activation requested by a second start";
                emit activationRequested();
            };
            connect(s, &QLocalSocket::readyRead, this, answer);
            answer(); // the greeting may have come with the connection
        }
    });
    return true;
}

} // namespace zorvik
