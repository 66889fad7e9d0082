/*
 * Cuts catalogue fields out of result pages by searching for fixed labels and bits of markup,
 * without building a document tree. The count functions tell how many hits a page reports,
 * parseHitList splits a short list into hits, and the record parsers fill a book or periodical
 * from a first-search page or from a full record with its price page. Pages must arrive with ASCII
 * letters in lower case. Many markers are spelled without blanks and match only text that went
 * through RemoveBlanks, so the raw and the stripped copy of a page are not interchangeable.
 */
#include "catalogue/lookup/LookupParsers.h"

#include "catalogue/lookup/LookupHttp.h"
#include "catalogue/lookup/LookupText.h"

#include <algorithm>
#include <limits>

namespace zorvik {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

QString trim(const QString& s) { return trimBlanks(s); }

bool has(const QString& text, const QString& part) { return SubstringCount(text, part) >= 1; }

void step(const LookupProgress& progress, int position)
{
    if (progress)
        progress(position);
}

// Accepts what toInt accepts: 12 gives 12, while an empty text or 1,204 throws.
int countOf(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok) {
        // Page text in a message box: never taken for markup.
        QString shown = text.left(40);
        shown.replace(u'<', QChar(0xFF1C)).replace(u'>', QChar(0xFF1E));
        throw LookupError(LookupFailure::Other, u("“%1”不是有效的整数。").arg(shown));
    }
    return n;
}

// Each removal followed by RemoveBlanks.
QString formatCleanUp(QString s)
{
    // The text 24&nbsp;cm loses the ampersand, then nbsp, then the semicolon, and ends as 24cm.
    // Removing the parts one by one also catches an entity broken up by blanks.
    for (const char* part : {"&", "nbsp", ";"})
        s = RemoveBlanks(removeAll(s, u(part)));
    return s;
}

QString subjectCleanUp(const QString& s)
{
    // Subject headings joined by a double hyphen get a single one: 文学--历史 becomes 文学-历史.
    return RemoveBlanks(formatCleanUp(s).replace(u("--"), u("-")));
}

// Taking out amp; turns a&amp;b into a&b. With #38; as the last removal a&#38;b becomes a&b as
// well; the full record passes a colon instead. The trim before each step clears blanks that a
// removal has laid bare at the ends.
QString titleCleanUp(QString s, const char* lastRemoval)
{
    s = removeAll(trim(s), u("&nbsp;"));
    s = removeAll(trim(s), u("[专著]"));
    s = removeAll(trim(s), u("="));
    s = trim(s).replace(u("&rsquo;"), u("'"));
    s = removeAll(trim(s), u("amp;"));
    return removeAll(trim(s), u(lastRemoval));
}

// Title, author, price by `price`, publisher and date: the head of both book layouts.
void bookHead(const QString& P, BookRecord& out, const LookupProgress& progress, bool fullRecord)
{
    const QString L = tagLinkEnd();
    // Only a working value at this point: the whole title block, which is searched for the author
    // and then overwritten by the title proper.
    out.title = GetStr(P, u("题名与责任"), u("出版项"));
    if (!fullRecord)
        step(progress, 4);
    QString writer;
    // A slash in the title block introduces the author. Without one the author is the linked text
    // of the author rows, found in the stripped page.
    if (has(trim(out.title), u("/&nbsp;")))
        writer = GetStr(trim(out.title), u("/&nbsp;"), u("</a>"));
    else
        writer = GetStr(trim(GetStr(RemoveBlanks(P), u("nowrap>著者"), u("所有单册"))), L, u("</a>"));
    out.writer = trim(writer).replace(u("&nbsp;"), u(" "));
    step(progress, fullRecord ? 5 : 6);
    // The title ends at the slash where the page has one, otherwise at the end of its link.
    out.title = has(P, u("&nbsp;/")) ? GetStr(P, L, u("&nbsp;/")) : GetStr(P, L, u("&nbsp;</a>"));
    out.title = titleCleanUp(out.title, fullRecord ? ":" : "#38;");
    step(progress, 8);
}

