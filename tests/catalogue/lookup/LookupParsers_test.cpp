/*
 * Tests the text side of the lookup, without a network: stored or generated pages are decoded,
 * lowered to a-z and handed to the parsers, whose records are compared field by field. It starts
 * with the small cutting and trimming functions, goes on to the hit counts, and then to the book,
 * hit list and periodical parsers. Because the pages are lowered first, Latin text in the expected
 * values is lower-case. A count read from a page also limits how many hits are then taken from it.
 */
#include "catalogue/lookup/LookupHttp.h"
#include "catalogue/lookup/LookupParsers.h"
#include "catalogue/lookup/LookupText.h"
#include "support/HitPages.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using namespace zorvik;

namespace {

// An empty content type leaves the charset to the page itself or the default. Lower-casing follows
// decoding, so it works on characters and cannot damage the bytes of a multi-byte one.
QString page(const char* name)
{
    return asciiLower(decodeAnswer(zorvik_test::LocalHttpServer::page(QString::fromUtf8(name)), QByteArray()));
}

QString u(const char* s) { return QString::fromUtf8(s); }

struct CutCase {
    const char* text;
    const char* start;
    const char* end;
    const char* expected;
};

class GetStrTest : public ::testing::TestWithParam<CutCase> {};

// The end marker is searched from the beginning of the text, not from behind the start marker; if
// it comes first, the result is empty. A missing start counts as position -1: for "zzz" the cut
// begins at -1 + 3 = 2, so "abcdeXf" gives "cde". Callers cannot tell a missing start by an empty
// result.
TEST_P(GetStrTest, CutsBetweenTheFirstMarkers)
{
    const CutCase& c = GetParam();
    EXPECT_EQ(GetStr(u(c.text), u(c.start), u(c.end)), u(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, GetStrTest,
                         ::testing::Values(CutCase{"a[b]c", "[", "]", "b"},
                                           CutCase{"a]b[c", "[", "]", ""}, // the end comes first
                                           CutCase{"[]", "[", "]", ""},
                                           CutCase{"abcdeXf", "zzz", "X", "cde"}, // start absent: from its length
                                           CutCase{"a[bc", "[", "]", ""},       // end absent
                                           CutCase{"abc", "[", "]", ""},
                                           CutCase{"x]a[b]c", "[", "]", ""}, // end searched from the beginning
                                           CutCase{"题名与责任abc出版项", "题名与责任", "出版项", "abc"}));

struct TextCase {
    const char* input;
    const char* removeBlanks;
    const char* lower;
};

class TextPrimitivesTest : public ::testing::TestWithParam<TextCase> {};

// Removing blanks takes out codes up to 32 anywhere in the text, tabs and control characters
// included. A non-breaking space is code 160 and stays, and letters such as Ä keep their case.
TEST_P(TextPrimitivesTest, BlanksAreCodesUpTo32AndLowerCaseIsAsciiOnly)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(RemoveBlanks(u(c.input)), u(c.removeBlanks));
    EXPECT_EQ(asciiLower(u(c.input)), u(c.lower));
}

// The literals are split after \xa0 because a hex escape takes in as many hex digits as follow: an
// adjoining B or b would become part of the number.
INSTANTIATE_TEST_SUITE_P(Cases, TextPrimitivesTest,
                         ::testing::Values(TextCase{"a b\tc\r\nd", "abcd", "a b\tc\r\nd"},
                                           TextCase{"A\xc2\xa0" "B", "A\xc2\xa0" "B", "a\xc2\xa0" "b"}, // nbsp stays
                                           TextCase{"\x01X\x1f ", "X", "\x01x\x1f "},
                                           TextCase{"ÄÖ ISBN 中文", "ÄÖISBN中文", "ÄÖ isbn 中文"},
                                           TextCase{"", "", ""}));

TEST(TextPrimitives, CountsTrimsAndCutsBefore)
{
    EXPECT_EQ(SubstringCount(u("aXbXc"), u("X")), 2);
    // Matches do not overlap: the search goes on behind each one, giving two here where
    // overlapping would give three.
    EXPECT_EQ(SubstringCount(u("aaaa"), u("aa")), 2);
    EXPECT_EQ(SubstringCount(u("abc"), u("x")), 0);
    EXPECT_EQ(SubstringCount(u("abc"), u("B")), 0); // case-sensitive
    EXPECT_EQ(trimBlanks(u("\t\x01 ab c\r\n")), u("ab c"));
    EXPECT_EQ(trimBlanks(u("\xc2\xa0" "ab")), u("\xc2\xa0" "ab")); // nbsp is no blank
    // The cut is at the first of the two brackets.
    EXPECT_EQ(textBefore(u("a[b[c"), u'['), u("a"));
    EXPECT_EQ(textBefore(u("abc"), u'['), u("abc")); // absent: the whole text
    // Only the digits themselves count: a sign, an inner blank or an empty text makes it false,
    // while leading zeros are fine.
    EXPECT_TRUE(allDigits(u("004711")));
    EXPECT_FALSE(allDigits(u("+4711")));
    EXPECT_FALSE(allDigits(u("47 11")));
    EXPECT_FALSE(allDigits(u("")));
    // Padded with zeros to six places, the form in which entry numbers stand in the markers of a
    // hit list.
    EXPECT_EQ(entryDigits(9), u("000009"));
    EXPECT_EQ(entryDigits(12), u("000012"));
    EXPECT_EQ(entryDigits(1234), u("001234"));
}

struct CountCase {
    const char* file;
    int first;
    int second;
};

class HitCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(HitCountTest, ReadsTheCountOfBothSearches)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(firstSearchCount(page(c.file)), c.first);
    EXPECT_EQ(secondSearchCount(page(c.file)), c.second);
}

// Pages without a count give 0 from both functions. A hit list is the case that tells them apart:
// 0 from the first, 25 from the second, which takes the total and not the 12 entries shown.
INSTANTIATE_TEST_SUITE_P(Pages, HitCountTest,
                         ::testing::Values(CountCase{"book_first_holdings.html", 1, 1},
                                           CountCase{"three_records.html", 3, 3},
                                           CountCase{"no_record.html", 0, 0},
                                           CountCase{"empty.html", 0, 0},
                                           CountCase{"book_hits.html", 0, 25})); // "1 - 12 of 25 (最"

// Text where the number should be must not pass as 0, since that would look like a search without
// hits.
TEST(HitCount, ACountThatIsNoNumberIsAnError)
{
    try {
        firstSearchCount(page("bad_count.html"));
        FAIL() << "no error";
    } catch (const LookupError& e) {
        EXPECT_EQ(e.kind(), LookupFailure::Other);
        EXPECT_EQ(lookupErrorMessage(e), u("“许多”不是有效的整数。"));
    }
    try {
        // The text between the markers includes the tags, so it is no number even though 5 is in
        // it. The message carries it with full-width brackets in place of "<" and ">".
        firstSearchCount(u("条记录(共 <b>5</b> 条)"));
        FAIL() << "no error";
    } catch (const LookupError& e) {
        EXPECT_EQ(e.text(), u("“＜b＞5＜/b＞”不是有效的整数。")); // shown as text, never as markup
    }
}

// `priceFile` also chooses the parser: null runs the first-search parser on `file` alone,
// otherwise the full-record parser gets both pages.
struct BookCase {
    const char* name;
    const char* file;
    const char* priceFile; // null: the first search's own layout
    BookRecord expected;
};

void PrintTo(const BookCase& c, std::ostream* os) { *os << c.name; }

// The values fill BookRecord by position, so their order must match the order of its members. All
// are strings, and the compiler would not notice two that are swapped.
BookRecord book(const char* title, const char* writer, const char* publisher, const char* date, const char* classCode,
                const char* category, const char* price, const char* format, const char* language, const char* pages,
                const char* attachment, const char* memo)
{
    return BookRecord{u(title),  u(writer),   u(publisher), u(date),     u(classCode),  u(category),
                      u(price),  u(format),   u(language),  u(pages),    u(attachment), u(memo)};
}

class BookParserTest : public ::testing::TestWithParam<BookCase> {};

TEST_P(BookParserTest, FillsEveryFieldThePageGives)
{
    const BookCase& c = GetParam();
    BookRecord r;
    QList<int> positions;
    auto progress = [&](int p) { positions << p; };
    if (c.priceFile)
        parseBookFullRecord(page(c.file), page(c.priceFile), r, progress);
    else
        parseBookFirstSearch(page(c.file), r, progress);
    const BookRecord& e = c.expected;
    EXPECT_EQ(r.title, e.title);
    // The parser may leave blanks around the writer and raw text in the memo; these two are
    // compared after the clean-up functions, the other fields exactly as parsed.
    EXPECT_EQ(trimBlanks(r.writer), e.writer);
    EXPECT_EQ(r.publisher, e.publisher);
    EXPECT_EQ(r.date, e.date);
    EXPECT_EQ(r.classCode, e.classCode);
    EXPECT_EQ(r.category, e.category);
    EXPECT_EQ(r.price, e.price);
    EXPECT_EQ(r.format, e.format);
    EXPECT_EQ(r.language, e.language);
    EXPECT_EQ(r.pages, e.pages);
    EXPECT_EQ(r.attachment, e.attachment);
    EXPECT_EQ(bookMemoCleanUp(r.memo), e.memo);
    // Stops here if no progress was reported, because `last()` on an empty list is not allowed.
    // Progress has to finish at 20 and may repeat a value but not go back.
    ASSERT_FALSE(positions.isEmpty());
    EXPECT_EQ(positions.last(), 20);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BookParserTest,
    ::testing::Values(
        // "=" and "[专著]" go, the blanks around "=" stay; Latin letters arrive lower-cased.
        BookCase{"FirstSearchHoldings", "book_first_holdings.html", nullptr,
                 book("data structures  数据结构", "zhang san", "机械工业出版社", "2004", "tp311.12",
                      "数据结构-高等学校-教材", "42.00", "26cm", "chi", "356页", "光盘1片",
                      "本书讲解c;c++的数据结构。")},
        BookCase{"FirstSearchPlainPriceBehindYen", "book_first_plain.html", nullptr,
                 book("c&c o'neil算法", "王五", "上海科学技术出版社", "2010", "tp301.6", "算法-计算机", "28.50", "24cm",
                      "eng", "780页", "", "")},
        BookCase{"FullRecordCollection", "book_full_record.html", "book_price.html",
                 book("java编程思想  thinking in java第4版", "埃克尔", "机械工业出版社", "2007", "tp312",
                      "java语言-程序设计", "108.00", "24cm", "chi", "880页", "光盘1张", "面向对象的java教程。")},
        BookCase{"FullRecordWithoutPrice", "book_full_record.html", "empty.html",
                 book("java编程思想  thinking in java第4版", "埃克尔", "机械工业出版社", "2007", "tp312",
                      "java语言-程序设计", "0", "24cm", "chi", "880页", "光盘1张", "面向对象的java教程。")},
        // A full record with "所有单册" takes the plain layout.
        BookCase{"FullRecordPlain", "book_first_holdings.html", "empty.html",
                 book("data structures  数据结构", "zhang san", "机械工业出版社", "2004", "tp311.12",
                      "数据结构-高等学校-教材", "0", "26cm+&nbsp;光盘1片", "chi", "356页", "",
                      "本书讲解c;c++的数据结构。")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BookParser, APageWithoutMarkersGivesEmptyFieldsAndPriceZero)
{
    BookRecord r;
    // The progress callback may be left out. Price is the one field checked here that is not empty
    // when nothing is found.
    parseBookFirstSearch(page("empty.html"), r);
    EXPECT_TRUE(r.title.isEmpty());
    EXPECT_TRUE(r.writer.isEmpty());
    EXPECT_EQ(r.price, u("0"));
}

TEST(HitList, OnlyEntriesOnThePageEachEndingAtTheNext)
{
    const QList<LookupHit> hits = parseHitList(page("book_hits.html"), 25, LookupKind::Book);
    // The count of 25 is an upper limit: entries without a marker on the page are left out instead
    // of being listed empty.
    ASSERT_EQ(hits.size(), 12); // the page shows 12 of 25
    for (int i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(hits[i].entry, i + 1);
        EXPECT_EQ(hits[i].title, u("第%1本书(c语言版)").arg(i + 1));
        EXPECT_EQ(hits[i].author, u("作者%1").arg(i + 1));
        EXPECT_EQ(hits[i].publisher, u("出版社%1").arg(i + 1));
        EXPECT_EQ(hits[i].year, QString::number(2001 + i));
        EXPECT_EQ(hits[i].setNumber, u("004711"));
    }
    // A count below the entries shown lists no more than the count.
    EXPECT_EQ(parseHitList(page("book_hits.html"), 10, LookupKind::Book).size(), 10);
    EXPECT_TRUE(parseHitList(page("empty.html"), 5, LookupKind::Book).isEmpty());
}

QString decoded(const QByteArray& body) { return asciiLower(decodeAnswer(body, QByteArray())); }

TEST(HitList, ALargePageGivesEveryHitAsASmallPageDoes)
{
    // Just under the 2 MB an answer may have: thousands of hits, cut in one pass.
    const QString large = decoded(zorvik_test::hitListPage(0, LookupHttp::kMaxAnswer - 64 * 1024));
    // The count comes from the page itself, so the comparison with the number of hits checks that
    // none is lost or added.
    const int count = secondSearchCount(large);
    ASSERT_GT(count, 2000);
    const QList<LookupHit> hits = parseHitList(large, count, LookupKind::Book);
    ASSERT_EQ(hits.size(), count);
    const QString small = decoded(zorvik_test::hitListPage(3));
    const QList<LookupHit> few = parseHitList(small, secondSearchCount(small), LookupKind::Book);
    ASSERT_EQ(few.size(), 3);
    // Puts the fields of a hit into one list, so that two hits can be compared and a wrong one
    // printed in full.
    auto row = [](const LookupHit& h) {
        return QStringList{h.title, h.author, h.publisher, h.year, h.setNumber, QString::number(h.entry)};
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row(hits[i]), row(few[i]));
    for (int i = 0; i < count; ++i) {
        const int n = i + 1;
        // The years repeat every 20 entries: entry 1 has 2001, entry 19 has 2019 and entry 20 has
        // 2000.
        if (hits[i].entry != n || hits[i].title != u("第%1本书(c语言版)").arg(n) || hits[i].author != u("作者%1").arg(n)
            || hits[i].publisher != u("出版社%1").arg(n) || hits[i].year != QString::number(2000 + n % 20)) {
            // Only the first wrong hit is reported; a shift in the cutting would otherwise fail
            // thousands of times.
            ADD_FAILURE() << "hit " << n << ": " << row(hits[i]).join(u("|")).toStdString();
            break;
        }
    }
}

TEST(HitList, AMarkerRepeatedInsideItsBlockKeepsTheBlockWhole)
{
    // The second marker of entry 1 lies inside its block; entries out of order
    // give the hit whose next marker comes first an empty block.
    QString page = decoded(zorvik_test::hitListPage(3));
    // The block of entry 1 ends at the marker 000002, so a second 000001 is ordinary text and
    // comes out as part of the author. The publisher behind it is still found, which it would not
    // be if the block ended there.
    page.replace(u("作者1&nbsp;"), u("作者1&nbsp;<!--set-entry(2000)=000001-->"));
    QList<LookupHit> hits = parseHitList(page, 3, LookupKind::Book);
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0].author, u("作者1<!--set-entry(2000)=000001-->"));
    EXPECT_EQ(hits[0].publisher, u("出版社1"));

    const QString one = decoded(zorvik_test::hitListEntry(1)), two = decoded(zorvik_test::hitListEntry(2));
    page = decoded(zorvik_test::hitListPage(2));
    // After the swap the marker 000002 stands first. Block 1 would have to end at a marker that
    // lies before its start, so it is empty; entry 2 keeps its title, which follows its own
    // marker.
    page.replace(one + two, two + one);
    hits = parseHitList(page, 2, LookupKind::Book);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_TRUE(hits[0].title.isEmpty()); // entry 2's marker comes before entry 1's
    EXPECT_EQ(hits[1].title, u("第2本书(c语言版)"));
}

// The kind passed to the parser decides the cutting, not the page: the same file read as books
// keeps "[期刊]=journal3" in the title.
TEST(HitList, PeriodicalRowsCutTitleAndPublisher)
{
    const QList<LookupHit> hits = parseHitList(page("issn_hits.html"), 3, LookupKind::Periodical);
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[2].title, u("期刊3"));   // before "[" and "="
    EXPECT_EQ(hits[2].author, u("主编3"));  // "<br>" removed
    EXPECT_EQ(hits[2].publisher, u("出版社3")); // from "&nbsp;" to before the last character
    EXPECT_EQ(hits[2].year, u("2003"));
    // The book rules keep what the periodical rules cut off.
    const QList<LookupHit> asBooks = parseHitList(page("issn_hits.html"), 3, LookupKind::Book);
    EXPECT_EQ(asBooks[2].title, u("期刊3[期刊]=journal3"));
}

