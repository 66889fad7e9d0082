/*
 * Checks the lookup client against servers on the local machine: a test tells the server how to
 * answer, posts a fixed form, and compares the returned page or the LookupError that is thrown.
 * `post` returns only when the request has ended, so the server's record of requests can be read
 * straight afterwards. The time limit and the module path are static settings shared by all
 * clients, and tests that change them must put them back. The memory tests depend on their order:
 * reset the peak, note the current size, post, read the peak. The last test looks up class names
 * in the database instead.
 */
#include "catalogue/lookup/LookupEngine.h"
#include "catalogue/lookup/LookupHttp.h"
#include "shared/TDM.h"
#include "support/Fixture.h"
#include "support/FloodServer.h"
#include "support/LocalHttpServer.h"

#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>
#include <zlib.h>

using namespace zorvik;
using zorvik_test::LocalHttpServer;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The third value holds a blank, "&", "=" and a Chinese character, so it survives only if the form
// is escaped. The list keeps its order, which the comparison relies on.
const FormFields kForm = {{u("func"), u("find-b")}, {u("find_code"), u("ISB")}, {u("request"), u("7-111 &=中")},
                          {u("local_base"), u("NLC01")}};

class LookupHttpTest : public ::testing::Test {
protected:
    // The limit is static. Setting it on both sides keeps the 300 ms of the case that never
    // answers from cutting off other tests.
    void SetUp() override { LookupHttp::setTimeout(30000); }
    void TearDown() override { LookupHttp::setTimeout(30000); }
    LocalHttpServer server;
};

TEST_F(LookupHttpTest, PostsTheFormInOrderWithItsHeaders)
{
    server.setHandler([](const LocalHttpServer::Request&) {
        LocalHttpServer::Response r;
        r.body = "<P>Hello ÄBC</P>";
        return r;
    });
    LookupHttp http;
    const QString address = server.url(u("/F/search"));
    EXPECT_EQ(http.post(address, kForm), u("<p>hello Äbc</p>")); // A-Z only
    ASSERT_EQ(server.requests.size(), 1);
    const auto& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/F/search");
    EXPECT_EQ(r.fields(), kForm);
    EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.headers.value("accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(QString::fromLatin1(r.headers.value("referer")), address);
    EXPECT_EQ(r.headers.value("user-agent"),
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)");
}

TEST_F(LookupHttpTest, KeepsItsOwnCookies)
{
    server.setHandler([](const LocalHttpServer::Request&) {
        LocalHttpServer::Response r;
        r.body = "ok";
        r.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("ALEPH_SESSION_ID=S42; Path=/"));
        return r;
    });
    // The server sends its cookie with each answer, so the first request has none and the second
    // returns it. The second client starts without a cookie although the first already holds one.
    LookupHttp editor1;
    editor1.post(server.url(u("/F")), kForm);
    editor1.post(server.url(u("/F")), kForm);
    LookupHttp editor2;
    editor2.post(server.url(u("/F")), kForm);
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_FALSE(server.requests[0].headers.contains("cookie"));
    EXPECT_EQ(server.requests[1].headers.value("cookie"), "ALEPH_SESSION_ID=S42");
    EXPECT_FALSE(server.requests[2].headers.contains("cookie")); // one jar per editor
}

