#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace zorvik {

// The guard name of a program file: its name without folder, cut at the
// first ".", the first character kept and the rest lower-cased ("ZORVIK.EXE"
// gives "Zorvik"). A renamed program file gets a guard of its own.
QString guardNameFromFileName(const QString& fileName);

// One running instance per guard name and user. The first instance listens on
// a local socket named after the guard, in a folder only this user can enter;
// a later start connects, greets it, and when it answers as this program does
// asks it to come to the front and ends. A socket left behind by a crashed
// instance, or a listener that does not answer so, is replaced. Plain local
// sockets watched by the event loop: the start loads no network library.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(const QString& guardName, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // True when this process is now the running instance. False when another
    // one runs; it has been asked to come to the front.
    bool acquire();

    // Empty when there is no private folder: the program then runs unguarded.
    QString socketPath() const;
    // The folder of the sockets: the user's runtime folder, or without one a
    // folder of this user in the temporary folder; it must belong to this
    // user and be closed to others (mode 700), else it is empty.
    static QString socketFolder();

    // How long a second start waits for the running copy's answer.
    static constexpr int kAnswerWaitMs = 3000;

signals:
    // A later start asked this instance to show itself.
    void activationRequested();

private:
    bool askRunningInstance(const QString& path);

    void acceptWaiting();

    QString name_;
    QString listenPath_;
    int listenFd_ = -1;
    QSocketNotifier* listening_ = nullptr;
};

} // namespace zorvik
