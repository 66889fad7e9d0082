#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <span>

#include "shared/db/Database.h"

struct sqlite3_stmt;

namespace zorvik {

class Database;

// A parameter bound as it stands, without a QVariant: for a statement run for
// very many rows. Text is UTF-8 and is not copied: it must stay valid until
// the statement is closed or run again.
struct ParamValue {
    enum Kind : quint8 { Null, Text, Integer, Real };
    Kind kind = Null;
    QByteArrayView text;
    qint64 integer = 0;
    double real = 0;

    static ParamValue ofText(QByteArrayView t) { return {Text, t, 0, 0}; }
    static ParamValue ofInteger(qint64 i) { return {Integer, {}, i, 0}; }
    static ParamValue ofReal(double d) { return {Real, {}, 0, d}; }
};

// A statement used as the shared queries are used: close, set the statement,
// set its parameters, open (a select) or exec (anything else), read fields by
// name. Values only ever enter as bound parameters; the statement text is a
// fixed text of the code.
class Query {
public:
    explicit Query(Database* db = nullptr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setDatabase(Database* db);
    // Keeps the statement compiled between runs of the same text (one
    // statement run for many rows); the parameters are bound anew each run.
    void setKeepPrepared(bool keep) { keepPrepared_ = keep; }
    Database* database() const { return db_; }

    void close();
    void setSql(const QString& sql);
    QString sql() const { return sql_; }

    // Binds ":name" (the colon may be left out). A null QVariant binds NULL;
    // a QByteArray binds a blob; a double or int binds a number.
    void setParam(const QString& name, const QVariant& value);
    void clearParams();
    QVariantMap params() const { return params_; }

    // Runs a select and positions on the first row.
    void open();
    // Runs a statement that returns no rows; returns the number of rows changed.
    int exec();
    // The same with the statement's parameters bound in order from these
    // values (one each), the parameters set before left aside.
    void open(std::span<const ParamValue> values);
    int exec(std::span<const ParamValue> values);

    bool active() const { return stmt_ != nullptr; }
    bool eof() const { return eof_; }
    bool isEmpty() const { return eof_ && rowIndex_ == 0; }
    void next();

    int fieldCount() const { return fields_.size(); }
    QStringList fieldNames() const { return fields_; }
    bool hasField(const QString& name) const;

    QVariant value(const QString& name) const;
    QVariant value(int column) const;
    bool isNull(const QString& name) const;
    QString text(const QString& name) const;    // NULL reads as ""
    qint64 integer(const QString& name) const;  // NULL reads as 0
    double number(const QString& name) const;   // NULL reads as 0

    // Reads every remaining row (for small results only).
    QVector<QVariantList> rows();

private:
    void prepare();
    void compile();
    void dropKept();
    void bindAll();
    void bind(std::span<const ParamValue> values);
    int finishExec();
    void step();
    int columnIndex(const QString& name) const;

    Database* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3_stmt* kept_ = nullptr; // compiled sql_, reset, while keepPrepared_
    bool keepPrepared_ = false;
    QString sql_;
    QVariantMap params_;
    QStringList fields_;
    QHash<QString, int> index_;
    bool eof_ = true;
    qint64 rowIndex_ = 0;
};

// Runs one statement with named parameters and returns the rows changed.
int execSql(Database& db, const QString& sql, const QVariantMap& params = {});
// The first column of the first row, or an invalid QVariant when there is none.
QVariant scalar(Database& db, const QString& sql, const QVariantMap& params = {});

} // namespace zorvik

namespace zorvik {
// A statement that had to change rows and changed none: the change is refused
// with the message, which rolls the surrounding transaction back.
inline void requireChanged(int changed, const QString& message)
{
    if (changed <= 0)
        throw DbError(message);
}
} // namespace zorvik
