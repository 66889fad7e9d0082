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

QString InstanceGuard::socketFolder()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!dir.isEmpty())
            return dir;
    }
    // No session runtime folder: a private folder of this user in /tmp.
    const QString dir = QDir::tempPath() + QStringLiteral("/zorvik-runtime-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(dir);
    ::mkdir(path.constData(), 0700);
    // A folder someone else made there must not take our socket.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0)
        return QDir::tempPath();
    return dir;
}

QString InstanceGuard::socketPath() const { return QDir(socketFolder()).filePath(name_); }

bool InstanceGuard::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(1000))
        return false;
    socket.write("activate\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    qCInfo(lcInstance) << "asked the running instance" << name_ << "to come to the front";
    return true;
}

bool InstanceGuard::acquire()
{
    if (server_)
        return true;
    // Two starts at the same moment must not both find the socket dead and
    // both listen: the test and the take-over run under a short lock.
    QLockFile lock(socketPath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        qCWarning(lcInstance) << "instance lock not taken:" << lock.error();

    if (askRunningInstance())
        return false;

    // Nobody answers: any socket file there is left over from a crash.
    QLocalServer::removeServer(socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        qCWarning(lcInstance) << "cannot listen on" << socketPath() << server->errorString();
        delete server;
        return true; // run unguarded rather than not at all
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            qCInfo(lcInstance) << "activation requested by a second start";
            emit activationRequested();
        }
    });
    return true;
}

} // namespace zorvik
