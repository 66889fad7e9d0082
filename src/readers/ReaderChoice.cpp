/*
 * Describes the windows that take a reader from the choosers, and reads the readers, category
 * limits and open loans they need. The caller table is built once by makeCallers and then shared;
 * its entries point at global flag bytes, which the clear functions reset. A key lookup goes
 * through readersByKey or readerById, and both end in readAll and readRow, so a reader is filled
 * in the same way by either route. The loan functions return plain counts and leave the wording to
 * the message functions.
 */
#include "readers/ReaderChoice.h"

#include "shared/Environment.h"
#include "shared/OpenLoan.h"
#include "shared/SearchCondition.h"
#include "shared/db/Query.h"
#include "shared/state.h"

namespace zorvik {

namespace {
const QString kCirculationPrompt = QStringLiteral("请填写读者编号或姓名首拼！");
const QString kCirculationMiss = QStringLiteral("没有该编号的读者资料，请仔细核对！");
const QString kReturnMiss = QStringLiteral("没有找到该读者，请点击右边查找按钮详细查询！");
const QString kAccountMiss = QStringLiteral("没有找到符合条件的读者资料，请仔细核对！");
const QString kNoPhoto = QStringLiteral("没有照片，无法查看大图！");
const QString kNoPhotoFile = QStringLiteral("暂时还没有选好照片文件！");

// Value initialisation leaves each switch false and each focus or refusal text empty, so the
// builders below set just what differs for their window.
ReaderCallerInfo caller(ReaderCaller c, const char* window, uint8_t* select, uint8_t* pick, ReaderCallerItems items,
                        const QString& prompt, const QString& noMatch, const QString& noPhoto)
{
    ReaderCallerInfo i{};
    i.caller = c;
    i.window = QLatin1String(window);
    i.selectFlag = select;
    i.pickFlag = pick;
    i.items = items;
    i.emptyPrompt = prompt;
    i.noMatch = noMatch;
    i.noPhoto = noPhoto;
    return i;
}

// Base for the lending, renewal, return and loss windows, which share a prompt and have the key
// reset after the search dialog.
ReaderCallerInfo circulation(ReaderCaller c, const char* window, uint8_t* select, uint8_t* pick, ReaderCallerItems items,
                             const QString& noMatch)
{
    ReaderCallerInfo i = caller(c, window, select, pick, items, kCirculationPrompt, noMatch, kNoPhoto);
    i.searchResetsKey = true;
    return i;
}

// Base for the windows that work on the reader alone. Items None makes isAccount() true and makes
// categoryLoanRule answer without a query.
ReaderCallerInfo account(ReaderCaller c, const char* window, uint8_t* select, uint8_t* pick, const QString& prompt,
                         const QString& noPhoto)
{
    return caller(c, window, select, pick, ReaderCallerItems::None, prompt, kAccountMiss, noPhoto);
}

// The entries must be appended in the order of ReaderCaller, because readerCaller uses the enum
// value as an index. A new window needs its enumerator and its entry at the same position.
QVector<ReaderCallerInfo> makeCallers()
{
    const auto B = ReaderCallerItems::Book;
    const auto Q = ReaderCallerItems::Qikan;
    QVector<ReaderCallerInfo> v;
    // A lending window moves on to the item field after either chooser. The refusal is only the
    // end of a sentence, starting with the closing quote after the status: for books it reads
    // ”状态，暂时不能借书！ with the status placed before it. The item word is Chinese text, hence fromUtf8
    // rather than QLatin1String.
    auto lent = [&](ReaderCaller c, const char* w, uint8_t* s, uint8_t* p, ReaderCallerItems k, const char* field,
                    const char* what) {
        ReaderCallerInfo i = circulation(c, w, s, p, k, kCirculationMiss);
        i.searchFocus = i.pickFocus = QLatin1String(field);
        i.stopsAfterPick = true;
        i.refusal = QStringLiteral("”状态，暂时不能借") + QString::fromUtf8(what) + QStringLiteral("！");
        v << i;
    };
    lent(ReaderCaller::LentBook, "Tfrmlentbook", &ReaderSelectForLentBook, &ReaderPickForLentBook, B, "Edtsearchbookid", "书");
    v << circulation(ReaderCaller::XujieBook, "Tfrmxujiebook", &ReaderSelectForXujieBook, &ReaderPickForXujieBook, B,
                     kCirculationMiss);
    v << circulation(ReaderCaller::HuanBook, "Tfrmhuanbook", &ReaderSelectForHuanBook, &ReaderPickForHuanBook, B, kReturnMiss);
    lent(ReaderCaller::LentQikan, "Tfrmlentqikan", &ReaderSelectForLentQikan, &ReaderPickForLentQikan, Q,
         "Edtsearchqikanid", "期刊");
    // Differs from the book renewal in two ways: it has its own prompt for an empty key, and the
    // idle text is looked up like a typed key.
    ReaderCallerInfo xq = circulation(ReaderCaller::XujieQikan, "Tfrmxujieqikan", &ReaderSelectForXujieQikan,
                                      &ReaderPickForXujieQikan, Q, kCirculationMiss);
    xq.emptyPrompt = QStringLiteral("读者编号不能为空！");
    xq.idleIsKey = true;
    v << xq;
    v << circulation(ReaderCaller::HuanQikan, "Tfrmhuanqikan", &ReaderSelectForHuanQikan, &ReaderPickForHuanQikan, Q,
                     kReturnMiss);
    // A loss window sets no focus for the search dialog, only for the pick list, and asks for the
    // loss steps instead.
    auto lost = [&](ReaderCaller c, const char* w, uint8_t* s, uint8_t* p, ReaderCallerItems k, const char* field) {
        ReaderCallerInfo i = circulation(c, w, s, p, k, kCirculationMiss);
        i.lossForm = true;
        i.pickFocus = QLatin1String(field);
        i.stopsAfterPick = true;
        v << i;
    };
    lost(ReaderCaller::BookLost, "Tfrmbooklost", &ReaderSelectForBookLost, &ReaderPickForBookLost, B, "Edtsearchbookid");
    lost(ReaderCaller::QikanLost, "Tfrmqikanlost", &ReaderSelectForQikanLost, &ReaderPickForQikanLost, Q,
         "Edtsearchqikanid");

    // Unlike the card return below, the deposit window keeps the key after the search dialog and
    // shows no open-loan line.
    ReaderCallerInfo yajin = account(ReaderCaller::Yajin, "Tfrmreader_yajin", &ReaderSelectForYajin, &ReaderPickForYajin,
                                     QStringLiteral("请填写要充退押金的读者编号或姓名首拼！"), kNoPhotoFile);
    yajin.searchFocus = QStringLiteral("Edtyajin");
    v << yajin;
    ReaderCallerInfo zt = account(ReaderCaller::Zhuangtai, "Tfrmsetzhuangtai", &ReaderSelectForZhuangtai,
                                  &ReaderPickForZhuangtai, QStringLiteral("请填写要设置状态的读者编号或姓名首拼！"), kNoPhotoFile);
    zt.searchFocus = QStringLiteral("Cmbzhuangtai");
    zt.openLoanLine = true;
    v << zt;
    ReaderCallerInfo id = account(ReaderCaller::IdChange, "Tfrmreadermanage_idchange", &ReaderSelectForIdChange,
                                  &ReaderPickForIdChange, QStringLiteral("请填写要更换编号的读者编号或姓名首拼！"), kNoPhotoFile);
    id.searchFocus = QStringLiteral("Edtnewdzbh");
    id.openLoanLine = true;
    v << id;
    // The only account window that resets the key, copies the balance into the amount field and
    // names a focus for both choosers.
    ReaderCallerInfo tk = account(ReaderCaller::Tuika, "Tfrmreadermanage_tuika", &ReaderSelectForTuika,
                                  &ReaderPickForTuika, QStringLiteral("请填写要退卡的读者编号或姓名首拼！"), kNoPhoto);
    tk.searchFocus = tk.pickFocus = QStringLiteral("BtnOK");
    tk.searchResetsKey = true;
    tk.openLoanLine = true;
    tk.balanceIntoAmount = true;
    v << tk;
    return v;
}

// Columns are read by name, so the query must deliver all of them; both callers select *. The
// balance is turned into whole cents here, 12.50 becoming 1250, so that later sums and comparisons
// are exact.
ChosenReader readRow(const Query& q)
{
    ChosenReader r;
    r.id = q.integer(QStringLiteral("id"));
    r.dzbh = q.text(QStringLiteral("dzbh"));
    r.dzxm = q.text(QStringLiteral("dzxm"));
    r.dzxb = q.text(QStringLiteral("dzxb"));
    r.zt = q.text(QStringLiteral("zt"));
    r.dzlb = q.text(QStringLiteral("dzlb"));
    r.lxdh = q.text(QStringLiteral("lxdh"));
    r.dzbm = q.text(QStringLiteral("dzbm"));
    r.regdate = q.text(QStringLiteral("regdate"));
    r.zhjsrq = q.text(QStringLiteral("zhjsrq"));
    r.picType = q.text(QStringLiteral("pic_type"));
    r.bcjs = q.integer(QStringLiteral("bcjs"));
    r.ljjs = q.integer(QStringLiteral("ljjs"));
    r.cqcs = q.integer(QStringLiteral("cqcs"));
    r.syyjCents = toCents(q.number(QStringLiteral("syyj")));
    r.photo = q.value(QStringLiteral("photo")).toByteArray();
    return r;
}

// Parameter names are given without the colon that marks them in the SQL. The rows are copied out,
// photos included, so the result outlives the query.
QVector<ChosenReader> readAll(Database& db, const QString& sql, const QVariantMap& params)
{
    Query q(&db);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    QVector<ChosenReader> out;
    for (; !q.eof(); q.next())
        out << readRow(q);
    return out;
}
} // namespace

// Built on the first call and kept for the life of the program, so references to the table and its
// entries stay valid.
const QVector<ReaderCallerInfo>& readerCallers()
{
    static const QVector<ReaderCallerInfo> v = makeCallers();
    return v;
}

// The index is not checked; it holds because makeCallers follows the order of the enum.
const ReaderCallerInfo& readerCaller(ReaderCaller caller)
{
    return readerCallers()[static_cast<int>(caller)];
}

// Clears the flags through the pointers in the table, so a window added there is covered as well.
// The pick list has its own set, cleared separately below.
void clearReaderSelectFlags()
{
    for (const auto& c : readerCallers())
        *c.selectFlag = 0;
}

void clearReaderPickFlags()
{
    for (const auto& c : readerCallers())
        *c.pickFlag = 0;
}

// A key that searchableText rejects gives an empty list without a query. Several readers can share
// the same initials, so be ready for more than one row; a reader matching on both columns still
// appears once.
QVector<ChosenReader> readersByKey(Database& db, const QString& key)
{
    if (!searchableText(key))
        return {};
    return readAll(db, QStringLiteral("select * from reader where dzbh=:k or pyjm=:k"), {{QStringLiteral("k"), key}});
}

// On false the caller's reader is left as it was.
bool readerById(Database& db, qint64 id, ChosenReader* reader)
{
    const auto rows = readAll(db, QStringLiteral("select * from reader where id=:id"), {{QStringLiteral("id"), id}});
    if (rows.isEmpty())
        return false;
    *reader = rows.first();
    return true;
}

CategoryLoanRule categoryLoanRule(Database& db, const QString& category, ReaderCallerItems items)
{
    CategoryLoanRule rule;
    if (items == ReaderCallerItems::None)
        return rule;
    const bool book = items == ReaderCallerItems::Book;
    Query q(&db);
    // Both queries name their columns bs and ts, so the reading below serves books and periodicals
    // alike.
    q.setSql(book ? QStringLiteral("select ts_limit_bs as bs, ts_limit_ts as ts from dzlb where lbmc=:c")
                  : QStringLiteral("select qk_limit_bs as bs, qk_limit_ts as ts from dzlb where lbmc=:c"));
    q.setParam(QStringLiteral("c"), category);
    q.open();
    // A missing category returns found as false, which tells it apart from a category whose loan
    // days are 0.
    if (q.eof())
        return rule;
    rule.found = true;
    rule.limit = q.text(QStringLiteral("bs"));
    rule.days = int(q.integer(QStringLiteral("ts")));
    return rule;
}

QString missingCategoryText(const QString& category)
{
    return QStringLiteral("读者类别“") + category + QStringLiteral("”不存在，请检查读者类别设置！");
}

// Counts both kinds with one query text, since the two loan tables differ only in name and status
// column. The two-argument arg() fills both places in one pass, so a percent sign in the clause
// would not be taken for a placeholder.
OpenLoans openLoans(Database& db, const QString& dzbh)
{
    const QVariantMap p{{QStringLiteral("n"), dzbh}};
    const auto count = [&](const char* loans, const char* status) {
        return scalar(db, QStringLiteral("select count(*) from %1 where dzbh=:n and %2")
                              .arg(QLatin1String(loans), openLoanClause(QString(), QLatin1String(status))),
                      p)
            .toInt();
    };
    return {count("lentbook", "tszt"), count("lentqikan", "qkzt")};
}

// Both counts are shown even when one is 0: 2 books and no periodicals read 未还图书2本，期刊0本.
QString openLoanMessage(const QString& name, const OpenLoans& loans)
{
    return QStringLiteral("读者【") + name + QStringLiteral("】未还图书") + QString::number(loans.books) +
           QStringLiteral("本，期刊") + QString::number(loans.qikan) + QStringLiteral("本");
}

} // namespace zorvik