void bookPublication(const QString& P, BookRecord& out, const LookupProgress& progress)
{
    // In a block holding :&nbsp;press,&nbsp;2005 the colon and the comma bound the publisher,
    // press, and the comma starts the date, 2005.
    const QString c = trim(GetStr(P, u("出版项"), u("载体形态项")));
    out.date = removeAll(trim(GetStr(c, u(",&nbsp;"), u("</a>"))), u("&nbsp;"));
    out.publisher = removeAll(trim(GetStr(c, u(":&nbsp;"), u(",&nbsp"))), u("&nbsp;"));
    step(progress, 12);
}

void formatAndAttachment(const QString& P2, QString& format, QString& attachment)
{
    // A plus sign sets off the attachment. Without it attachment is not written, so an earlier
    // value stays, and the format is handed on without formatCleanUp.
    if (has(P2, u("+&nbsp"))) {
        format = formatCleanUp(GetStr(P2, u(";&nbsp;"), u("+&nbsp")));
        attachment = GetStr(P2, u("+&nbsp;"), u("</td></tr>"));
    } else {
        format = GetStr(P2, u(";&nbsp;"), u("</td></tr>"));
    }
}

// Fields are cut from their own label to the label of a later row, so this relies on the order
// size, language, subject, class number, author, with a summary standing ahead of the subject.
void bookPlainLayout(const QString& P, BookRecord& out, const LookupProgress& progress)
{
    const QString L = tagLinkEnd();
    const QString S = RemoveBlanks(P);
    const QString t = trim(GetStr(S, u("载体形态项"), u("语言</td>")));
    // In 320页&nbsp;;&nbsp;24cm the pages end at the first entity and the format starts behind the
    // separating semicolon, which gives 320页 and 24cm.
    out.format = GetStr(t, u(";&nbsp;"), u("</td></tr>"));
    out.pages = GetStr(t, u("align=left>"), u("&nbsp;"));
    step(progress, 14);
    out.language = GetStr(trim(GetStr(S, u("语言</td>"), u("主题</td>"))), u("align=left>"), u("</td></tr>"));
    step(progress, 15);
    out.classCode = GetStr(GetStr(S, u("中图分类号</td>"), u("著者</td>")), L, u("</a></td></tr>"));
    out.category = subjectCleanUp(GetStr(GetStr(S, u("主题</td>"), u("中图分类号</td>")), L, u("</a></td></tr>")));
    step(progress, 17);
    // Without a summary label the memo is not touched, so one that came with the record stays.
    if (has(P, u("内容提要")))
        out.memo = GetStr(GetStr(S, u("内容提要</td>"), u("主题</td>")), u("align=left>"), u("</td></tr>"));
    step(progress, 20);
}

void bookHoldingsLayout(const QString& P, BookRecord& out, const LookupProgress& progress)
{
    const QString L = tagLinkEnd();
    const QString P2 = RemoveBlanks(GetStr(P, u("载体形态项"), u("所有单册")));
    // Starts where P2 does but ends at another label; it is used only for the subject, when P2
    // does not give it.
    const QString R = RemoveBlanks(GetStr(P, u("载体形态项"), u("查看所有馆藏单册信息")));
    out.pages = GetStr(P2, u("align=left>"), u("&nbsp;"));
    step(progress, 14);
    formatAndAttachment(P2, out.format, out.attachment);
    step(progress, 15);
    out.language = GetStr(GetStr(P2, u("语言"), u("著者")), u("align=left>"), u("</td></tr>"));
    step(progress, 16);
    out.classCode = GetStr(trim(GetStr(P2, u("中图分类号"), u("著者</td>"))), L, u("</a></td></tr>"));
    step(progress, 17);
    // Spelled without blanks because P2 and R have passed through RemoveBlanks.
    const QString body = u("<!--filename:full-999-body-->");
    const QString s = trim(GetStr(P2, u("主题"), u("中图分类号")));
    // Exactly one mark between the subject and class labels means the subject link is read from
    // that stretch. Any other count, zero included, sends the search to R, behind the mark.
    if (SubstringCount(s, body) == 1)
        out.category = GetStr(s, L, u("</a></td></tr>"));
    else
        out.category = GetStr(GetStr(GetStr(R, u("主题"), u("所有单册")), body, u("中图分类号")), L, u("</a></td></tr>"));
    out.category = subjectCleanUp(out.category);
    step(progress, 18);
    if (has(P2, u("内容提要")))
        out.memo = GetStr(GetStr(P2, u("内容提要"), u("中图分类号")), u("align=left>"), u("</td></tr>"));
    step(progress, 20);
}