TEST(PeriodicalParser, FirstSearchHoldingsWithThreeLinkedNames)
{
    PeriodicalRecord r;
    parsePeriodicalFirstSearch(page("issn_first_holdings.html"), r);
    EXPECT_EQ(r.title, u("中国图书馆学报"));
    // The names arrive without the markup around them, joined by a single blank.
    EXPECT_EQ(r.editor, u("国家图书馆 中国图书馆学会"));
    EXPECT_EQ(r.price, u("30.00"));
    EXPECT_EQ(r.publisher, u("中国图书馆学报编辑部"));
    EXPECT_EQ(r.pages, u("册"));
    EXPECT_EQ(r.format, u("26cm"));
    EXPECT_TRUE(r.attachment.isEmpty());
    EXPECT_EQ(r.language, u("chi"));
    EXPECT_EQ(r.classCode, u("g25"));
    EXPECT_EQ(r.memo, u("本刊是图书馆学 核心期刊"));
}

TEST(PeriodicalParser, FirstSearchPlainWithResponsibilityAndNote)
{
    PeriodicalRecord r;
    parsePeriodicalFirstSearch(page("issn_first_plain.html"), r);
    EXPECT_EQ(r.title, u("读者"));
    EXPECT_EQ(r.editor, u("读者编辑部 编"));
    EXPECT_EQ(r.price, u(" 12.00")); // "hkd" becomes a blank; the editor's save trims
    EXPECT_EQ(r.publisher, u("甘肃人民出版社"));
    EXPECT_EQ(r.pages, u("12册")); // ";" removed
    EXPECT_EQ(r.format, u("21cm"));
    EXPECT_EQ(r.language, u("chi"));
    EXPECT_EQ(r.classCode, u("i218"));
    EXPECT_EQ(r.memo, u("半月刊 每月1日出版"));
}

TEST(PeriodicalParser, FullRecordWithPricePage)
{
    PeriodicalRecord r;
    // Filled beforehand to show that the full-record parser leaves the memo untouched instead of
    // clearing it.
    r.memo = u("kept");
    parsePeriodicalFullRecord(page("issn_full_record.html"), page("issn_price.html"), r);
    EXPECT_EQ(r.title, u("图书情报工作"));
    EXPECT_EQ(r.editor, u("中国科学院文献情报中心"));
    EXPECT_EQ(r.price, u("48.00"));
    EXPECT_EQ(r.publisher, u("科学出版社"));
    EXPECT_EQ(r.format, u("28cm"));
    EXPECT_EQ(r.language, u("chi"));
    EXPECT_EQ(r.memo, u("kept")); // a full record gives no abstract

    // A fresh record, so that the "0" cannot be confused with the 48.00 read before. As with
    // books, an empty price page gives "0" and not an empty text.
    PeriodicalRecord noPrice;
    parsePeriodicalFullRecord(page("issn_full_record.html"), page("empty.html"), noPrice);
    EXPECT_EQ(noPrice.price, u("0"));
}

} // namespace
