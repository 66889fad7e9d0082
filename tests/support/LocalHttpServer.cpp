/*
 * Answers HTTP requests from the event loop of the thread that made the server, so that loop must
 * run for a request to be served. Each readyRead leads to serve(), which gathers bytes per socket
 * until head and body are complete, records the request and asks the handler. The answer is then
 * written at once, after a delay, or in chunks by a thread of its own. Those threads are kept in
 * streams_ and joined at destruction.
 */
#include "support/LocalHttpServer.h"

#include "support/Fixture.h"

#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace zorvik_test {

QList<QPair<QString, QString>> LocalHttpServer::Request::fields() const
{
    QList<QPair<QString, QString>> out;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // Plus signs turn into spaces before percent decoding, so an encoded plus survives:
        // "a%2Bb+c" becomes "a+b c".
        auto decode = [](QByteArray s) { return QUrl::fromPercentEncoding(s.replace('+', ' ')); };
        out << qMakePair(decode(pair.left(eq)), decode(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
    }
    return out;
}

QString LocalHttpServer::Request::field(const QString& name) const
{
    // The first of several fields with the same name wins; a missing one gives a null string.
    for (const auto& f : fields())
        if (f.first == name)
            return f.second;
    return QString();
}

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the system choose a free port. It is stored because url() must still work after
    // stop(), when the closed server no longer reports it.
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        }
    });
}

// Destroying a std::thread that is still joinable ends the process, so this waits for each stream
// to finish.
LocalHttpServer::~LocalHttpServer()
{
    for (std::thread& t : streams_)
        t.join();
}

QString LocalHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

// Closes the listening socket only; connections already accepted are still served.
void LocalHttpServer::stop() { server_.close(); }

QByteArray LocalHttpServer::page(const QString& name)
{
    QFile f(sourcePath(QStringLiteral("tests/catalogue/lookup/pages/") + name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    // A request may arrive in pieces. What came so far is kept as a property of its socket, and
    // each call parses it again from the start.
    QByteArray buffered = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        socket->setProperty("buffer", buffered);
        return;
    }
    Request r;
    const QList<QByteArray> lines = buffered.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without the header the length is 0 and the request is complete after its head. With headEnd
    // = 100 the body starts at byte 104, so a length of 20 needs 124 bytes in the buffer.
    const qsizetype length = r.headers.value("content-length").toLongLong();
    r.body = buffered.mid(headEnd + 4);
    if (r.body.size() < length) {
        socket->setProperty("buffer", buffered);
        return;
    }
    // Everything after the head went into the body, so a client must await the answer before it
    // sends its next request on this connection.
    socket->setProperty("buffer", QByteArray());
    // Recorded before the handler runs, so requests that never get an answer are listed too.
    requests << r;
    const Response answer = handler_ ? handler_(r) : Response{404, "text/plain", "no handler", {}, 0, false};
    if (answer.never)
        return;
    const bool chunked = answer.chunkedBytes > 0;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + (answer.status == 200 ? " OK" : " Error")
                     + (chunked ? QByteArray("\r\nTransfer-Encoding: chunked\r\n")
                                : "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n");
    if (!answer.contentType.isEmpty())
        out += "Content-Type: " + answer.contentType + "\r\n";
    for (const auto& h : answer.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    // A chunked answer ignores both body and delayMs.
    if (chunked) {
        streamChunks(socket, out, answer.chunkedBytes);
        return;
    }
    out += answer.body;
    // A delayed answer may outlive its socket; the guarded pointer is null by then and nothing is
    // written.
    QPointer<QTcpSocket> target(socket);
    auto send = [target, out] {
        if (target)
            target->write(out);
    };
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, this, send);
    else
        send();
}

void LocalHttpServer::streamChunks(QTcpSocket* socket, const QByteArray& head, qint64 bytes)
{
    // A thread of its own writes the answer on a copy of the connection, in
    // blocking writes of one chunk: the server never holds more than a chunk,
    // and the client's thread, not the server, decides how fast it goes.
    const int fd = ::dup(int(socket->socketDescriptor()));
    if (fd < 0)
        return;
    const timeval patience{30, 0}; // a client that stops reading ends it too
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    streams_.emplace_back([fd, head, bytes] {
        const auto send = [fd](const QByteArray& data) {
            // One call may take only part of the data, so the loop goes on from there.
            // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
            for (qsizetype sent = 0; sent < data.size();) {
                const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                sent += n;
            }
            return true;
        };
        constexpr qint64 kChunk = 64 * 1024;
        // Chunk sizes are written in hexadecimal, 65536 as "10000". For 150000 bytes the loop
        // sends two full chunks and then one of 18928, headed "49f0".
        const QByteArray chunk = QByteArray::number(kChunk, 16) + "\r\n" + QByteArray(kChunk, 'x') + "\r\n";
        bool open = send(head);
        for (qint64 left = bytes; open && left > 0; left -= kChunk)
            open = send(left >= kChunk ? chunk
                                       : QByteArray::number(left, 16) + "\r\n" + QByteArray(left, 'x') + "\r\n");
        // The empty chunk marks the end of the answer, so it follows only when all before it was
        // sent.
        if (open)
            send("0\r\n\r\n");
        ::close(fd);
    });
}

} // namespace zorvik_test
