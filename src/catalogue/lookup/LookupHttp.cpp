#include "catalogue/lookup/LookupHttp.h"

#include "catalogue/lookup/LookupText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace zorvik {

namespace {
int g_timeoutMs = 30000;
}

LookupError::LookupError(LookupFailure kind, const QString& text)
    : std::runtime_error(text.toStdString()), kind_(kind), text_(text)
{
}

QString lookupErrorMessage(const LookupError& e)
{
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
int LookupHttp::timeout() { return g_timeoutMs; }

QString LookupHttp::userAgent()
{
    return QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)");
}

QString LookupHttp::accept()
{
    return QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
}

LookupHttp::LookupHttp(QObject* parent) : LookupTransport(parent), manager_(new QNetworkAccessManager(this))
{
    manager_->setCookieJar(new QNetworkCookieJar(manager_));
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LookupHttp::~LookupHttp() { cancel(); }

void LookupHttp::cancel()
{
    if (reply_)
        reply_->abort();
}

QString decodeAnswer(const QByteArray& body, const QByteArray& contentType)
{
    static const QRegularExpression headerCharset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9_.:-]+)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QByteArray name;
    if (const auto m = headerCharset.match(QString::fromLatin1(contentType)); m.hasMatch())
        name = m.captured(1).toLatin1();
    if (name.isEmpty()) {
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
    if (reply_)
        throw LookupError(LookupFailure::Other, QStringLiteral("上一次检索尚未结束！"));
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw LookupError(LookupFailure::Other, QStringLiteral("联网检索的服务地址“%1”无效，请检查安装设置！").arg(address));
    QUrlQuery form;
    for (const auto& f : fields)
        form.addQueryItem(f.first, f.second);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", accept().toLatin1());
    request.setRawHeader("Referer", url.toEncoded());
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    QCoreApplication::processEvents();

    QEventLoop loop;
    bool timedOut = false;
    bool tooLarge = false;
    reply_ = manager_->post(request, form.query(QUrl::FullyEncoded).toLatin1());
    QNetworkReply* reply = reply_;
    // The bytes are taken as they arrive and counted here: an answer of
    // unbounded length (a chunked one declares none) would otherwise pile up
    // in the reply's buffer, and the network library's own buffer is held to
    // a bounded size too.
    reply->setReadBufferSize(kReadBuffer);
    QByteArray body;
    const auto refuse = [&] {
        tooLarge = true;
        body.clear();
        reply->abort();
    };
    const auto take = [&] {
        if (tooLarge)
            return;
        body += reply->read(kMaxAnswer + 1 - body.size());
        if (body.size() > kMaxAnswer)
            refuse();
    };
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64, qint64 total) {
        // A declared length past the bound is refused before its bytes come.
        if (total > kMaxAnswer && !tooLarge)
            refuse();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(g_timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    timer.stop();
    reply_ = nullptr;
    if (!timedOut)
        take();
    const QNetworkReply::NetworkError err = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    reply->deleteLater();

    if (timedOut)
        throw LookupError(LookupFailure::TimedOut, QStringLiteral("连接服务器超时"));
    if (tooLarge)
        throw LookupError(LookupFailure::Other, QStringLiteral("服务器返回的数据超过 2 MB，已拒绝接收！"));
    switch (err) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::HostNotFoundError:
        throw LookupError(LookupFailure::HostNotFound, reply->errorString());
    case QNetworkReply::ConnectionRefusedError:
        throw LookupError(LookupFailure::Refused, reply->errorString());
    case QNetworkReply::TimeoutError:
        throw LookupError(LookupFailure::TimedOut, reply->errorString());
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        throw LookupError(LookupFailure::Unreachable, reply->errorString());
    case QNetworkReply::OperationCanceledError:
        throw LookupError(LookupFailure::Other, QStringLiteral("联网检索已取消！"));
    default:
        if (status >= 400)
            throw LookupError(LookupFailure::Other, QStringLiteral("检索服务出错（HTTP %1）！").arg(status));
        // An answer that cannot be unpacked (a damaged or oversized
        // compressed page) carries only the network library's English text.
        if (err == QNetworkReply::UnknownContentError || err == QNetworkReply::ProtocolFailure)
            throw LookupError(LookupFailure::Other,
                              QStringLiteral("服务器返回的数据已损坏或无法解压，已拒绝接收！系统提示：%1")
                                  .arg(reply->errorString()));
        throw LookupError(LookupFailure::Other, QStringLiteral("联网检索出错：%1").arg(reply->errorString()));
    }
    if (status >= 300)
        throw LookupError(LookupFailure::Other, QStringLiteral("检索服务出错（HTTP %1）！").arg(status));
    return asciiLower(decodeAnswer(body, contentType));
}

} // namespace zorvik