// Language, subject and memo are cut from their label to the electronic holdings label rather than
// to the next row; the cell or link marker inside then picks the value.
void bookCollectionLayout(const QString& P, BookRecord& out, const LookupProgress& progress)
{
    const QString L = tagLinkEnd();
    const QString P2 = RemoveBlanks(GetStr(P, u("载体形态项"), u("收藏馆</th>")));
    const QString end = u(">电子馆藏:<");
    out.pages = GetStr(RemoveBlanks(GetStr(P2, u("align=left"), u("<!--filename:full-999-body--"))), u("colspan=2>"),
                       u("&nbsp;"));
    step(progress, 14);
    formatAndAttachment(P2, out.format, out.attachment);
    step(progress, 15);
    out.language = GetStr(GetStr(P2, u("语言"), end), u("align=leftcolspan=2>"), u("</td></tr>"));
    step(progress, 16);
    // The class number comes from the raw page, between the call-no and doc-number marks, not from
    // a labelled row as in the other two layouts.
    out.classCode = RemoveBlanks(GetStr(P, u("call-no:"), u("doc-number:")));
    step(progress, 17);
    out.category = subjectCleanUp(GetStr(GetStr(P2, u("主题"), end), L, u("</a></td></tr>")));
    step(progress, 18);
    if (has(P2, u("内容提要")))
        out.memo = GetStr(GetStr(P2, u("内容提要"), end), u("align=leftcolspan=2>"), u("</td></tr>"));
    step(progress, 20);
}

// Names linked in an author block: the first, or with three or more links
// the first two joined by a blank; `second` is where the second one's text starts.
QString linkedNames(const QString& A, const QString& second)
{
    const QString L = tagLinkEnd();
    const QString first = GetStr(A, L, u("</a></td></tr>"));
    if (SubstringCount(A, L) < 3)
        return first;
    return first + u(" ") + GetStr(second, L, u("</a></td></tr>"));
}

QString periodicalPrice(QString price)
{
    // The trim runs before the replacements, so hkd30 comes out as a blank followed by 30.
    return trim(price).replace(u("cny"), u(" ")).replace(u("hkd"), u(" "));
}

QString periodicalMemo(const QString& block, const QString& tested)
{
    // The label is looked for in tested and the text cut from block, so a caller can test the raw
    // page and read the stripped one. A summary wins over a note when both are there.
    QString M;
    if (has(tested, u("内容提要")))
        M = GetStr(block, u("内容提要"), u("中图分类号"));
    else if (has(tested, u("内容附注")))
        M = GetStr(block, u("内容附注"), u("中图分类号"));
    return trim(GetStr(M, u("align=left>"), u("</td></tr>"))).replace(u("&nbsp;"), u(" "));
}

QString hitText(const QString& block, const char* start, const char* end)
{
    // A hit may lack the field; it is then empty and nothing is searched further.
    if (!has(block, u(start)))
        return QString();
    return GetStr(block, u(start), u(end));
}

} // namespace

// Closes the opening tag of a linked value, so the value follows directly. It holds no blanks and
// so matches raw and stripped pages alike.
QString tagLinkEnd() { return QStringLiteral("&service_type=tag\");'>"); }

