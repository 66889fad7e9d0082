/*
 * Builds the borrowing rankings and runs them into a scratch table. Each member's texts, columns
 * and two statements are put together on first use and kept in a function-local static, which the
 * accessors hand out by reference. runRanking picks the range or the all-time statement, binds the
 * limit and dates and stores the rows in one temp table. That table has a fixed name, so a run
 * replaces the ranking before it, and rankingGridSql can only be read after a run.
 */
#include "queries/Rankings.h"

#include "shared/db/Query.h"

#include <limits>

namespace zorvik {

namespace {

// Texts are UTF-16 literals, which lets them be passed on as plain char16_t pointers and made into
// a QString here.
QString t(const char16_t* s) { return QString::fromUtf16(s); }

// Items lent in a range: the loan rows grouped by item, those whose number
// names no item dropped before the cut, then the cut rows joined with their
// item; an index on (date, number) serves the range.
QString itemRangeSql(const QString& items, const QString& loans, const QString& number, const QString& date,
                     const QStringList& fields)
{
    // The item row has a jccs of its own, the all-time count, so each field is qualified: "tsbh"
    // becomes "i.tsbh", but "jccs" becomes "t.jccs", the count within the range.
    QStringList shown;
    for (const QString& f : fields)
        shown << (f == QLatin1String("jccs") ? QStringLiteral("t.jccs") : QStringLiteral("i.") + f);
    // With a limit of 10 and a deleted item among the most lent, the "having" still leaves ten
    // existing items, which a join after the cut would not. The order is given twice: the inner
    // one decides the cut, and a join does not promise to keep it.
    return QStringLiteral("select %1 from (select l.%4, count(*) as jccs from %3 l where l.%5 between :d1 and :d2"
                          " group by l.%4 having exists (select 1 from %2 where %2.%4 = l.%4)"
                          " order by jccs desc limit :n) t join %2 i on i.%4 = t.%4 order by t.jccs desc")
        .arg(shown.join(u','), items, loans, number, date);
}

QString itemAllTimeSql(const QString& items, const QStringList& fields)
{
    // No loan is read here: jccs is the count stored on the item row itself.
    return QStringLiteral("select %1 from %2 order by jccs desc limit :n").arg(fields.join(u','), items);
}

// Every reader's borrowing in the range, grouped before any reader is read.
const QString kReaderRangeSums = QStringLiteral(
    "select dzbh, sum(jcsl) as s from readerlent_tj where jcrq between :d1 and :d2 group by dzbh");

// A group table's distinct names, each with its readers' figure or 0, when
// there is at least one reader; one pass over the readers.
QString groupSql(const QString& table, const QString& name, const QString& readerColumn, bool range)
{
    // Both forms yield k, the group as the reader row names it, and ljjy, its figure. In a range
    // the inner join drops the sums of readers who no longer exist; for all time the ljjs kept on
    // the reader rows are added up.
    const QString sums = range ? QStringLiteral("select r.%1 as k, sum(t.s) as ljjy from (%2) t join reader r"
                                                " on r.dzbh = t.dzbh group by r.%1")
                                     .arg(readerColumn, kReaderRangeSums)
                               : QStringLiteral("select %1 as k, sum(ljjs) as ljjy from reader group by %1").arg(readerColumn);
    // The names come from the group table, so a group nobody borrowed for is listed with 0, while
    // a value found only on reader rows is left out. The left join is what keeps the zero groups.
    return QStringLiteral("select g.%2, coalesce(s.ljjy, 0) as ljjy from (select %2 from %1 group by %2) g"
                          " left join (%3) s on s.k = g.%2 where exists (select 1 from reader)"
                          " order by ljjy desc limit :n")
        .arg(table, name, sums);
}

RankingColumn col(const char16_t* field, const char16_t* caption, int width, bool left = false,
                  RankingColumn::Footer footer = RankingColumn::None, bool money = false)
{
    // The arguments end with footer, then money, but the struct declares money before footer. The
    // initialiser follows the struct, so the two change places here.
    return {t(field), t(caption), width, left, money, footer};
}

// Books and journals share one layout and differ in texts, tables and column names. The column
// list also feeds the SQL, so a column added here must exist in the item table.
RankingMember itemMember(bool qikan)
{
    RankingMember m;
    const QString items = qikan ? t(u"qikan") : t(u"book");
    const QString noun = qikan ? t(u"期刊") : t(u"图书");
    m.window = qikan ? t(u"Tfrmviewqikanlentcs") : t(u"Tfrmviewbooklentcs");
    m.caption = noun + t(u"借出次数排名");
    m.subject = noun + t(u"借出次数");
    m.limitLabel = t(u"借出次数 前：");
    m.rangeRadio = t(u"统计指定时间段的借出次数");
    m.allTimeRadio = t(u"统计所有时间段的借出次数");
    m.exportCaption = t(u"导出Excel(&E)");
    m.templateName = qikan ? t(u"qikanlentcs") : t(u"booklentcs");
    // The %1 stays in the text until rankingTitle puts the limit in.
    m.titleFormat = t(u"借出次数在前%1名的") + noun;
    m.datePrefix = t(u"统计时间段：从 ");
    m.minimumWidth = 760;
    m.closesScratchQuery = true;
    if (qikan) {
        m.columns = {col(u"qkbh", u"期刊编号", 90), col(u"qkmc", u"期刊名称", 180, true, RankingColumn::Count),
                     col(u"issn", u"ISSN号", 100), col(u"zhubian", u"主编", 90, true), col(u"flh", u"分类号", 70),
                     col(u"flmc", u"分类名称", 100, true), col(u"qkjg", u"价格", 70, false, RankingColumn::Sum, true),
                     col(u"jccs", u"借出次数", 70, false, RankingColumn::Sum), col(u"djrq", u"登记日期", 84)};
    } else {
        m.columns = {col(u"tsbh", u"图书编号", 90), col(u"tsmc", u"图书名称", 180, true, RankingColumn::Count),
                     col(u"isbn", u"ISBN号", 110), col(u"yzz", u"译作者", 90, true), col(u"flh", u"分类号", 70),
                     col(u"tslb", u"书籍类别", 90, true), col(u"tsjg", u"价格", 70, false, RankingColumn::Sum, true),
                     col(u"jccs", u"借出次数", 70, false, RankingColumn::Sum), col(u"djrq", u"登记日期", 84)};
    }
    // The first column must remain the item number: its field is passed on below as the key that
    // loans are grouped by and joined to the item on. The jccs column has to stay too, since both
    // statements order by it.
    QStringList fields;
    for (const RankingColumn& c : m.columns)
        fields << c.field;
    m.allTimeSql = itemAllTimeSql(items, fields);
    m.rangeSql = itemRangeSql(items, qikan ? t(u"lentqikan") : t(u"lentbook"), fields.first(),
                              qikan ? t(u"jcrq") : t(u"jsrq"), fields);
    return m;
}

// The two statements are written out by hand, so a change to the columns has to be made in both of
// them as well.
RankingMember readerMember()
{
    RankingMember m;
    m.window = t(u"Tfrmviewreaderlentcount");
    m.caption = t(u"读者累计借阅排名");
    m.subject = t(u"读者累计借阅");
    m.limitLabel = t(u"借阅排名 前：");
    m.rangeRadio = t(u"统计指定时间段的借阅排名");
    m.allTimeRadio = t(u"统计所有时间段的借阅排名");
    m.exportCaption = t(u"导出Excel(&E)");
    m.templateName = t(u"readerlentcs");
    m.titleFormat = t(u"累计借书在前%1名的读者");
    m.datePrefix = t(u"统计时间段：从 ");
    m.minimumWidth = 760;
    m.closesScratchQuery = true;
    m.columns = {col(u"dzbh", u"读者编号", 90), col(u"dzxm", u"读者姓名", 90, false, RankingColumn::Count),
                 col(u"dzxb", u"性别", 50), col(u"dzlb", u"读者类别", 80), col(u"zt", u"状态", 50),
                 col(u"dzbm", u"单位或部门", 130, true), col(u"lxdh", u"联系电话", 100),
                 col(u"ljjs", u"累计借阅", 70, false, RankingColumn::Sum), col(u"regdate", u"登记日期", 84),
                 col(u"syyj", u"剩余押金", 80, false, RankingColumn::Sum, true)};
    m.allTimeSql = QStringLiteral("select dzbh,dzxm,dzxb,dzlb,zt,dzbm,lxdh,ljjs,regdate,syyj from reader"
                                  " order by ljjs desc limit :n");
    // The sum over the range takes the name ljjs, which the reader row also has for its all-time
    // figure; the "t." prefix picks the sum. Readers who are gone are dropped before the limit, so
    // they use up no places.
    m.rangeSql = QStringLiteral("select r.dzbh,r.dzxm,r.dzxb,r.dzlb,r.zt,r.dzbm,r.lxdh,t.ljjs,r.regdate,r.syyj"
                                " from (select tj.dzbh, sum(tj.jcsl) as ljjs from readerlent_tj tj"
                                " where tj.jcrq between :d1 and :d2 group by tj.dzbh"
                                " having exists (select 1 from reader where reader.dzbh = tj.dzbh)"
                                " order by ljjs desc limit :n) t join reader r on r.dzbh = t.dzbh"
                                " order by t.ljjs desc");
    return m;
}

// Leaves both statements empty; the caller has to fill in allTimeSql and rangeSql before the
// member can be run.
RankingMember groupMember(const char16_t* window, const char16_t* subject, const char16_t* tmpl,
                          const char16_t* field, const char16_t* caption)
{
    RankingMember m;
    m.window = t(window);
    m.caption = t(subject) + t(u"排名");
    m.subject = t(subject);
    m.limitLabel = t(u"借阅排名 前：");
    m.rangeRadio = t(u"统计指定时间段的借阅排名");
    m.allTimeRadio = t(u"统计所有时间段的借阅排名");
    m.exportCaption = t(u"导出Excel");
    m.templateName = t(tmpl);
    // A subject "读者类别累计借阅" gives "读者类别累计借阅前%1名". The subject must contain "累计借阅", or the title has
    // no place for the limit.
    m.titleFormat = t(subject).replace(t(u"累计借阅"), t(u"累计借阅前%1名"));
    m.datePrefix = t(u"统计：从 ");
    m.minimumWidth = 696;
    m.columns = {col(field, caption, 300, true), col(u"ljjy", u"累计借阅", 120, false, RankingColumn::Sum)};
    return m;
}

// A group kept in a code table (categories, departments), matched to the
// reader column of the same name.
RankingMember tableGroupMember(const char16_t* window, const char16_t* subject, const char16_t* tmpl,
                               const char16_t* table, const char16_t* name, const char16_t* caption)
{
    RankingMember g = groupMember(window, subject, tmpl, name, caption);
    // The table's name is passed twice, first as the group table and then as the reader column:
    // "dzlb" is both, while its names stand in "lbmc".
    g.allTimeSql = groupSql(t(table), t(name), t(table), false);
    g.rangeSql = groupSql(t(table), t(name), t(table), true);
    return g;
}

} // namespace

const RankingMember& bookRanking()
{
    static const RankingMember m = itemMember(false);
    return m;
}

const RankingMember& qikanRanking()
{
    static const RankingMember m = itemMember(true);
    return m;
}

const RankingMember& readerRanking()
{
    static const RankingMember m = readerMember();
    return m;
}

const RankingMember& readerCategoryRanking()
{
    static const RankingMember m = tableGroupMember(u"Tfrmviewreaderlb_lentcount", u"读者类别累计借阅", u"readerlb_lentcs",
                                                    u"dzlb", u"lbmc", u"读者类别");
    return m;
}

const RankingMember& readerDepartmentRanking()
{
    static const RankingMember m = tableGroupMember(u"Tfrmviewreaderdept_lentcount", u"读者单位或部门累计借阅",
                                                    u"readerbm_lentcs", u"dzbm", u"bmmc", u"读者单位或部门");
    return m;
}

const RankingMember& readerSexRanking()
{
    // A lambda builds the member, because the statements must be set before the static becomes
    // const.
    static const RankingMember m = [] {
        RankingMember g = groupMember(u"Tfrmviewreadersex_lentcount", u"读者性别累计借阅", u"readersex_lentcs", u"dzxb",
                                      u"读者性别");
        // The sexes are the values found among the readers.
        g.allTimeSql = QStringLiteral("select dzxb, coalesce(sum(ljjs), 0) as ljjy from reader group by dzxb"
                                      " order by ljjy desc limit :n");
        // With no code table for the sexes, the reader table serves as the group table, and its
        // distinct dzxb values are the names.
        g.rangeSql = groupSql(t(u"reader"), t(u"dzxb"), t(u"dzxb"), true);
        return g;
    }();
    return m;
}

QVector<const RankingMember*> rankingMembers()
{
    // The pointers refer to the statics above, so they stay valid while the program runs and must
    // not be deleted. Calling this builds the members not built yet.
    return {&bookRanking(),           &qikanRanking(),           &readerRanking(),
            &readerCategoryRanking(), &readerDepartmentRanking(), &readerSexRanking()};
}

// Writes *n only when it returns Ok; after Empty or Zero the caller's value is unchanged.
RankingLimit parseRankingLimit(const QString& text, qint64* n)
{
    // Dropping the other characters means "-5" reads as 5 and "1,000" as 1000.
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (digits.isEmpty())
        return RankingLimit::Empty;
    // One digit is always left, so "007" becomes "7" and "000" becomes "0", which the next test
    // reports as Zero.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (digits == QLatin1String("0"))
        return RankingLimit::Zero;
    // Any 18-digit number fits a qint64. A longer one is not converted, ok stays false and the
    // largest value is used.
    bool ok = false;
    const qint64 v = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
    *n = ok ? v : std::numeric_limits<qint64>::max();
    return RankingLimit::Ok;
}

QString rankingTable() { return QStringLiteral("zv_ranking"); }

// The table is filled in ranking order, so the rowid counts the places from 1.
QString rankingGridSql() { return QStringLiteral("select rowid as id, * from temp.zv_ranking"); }

void dropRankingTable(Database& db) { execSql(db, QStringLiteral("drop table if exists temp.zv_ranking")); }

void runRanking(Database& db, const RankingMember& member, const RankingRequest& request)
{
    // The create below fails if the table exists. A run that then throws leaves no table, not the
    // previous ranking.
    dropRankingTable(db);
    QVariantMap params{{QStringLiteral("n"), request.limit}};
    // The dates are bound only for the range statement, as the all-time one has no :d1 or :d2.
    // They are compared as text, which works because yyyy-mm-dd sorts in date order.
    if (request.range) {
        params.insert(QStringLiteral("d1"), request.from);
        params.insert(QStringLiteral("d2"), request.to);
    }
    execSql(db, QStringLiteral("create temp table zv_ranking as select * from (%1)")
                    .arg(request.range ? member.rangeSql : member.allTimeSql),
            params);
}

QString rankingTitle(const RankingMember& member, const QString& limitText)
{
    // The title shows the limit as typed, only trimmed, not the number parsed from it.
    return member.titleFormat.arg(limitText.trimmed());
}

QString rankingDateLine(const RankingMember& member, bool range, const QString& from, const QString& to)
{
    // An all-time ranking has no date line, so the text is empty.
    return range ? member.datePrefix + from + QStringLiteral(" 到 ") + to : QString();
}

} // namespace zorvik
