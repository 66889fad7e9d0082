#include "shared/db/Query.h"

#include "shared/db/Database.h"

#include <sqlcipher/sqlite3.h>

namespace zorvik {

Query::Query(Database* db) : db_(db) {}
Query::~Query()
{
    close();
    dropKept();
}

void Query::setDatabase(Database* db)
{
    close();
    dropKept();
    db_ = db;
}

void Query::dropKept()
{
    if (kept_) {
        sqlite3_finalize(kept_);
        kept_ = nullptr;
    }
}

void Query::close()
{
    if (stmt_ && keepPrepared_ && !kept_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        kept_ = stmt_;
        stmt_ = nullptr;
    } else if (stmt_) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    eof_ = true;
    rowIndex_ = 0;
}

void Query::setSql(const QString& sql)
{
    close();
    dropKept();
    sql_ = sql;
    params_.clear();
}

void Query::setParam(const QString& name, const QVariant& value)
{
    params_.insert(name.startsWith(u':') ? name : QStringLiteral(":") + name, value);
}

void Query::clearParams() { params_.clear(); }

void Query::prepare()
{
    close();
    if (!db_ || !db_->isOpen())
        throw DbError(QStringLiteral("数据库没有打开！"));
    if (kept_) {
        stmt_ = kept_;
        kept_ = nullptr;
        bindAll();
        return;
    }
    const QByteArray s = sql_.toUtf8();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_->handle(), s.constData(), s.size(), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        const DbError err = db_->lastEngineError(rc);
        close();
        throw err;
    }
    if (!stmt_)
        throw DbError(QStringLiteral("empty statement"));
    fields_.clear();
    index_.clear();
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
        fields_ << name;
        const QString key = name.toLower();
        if (!index_.contains(key))
            index_.insert(key, i);
    }
    bindAll();
}

void Query::bindAll()
{
    const int n = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt_, i);
        if (!raw)
            throw DbError(QStringLiteral("unnamed parameter in statement"));
        const QString name = QString::fromUtf8(raw);
        auto it = params_.constFind(name);
        if (it == params_.constEnd()) {
            const QString err = QStringLiteral("parameter %1 not set").arg(name);
            close();
            throw DbError(err);
        }
        const QVariant& v = it.value();
        int rc = SQLITE_OK;
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(stmt_, i);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                rc = sqlite3_bind_int64(stmt_, i, v.toLongLong());
                break;
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt_, i, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt_, i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(stmt_, i, b.constData(), b.size(), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt_, i, t.constData(), t.size(), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK) {
            const DbError err = db_->lastEngineError(rc);
            close();
            throw err;
        }
    }
}

void Query::step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        eof_ = false;
    } else if (rc == SQLITE_DONE) {
        eof_ = true;
    } else {
        const DbError err = db_->lastEngineError(rc);
        close();
        throw err;
    }
}

void Query::open()
{
    prepare();
    rowIndex_ = 0;
    step();
}

int Query::exec()
{
    prepare();
    step();
    const int n = db_->changes();
    // A statement that returned rows stays readable; anything else is done.
    if (eof_)
        close();
    return n;
}

void Query::next()
{
    if (!stmt_ || eof_)
        return;
    ++rowIndex_;
    step();
}

int Query::columnIndex(const QString& name) const
{
    auto it = index_.constFind(name.toLower());
    if (it == index_.constEnd())
        throw DbError(QStringLiteral("field '%1' not found").arg(name));
    return it.value();
}

bool Query::hasField(const QString& name) const { return index_.contains(name.toLower()); }

QVariant Query::value(int c) const
{
    if (!stmt_ || eof_ || c < 0 || c >= fields_.size())
        return {};
    switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt_, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, c);
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return QString::fromUtf8(t, sqlite3_column_bytes(stmt_, c));
    }
    case SQLITE_BLOB: {
        const char* b = static_cast<const char*>(sqlite3_column_blob(stmt_, c));
        return QByteArray(b, sqlite3_column_bytes(stmt_, c));
    }
    default:
        return QVariant(); // NULL
    }
}

QVariant Query::value(const QString& name) const { return value(columnIndex(name)); }

bool Query::isNull(const QString& name) const
{
    const int c = columnIndex(name);
    return !stmt_ || eof_ || sqlite3_column_type(stmt_, c) == SQLITE_NULL;
}

QString Query::text(const QString& name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        // Amounts and other reals read as the shortest text that round-trips.
        return QString::number(v.toDouble(), 'g', 15);
    }
    return v.toString();
}

qint64 Query::integer(const QString& name) const { return value(name).toLongLong(); }
double Query::number(const QString& name) const { return value(name).toDouble(); }

QVector<QVariantList> Query::rows()
{
    QVector<QVariantList> out;
    while (active() && !eof_) {
        QVariantList row;
        row.reserve(fields_.size());
        for (int i = 0; i < fields_.size(); ++i)
            row << value(i);
        out << row;
        next();
    }
    return out;
}

int execSql(Database& db, const QString& sql, const QVariantMap& params)
{
    Query q(&db);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    return q.exec();
}

QVariant scalar(Database& db, const QString& sql, const QVariantMap& params)
{
    Query q(&db);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    if (q.eof())
        return {};
    return q.value(0);
}

} // namespace zorvik