// `encoding` is what the body is really written in; `contentType` and `meta` are what the answer
// claims. They may disagree, and the case then shows which claim is followed.
struct CharsetCase {
    const char* name;
    const char* contentType;
    const char* meta; // charset in the page's meta, or null
    const char* encoding;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the structure.
void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class LookupCharsetTest : public LookupHttpTest, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(LookupCharsetTest, DecodesByHeaderThenMetaThenUtf8)
{
    const CharsetCase& c = GetParam();
    const QString text = u("题名与责任 ISBN");
    QByteArray body = "<html><head>";
    if (c.meta)
        body += QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + c.meta + "\">";
    body += "</head><body>" + QStringEncoder(c.encoding).encode(text) + "</body></html>";
    server.setHandler([&](const LocalHttpServer::Request&) {
        LocalHttpServer::Response r;
        r.contentType = c.contentType;
        r.body = body;
        return r;
    });
    LookupHttp http;
    // The text was sent with "ISBN"; it is sought as "isbn" because `post` lowers A-Z after
    // decoding. Wrong decoding would garble the Chinese part.
    EXPECT_TRUE(http.post(server.url(u("/")), kForm).contains(u("题名与责任 isbn")));
}

// In HeaderWinsOverMeta the bytes are GBK while the meta claims utf-8, so following the meta would
// garble the text. With neither claim, only UTF-8 bytes are read correctly.
INSTANTIATE_TEST_SUITE_P(Lookup, LookupCharsetTest,
                         ::testing::Values(CharsetCase{"HeaderGbk", "text/html; charset=GBK", nullptr, "GBK"},
                                           CharsetCase{"HeaderWinsOverMeta", "text/html; charset=gbk", "utf-8", "GBK"},
                                           CharsetCase{"MetaGb2312", "text/html", "gb2312", "GB2312"},
                                           CharsetCase{"NoneMeansUtf8", "text/html", nullptr, "UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

// `arrange` receives the server as an argument because the table of cases is built before a test
// object, and thus its server, exists.
struct FailureCase {
    const char* name;
    std::function<void(LocalHttpServer&)> arrange;
    LookupFailure kind;
    const char* message; // part of the message shown
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class LookupFailureTest : public LookupHttpTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LookupFailureTest, ClassifiesTheFailure)
{
    const FailureCase& c = GetParam();
    c.arrange(server);
    LookupHttp http;
    try {
        http.post(server.url(u("/F")), kForm);
        FAIL() << "no error";
    } catch (const LookupError& e) {
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_TRUE(lookupErrorMessage(e).contains(u(c.message))) << lookupErrorMessage(e).toStdString();
    }
    // The running state has to be cleared on the way out through an exception too, not just after
    // a good answer.
    EXPECT_FALSE(http.running());
}

LocalHttpServer::Response answer(int status, QByteArray body)
{
    LocalHttpServer::Response r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LookupFailureTest,
    ::testing::Values(
        FailureCase{"Http500",
                    [](LocalHttpServer& s) { s.setHandler([](const auto&) { return answer(500, "oops"); }); },
                    LookupFailure::Other, "HTTP 500"},
        FailureCase{"ServerStopped", [](LocalHttpServer& s) { s.stop(); }, LookupFailure::Refused,
                    "服务器忙，请稍候再试！"},
        FailureCase{"NeverAnswers",
                    [](LocalHttpServer& s) {
                        // Only the server that never answers waits for the limit.
                        LookupHttp::setTimeout(300);
                        s.setHandler([](const auto&) {
                            LocalHttpServer::Response r;
                            r.never = true;
                            return r;
                        });
                    },
                    LookupFailure::TimedOut, "连接服务器超时，请检查！"},
        FailureCase{"TooLarge",
                    [](LocalHttpServer& s) {
                        // 3 MB of body against a limit of 2 MB. The status is 200, so the size
                        // alone causes the refusal.
                        s.setHandler([](const auto&) { return answer(200, QByteArray(3 * 1024 * 1024, 'x')); });
                    },
                    LookupFailure::Other, "2 MB"},
        FailureCase{"UndecodableCompressedPage",
                    [](LocalHttpServer& s) {
                        s.setHandler([](const auto&) {
                            // A gzip stream begins with the bytes 1f 8b. These 64 bytes of 55 fail
                            // at the first one, so the error comes from unpacking and not from a
                            // short page.
                            LocalHttpServer::Response r = answer(200, QByteArray(64, '\x55'));
                            r.headers = {{"Content-Encoding", "gzip"}};
                            return r;
                        });
                    },
                    LookupFailure::Other, "服务器返回的数据已损坏或无法解压，已拒绝接收！"}),
    [](const auto& info) { return std::string(info.param.name); });

// The page packed by zlib: windowBits 31 gives gzip, 15 the zlib form of "deflate".
QByteArray packed(const QByteArray& page, int windowBits)
{
    // Zeroed so that zlib finds null allocator pointers and uses its own allocation functions.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // `deflateBound` gives the largest size the packed page can take, so one `deflate` call with
    // Z_FINISH completes the stream. A smaller buffer would need a loop. The unused rest is cut
    // off by `total_out` afterwards.
    QByteArray out(int(deflateBound(&z, uLong(page.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(page.constData()));
    z.avail_in = uInt(page.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

TEST_F(LookupHttpTest, ACompressedPageArrivesWhole)
{
    // Packed tightly, so that each piece off the socket inflates to far more
    // than it is: the last one too.
    QByteArray page = "<html><body>";
    // A paragraph is 24 bytes and only seven different ones occur, which is why the page packs so
    // tightly. It stops just past 1,536,000 bytes, so the unpacked page stays below the 2 MB limit
    // and must be accepted.
    for (int i = 0; page.size() < 1500 * 1024; ++i)
        page += "<p>题名与责任 " + QByteArray::number(i % 7) + "</p>";
    page += "</body></html>";
    for (const auto& [coding, windowBits] : {std::pair{"gzip", 31}, std::pair{"deflate", 15}}) {
        // The init captures copy the two structured bindings into the handler; `page` is held by
        // reference and outlives the request.
        server.setHandler([&, coding = coding, windowBits = windowBits](const LocalHttpServer::Request&) {
            LocalHttpServer::Response r;
            r.body = packed(page, windowBits);
            r.headers = {{"Content-Encoding", coding}};
            return r;
        });
        LookupHttp http;
        // The page has no capital letters A-Z, so the lower-casing in `post` leaves it equal to
        // the source.
        EXPECT_EQ(http.post(server.url(u("/F")), kForm), QString::fromUtf8(page)) << coding;
    }
}

TEST_F(LookupHttpTest, CancelEndsTheRequestAtOnce)
{
    // Pressed as the window takes its pending events before the request goes
    // out, or while the server holds it; the 30 s limit would otherwise end it.
    for (const bool whileHeld : {false, true}) {
        LookupHttp http;
        // A zero timer fires the next time events are processed, never inside this call. Started
        // before `post`, it cancels while the window's pending events are taken; started by the
        // handler, it cancels a request the server already has. With `http` as its context, the
        // timer is dropped if the client is destroyed first.
        const auto press = [&http] { QTimer::singleShot(0, &http, [&http] { http.cancel(); }); };
        server.setHandler([=](const auto&) {
            if (whileHeld)
                press();
            LocalHttpServer::Response r;
            r.never = true;
            return r;
        });
        if (!whileHeld)
            press();
        try {
            http.post(server.url(u("/F")), kForm);
            ADD_FAILURE() << "no error";
        } catch (const LookupError& e) {
            EXPECT_EQ(lookupErrorMessage(e), u("联网检索已取消！")) << whileHeld;
        }
        EXPECT_FALSE(http.running());
    }
    EXPECT_EQ(server.requests.size(), 1); // the first never went out
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char* name)
{
    QFile f(u("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:     5120 kB" loses its name and colon, then the blanks in front, and
    // the part before the next blank gives 5120. The colon in the search keeps a longer name with
    // the same beginning from matching.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(name) + ':'))
            return line.mid(qstrlen(name) + 1).trimmed().split(' ').value(0).toLongLong();
    // No such line, or no readable file: -1, which the callers' check for a positive start value
    // turns into a failure.
    return -1;
}

TEST_F(LookupHttpTest, AChunkedAnswerOfUnboundedLengthIsRefusedWithinBoundedMemory)
{
    server.setHandler([](const auto&) {
        LocalHttpServer::Response r;
        // Fifty times the limit. A chunked answer announces no total length, so the client cannot
        // refuse it from the headers and has to count what arrives.
        r.chunkedBytes = 100LL * 1024 * 1024;
        return r;
    });
    {
        // The peak is measured from here on.
        QFile reset(u("/proc/self/clear_refs"));
        // Writing 5 to this file makes Linux set the peak, VmHWM, back to the current resident
        // size. Without it an earlier, larger peak of the test program would hide or fake the
        // growth. The block closes the file, which also flushes it.
        ASSERT_TRUE(reset.open(QIODevice::WriteOnly) && reset.write("5") == 1);
    }
    const qint64 before = statusKb("VmRSS");
    ASSERT_GT(before, 0);
    LookupHttp http;
    try {
        http.post(server.url(u("/F")), kForm);
        FAIL() << "no error";
    } catch (const LookupError& e) {
        EXPECT_TRUE(lookupErrorMessage(e).contains(u("2 MB"))) << lookupErrorMessage(e).toStdString();
    }
    // Both values are in kB, so the bound is 64 MB. Keeping all 100 MB in memory would exceed it.
    EXPECT_LT(statusKb("VmHWM") - before, 64 * 1024);
}

using zorvik_test::FloodServer;

struct FloodCase {
    const char* name;
    const char* path;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

// One server process-wide serves all cases of the suite, so it is made once before the first and
// deleted after the last.
class LookupFloodTest : public ::testing::TestWithParam<FloodCase> {
protected:
    static void SetUpTestSuite() { server_ = new FloodServer; }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    static FloodServer* server_;
};

FloodServer* LookupFloodTest::server_ = nullptr;

TEST_P(LookupFloodTest, IsRefusedAtTwoMegabytesWithinAFewMegabytesOfMemory)
{
    ASSERT_TRUE(server_->listening());
    LookupHttp http;
    // An ordinary page first: what every lookup loads once is not the answer's.
    EXPECT_TRUE(http.post(server_->url("/small"), kForm).contains(u("ok")));
    {
        // The peak is measured from here on.
        QFile reset(u("/proc/self/clear_refs"));
        ASSERT_TRUE(reset.open(QIODevice::WriteOnly) && reset.write("5") == 1);
    }
    const qint64 before = statusKb("VmRSS");
    ASSERT_GT(before, 0);
    try {
        http.post(server_->url(GetParam().path), kForm);
        ADD_FAILURE() << "no refusal";
    } catch (const LookupError& e) {
        EXPECT_EQ(lookupErrorMessage(e), u("服务器返回的数据超过 2 MB，已拒绝接收！"));
    }
    const qint64 grown = statusKb("VmHWM") - before;
    std::cout << GetParam().name << ": the peak grew by " << grown << " kB" << std::endl;
    // 16 MB, a tighter bound than in the chunked test above. The growth is printed before the
    // check, so it can also be read when the test passes.
    EXPECT_LT(grown, 16 * 1024);
    EXPECT_FALSE(http.running());
    // The client serves the next lookup.
    EXPECT_TRUE(http.post(server_->url("/small"), kForm).contains(u("ok")));
}

// The cases differ in how the end of the answer is signalled and whether it is packed. Each must
// end in the same message, so the bound has to hold for received and for unpacked bytes.
INSTANTIATE_TEST_SUITE_P(OutOfProcess, LookupFloodTest,
                         ::testing::Values(FloodCase{"Chunked", "/chunked"},
                                           FloodCase{"WithoutALength", "/close"},
                                           FloodCase{"GzipWithoutEnd", "/gzip"},
                                           FloodCase{"SmallGzipInflatingPastTheBound", "/bomb"},
                                           FloodCase{"GzipWithoutALength", "/gzipclose"},
                                           FloodCase{"DeflateWithoutEnd", "/deflate"},
                                           FloodCase{"BytesAfterAWholeGzipPage", "/gziptail"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same text goes into each error. Only `Other` shows it; the remaining classes replace it with
// their fixed message.
TEST(LookupErrorMessages, EachNetworkClassHasItsMessage)
{
    const std::pair<LookupFailure, const char*> cases[] = {
        {LookupFailure::HostNotFound, "本功能需要连接到互联网才能使用！请检查该电脑是否联网？"},
        {LookupFailure::NoData, "请检查网络联机是否正常？"},
        {LookupFailure::TimedOut, "连接服务器超时，请检查！"},
        {LookupFailure::Refused, "服务器忙，请稍候再试！"},
        {LookupFailure::Unreachable, "网络暂时不通，请检查！"},
        {LookupFailure::Other, "its own text"},
    };
    for (const auto& [kind, message] : cases)
        EXPECT_EQ(lookupErrorMessage(LookupError(kind, u("its own text"))), u(message));
}

TEST(LookupHttpModule, WithoutTheModuleALookupSaysTheFileIsMissing)
{
    // The folder does not exist, so loading must fail. Construction stands inside the `try` as
    // well, so the error may come from there or from `post`.
    LookupHttp::setModule(u(ZORVIK_BINARY_DIR "/no-such-folder/zorvik_http.so"));
    try {
        LookupHttp http;
        http.post(u("http://127.0.0.1:1/F"), kForm);
        ADD_FAILURE() << "no error";
    } catch (const LookupError& e) {
        EXPECT_EQ(lookupErrorMessage(e),
                  u("联网检索所需的程序文件zorvik_http.so缺失或已损坏，无法检索！请重新安装本程序。"));
    }
    // The path is static; left as it is, it would make later lookups in this program fail.
    LookupHttp::setModule({});
}

TEST(LookupHttpAddress, AnAddressThatIsNoHttpAddressIsRefusedWithoutARequest)
{
    LookupHttp http;
    // An empty address, another scheme and text that is no address must each be turned down as
    // `Other`, not as a network failure.
    for (const char* address : {"", "file:///etc/passwd", "not an address"}) {
        try {
            http.post(u(address), kForm);
            ADD_FAILURE() << address;
        } catch (const LookupError& e) {
            EXPECT_EQ(e.kind(), LookupFailure::Other);
        }
    }
}

class LookupClassNameTest : public zorvik_test::Fixture {};

TEST_F(LookupClassNameTest, ExactThenByTwoCharactersFirstRowById)
{
    exec(u("DELETE FROM booklb"));
    // The ids matter more than the codes here: TP31 has a lower id than TP3, and G25 occurs twice.
    // Choosing by code length or by last match would give other names than those expected below.
    exec(u("INSERT INTO booklb (id, flh, flmc, pid) VALUES (1, 'G2', '信息与知识传播', 0), (2, 'G25', '图书馆学', 1), "
           "(3, 'G25', '图书馆学（重复）', 1), (4, 'TP31', '计算机软件', 0), (5, 'TP3', '计算技术', 0)"));
    const std::pair<const char*, const char*> cases[] = {
        {"G25", "图书馆学"},         // exact, the first by id
        {"G2507", "信息与知识传播"}, // not exact: the first row whose code begins with "G2"
        {"TP999", "计算机软件"},     // "TP31" (id 4) before "TP3" (id 5)
        {"XY", ""},                  // two characters, not found: no name
        {"XYZ", ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(periodicalClassName(dm().FDCon1, u(code)), u(name)) << code;
}

} // namespace
