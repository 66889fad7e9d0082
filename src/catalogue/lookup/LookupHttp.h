#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>
#include <stdexcept>

namespace zorvik {

class HttpSession;

// Why a request failed; the first five are the network's own classes, each
// with its fixed message.
enum class LookupFailure { HostNotFound, NoData, TimedOut, Refused, Unreachable, Other };

class LookupError : public std::runtime_error {
public:
    LookupError(LookupFailure kind, const QString& text);
    LookupFailure kind() const { return kind_; }
    QString text() const { return text_; }

private:
    LookupFailure kind_;
    QString text_;
};

// The message the operator sees for a failure.
QString lookupErrorMessage(const LookupError& e);

using FormFields = QList<QPair<QString, QString>>;

// Posts a form and answers the page text, lower-cased; throws LookupError.
// While it waits the caller's window keeps painting and taking input.
class LookupTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString post(const QString& address, const FormFields& fields) = 0;
    // Ends a running request; its post() throws.
    virtual void cancel() = 0;
    virtual bool running() const = 0;
};

// The transport over HTTP: one cookie jar per instance (one per editor). The
// transfer runs on the lookup's worker thread through the HTTP module, which
// is loaded at the first request.
class LookupHttp : public LookupTransport {
    Q_OBJECT
public:
    explicit LookupHttp(QObject* parent = nullptr);
    ~LookupHttp() override;

    QString post(const QString& address, const FormFields& fields) override;
    void cancel() override;
    bool running() const override { return running_; }

    // Counted as the bytes come off the socket, inflated ones for a
    // compressed answer: one more ends the transfer.
    static constexpr qint64 kMaxAnswer = 2 * 1024 * 1024;
    // 30 s unless a test shortens it.
    static void setTimeout(int ms);
    static int timeout();

    static QString userAgent();
    static QString accept();

    // The HTTP module's file for the clients made from now on; empty for
    // zorvik_http.so beside the program.
    static void setModule(const QString& path);

private:
    // Shared with a transfer still running when this client goes.
    std::shared_ptr<HttpSession> session_;
    bool running_ = false;
};

// The answer's text by its Content-Type charset, else its meta charset, else UTF-8.
QString decodeAnswer(const QByteArray& body, const QByteArray& contentType);

} // namespace zorvik
