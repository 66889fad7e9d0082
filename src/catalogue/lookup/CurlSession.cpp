// The HTTP client of the lookup, over libcurl, in a module of its own (see
// HttpSession.h). Every byte of an answer passes the write callback as it
// comes off the socket, after inflating, so the bound holds for chunked,
// close-delimited and compressed answers alike: nothing is buffered on our
// behalf before we count it.

#include "catalogue/lookup/HttpSession.h"

#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <curl/curl.h>
#include <mutex>

namespace zorvik {

namespace {

struct Sink {
    QByteArray body;
    qint64 max = 0;
    bool tooLarge = false;
    qint64 headerBytes = 0;
    bool headersDone = false;
    bool headersTooLarge = false;
};

// Far more than any catalogue page's header lines, and below the library's
// own bound on them, so that too many of them end here, under our name.
constexpr qint64 kMaxHeaders = 64 * 1024;

size_t take(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (qint64(n) > sink->max - sink->body.size()) {
        sink->tooLarge = true;
        sink->body = QByteArray();
        return 0; // anything but n ends the transfer
    }
    sink->body.append(data, qsizetype(n));
    return n;
}

// Each whole header line of the answer (and of any interim answer before it).
size_t takeHeader(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    const QByteArrayView line(data, qsizetype(n));
    if (line.startsWith("HTTP/"))
        sink->headersDone = false;
    sink->headerBytes += qint64(n);
    if (sink->headerBytes > kMaxHeaders) {
        sink->headersTooLarge = true;
        return 0;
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
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, ""); // every coding the library inflates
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
        if (code == CURLE_OK && !sink.tooLarge) {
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

extern "C" Q_DECL_EXPORT zorvik::HttpSession* zorvik_http_v2()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return new zorvik::CurlSession;
}
