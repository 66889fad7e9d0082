/*
 * Posts a form to a web service and turns the answer into lower-cased page text, or into a
 * LookupError worded for the operator. The transfer itself sits behind HttpSession, which is
 * created from a separately loaded module at the first post and kept for later ones. post() runs
 * it on a worker while the caller's events go on being handled, which is why running_ has to bar a
 * second post and why cancel() can reach the transfer. The way the transfer ended, the status and
 * the body are checked in that order before the text is decoded.
 */
#include "catalogue/lookup/LookupHttp.h"

#include "catalogue/lookup/HttpSession.h"
#include "catalogue/lookup/LookupText.h"
#include "catalogue/lookup/LookupWorker.h"
#include "shared/Environment.h"
#include "shared/ProgramModule.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

namespace zorvik {

namespace {

// Shared by all clients and read at each post, so a change applies from the next request on.
int g_timeoutMs = 30000;
QString g_modulePath;

// The cast cannot be checked, so the version in the entry's name is what ties the module to the
// classes used here. A null result is reported by post().
HttpSessionEntry httpEntry()
{
    const QString path = g_modulePath.isEmpty() ? shippedFile(QStringLiteral("zorvik_http.so")) : g_modulePath;
    return reinterpret_cast<HttpSessionEntry>(programModuleEntry(path, ZORVIK_HTTP_ENTRY));
}

using End = HttpAnswer::End;

// Each way a transfer ends short, in a sentence of ours. The library's own
// words follow it where they name a detail ours cannot (which certificate
// check, which layer broke) and are left out where they would mislead or
// only repeat it in English.
const struct {
    End end;
    // For a kind other than Other, lookupErrorMessage shows its own fixed message, and the
    // sentence below remains only as the error's text.
    LookupFailure kind;
    const char* sentence;
    bool libraryWords;
} kFailures[] = {
    {End::TooLarge, LookupFailure::Other, "服务器返回的数据超过 2 MB，已拒绝接收！", false},
    {End::Cancelled, LookupFailure::Other, "联网检索已取消！", false},
    {End::TimedOut, LookupFailure::TimedOut, "连接服务器超时", false},
    {End::HostNotFound, LookupFailure::HostNotFound, "找不到服务器", false},
    {End::Refused, LookupFailure::Refused, "服务器拒绝连接", false},
    {End::Unreachable, LookupFailure::Unreachable, "网络不通", false},
    {End::Empty, LookupFailure::NoData, "服务器没有回答就断开了连接", false},
    {End::CannotConnect, LookupFailure::Other, "无法连接到检索服务器，请检查网络和服务地址！", true},
    {End::Broken, LookupFailure::Other, "与检索服务器的连接中断，没有收到完整的回答，请稍候再试！", true},
    {End::HeadersTooLarge, LookupFailure::Other, "服务器返回的应答头过大，已拒绝接收！", false},
    {End::Untrusted, LookupFailure::Other, "检索服务器的安全证书不受信任，已停止连接！请检查服务地址是否正确。", true},
    {End::SecureFailed, LookupFailure::Other, "无法与检索服务器建立加密连接！", true},
    {End::Undecodable, LookupFailure::Other, "服务器返回的数据已损坏或无法解压，已拒绝接收！", false},
    {End::LengthsDiffer, LookupFailure::Other,
     "检索服务器的回答自相矛盾（声明了两个不同的数据长度），无法判断数据是否完整，已拒绝接收！", false},
    {End::NotHttp, LookupFailure::Other, "检索服务器的回答不是有效的网页，无法检索！", true},
    {End::OutOfMemory, LookupFailure::Other, "内存不足，无法接收检索服务器的回答！", false},
    {End::Failed, LookupFailure::Other, "联网检索出错！", true},
};

// An end that has no row in the table falls through to the general sentence.
LookupError failureOf(const HttpAnswer& answer)
{
    for (const auto& f : kFailures) {
        if (f.end != answer.end)
            continue;
        QString text = QString::fromUtf8(f.sentence);
        const QString words = QString::fromUtf8(answer.error).trimmed();
        // Blank library words add nothing, not even the prefix, so CannotConnect without a detail
        // reads as our sentence alone.
        if (f.libraryWords && !words.isEmpty())
            text += QStringLiteral("系统提示：") + words;
        return LookupError(f.kind, text);
    }
    return LookupError(LookupFailure::Other, QStringLiteral("联网检索出错！"));
}

} // namespace

// The base class gets the same text as UTF-8, so what() and text() agree.
LookupError::LookupError(LookupFailure kind, const QString& text)
    : std::runtime_error(text.toStdString()), kind_(kind), text_(text)
{
}

QString lookupErrorMessage(const LookupError& e)
{
    // There is no default label, so that a compiler can warn when a new kind is left out.
    switch (e.kind()) {
    case LookupFailure::HostNotFound:
        return QStringLiteral("本功能需要连接到互联网才能使用！请检查该电脑是否联网？");
    case LookupFailure::NoData:
        return QStringLiteral("请检查网络联机是否正常？");
    case LookupFailure::TimedOut:
        return QStringLiteral("连接服务器超时，请检查！");
    case LookupFailure::Refused:
        return QStringLiteral("服务器忙，请稍候再试！");
    case LookupFailure::Unreachable:
        return QStringLiteral("网络暂时不通，请检查！");
    case LookupFailure::Other:
        break;
    }
    return e.text();
}

void LookupHttp::setTimeout(int ms) { g_timeoutMs = ms; }
void LookupHttp::setModule(const QString& path) { g_modulePath = path; }
int LookupHttp::timeout() { return g_timeoutMs; }

QString LookupHttp::userAgent()
{
    return QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)");
}

