// The HTTP client of the lookup, over libcurl, in a module of its own (see
// HttpSession.h). Every byte of an answer passes the write callback as it
// comes off the socket and is inflated there, so the bound holds for chunked,
// close-delimited and compressed answers alike: nothing is buffered on our
// behalf before we count it. The inflating is ours rather than the library's
// because the library takes a compressed page that breaks off for a whole
// one, and a page cut in half must not pass for a short page.

#include "catalogue/lookup/HttpSession.h"

#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <zlib.h>

namespace zorvik {

namespace {

// Undoes the answer's Content-Encoding as the bytes come.
class Inflater {
public:
    Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater()
    {
        if (started_)
            inflateEnd(&z_);
    }
    // False when the bytes are not of the coding. `out` takes each piece and
    // answers false to stop.
    template <typename Out>
    bool feed(const char* data, size_t size, Out out)
    {
        if (!started_) {
            // Gzip or zlib, told apart by their headers: "deflate" is sent both ways.
            if (inflateInit2(&z_, 15 + 32) != Z_OK)
                return false;
            started_ = true;
        }
        if (ended_)
            return true; // what follows a whole stream carries nothing of the page
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = uInt(size);
        // On while input is left, or while a full piece may leave output
        // inside zlib: the last bytes of a page may inflate to many pieces.
        do {
            char piece[16 * 1024];
            z_.next_out = reinterpret_cast<Bytef*>(piece);
            z_.avail_out = sizeof piece;
            const int r = inflate(&z_, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
                return false;
            const size_t made = sizeof piece - z_.avail_out;
            if (made > 0 && !out(piece, made))
                return true; // the caller stopped: its own reason ends the transfer
            if (r == Z_STREAM_END) {
                ended_ = true;
                return true;
            }
            if (r == Z_BUF_ERROR)
                return true; // nothing more without more input
        } while (z_.avail_in > 0 || z_.avail_out == 0);
        return true;
    }
    bool ended() const { return ended_; }

private:
    z_stream z_{};
    bool started_ = false;
    bool ended_ = false;
};

enum class Coding { Identity, Compressed, Unknown };

struct Sink {
    QByteArray body;
    qint64 max = 0;
    bool tooLarge = false;
    qint64 headerBytes = 0;
    bool headersDone = false;
    bool headersTooLarge = false;
    // Of the answer whose headers came last (an interim answer's are forgotten).
    Coding coding = Coding::Identity;
    QByteArray length; // the first Content-Length value
    bool lengthsDiffer = false;
    bool undecodable = false;
    std::unique_ptr<Inflater> inflater;
    // Packed bytes as they came: what follows the end of a packed page is
    // thrown away unread, so it is bounded here, not by the page.
    qint64 packed = 0;
};

// A Content-Length header's values: one, or a list that must agree.
bool addLength(Sink& sink, const QByteArray& value)
{
    for (const QByteArray& part : value.split(',')) {
        const QByteArray v = part.trimmed();
        if (sink.length.isEmpty())
            sink.length = v;
        else if (v != sink.length)
            return false;
    }
    return true;
}

Coding codingOf(const QByteArray& value)
{
    const QByteArray v = value.trimmed().toLower();
    if (v.isEmpty() || v == "identity")
        return Coding::Identity;
    if (v == "gzip" || v == "x-gzip" || v == "deflate")
        return Coding::Compressed;
    return Coding::Unknown;
}

// Far more than any catalogue page's header lines, and below the library's
// own bound on them, so that too many of them end here, under our name.
constexpr qint64 kMaxHeaders = 64 * 1024;

bool keep(Sink& sink, const char* data, size_t n)
{
    if (qint64(n) > sink.max - sink.body.size()) {
        sink.tooLarge = true;
        sink.body = QByteArray();
        return false;
    }
    sink.body.append(data, qsizetype(n));
    return true;
}

size_t take(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    switch (sink->coding) {
    case Coding::Identity:
        break;
    case Coding::Unknown:
        sink->undecodable = true;
        return 0; // anything but n ends the transfer
    case Coding::Compressed:
        // A packed page is smaller than the page: the bound of the page
        // holds for the bytes that carry it.
        sink->packed += qint64(n);
        if (sink->packed > sink->max) {
            sink->tooLarge = true;
            sink->body = QByteArray();
            return 0;
        }
        if (!sink->inflater)
            sink->inflater = std::make_unique<Inflater>();
        if (!sink->inflater->feed(data, n, [sink](const char* piece, size_t made) { return keep(*sink, piece, made); }))
            sink->undecodable = true;
        return sink->tooLarge || sink->undecodable ? 0 : n;
    }
    return keep(*sink, data, n) ? n : 0;
}

// Each whole header line of the answer (and of any interim answer before it).
size_t takeHeader(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    const QByteArrayView line(data, qsizetype(n));
    if (line.startsWith("HTTP/")) {
        sink->headersDone = false;
        sink->coding = Coding::Identity;
        sink->length.clear();
    }
    sink->headerBytes += qint64(n);
    if (sink->headerBytes > kMaxHeaders) {
        sink->headersTooLarge = true;
        return 0;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
        // Two lengths that differ leave the answer's end unknown: the page is
        // refused rather than cut at either, and the connection with it.
        if (name == "content-length" && !addLength(*sink, value)) {
            sink->lengthsDiffer = true;
            return 0;
        }
        if (name == "content-encoding")
            sink->coding = codingOf(value);
    }
    if (line.trimmed().isEmpty())
        sink->headersDone = true;
    return n;
}

using End = HttpAnswer::End;

// How a transfer that did not end well is put to the operator, by the
// library's code; a code not listed is a failure of its own words.
const struct {
    CURLcode code;
    End end;
} kEnds[] = {
    {CURLE_OPERATION_TIMEDOUT, End::TimedOut},
    {CURLE_COULDNT_RESOLVE_HOST, End::HostNotFound},
    {CURLE_COULDNT_RESOLVE_PROXY, End::HostNotFound},
    {CURLE_COULDNT_CONNECT, End::CannotConnect},
    {CURLE_GOT_NOTHING, End::Empty},
    {CURLE_RECV_ERROR, End::Broken},
    {CURLE_SEND_ERROR, End::Broken},
    {CURLE_PARTIAL_FILE, End::Broken},
    {CURLE_PEER_FAILED_VERIFICATION, End::Untrusted},
    {CURLE_SSL_ISSUER_ERROR, End::Untrusted},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, End::Untrusted},
    {CURLE_SSL_INVALIDCERTSTATUS, End::Untrusted},
    {CURLE_SSL_CONNECT_ERROR, End::SecureFailed},
    {CURLE_SSL_CERTPROBLEM, End::SecureFailed},
    {CURLE_SSL_CIPHER, End::SecureFailed},
    {CURLE_SSL_CACERT_BADFILE, End::SecureFailed},
    {CURLE_SSL_CRL_BADFILE, End::SecureFailed},
    {CURLE_SSL_ENGINE_INITFAILED, End::SecureFailed},
    {CURLE_SSL_SHUTDOWN_FAILED, End::SecureFailed},
    {CURLE_SSL_CLIENTCERT, End::SecureFailed},
    {CURLE_BAD_CONTENT_ENCODING, End::Undecodable},
    {CURLE_WEIRD_SERVER_REPLY, End::NotHttp},
    {CURLE_UNSUPPORTED_PROTOCOL, End::NotHttp},
    {CURLE_HTTP2, End::NotHttp},
    {CURLE_HTTP2_STREAM, End::NotHttp},
    {CURLE_HTTP3, End::NotHttp},
    {CURLE_FILESIZE_EXCEEDED, End::TooLarge},
    {CURLE_OUT_OF_MEMORY, End::OutOfMemory},
};

End endOf(CURLcode code, long osErrno, const Sink& sink)
{
    if (sink.tooLarge)
        return End::TooLarge;
    if (sink.headersTooLarge)
        return End::HeadersTooLarge;
    if (sink.lengthsDiffer)
        return End::LengthsDiffer;
    if (sink.undecodable)
        return End::Undecodable;
    // The library stops a header line past its own bound with the words "Out
    // of memory" while no memory ran short: before the headers are whole,
    // that is their size.
    if (!sink.headersDone && code == CURLE_OUT_OF_MEMORY)
        return End::HeadersTooLarge;
    if (code == CURLE_COULDNT_CONNECT && osErrno == ECONNREFUSED)
        return End::Refused;
    if (code == CURLE_COULDNT_CONNECT && (osErrno == ENETUNREACH || osErrno == EHOSTUNREACH))
        return End::Unreachable;
    for (const auto& e : kEnds)
        if (e.code == code)
            return e.end;
    return End::Failed;
}

class CurlSession : public HttpSession {
public:
    CurlSession() : easy_(curl_easy_init()), multi_(curl_multi_init())
    {
        if (!easy_)
            return;
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, ""); // cookies kept in this handle only
        // Inflated by take(): the library passes the bytes as they came.
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        // A connection is never kept for the next request: after an answer
        // that sent more than it declared, the surplus would be read as the
        // start of the next answer. A lookup makes at most four requests.
        curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L); // a redirect is an answer the lookup refuses
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, take);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, takeHeader);
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    }
    ~CurlSession() override
    {
        if (multi_)
            curl_multi_cleanup(multi_);
        if (easy_)
            curl_easy_cleanup(easy_);
    }

    void arm() override { cancelled_ = false; }

    void cancel() override
    {
        cancelled_ = true;
        if (multi_)
            curl_multi_wakeup(multi_);
    }

    HttpAnswer post(const HttpRequest& r) override
    {
        HttpAnswer a;
        if (!easy_ || !multi_) {
            a.error = "libcurl could not start";
            return a;
        }
        Sink sink;
        sink.max = r.maxBody;
        char errors[CURL_ERROR_SIZE] = {};
        curl_slist* headers = nullptr;
        for (const QByteArray& h : r.headers)
            headers = curl_slist_append(headers, h.constData());
        curl_easy_setopt(easy_, CURLOPT_URL, r.url.constData());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.form.size()));
        curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, r.form.constData());
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, r.userAgent.constData());
        curl_easy_setopt(easy_, CURLOPT_REFERER, r.referer.constData());
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, long(r.timeoutMs));
        // A declared length past the bound is refused before its bytes come.
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.maxBody));
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &sink);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errors);

        CURLcode code = CURLE_OK;
        curl_multi_add_handle(multi_, easy_);
        for (;;) {
            if (cancelled_) {
                a.end = HttpAnswer::End::Cancelled;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            if (!running) {
                int left = 0;
                while (CURLMsg* m = curl_multi_info_read(multi_, &left))
                    if (m->msg == CURLMSG_DONE && m->easy_handle == easy_)
                        code = m->data.result;
                break;
            }
            // Wakes for the socket, the library's own timers or cancel().
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        a.status = int(status);
        const char* type = nullptr;
        if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            a.contentType = type;
        long osErrno = 0;
        curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
        curl_multi_remove_handle(multi_, easy_);
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, nullptr);
        curl_slist_free_all(headers);
        a.error = errors[0] ? QByteArray(errors) : QByteArray(curl_easy_strerror(code));
        if (a.end == HttpAnswer::End::Cancelled)
            return a;
        // A compressed page that stops short of its end is damaged, however
        // well its transfer ended.
        if (code == CURLE_OK && sink.inflater && !sink.inflater->ended())
            sink.undecodable = true;
        if (code == CURLE_OK && !sink.tooLarge && !sink.undecodable) {
            a.end = End::Done;
            a.body = std::move(sink.body);
        } else
            a.end = endOf(code, osErrno, sink);
        return a;
    }

private:
    CURL* easy_;
    CURLM* multi_;
    std::atomic<bool> cancelled_{false};
};

} // namespace

} // namespace zorvik

extern "C" Q_DECL_EXPORT zorvik::HttpSession* zorvik_http_v3()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return new zorvik::CurlSession;
}