// Pads with zeros to six digits: 7 gives 000007, while 1234567 keeps its seven.
QString entryDigits(int entry) { return QStringLiteral("%1").arg(entry, 6, 10, QLatin1Char('0')); }

int firstSearchCount(const QString& page)
{
    // A page without the count label has no hits and is not an error. With it, 条记录(共12条) gives 12,
    // and text that is not a number throws.
    if (!has(page, u("条记录(共")))
        return 0;
    return countOf(trim(GetStr(page, u("条记录(共"), u("条)"))));
}

int secondSearchCount(const QString& page)
{
    if (has(page, u("条记录(共")))
        return firstSearchCount(page);
    // The other way a page states its count: in 1-10 of 57 (最大显示记录 the text between of and the
    // bracket gives 57.
    if (has(page, u("大显示记录")))
        return countOf(RemoveBlanks(GetStr(trim(GetStr(page, u("</script></div>"), u("大显示记录"))), u("of"), u("(最"))));
    return 0;
}

// The text between the two marks is not checked for digits here; runStages does that before
// sending it.
QString singleHitSetNumber(const QString& page) { return RemoveBlanks(GetStr(page, u("set-number:"), u("set-format:"))); }

namespace {

// Where each hit's block of the short list begins and ends, found in one
// pass over the list. A block runs from the first "set-entry(2000)=" marker
// of its entry number to the first marker of the next number, or for the
// last hit to the list's tail; it never reaches over a marker of another
// number, so the blocks never overlap and a large page costs its length once
// whatever order or repetition its markers come in.
struct HitBlock {
    qsizetype from = -1, to = -1; // the text behind the marker; `to` -1: empty
};

// Element i - 1 belongs to entry i, without gaps, because the result stops at the first number
// that has no marker. With count 10 and markers for 1, 2 and 4, two blocks come back, the second
// ending at the marker of 4.
QList<HitBlock> hitBlocks(const QString& list, int count)
{
    const QString entryMark = u("set-entry(2000)=");
    // Held in 64 bits because the count is read from the page and could be the largest int, where
    // adding one would overflow.
    const qint64 wanted = qint64(count) + 1; // the last hit may end at the next one's marker
    // Every marker in page order with the entry numbers it names: a number is
    // written with at least six digits, so a longer run of digits names each
    // number that one of its six- to ten-digit beginnings writes.
    struct Marker {
        qsizetype at;
        QList<int> numbers;
    };
    QList<Marker> markers;
    for (qsizetype at = list.indexOf(entryMark); at >= 0; at = list.indexOf(entryMark, at + 1)) {
        Marker m{at, {}};
        const qsizetype digits = at + entryMark.size();
        qint64 value = 0;
        // The run 0000125 names only 12, from its first six digits, since a longer number is not
        // written with a leading zero. The run 1234567 names both 123456 and 1234567, if the count
        // goes that far.
        for (qsizetype k = 0; k < 10 && digits + k < list.size(); ++k) {
            const QChar c = list[digits + k];
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c.unicode() - u'0');
            const bool written = k == 5 || (k > 5 && list[digits] != u'0');
            if (written && value >= 1 && value <= wanted && value <= std::numeric_limits<int>::max())
                m.numbers << int(value);
        }
        markers << m;
    }
    // The first marker of each number; numbers beyond what the markers can
    // reach in a row from 1 never matter.
    const qsizetype reach = std::min<qint64>(wanted, 5 * qint64(markers.size()));
    // A marker names at most five numbers, one for each length from six to ten, so three markers
    // reach no further than 15. This keeps the table in proportion to the page even when the
    // reported count is huge. The two extra slots allow for index 0 and for looking at i + 1.
    QList<qsizetype> first(reach + 2, -1);
    for (qsizetype k = 0; k < markers.size(); ++k)
        for (int n : markers[k].numbers)
            if (n < first.size() && first[n] < 0)
                first[n] = k;