QString LookupHttp::accept()
{
    return QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
}

LookupHttp::LookupHttp(QObject* parent) : LookupTransport(parent) {}

// A client can go while its transfer runs. The cancel ends that transfer, and the worker's own
// share of the session keeps the session alive until then.
LookupHttp::~LookupHttp() { cancel(); }

void LookupHttp::cancel()
{
    // A cancel with no request under way is dropped here and cannot spoil the next one. As
    // running_ is a plain bool, this belongs on the thread that posts.
    if (running_ && session_)
        session_->cancel();
}

// For text/html; charset=gbk the name is gbk and the body is not searched. A name the decoder does
// not know leads straight to UTF-8; the meta charset is not tried after a header name.
QString decodeAnswer(const QByteArray& body, const QByteArray& contentType)
{
    static const QRegularExpression headerCharset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9_.:-]+)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QByteArray name;
    if (const auto m = headerCharset.match(QString::fromLatin1(contentType)); m.hasMatch())
        name = m.captured(1).toLatin1();
    if (name.isEmpty()) {
        // Latin-1 maps each byte to one character, so the markup of an ASCII-compatible page can
        // be searched before its charset is known.
        const QString head = QString::fromLatin1(body.left(4096));
        static const QRegularExpression metaCharset(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
        if (const auto m = metaCharset.match(head); m.hasMatch())
            name = m.captured(1).toLatin1();
    }
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

QString LookupHttp::post(const QString& address, const FormFields& fields)
{
    // Events handled during the wait can lead back here on the same client, and a session takes
    // one request at a time.
    if (running_)
        throw LookupError(LookupFailure::Other, QStringLiteral("上一次检索尚未结束！"));
    const QUrl url(address);
    // QUrl gives the scheme in lower case, so an address written with HTTP in capitals passes too.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw LookupError(LookupFailure::Other, QStringLiteral("联网检索的服务地址“%1”无效，请检查安装设置！").arg(address));
    // Kept after the first request, so that cookies from one answer go with the next post. If the
    // module does not load, session_ stays empty and the next post tries again.
    if (!session_) {
        const HttpSessionEntry entry = httpEntry();
        if (!entry)
            throw LookupError(LookupFailure::Other,
                              QStringLiteral("联网检索所需的程序文件zorvik_http.so缺失或已损坏，无法检索！请重新安装本程序。"));
        session_.reset(entry());
    }
    QUrlQuery form;
    for (const auto& f : fields)
        form.addQueryItem(f.first, f.second);
    HttpRequest request;
    request.url = url.toEncoded();
    // The fully encoded query is plain ASCII, so Latin-1 loses nothing.
    request.form = form.query(QUrl::FullyEncoded).toLatin1();
    request.headers = {"Accept: " + accept().toLatin1()};
    request.userAgent = userAgent().toLatin1();
    request.referer = url.toEncoded();
    request.maxBody = kMaxAnswer;
    request.timeoutMs = g_timeoutMs;

    // Running from here: a cancel pressed while the window takes its pending
    // events ends the request before it is sent.
    running_ = true;
    // Has to precede the handling of events: the session's post honours a cancel made since arm(),
    // and cancel() in turn passes one on only once running_ is set.
    session_->arm();
    const QPointer<LookupHttp> alive(this);
    HttpAnswer answer;
    try {
        QCoreApplication::processEvents();
        // The lambda holds its own copies of the session pointer and the request, so the transfer
        // does not use this object.
        answer = offThread<HttpAnswer>(
            this, [session = session_, request](const LookupProgress&) { return session->post(request); });
    } catch (...) {
        // A handler run during the wait may have deleted this client before the exception arrives;
        // writing the flag would then touch freed memory.
        if (alive)
            running_ = false;
        throw;
    }
    running_ = false;

    // Here the status says more than the general sentence: a 503 is shown as HTTP 503. Other ends
    // keep their own sentence whatever the status.
    if (answer.end == HttpAnswer::End::Failed && answer.status >= 400)
        throw LookupError(LookupFailure::Other, QStringLiteral("检索服务出错（HTTP %1）！").arg(answer.status));
    if (answer.end != HttpAnswer::End::Done)
        throw failureOf(answer);
    // A transfer can be complete and still bring an error page, such as a 404. A redirect answer
    // that gets this far is refused as well.
    if (answer.status >= 300)
        throw LookupError(LookupFailure::Other, QStringLiteral("检索服务出错（HTTP %1）！").arg(answer.status));
    // A page without a byte carries no data, whatever its status says.
    if (answer.body.isEmpty())
        throw LookupError(LookupFailure::NoData, QStringLiteral("服务器的回答是空的"));
    QString page = decodeAnswer(answer.body, answer.contentType);
    // A page of blanks is a service that failed, not a catalogue without the
    // book: the form must not be emptied as for "not found".
    if (page.trimmed().isEmpty())
        throw LookupError(LookupFailure::Other,
                          QStringLiteral("检索服务器返回的网页是空白的，没有任何内容，请稍候再试！"));
    // The parsers look for lower-case markers such as cny and isbn, so the case has to be folded
    // before they see the page.
    return asciiLower(page);
}

} // namespace zorvik
