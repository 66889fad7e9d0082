/*
 * Runs one SQL statement at a time on a Database and hands its rows out by column name or index.
 * Each run goes through compile(), then binding by name or by position, then step(), which sets
 * eof_ for the readers. stmt_ is the statement in use; kept_ is a compiled one parked between
 * runs, and close() and compile() move it between the two. Errors of the engine are thrown as
 * DbError after the statement has been closed.
 */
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
    // close() may park the statement in kept_, so dropKept() has to follow it; the other order
    // would leave a statement of the old connection behind.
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
    // A parked statement is reset, which ends its read, and its bindings are cleared, so no
    // pointer bound by an earlier run stays in it.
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
    // Names are stored with the colon because the engine reports them so in bindAll(); "id" and
    // ":id" are the same entry, and the later value wins.
    params_.insert(name.startsWith(u':') ? name : QStringLiteral(":") + name, value);
}

void Query::clearParams() { params_.clear(); }

void Query::prepare()
{
    compile();
    bindAll();
}

void Query::compile()
{
    close();
    if (!db_ || !db_->isOpen())
        throw DbError(QStringLiteral("数据库没有打开！"));
    // setSql() drops kept_, so a parked statement always belongs to the present sql_, and fields_
    // and index_ from its first compilation are still in place.
    if (kept_) {
        stmt_ = kept_;
        kept_ = nullptr;
        return;
    }
    const QByteArray s = sql_.toUtf8();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_->handle(), s.constData(), s.size(), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        // The error is read before close(), since finalizing or resetting can change what the
        // connection reports.
        const DbError err = db_->lastEngineError(rc);
        close();
        throw err;
    }
    // The engine accepts blank or comment-only text but returns no statement for it.
    if (!stmt_)
        throw DbError(QStringLiteral("empty statement"));
    fields_.clear();
    index_.clear();
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
        fields_ << name;
        const QString key = name.toLower();
        // When column names repeat, ignoring case, the name finds the first: for "ID, id" it gives
        // 0. The second is reachable by index only.
        if (!index_.contains(key))
            index_.insert(key, i);
    }
}

namespace {

int bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return sqlite3_bind_null(st, i);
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
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::Bool:
        return sqlite3_bind_int64(st, i, v.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // b ends with this call, so the engine must take its own copy (SQLITE_TRANSIENT).
        return sqlite3_bind_blob(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
        // UTF-16 as it stands; the engine converts it once for the file.
        const QString& t = *static_cast<const QString*>(v.constData());
        // An empty string is stored as zero-length text, distinct from NULL.
        if (t.isEmpty())
            return sqlite3_bind_text(st, i, "", 0, SQLITE_STATIC);
        return sqlite3_bind_text16(st, i, t.utf16(), int(t.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text(st, i, t.constData(), t.size(), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

// Walks the statement's parameters, not params_: a missing value is an error, while a value the
// statement does not name is ignored. A bare "?" has no name and is refused.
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
        if (const int rc = bindValue(stmt_, i, it.value()); rc != SQLITE_OK) {
            const DbError err = db_->lastEngineError(rc);
            close();
            throw err;
        }
    }
}

void Query::bind(std::span<const ParamValue> values)
{
    // values[0] goes to parameter 1 and so on; a count that differs is refused before anything is
    // bound.
    const int n = sqlite3_bind_parameter_count(stmt_);
    if (qsizetype(values.size()) != n) {
        const QString err = QStringLiteral("%1 parameters given, %2 in the statement").arg(values.size()).arg(n);
        close();
        throw DbError(err);
    }
    for (int i = 1; i <= n; ++i) {
        const ParamValue& v = values[i - 1];
        int rc = SQLITE_OK;
        switch (v.kind) {
        case ParamValue::Null:
            rc = sqlite3_bind_null(stmt_, i);
            break;
        case ParamValue::Text:
            // An empty view may hold a null pointer, which the engine would bind as NULL; the
            // literal keeps it empty text.
            rc = sqlite3_bind_text(stmt_, i, v.text.isEmpty() ? "" : v.text.data(), int(v.text.size()), SQLITE_STATIC);
            break;
        case ParamValue::Integer:
            rc = sqlite3_bind_int64(stmt_, i, v.integer);
            break;
        case ParamValue::Real:
            rc = sqlite3_bind_double(stmt_, i, v.real);
            break;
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

void Query::open(std::span<const ParamValue> values)
{
    compile();
    bind(values);
    rowIndex_ = 0;
    step();
}

int Query::exec(std::span<const ParamValue> values)
{
    compile();
    bind(values);
    return finishExec();
}

int Query::exec()
{
    prepare();
    return finishExec();
}

int Query::finishExec()
{
    // A statement that returns no rows runs to its end in this single step. Closing it then lets a
    // kept statement be reused by the next exec().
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
    // Counted before stepping, so after a single row eof_ is true with rowIndex_ 1, and isEmpty()
    // still tells this from a result without rows.
    ++rowIndex_;
    step();
}

// An unknown name throws, whereas value(int) answers an index out of range with an invalid
// QVariant.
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
        // The text is fetched before its length: the fetch settles the UTF-8 form that
        // sqlite3_column_bytes then measures.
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
    // Also true when there is no current row; an unknown name has already thrown.
    return !stmt_ || eof_ || sqlite3_column_type(stmt_, c) == SQLITE_NULL;
}

QString Query::text(const QString& name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return QString();
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads as "0.3".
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
    // Starts at the current row, so rows already passed by next() are not included, and ends at
    // eof.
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
    // The value is taken out before q finalizes the statement. A NULL in the column gives an
    // invalid QVariant too, so the caller cannot tell it from no row.
    return q.value(0);
}

} // namespace zorvik
