#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zorvik {

class Database;

// Long reads (the totals under a grid) on a second, read-only connection in a
// thread of their own, so that the rows are shown and the user works on while
// they run. Each requester has at most one read: a newer one from the same
// requester drops the older, interrupting it when it is already running.
class BackgroundReader : public QObject {
    Q_OBJECT
public:
    explicit BackgroundReader(const Database& writer);
    ~BackgroundReader() override;

    // Queues a statement returning one row; finished() brings its values (or
    // the engine's error) back to this object's thread. Returns the ticket.
    quint64 read(const void* requester, const QString& sql, const QVariantMap& params);
    // Queues a statement returning one integer column (the keys of a list
    // in its order, or of the records holding a number): keysFinished()
    // brings every row's value back. A value that is not an integer fails
    // the read. expected: the rows it will likely bring, room made for them
    // at once (grown step by step, a million keys would be copied and held
    // twice while the engine still holds its sort). wholeList: the keys of
    // a whole list in a new order, read in a small cache and with the sort's
    // memory given back after; a lookup's few keys keep the cache as it is.
    quint64 readKeys(const void* requester, const QString& sql, const QVariantMap& params, qsizetype expected = 0,
                     bool wholeList = false);
    // Opens and keys the connection now (the key derivation is slow), so
    // that the first totals the user asks for start at once.
    void openAhead();
    // Drops the requester's read, queued or running.
    void cancel(const void* requester);
    // Drops every read and closes the connection (the file is about to be
    // closed, replaced or vacuumed).
    void stop();

signals:
    void finished(quint64 ticket, const QVariantList& values, const QString& error);
    void keysFinished(quint64 ticket, const QVector<qint64>& keys, const QString& error);

private:
    struct Request {
        const void* requester = nullptr;
        quint64 ticket = 0;
        QString sql;
        QVariantMap params;
        bool keys = false;
        qsizetype expected = 0;
        bool wholeList = false;
    };
    quint64 queue(Request r);
    void loop();
    void dropLocked(const void* requester);
    void runOne(const Request& r);

    const Database& writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Request> queue_;
    const void* running_ = nullptr;
    bool runningDropped_ = false;
    bool closeWanted_ = false;
    bool quit_ = false;
    quint64 nextTicket_ = 0;
    Database* connection_ = nullptr; // used by the thread only, interrupted under mutex_
    quint64 openedSerial_ = 0;
    QString path_, key_; // of the writer, copied under mutex_ at each request
    quint64 serial_ = 0;
    std::thread thread_;
};

} // namespace zorvik