    const qsizetype tail = list.indexOf(u("<!--filename:short-lcl-tail-->"));
    QList<HitBlock> blocks;
    for (int i = 1; i <= count && i + 1 < first.size() && first[i] >= 0; ++i) {
        const qsizetype mi = first[i];
        HitBlock b;
        b.from = markers[mi].at + entryMark.size() + entryDigits(i).size();
        // If the next number has no marker, the tail bounds the block unless a marker of another
        // number cuts it shorter below.
        const qsizetype end = first[i + 1] >= 0 ? markers[first[i + 1]].at : tail;
        qsizetype stop = end;
        // A repeated marker of the same entry is stepped over and stays within the block; the
        // first one that does not name entry i ends it.
        for (qsizetype k = mi + 1; k < markers.size() && markers[k].at < end; ++k)
            if (!markers[k].numbers.contains(i)) {
                stop = markers[k].at;
                break;
            }
        // The next marker may stand earlier in the page, or the tail may not be found and be -1.
        // The block is then left empty but keeps its place, so that later entries keep their
        // numbers.
        if (end >= b.from)
            b.to = std::max(stop, b.from);
        blocks << b;
    }
    return blocks;
}

} // namespace

QList<LookupHit> parseHitList(const QString& page, int count, LookupKind kind)
{
    // These two marks keep their blanks because the page is cut before RemoveBlanks runs.
    const QString list = RemoveBlanks(GetStr(page, u("<!-- filename: short-lcl-head -->"), u("<!-- filename: short-tail -->")));
    const QString issnScript = u("<script>fmt_issn(\"");
    const QList<HitBlock> blocks = hitBlocks(list, count);
    QList<LookupHit> hits;
    for (int i = 1; i <= blocks.size(); ++i) {
        const HitBlock& b = blocks[i - 1];
        const QString block = b.to < 0 ? QString() : list.mid(b.from, b.to - b.from);
        LookupHit h;
        // Carries this entry's own number, so a link to another hit's record is not taken for the
        // title.
        const QString titleMark = u("&set_entry=") + entryDigits(i) + u("&format=999>");
        if (has(block, titleMark))
            h.title = GetStr(GetStr(block, u("</a><tdclass=col2><divclass=itemtitle>"), issnScript), titleMark, u("</a>"));
        // A periodical title ends at the first bracket or equals sign: abc[j]=xyz leaves abc.
        if (kind == LookupKind::Periodical)
            h.title = textBefore(textBefore(h.title, u'['), u'=');
        // The entity is removed in two parts, so one without its semicolon goes too; ordinary
        // semicolons in the title are lost with it.
        h.title = trim(removeAll(removeAll(h.title, u("&nbsp")), u(";")));
        h.author = removeAll(hitText(block, "作者：<tdclass=content>", "<tdclass=label>年份："), u("&nbsp"));
        if (kind == LookupKind::Periodical)
            h.author = removeAll(h.author, u("<br>"));
        h.author = trim(removeAll(h.author, u(";")));
        h.publisher = hitText(block, "出版社：<tdclass=content>", "<tdclass=label1>原编馆：");
        if (kind == LookupKind::Periodical) {
            // Keeps the text from the first entity on, less the last character: x&nbsp;press.
            // gives &nbsp;press, and the steps below leave press.
            if (const qsizetype at = h.publisher.indexOf(u("&nbsp;")); at >= 0)
                h.publisher = h.publisher.mid(at, h.publisher.size() - 1 - at);
            h.publisher.replace(u("&nbsp"), u(" "));
        } else {
            h.publisher = removeAll(h.publisher, u("&nbsp"));
        }
        h.publisher = trim(removeAll(h.publisher, u(";")));
        h.year = trim(removeAll(removeAll(hitText(block, "年份：<tdclass=content>", "<tr><tdclass=label1>出版社"),
                                          u("&nbsp")),
                                u(";")));
        h.setNumber = hitText(block, "set-number(3200)=", "doc-number(3300)");
        // Sent as set_entry when this hit is chosen, so it has to be the number in the list, not
        // an index from 0.
        h.entry = i;
        hits << h;
    }
    return hits;
}

