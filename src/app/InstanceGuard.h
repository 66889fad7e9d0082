#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace zorvik {

// The guard name of a program file: its name without folder, cut at the
// first ".", the first character kept and the rest lower-cased ("ZORVIK.EXE"
// gives "Zorvik"). A renamed program file gets a guard of its own.
QString guardNameFromFileName(const QString& fileName);

// One running instance per guard name and user. What decides is a lock on a
// file in a folder only this user can enter, held by the running copy for its
// whole life and dropped by the system when the process ends, however it
// ends: a copy whose interface thread is busy keeps its place, and one that
// was killed leaves nothing that blocks the next start. A later start finds
// the lock taken, asks the running copy over a local socket to come to the
// front, waits a bounded time for its answer and ends without opening
// anything. Only the holder of the lock makes the socket and removes it, and
// only the one it made. Plain local sockets watched by the event loop: the
// start loads no network library and writes nothing to the disk.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(const QString& guardName, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // True when this process is now the running instance (or runs unguarded
    // because no private folder or no lock is to be had). False when another
    // one holds the lock; it has been asked to come to the front.
    bool acquire();

    // Empty when there is no private folder: the program then runs unguarded.
    QString socketPath() const;
    // The folder of the lock and the socket: the user's runtime folder, or
    // without one a folder of this user in the temporary folder, or where
    // someone else took that name first, a folder in the user's own cache
    // folder. Each must belong to this user and be closed to others (mode
    // 700); empty when none is.
    static QString socketFolder();

    // How long a second start waits for the running copy's answer.
    static constexpr int kAnswerWaitMs = 3000;

signals:
    // A later start asked this instance to show itself.
    void activationRequested();

private:
    bool waitForRunningCopy(const QString& path, int lockFd);
    void listenAt(const QString& path);
    void acceptWaiting();

    QString name_;
    int lockFd_ = -1;
    QString listenPath_;
    int listenFd_ = -1;
    // The socket file this copy made, told from any other at its path.
    quint64 listenDevice_ = 0;
    quint64 listenInode_ = 0;
    QSocketNotifier* listening_ = nullptr;
};

} // namespace zorvik
