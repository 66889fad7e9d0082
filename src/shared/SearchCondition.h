#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zorvik {

class QueryModel;

// The longest text a lookup or a search takes; the engine refuses, in
// English, a LIKE pattern much longer than this.
inline constexpr int kMaxSearchText = 4096;

// Whether a typed text can be looked up at all. One holding a control
// character (a NUL ends a LIKE pattern inside the engine, so that the rest
// would match every row) or longer than kMaxSearchText finds nothing. Every
// lookup and search of the core asks this itself, whoever hands the text: a
// desk field, the card reader, a scanner, an import.
bool searchableText(const QString& text);

// A LIKE pattern (escape '\') that finds the text anywhere, taken literally:
// its own "%", "_" and "\" match only themselves. Ask searchableText first.
QString containsPattern(const QString& text);

// Builds the condition of a search dialog: parts joined by " and ", every
// value a bound parameter, column names and operators only from the code.
class SearchCondition {
public:
    // The comparison operators of the number inputs, by list index.
    static const QStringList& operators();

    // Text input: partial mode finds the value anywhere in the column (taken
    // literally, "%" and "_" included), exact mode only equal values. A text
    // that is not searchableText finds nothing.
    void addText(const QString& column, const QString& value, bool exact);
    // Inclusive range of yyyy-mm-dd text.
    void addDateRange(const QString& column, const QDate& from, const QDate& to);
    // Number compared by the operator at operatorIndex (0 = none: ignored).
    // False when the index is out of range or the number is not a number.
    bool addNumber(const QString& column, int operatorIndex, const QString& number, bool money);

    // An expression of the code (never of input) compared with a bound value
    // by the operator at operatorIndex (0 = none: ignored).
    bool addExpression(const QString& expression, int operatorIndex, const QVariant& value);
    // A parameter of a fixed part (today's date, a rate).
    void bind(const QString& name, const QVariant& value);

    // Column equal to a bound value.
    void addEqual(const QString& column, const QVariant& value);
    // Column different from a bound value (NULL is not different).
    void addNotEqual(const QString& column, const QVariant& value);
    // A fixed part chosen by the code (the joins of a joined base).
    void addFixed(const QString& part);
    bool isEmpty() const { return parts_.isEmpty(); }
    QString where() const { return parts_.join(QStringLiteral(" and ")); }
    QVariantMap params() const { return params_; }

    // "base" or "base where <condition>" (the grid adds the order).
    QString statement(const QString& base) const;
    // Rewrites and reopens a grid query with the condition.
    void applyTo(QueryModel& target, const QString& base, const QString& orderBy) const;

private:
    QString nextParam(const QVariant& value);

    QStringList parts_;
    QVariantMap params_;
};

} // namespace zorvik
