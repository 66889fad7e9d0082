#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace zorvik {

// One running copy per database file, whoever starts it and from whatever
// environment. What decides is a lock (flock) on a file beside the database
// in the program folder, taken before the database is opened and held by the
// running copy for its whole life; the system drops it when the process
// ends, however it ends: a copy whose interface thread is busy keeps its
// place, and one that was killed leaves nothing that blocks the next start.
// The lock file is never the database itself, which a restore replaces by a
// rename. A later start finds the lock taken, asks the running copy over a
// local socket to come to the front, waits a bounded time for its answer and
// ends without opening anything. The socket only brings a copy to the front:
// it lies in a private folder of the user, chosen from the environment, and a
// start that finds no socket there gives way all the same. Only the holder of
// the lock makes the socket and removes it, and only the one it made.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(const QString& databaseFile, QObject* parent = nullptr);
    ~InstanceGuard() override;

    enum class Start {
        Running,  // this process now holds the lock
        GaveWay,  // another one holds it and was asked to come to the front
        NoLock,   // no lock is to be had in the program folder: do not run
    };
    // With NoLock, *reason says why, in a sentence for the user.
    Start acquire(QString* reason = nullptr);

    // The file beside the database whose lock decides.
    static QString lockFileOf(const QString& databaseFile);
    // Where the running copy listens; empty when there is no private folder.
    QString socketPath() const;
    // The folder of the socket: the user's runtime folder, or without one a
    // folder of this user in the temporary folder, or where someone else took
    // that name first, a folder in the user's own cache folder. Each must
    // belong to this user and be closed to others (mode 700); empty when none
    // is.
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

    QString database_;
    int lockFd_ = -1;
    QString listenPath_;
    int listenFd_ = -1;
    // The socket file this copy made, told from any other at its path.
    quint64 listenDevice_ = 0;
    quint64 listenInode_ = 0;
    QSocketNotifier* listening_ = nullptr;
};

} // namespace zorvik
