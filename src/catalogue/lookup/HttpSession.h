#pragma once

// What the lookup and its HTTP module share. The module (zorvik_http, shipped
// beside the program) holds libcurl and the twenty-odd libraries under it, so
// that they load at the first lookup, never at start. Only Qt Core types and
// inline code cross this line: the module needs no symbol of the program.

#include <QByteArray>
#include <QList>

namespace zorvik {

struct HttpRequest {
    QByteArray url;
    QByteArray form; // encoded, posted as application/x-www-form-urlencoded
    QList<QByteArray> headers; // "Name: value"
    QByteArray userAgent;
    QByteArray referer;
    // The answer's bytes as they come off the socket, inflated when it is
    // compressed: one byte more ends the transfer.
    qint64 maxBody = 0;
    int timeoutMs = 0; // for the whole request
};

struct HttpAnswer {
    // Why the transfer ended, as the program words it to the operator.
    enum class End {
        Done,
        TooLarge, // the answer's bytes past maxBody
        Cancelled,
        TimedOut,
        HostNotFound,
        Refused,
        Unreachable,
        CannotConnect, // any other failure to connect
        Empty, // the server closed without a byte of answer
        Broken, // the connection broke off before the answer was whole
        HeadersTooLarge, // the answer's header lines past the bound
        Untrusted, // the server's certificate is not trusted
        SecureFailed, // the encrypted connection could not be made
        Undecodable, // a compressed answer that does not inflate, or stops short of its end
        LengthsDiffer, // two Content-Length values that do not agree
        NotHttp, // an answer that is not one of HTTP
        OutOfMemory,
        Failed,
    };
    End end = End::Failed;
    int status = 0;
    QByteArray contentType;
    QByteArray body; // empty unless Done
    QByteArray error; // the library's own words, for every end but Done
};

// One client: one cookie jar, one request at a time.
class HttpSession {
public:
    virtual ~HttpSession() = default;
    // Blocks until the answer is in or the transfer ended; a worker thread
    // calls it. It ends at once when cancel() was called since arm().
    virtual HttpAnswer post(const HttpRequest& request) = 0;
    // Called before the post is handed to the worker, so that a cancel that
    // comes before the worker starts is not lost.
    virtual void arm() = 0;
    // From any thread.
    virtual void cancel() = 0;
};

// The module's one entry point; bumped with any change to the classes above so
// that a stale module is refused rather than called wrongly.
#define ZORVIK_HTTP_ENTRY "zorvik_http_v3"
using HttpSessionEntry = HttpSession* (*)();

} // namespace zorvik
