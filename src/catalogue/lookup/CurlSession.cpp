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
};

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
        curl_slist_free_all(headers);
        a.error = errors[0] ? QByteArray(errors) : QByteArray(curl_easy_strerror(code));
        if (a.end == HttpAnswer::End::Cancelled)
            return a;
        if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            a.end = HttpAnswer::End::TooLarge;
        else if (code == CURLE_OK) {
            a.end = HttpAnswer::End::Done;
            a.body = std::move(sink.body);
        } else if (code == CURLE_OPERATION_TIMEDOUT)
            a.end = HttpAnswer::End::TimedOut;
        else if (code == CURLE_COULDNT_RESOLVE_HOST)
            a.end = HttpAnswer::End::HostNotFound;
        else if (code == CURLE_COULDNT_CONNECT && osErrno == ECONNREFUSED)
            a.end = HttpAnswer::End::Refused;
        else if (code == CURLE_COULDNT_CONNECT && (osErrno == ENETUNREACH || osErrno == EHOSTUNREACH))
            a.end = HttpAnswer::End::Unreachable;
        else if (code == CURLE_BAD_CONTENT_ENCODING)
            a.end = HttpAnswer::End::Undecodable;
        else
            a.end = HttpAnswer::End::Failed;
        return a;
    }

private:
    CURL* easy_;
    CURLM* multi_;
    std::atomic<bool> cancelled_{false};
};

} // namespace

} // namespace zorvik

extern "C" Q_DECL_EXPORT zorvik::HttpSession* zorvik_http_v1()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return new zorvik::CurlSession;
}
