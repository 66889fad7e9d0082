#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace zorvik {

// The guard name of a program file: its name without folder, cut at the
// first ".", the first character kept and the rest lower-cased ("ZORVIK.EXE"
// gives "Zorvik"). A renamed program file gets a guard of its own.
QString guardNameFromFileName(const QString& fileName);

// One running instance per guard name and user. The first instance listens on
// a local socket named after the guard; a later start connects, asks it to
// come to the front and ends. A socket left behind by a crashed instance
// answers nobody and is replaced.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(const QString& guardName, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // True when this process is now the running instance. False when another
    // one runs; it has been asked to come to the front.
    bool acquire();

    QString socketPath() const;
    // The folder of the sockets: the user's runtime folder.
    static QString socketFolder();

signals:
    // A later start asked this instance to show itself.
    void activationRequested();

private:
    bool askRunningInstance();

    QString name_;
    QLocalServer* server_ = nullptr;
};

} // namespace zorvik
