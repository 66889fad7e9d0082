#include "shared/AutoNumber.h"

#include "shared/DepartedReaders.h"
#include "shared/db/Query.h"

#include <limits>

namespace zorvik {

namespace {

struct NumberedTable {
    const char* table;
    const char* column;
    const char* lengthSetting;
    const char* prefixSetting;
    const char* autoSetting;
};

const NumberedTable& numberedTable(NumberedRecord record)
{
    static const NumberedTable tables[] = {
        {"book", "tsbh", "bookid_len", "bookid_first", "bookid_auto"},
        {"qikan", "qkbh", "qikanid_len", "qikanid_first", "qikanid_auto"},
        {"reader", "dzbh", "dzbh_len", "dzbh_first", "dzbh_auto"},
    };
    return tables[static_cast<int>(record)];
}

// A plain run of decimal digits whose value fits the signed 32-bit range,
// the range numbers have always been read in; leading zeros do not count
// against it, so a long zero-padded number still has its value.
std::optional<qint64> numericValue(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
        if (v > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    return v;
}

} // namespace

std::optional<QString> proposeNumber(const std::optional<QString>& newest, const NumberingRule& rule)
{
    const int n = rule.length;
    const QString& p = rule.prefix;
    if (n < 0 || n > 10)
        return std::nullopt;
    if (!newest) {
        if (n < 1)
            return std::nullopt;
        return p + QStringLiteral("1").rightJustified(n, u'0');
    }
    const QString& t = *newest;
    QString part;
    if (rule.cutPrefixLength)
        part = t.mid(p.size());
    else if (numericValue(t))
        part = (!p.isEmpty() && t.startsWith(p)) ? t.mid(p.size()) : t;
    else
        part = t.mid(p.size());
    const std::optional<qint64> value = numericValue(part);
    if (!value)
        return std::nullopt;
    // 64-bit, so that 2147483647 is followed by 2147483648 and not a negative number.
    const QString next = QString::number(*value + 1);
    return p + next.rightJustified(n, u'0');
}

NumberingRule numberingRule(Database& db, NumberedRecord record)
{
    const NumberedTable& t = numberedTable(record);
    Query q(&db);
    q.setSql(QStringLiteral("SELECT %1 AS len, %2 AS first FROM zvset LIMIT 1")
                 .arg(QLatin1String(t.lengthSetting), QLatin1String(t.prefixSetting)));
    q.open();
    NumberingRule rule;
    if (!q.eof()) {
        rule.length = static_cast<int>(q.integer(QStringLiteral("len")));
        rule.prefix = q.text(QStringLiteral("first"));
    }
    rule.cutPrefixLength = record == NumberedRecord::Periodical;
    return rule;
}

bool autoNumberingOn(Database& db, NumberedRecord record)
{
    const QVariant v = scalar(db, QStringLiteral("SELECT %1 FROM zvset LIMIT 1")
                                      .arg(QLatin1String(numberedTable(record).autoSetting)));
    return v.isValid() && !v.isNull() && v.toLongLong() == 1;
}

std::optional<QString> AutoNumber(Database& db, NumberedRecord record)
{
    const NumberedTable& t = numberedTable(record);
    Query q(&db);
    q.setSql(QStringLiteral("SELECT %1 AS number FROM %2 ORDER BY id DESC LIMIT 1")
                 .arg(QLatin1String(t.column), QLatin1String(t.table)));
    q.open();
    std::optional<QString> newest;
    if (!q.eof())
        newest = q.text(QStringLiteral("number"));
    q.close();
    const NumberingRule rule = numberingRule(db, record);
    std::optional<QString> next = proposeNumber(newest, rule);
    // Numbers a departed reader's history still holds are passed over, as
    // far as a run of returned cards plausibly goes.
    for (int i = 0; next && record == NumberedRecord::Reader && i < 1000 && departedReaderNumber(db, *next); ++i)
        next = proposeNumber(next, rule);
    return next;
}

} // namespace zorvik