void parseBookFirstSearch(const QString& P, BookRecord& out, const LookupProgress& progress)
{
    bookHead(P, out, progress, false);
    // The price is sought after cny, then after the ￥ sign in the stretch behind fmt, and is 0
    // when neither is there, so no earlier price survives.
    if (has(P, u("cny"))) {
        out.price = RemoveBlanks(GetStr(P, u("cny"), u("title:")));
    } else {
        const QString x = RemoveBlanks(GetStr(P, u("fmt:"), u("author:")));
        out.price = has(trim(x), u("￥")) ? RemoveBlanks(GetStr(x, u("￥"), u("title:"))) : u("0");
    }
    step(progress, 10);
    bookPublication(P, out, progress);
    // The items label picks the holdings layout here, whereas on a full record the same label
    // picks the plain one.
    if (has(P, u("所有单册")))
        bookHoldingsLayout(P, out, progress);
    else
        bookPlainLayout(P, out, progress);
}

void parseBookFullRecord(const QString& P, const QString& Q, BookRecord& out, const LookupProgress& progress)
{
    bookHead(P, out, progress, true);
    // A price page without cny sets 0, even over a price that the first search found.
    if (has(Q, u("cny"))) {
        const QString x = GetStr(Q, u("&nbsp;&nbsp;isbn:"), u("<td colspan=3 class=libname><a>"));
        out.price = removeAll(trim(GetStr(x, u("cny"), u("<br>"))), u("￥"));
    } else {
        out.price = u("0");
    }
    step(progress, 10);
    bookPublication(P, out, progress);
    if (has(P, u("所有单册")))
        bookPlainLayout(P, out, progress);
    else
        bookCollectionLayout(P, out, progress);
}

QString bookMemoCleanUp(const QString& memo) { return RemoveBlanks(removeAll(trim(memo), u("&#38"))); }

void parsePeriodicalFirstSearch(const QString& P1, PeriodicalRecord& out)
{
    const QString L = tagLinkEnd();
    const QString T = trim(GetStr(P1, u("题名与责任"), u("出版项")));
    if (!has(T, u("/&nbsp;"))) {
        const QString A = trim(GetStr(RemoveBlanks(P1), u("nowrap>著者"), u("所有单册")));
        const QString row = u("valign=centernowrap>");
        const qsizetype p1 = A.indexOf(row);
        const qsizetype p2 = p1 < 0 ? -1 : A.indexOf(row, p1 + 1);
        // From the first row marker, (position of the second - 1) characters long.
        const QString second = p1 < 0 || p2 < 0 ? QString() : A.mid(p1, p2);
        out.editor = linkedNames(A, second);
    } else {
        out.editor = GetStr(T, u("/&nbsp;"), u("</a>"));
    }
    out.editor.replace(u("&nbsp;"), u(" "));

    out.title = has(P1, u("&nbsp;/")) ? GetStr(P1, L, u("&nbsp;/")) : GetStr(P1, L, u("&nbsp;</a>"));
    // The title is cut at its first entity, where a book title only has the entities removed:
    // a&nbsp;b gives a here and ab for a book.
    if (const QString t = trim(out.title); has(t, u("&nbsp;")))
        out.title = t.left(t.indexOf(u("&nbsp;")));

    if (has(P1, u("cny"))) {
        out.price = RemoveBlanks(GetStr(P1, u("cny"), u("title:")));
    } else {
        const QString F = RemoveBlanks(GetStr(P1, u("fmt:"), u("author:")));
        out.price = has(trim(F), u("￥")) ? RemoveBlanks(GetStr(F, u("￥"), u("title:"))) : u("0");
    }
    out.price = periodicalPrice(out.price);

    out.publisher =
        removeAll(trim(GetStr(trim(GetStr(P1, u("出版项"), u("载体形态项"))), u(":&nbsp;"), u(",&nbsp"))), u("&nbsp;"));

    // With the items label the fields come from the stretch ahead of it. Without it they come from
    // the whole stripped page, and attachment is not written.
    if (has(P1, u("所有单册"))) {
        const QString D = RemoveBlanks(GetStr(P1, u("载体形态项"), u("所有单册")));
        out.pages = removeAll(GetStr(D, u("align=left>"), u("&nbsp;")), u(";"));
        formatAndAttachment(D, out.format, out.attachment);
        out.language = GetStr(GetStr(D, u("语言"), u("著者")), u("align=left>"), u("</td></tr>"));
        out.classCode = GetStr(trim(GetStr(D, u("中图分类号"), u("著者</td>"))), L, u("</a></td></tr>"));
        out.memo = periodicalMemo(D, D);
    } else {
        const QString S = RemoveBlanks(P1);
        const QString X = trim(GetStr(S, u("载体形态项"), u("语言</td>")));
        out.format = GetStr(X, u(";&nbsp;"), u("</td></tr>"));
        out.pages = removeAll(GetStr(X, u("align=left>"), u("&nbsp;")), u(";"));
        out.language = GetStr(GetStr(S, u("语言"), u("著者")), u("align=left>"), u("</td></tr>"));
        out.classCode = GetStr(GetStr(S, u("中图分类号"), u("著者</td>")), L, u("</a></td></tr>"));
        out.memo = periodicalMemo(S, P1);
    }
}

