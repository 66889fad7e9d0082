/*
 * Builds the where clause of a search together with its parameters. Each add method appends one
 * condition to parts_ and puts its values into params_ under generated names; statement joins the
 * clause to a base select, and applyTo hands text, order and parameters to the model. Values
 * travel as parameters, while columns and expressions become part of the text.
 */
#include "shared/SearchCondition.h"

#include "shared/Environment.h"
#include "shared/db/Database.h"
#include "shared/db/QueryModel.h"
#include "shared/db/TableWriter.h"

namespace zorvik {

namespace {
// Called first by the add methods that take a column, so a throw leaves parts_ and params_ as they
// were.
void requireColumn(const QString& column)
{
    // Columns may be qualified ("lentbook.tsbh").
    for (const QString& part : column.split(u'.'))
        if (!isIdentifier(part))
            throw DbError(QStringLiteral("invalid column: %1").arg(column));
}
} // namespace

// The index is what addNumber and addExpression take: 0 means no condition, 5 means ">=".
// Reordering the list changes what callers' indexes mean.
const QStringList& SearchCondition::operators()
{
    static const QStringList ops = {QString(), QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"),
                                    QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<=")};
    return ops;
}

QString SearchCondition::nextParam(const QVariant& value)
{
    // Numbered by the parameters present, so names run :s0, :s1 and so on; names given to bind()
    // should not have this form.
    const QString name = QStringLiteral(":s%1").arg(params_.size());
    params_.insert(name, value);
    return name;
}

void SearchCondition::addText(const QString& column, const QString& value, bool exact)
{
    requireColumn(column);
    if (!searchableText(value)) {
        // A false condition, so text that cannot be searched finds nothing instead of being left
        // out.
        parts_ << QStringLiteral("0");
        return;
    }
    if (exact) {
        parts_ << QStringLiteral("%1 = %2").arg(column, nextParam(value));
        return;
    }
    parts_ << QStringLiteral("%1 like %2 escape '\\'").arg(column, nextParam(containsPattern(value)));
}

bool searchableText(const QString& text)
{
    if (text.size() > kMaxSearchText)
        return false;
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString containsPattern(const QString& text)
{
    QString escaped = text;
    // The backslash goes first, or those added for % and _ would be doubled. 50%_a becomes
    // %50\%\_a%.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

void SearchCondition::addDateRange(const QString& column, const QDate& from, const QDate& to)
{
    requireColumn(column);
    const QString f = nextParam(from.toString(QStringLiteral("yyyy-MM-dd")));
    const QString t = nextParam(to.toString(QStringLiteral("yyyy-MM-dd")));
    // Both ends count, and ISO dates compare as text in date order; a from later than to matches
    // nothing.
    parts_ << QStringLiteral("%1 between %2 and %3").arg(column, f, t);
}

// False means the input was refused and nothing was added; operator 0 returns true without looking
// at the number.
bool SearchCondition::addNumber(const QString& column, int operatorIndex, const QString& number, bool money)
{
    requireColumn(column);
    if (operatorIndex <= 0)
        return operatorIndex == 0;
    if (operatorIndex >= operators().size())
        return false;
    QVariant value;
    if (money) {
        qint64 cents = 0;
        if (!parseCents(number, &cents))
            return false;
        value = fromCents(cents);
    } else {
        bool ok = false;
        // Whole numbers only: " 12 " gives 12, while "12.5" and empty text are refused.
        const qint64 n = number.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        value = n;
    }
    parts_ << QStringLiteral("%1 %2 %3").arg(column, operators().at(operatorIndex), nextParam(value));
    return true;
}

// The expression enters the statement unchecked, so it must be the program's own text, never
// something typed.
bool SearchCondition::addExpression(const QString& expression, int operatorIndex, const QVariant& value)
{
    if (operatorIndex <= 0)
        return operatorIndex == 0;
    if (operatorIndex >= operators().size())
        return false;
    parts_ << QStringLiteral("%1 %2 %3").arg(expression, operators().at(operatorIndex), nextParam(value));
    return true;
}

// Supplies the value for a placeholder written by hand in an expression or fixed part; the name
// may come with or without its colon.
void SearchCondition::bind(const QString& name, const QVariant& value)
{
    params_.insert(name.startsWith(u':') ? name : QStringLiteral(":") + name, value);
}

void SearchCondition::addEqual(const QString& column, const QVariant& value)
{
    requireColumn(column);
    parts_ << QStringLiteral("%1 = %2").arg(column, nextParam(value));
}

void SearchCondition::addNotEqual(const QString& column, const QVariant& value)
{
    requireColumn(column);
    // In SQL a NULL column is neither equal nor unequal, so such rows are not matched.
    parts_ << QStringLiteral("%1 <> %2").arg(column, nextParam(value));
}

void SearchCondition::addFixed(const QString& part) { parts_ << part; }

QString SearchCondition::statement(const QString& base) const
{
    // The base must not have a where clause of its own, as one is appended here.
    return isEmpty() ? base : base + QStringLiteral(" where ") + where();
}

void SearchCondition::applyTo(QueryModel& target, const QString& base, const QString& orderBy) const
{
    target.setQuery(statement(base), orderBy, params_);
}

} // namespace zorvik
