#include "shared/db/BackgroundReader.h"

#include "shared/db/Database.h"
#include "shared/db/Query.h"

#include <QScopeGuard>
#include <sqlcipher/sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zorvik {

namespace {
// The reader only walks covering indexes; the writer's cache holds the rest.
constexpr int kReaderCacheKb = 16384;
// While a list's keys are sorted: the engine holds what it sorts in memory
// (no sorted title may reach the disk in the clear), in a list of records
// as large as the page cache, written in compact runs beyond it. A small
// cache keeps those runs compact, 17 MB less on a million rows, at 0.2 s.
constexpr int kSortCacheKb = 1024;
} // namespace

BackgroundReader::BackgroundReader(const Database& writer) : writer_(writer)
{
    thread_ = std::thread([this] { loop(); });
}

BackgroundReader::~BackgroundReader()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        queue_.clear();
        if (connection_ && connection_->isOpen() && running_)
            sqlite3_interrupt(connection_->handle());
    }
    wake_.notify_all();
    thread_.join();
}

void BackgroundReader::openAhead()
{
    // A request without a statement only opens the connection.
    read(this, QString(), {});
}

quint64 BackgroundReader::read(const void* requester, const QString& sql, const QVariantMap& params)
{
    return queue({requester, 0, sql, params, false});
}

quint64 BackgroundReader::readKeys(const void* requester, const QString& sql, const QVariantMap& params, qsizetype expected,
                                   bool wholeList)
{
    return queue({requester, 0, sql, params, true, expected, wholeList});
}

quint64 BackgroundReader::queue(Request r)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dropLocked(r.requester);
    path_ = writer_.path();
    key_ = writer_.key_;
    serial_ = writer_.openSerial();
    closeWanted_ = false;
    r.ticket = ++nextTicket_;
    const quint64 ticket = r.ticket;
    queue_.push_back(std::move(r));
    wake_.notify_all();
    return ticket;
}

void BackgroundReader::cancel(const void* requester)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dropLocked(requester);
}

void BackgroundReader::stop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.clear();
    closeWanted_ = true;
    runningDropped_ = running_ != nullptr;
    if (running_ && connection_ && connection_->isOpen())
        sqlite3_interrupt(connection_->handle());
    wake_.notify_all();
    // The caller goes on to write, vacuum or replace the file: no read may
    // still hold it.
    idle_.wait(lock, [this] { return running_ == nullptr; });
}

void BackgroundReader::dropLocked(const void* requester)
{
    std::erase_if(queue_, [requester](const Request& r) { return r.requester == requester; });
    if (running_ == requester) {
        runningDropped_ = true;
        if (connection_ && connection_->isOpen())
            sqlite3_interrupt(connection_->handle());
    }
}

void BackgroundReader::loop()
{
    Database connection;
    for (;;) {
        Request r;
        QString path, key;
        quint64 serial = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || closeWanted_ || !queue_.empty(); });
            if (quit_)
                break;
            if (queue_.empty()) {
                // Closing needs no lock against interrupts: nothing runs.
                closeWanted_ = false;
                connection_ = nullptr;
                lock.unlock();
                connection.close();
                continue;
            }
            r = queue_.front();
            queue_.pop_front();
            running_ = r.requester;
            runningDropped_ = false;
            path = path_;
            key = key_;
            serial = serial_;
        }
        QVariantList values;
        QVector<qint64> keys;
        QString error;
        try {
            if (!connection.isOpen() || openedSerial_ != serial) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    connection_ = nullptr;
                }
                connection.close();
                connection.openReadOnly(path, key);
                connection.setCacheKib(kReaderCacheKb);
                openedSerial_ = serial;
                std::lock_guard<std::mutex> lock(mutex_);
                connection_ = &connection;
                // A cancel that came while the file was opened finds it now.
                if (runningDropped_)
                    throw DbError(QStringLiteral("interrupted"));
            }
            if (r.sql.isEmpty()) {
                std::lock_guard<std::mutex> lock(mutex_);
                running_ = nullptr;
                idle_.notify_all();
                continue;
            }
            if (r.wholeList)
                connection.setCacheKib(kSortCacheKb);
            const auto cacheBack = qScopeGuard([&] {
                try {
                    if (r.wholeList && connection.isOpen())
                        connection.setCacheKib(kReaderCacheKb);
                } catch (const DbError&) {
                    // The reads after it only cost more.
                }
            });
            Query q(&connection);
            q.setSql(r.sql);
            for (auto it = r.params.begin(); it != r.params.end(); ++it)
                q.setParam(it.key(), it.value());
            q.open();
            if (r.keys) {
                keys.reserve(r.expected);
                for (; !q.eof(); q.next()) {
                    const QVariant v = q.value(0);
                    if (v.typeId() != QMetaType::LongLong)
                        throw DbError(QStringLiteral("not an integer key: %1").arg(v.toString()));
                    keys.append(v.toLongLong());
                }
            } else {
                for (int i = 0; i < q.fieldCount(); ++i)
                    values << q.value(i);
            }
        } catch (const DbError& e) {
            error = e.text().isEmpty() ? QStringLiteral("error") : e.text();
            keys.clear();
        }
#ifdef __GLIBC__
        // A sort of a long list leaves its memory in this thread's arena,
        // where the allocator keeps it unless asked.
        if (r.wholeList)
            malloc_trim(0);
#endif
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const bool dropped = runningDropped_ || quit_;
            running_ = nullptr;
            idle_.notify_all();
            if (dropped)
                continue;
        }
        const quint64 ticket = r.ticket;
        if (r.keys)
            QMetaObject::invokeMethod(
                this, [this, ticket, keys = std::move(keys), error] { emit keysFinished(ticket, keys, error); },
                Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(
                this, [this, ticket, values, error] { emit finished(ticket, values, error); }, Qt::QueuedConnection);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    connection_ = nullptr;
}

} // namespace zorvik