// Does not write pages, attachment, classCode or memo, so these keep what the first search put
// there.
void parsePeriodicalFullRecord(const QString& page, const QString& pricePage, PeriodicalRecord& out)
{
    const QString L = tagLinkEnd();
    // Both pages are stripped at the start, so the markers below are spelled without blanks.
    const QString P1 = RemoveBlanks(page);
    const QString P3 = RemoveBlanks(pricePage);
    const QString T = trim(GetStr(P1, u("题名与责任"), u("出版项")));
    out.title = textBefore(textBefore(GetStr(T, L, u("</a></td></tr>")), u'['), u'=');
    out.title = removeAll(removeAll(out.title, u("&nbsp")), u(";"));
    if (!has(T, u("/&nbsp;"))) {
        const QString A = trim(GetStr(P1, u("nowrap>著者"), u("收藏馆</th>")));
        // The second search starts one character past the first link, so rest begins at the second
        // link itself and linkedNames reads the second name from it.
        const qsizetype first = A.indexOf(L);
        const qsizetype second = first < 0 ? -1 : A.indexOf(L, first + 1);
        // From the second link to just before the block's last character.
        const QString rest = second < 0 ? QString() : A.mid(second, A.size() - 1 - second);
        out.editor = linkedNames(A, rest);
    } else {
        out.editor = GetStr(T, u("/&nbsp;"), u("</a></td></tr>"));
    }
    out.editor.replace(u("&nbsp;"), u(" "));
    // As for books, 0 stands for no price and replaces an earlier one.
    if (!has(P3, u("cny")))
        out.price = u("0");
    else
        out.price = periodicalPrice(
            removeAll(GetStr(GetStr(P3, u("&nbsp;&nbsp;issn:"), u("</td></tr>0:0}")), u("cny"), u("<br>")), u("￥")));
    out.publisher =
        removeAll(trim(GetStr(trim(GetStr(P1, u("出版项"), u("载体形态项"))), u(":&nbsp;"), u(",&nbsp;"))), u("&nbsp;"));
    // The language and author labels are matched together with the entity behind them, unlike on
    // the first-search page.
    out.format = GetStr(trim(GetStr(P1, u("载体形态项"), u("语言&nbsp;"))), u(";&nbsp;"), u("</td></tr>"));
    out.language = GetStr(trim(GetStr(P1, u("语言&nbsp;"), u("著者&nbsp;"))), u("align=leftcolspan=2>"), u("</td></tr>"));
}

} // namespace zorvik
