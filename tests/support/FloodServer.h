#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zorvik_test {

// The hostile catalogue service of tests/catalogue/lookup/flood_server.py, in
// a process of its own: it writes as fast as the socket takes the bytes,
// however slowly this process reads, and fails in the ways its paths name.
// It ends when this process closes its input, or after `lifeSeconds`.
class FloodServer {
public:
    explicit FloodServer(int lifeSeconds = 60)
    {
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments({QStringLiteral(ZORVIK_SOURCE_DIR "/tests/catalogue/lookup/flood_server.py"),
                               QString::number(lifeSeconds)});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        // The plain port, the port over TLS, a port where nothing listens.
        for (int* port : {&port_, &securePort_, &closedPort_}) {
            while (!process_.canReadLine() && process_.waitForReadyRead(30000)) {
            }
            *port = process_.readLine().trimmed().toInt();
        }
    }
    ~FloodServer()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    bool listening() const { return port_ > 0 && securePort_ > 0 && closedPort_ > 0; }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path)); }
    QString secureUrl(const char* path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(securePort_).arg(QLatin1String(path));
    }
    QString closedUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(closedPort_); }

private:
    QProcess process_;
    int port_ = 0;
    int securePort_ = 0;
    int closedPort_ = 0;
};

} // namespace zorvik_test
