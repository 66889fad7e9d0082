#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <thread>
#include <vector>

namespace zorvik_test {

// A small HTTP server on 127.0.0.1 (a free port) for the lookup tests: it
// records every request and answers each by the handler.
class LocalHttpServer : public QObject {
public:
    struct Request {
        QByteArray method, path;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        // The form fields in the order sent, decoded.
        QList<QPair<QString, QString>> fields() const;
        QString field(const QString& name) const;
    };
    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;       // answer after this long
        bool never = false;    // keep the connection open without an answer
        // Instead of the body: this many bytes of 'x', sent chunked as the
        // client takes them, never held whole.
        qint64 chunkedBytes = 0;
    };
    using Handler = std::function<Response(const Request&)>;

    LocalHttpServer();
    ~LocalHttpServer() override;

    void setHandler(Handler h) { handler_ = std::move(h); }
    // "http://127.0.0.1:<port>" + path
    QString url(const QString& path) const;
    // Stops listening: later requests are refused.
    void stop();

    QList<Request> requests;

    // A page of the test tree (tests/catalogue/lookup/pages).
    static QByteArray page(const QString& name);

private:
    void serve(QTcpSocket* socket);
    void streamChunks(QTcpSocket* socket, const QByteArray& head, qint64 bytes);

    QTcpServer server_;
    quint16 port_ = 0;
    Handler handler_;
    std::vector<std::thread> streams_;
};

} // namespace zorvik_test
