/*
 * Drives the book and periodical editors through whole network lookups and compares the requests
 * sent, the fields filled and the messages shown. LookupWindowTest points both lookup addresses in
 * the shared InstallSettings at a local server, whose handler picks a canned page per request, and
 * puts the old settings back afterwards. A lookup returns only when it has ended, so what must
 * happen during it is set up beforehand: in onModal for the hit list, in a timer, or in the
 * server's handler. The failures are a table run against both editors, partly with a FloodServer
 * that runs in its own process and is held in g_hostile.
 */
#include "catalogue/books/Tfrmbookmanage_add.h"
#include "catalogue/periodicals/Tfrmqikanmanage_add.h"
#include "catalogue/lookup/LookupHttp.h"
#include "catalogue/lookup/ui/CatalogueLookup.h"
#include "catalogue/lookup/ui/LookupHitList.h"
#include "shared/InstallSettings.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/UpperCaseEdit.h"
#include "catalogue/lookup/LookupWorker.h"
#include "support/FloodServer.h"
#include "support/HitPages.h"
#include "support/LocalHttpServer.h"
#include "support/ui/ScannerKeys.h"
#include "support/ui/WindowFixture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace zorvik;
using zorvik_test::LocalHttpServer;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Which page answers which request: "/nlc" is LookupAddress1, "/ucs" LookupAddress2.
struct Pages {
    // With the defaults neither search finds anything, so a test names only the pages it needs.
    // Braces fill the members in this order: {"no_record.html", "book_hits.html"} sets first and
    // second and keeps the record and price pages below.
    const char* first = "no_record.html";
    const char* second = "empty.html";
    const char* record = "book_full_record.html"; // format 999
    const char* price = "book_price.html";        // format 037
};

// A transport that fails with a class loopback cannot give.
class FailingTransport : public LookupTransport {
public:
    // A case merely creates this object with the editor as parent. That parent link is its one tie
    // to the editor's lookup, and it also makes the editor delete it.
    FailingTransport(QObject* parent, LookupFailure kind) : LookupTransport(parent), kind_(kind) {}
    QString post(const QString&, const FormFields&) override { throw LookupError(kind_, u("socket error")); }
    void cancel() override {}
    // post throws before anything is sent, so no request is ever under way and cancel has nothing
    // to stop.
    bool running() const override { return false; }

private:
    LookupFailure kind_;
};

class LookupWindowTest : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The settings are shared by the whole process, so the complete old set is kept and
        // TearDown hands it on to the next test.
        saved_ = InstallSettings::current();
        InstallSettings s = saved_;
        // Both services are the same server under two paths; the path is how a handler tells the
        // first search from the second.
        s.lookupAddress1 = server.url(u("/nlc"));
        s.lookupAddress2 = server.url(u("/ucs"));
        InstallSettings::setCurrent(s);
        serve(Pages{});
    }
    void TearDown() override
    {
        // Some failure cases shorten this limit to 300. It is static and would otherwise stay
        // short for the tests that follow, such as the one with an answer delayed by 800 ms.
        LookupHttp::setTimeout(30000);
        InstallSettings::setCurrent(saved_);
        WindowFixture::TearDown();
    }
    void serve(Pages p, int delayMs = 0)
    {
        // The pages and the delay are captured by value, because the handler is called long after
        // serve has returned. Each call replaces the handler set before.
        server.setHandler([p, delayMs](const LocalHttpServer::Request& r) {
            LocalHttpServer::Response a;
            a.delayMs = delayMs;
            // The order of the tests matters. A request to /nlc gets p.first whatever its fields
            // are. At /ucs a find-b gets p.second, a full-set-set with format 999 gets p.record,
            // and one with format 037 falls through to p.price.
            const char* name = r.path == "/nlc"                             ? p.first
                               : r.field(u("func")) == u("find-b")          ? p.second
                               : r.field(u("format")) == u("999")          ? p.record
                                                                           : p.price;
            a.body = LocalHttpServer::page(QString::fromUtf8(name));
            return a;
        });
    }
    // "path func format set_entry" of every request so far.
    QStringList requestLog() const
    {
        QStringList out;
        for (const auto& r : server.requests) {
            QString line = QString::fromLatin1(r.path) + u(" ") + r.field(u("func"));
            // Only a full-set-set carries a set number, an entry and a format, added in that
            // order: "/ucs full-set-set 004711 000012 999". A search stays at two words, as in
            // "/ucs find-b".
            if (r.field(u("func")) == u("full-set-set"))
                line += u(" ") + r.field(u("set_number")) + u(" ") + r.field(u("set_entry")) + u(" ") + r.field(u("format"));
            out << line;
        }
        return out;
    }
    // Chooses the hit with this entry number when the hit list shows.
    void chooseEntry(int entry, QStringList* rowsSeen = nullptr)
    {
        // Must be installed before the lookup starts, since the lookup does not return while the
        // list is open. The pointer rowsSeen is copied into the handler, so the list it points to
        // has to live until the lookup is over.
        onModal = [=](QDialog* d) {
            auto* list = qobject_cast<LookupHitList*>(d);
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->LV1->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = list->LV1->topLevelItem(i);
                if (rowsSeen)
                    *rowsSeen << row->text(0);
                // Column 5 shows the entry without leading zeros: entry 12 is matched as "12",
                // though the request for it carries 000012.
                if (row->text(5) == QString::number(entry)) {
                    list->LV1->setCurrentItem(row);
                    row->setSelected(true);
                }
            }
            list->TBtnSelect->click();
            // A successful choice closes the list by itself. One that is still open is rejected
            // here, or the lookup would wait for it without end.
            if (d->isVisible())
                d->reject();
        };
    }

public:
    // Public, because the free functions that arrange a failure reach the server through a
    // LookupWindowTest reference.
    LocalHttpServer server;

private:
    InstallSettings saved_;
};

// ---- The book editor ----

class BookLookupTest : public LookupWindowTest {
protected:
    void SetUp() override
    {
        LookupWindowTest::SetUp();
        // Opened before any editor exists; loadBook reads its row from this shared query.
        DM->FDQy_Book.setQuery(u("SELECT * FROM book"), u("id"));
        exec(u("UPDATE zvset SET bookid_auto = 0"));
    }
    void TearDown() override
    {
        // The editor goes first, while the query it was given is still open, and the base fixture
        // is taken down last.
        editor.reset();
        DM->FDQy_Book.clear();
        LookupWindowTest::TearDown();
    }
    void open(uint8_t mode)
    {
        // The mode is a global that is set before the editor is constructed, so that the
        // constructor already finds it.
        BookAddMode = mode;
        editor = std::make_unique<Tfrmbookmanage_add>();
        // Mode 0 modifies a stored book and loads row 0 of the query, so a test must insert the
        // row and refresh the query before it calls open(0). With mode 1 the form starts without a
        // loaded book.
        if (mode == 0)
            editor->loadBook(DM->FDQy_Book, 0);
        editor->show();
        editor->activateWindow();
        // Activation arrives as an event from the window system, and the focus checks depend on
        // it. The wait is at most 100 rounds of 10 ms, about one second, and then goes on even if
        // the window is not active.
        for (int i = 0; i < 100 && !editor->isActiveWindow(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void search(const QString& isbn)
    {
        editor->EdtsearchIsbn->setText(isbn);
        // sendEvent delivers the key at once, so the complete lookup, with its hit list and its
        // messages, has run by the time search returns.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor->EdtsearchIsbn, &enter);
    }
    QStringList fields() const
    {
        const Tfrmbookmanage_add& e = *editor;
        // The order is the one in which kHoldings, kFullRecord and kEmpty list their 13 values; a
        // change here has to be made there too. Book number, times lent, shelf and status are left
        // out, and the tests check them on their own.
        return {e.Edtbookname->text(), e.Edtwriter->text(),     e.Edtisbn->text(),   e.Cmbcbs->currentText(),
                e.Edtcbrq->text(),     e.Edtflh->text(),        e.Edtbooklb->text(), e.Edtprice->text(),
                e.Cmbkaiben->currentText(), e.Cmbyuzhong->currentText(), e.Edtpages->text(), e.Edtfujian->text(),
                e.Edtmemo->toPlainText()};
    }
public:
    std::unique_ptr<Tfrmbookmanage_add> editor;
};

// The values follow the order of fields(), and index 0, the title, is also used alone. Latin
// letters are expected in lower case except in the class number.
const QStringList kHoldings = {u("data structures  数据结构"), u("zhang san"), u("7-111-12345-6"), u("机械工业出版社"),
                               u("2004"), u("TP311.12"), u("数据结构-高等学校-教材"), u("42.00"), u("26cm"), u("chi"),
                               u("356页"), u("光盘1片"), u("本书讲解c;c++的数据结构。")};
const QStringList kFullRecord = {u("java编程思想  thinking in java第4版"), u("埃克尔"), u("7-111-12345-6"),
                                 u("机械工业出版社"), u("2007"), u("TP312"), u("java语言-程序设计"), u("108.00"),
                                 u("24cm"), u("chi"), u("880页"), u("光盘1张"), u("面向对象的java教程。")};
// What the form holds after a lookup that ended without a record: everything is emptied, a title
// typed beforehand included, and the price alone reads "0".
const QStringList kEmpty = {u(""), u(""), u(""), u(""), u(""), u(""), u(""), u("0"), u(""), u(""), u(""), u(""), u("")};

struct BookFlow {
    const char* name;
    Pages pages;
    int chosenEntry; // 0: close the hit list
    // Written as requestLog writes them, in the order sent, so a request too many or too few fails
    // the case.
    QStringList requests;
    QStringList fields;
    const char* message; // null: none
};

// GoogleTest finds this overload through the argument's type and prints the case by its name;
// without it a failure would show the bytes of the struct.
void PrintTo(const BookFlow& f, std::ostream* os) { *os << f.name; }

class BookFlowTest : public BookLookupTest, public ::testing::WithParamInterface<BookFlow> {};

TEST_P(BookFlowTest, RunsTheStagesAndFillsTheEditor)
{
    const BookFlow& f = GetParam();
    serve(f.pages);
    open(1);
    editor->Edtbookid->setText(u("TS0001"));
    // An old title lets each case tell a field that was overwritten or cleared from one that the
    // lookup never reached.
    editor->Edtbookname->setText(u("旧书名"));
    QStringList rowsSeen;
    // Only a case that picks a hit installs a handler; for the others rowsSeen stays empty.
    if (f.chosenEntry)
        chooseEntry(f.chosenEntry, &rowsSeen);
    // The blanks around the number must not reach the service; the loop over the requests below
    // expects it without them.
    search(u("  7-111-12345-6 "));
    EXPECT_EQ(requestLog(), f.requests);
    EXPECT_EQ(fields(), f.fields);
    EXPECT_EQ(editor->Edtbookid->text(), u("TS0001")); // never touched
    EXPECT_EQ(editor->Edtjccs->text(), u("0"));
    EXPECT_FALSE(editor->ProgressBar1->isVisible());
    EXPECT_EQ(editor->ProgressBar1->value(), 0);
    for (const auto& r : server.requests)
        if (r.field(u("func")) == u("find-b"))
            EXPECT_EQ(r.field(u("request")), u("7-111-12345-6"));
    if (f.message) {
        EXPECT_EQ(lastMessage().text, u(f.message));
        // Without a record the focus goes back to the search field for another try; with one it
        // moves on to the book number, which the lookup does not fill.
        EXPECT_EQ(editor->focusWidget(), editor->EdtsearchIsbn);
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
        EXPECT_EQ(editor->focusWidget(), editor->Edtbookid);
        EXPECT_FALSE(editor->Edtpyjm->text().isEmpty()); // the title's initials
    }
    if (f.chosenEntry > 9)
        EXPECT_EQ(rowsSeen.size(), 12); // the page shows 12 of its 25
    EXPECT_TRUE(editor->BtnSave->isEnabled());
}

const QString kFirst = u("/nlc find-b");
const QString kSecond = u("/ucs find-b");

// The flows differ in what is still needed. A record on the first page ends the lookup after one
// request. A second search that answers with the full record itself needs only the price, so just
// format 037 follows. A hit chosen from the list needs both, first 999 and then 037, each with the
// set number and the entry padded to six digits, as 000012 for entry 12.
INSTANTIATE_TEST_SUITE_P(
    Flows, BookFlowTest,
    ::testing::Values(
        BookFlow{"FirstSearchHoldings", {"book_first_holdings.html"}, 0, {kFirst}, kHoldings, nullptr},
        BookFlow{"FirstSearchPlain",
                 {"book_first_plain.html"},
                 0,
                 {kFirst},
                 {u("c&c o'neil算法"), u("王五"), u("7-111-12345-6"), u("上海科学技术出版社"), u("2010"),
                  u("TP301.6"), u("算法-计算机"), u("28.50"), u("24cm"), u("eng"), u("780页"), u(""), u("")},
                 nullptr},
        // Three records at the first search are not offered: the second search decides.
        BookFlow{"SecondSearchSingleHitWithPrice",
                 {"three_records.html", "book_full_record.html"},
                 0,
                 {kFirst, kSecond, u("/ucs full-set-set 012345 000001 037")},
                 kFullRecord,
                 nullptr},
        BookFlow{"HitListEntryTwelve",
                 {"no_record.html", "book_hits.html"},
                 12,
                 {kFirst, kSecond, u("/ucs full-set-set 004711 000012 999"), u("/ucs full-set-set 004711 000012 037")},
                 kFullRecord,
                 nullptr},
        BookFlow{"HitListClosed", {"no_record.html", "book_hits.html"}, 0, {kFirst, kSecond}, kEmpty,
                 "没有找到符合条件的图书数据！"},
        BookFlow{"NothingFound", {"no_record.html", "empty.html"}, 0, {kFirst, kSecond}, kEmpty,
                 "没有找到符合条件的图书数据！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookLookupTest, InputIsCheckedBeforeAnyRequest)
{
    open(1);
    // Blanks and a tab count as an empty number and give an information box, while a quote inside
    // the number gives a warning. Both leave the focus in the search field.
    const std::pair<const char*, MessageRecord> cases[] = {
        {" \t ", {u("请填写要联网检索查询的ISBN 号！"), u("提醒"), QMessageBox::Information}},
        {"7'111", {u("要联网检索查询的ISBN号中不能出现引号！"), u("提示"), QMessageBox::Warning}},
    };
    for (const auto& [typed, expected] : cases) {
        messages.clear();
        editor->EdtsearchIsbn->setText(u(typed));
        editor->BtnSearchID->click();
        // Asserted and not just expected, as messages[0] below would be out of range on an empty
        // list.
        ASSERT_EQ(messages.size(), 1) << typed;
        EXPECT_EQ(messages[0].text, expected.text);
        EXPECT_EQ(messages[0].title, expected.title);
        EXPECT_EQ(messages[0].icon, expected.icon);
        EXPECT_EQ(editor->focusWidget(), editor->EdtsearchIsbn);
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

// Every text of the form by its field's name.
QMap<QString, QString> formTexts(const QWidget* editor)
{
    QMap<QString, QString> texts;
    // The search covers the whole tree under the editor, so fields inside panels or pages are read
    // too. The result is a map by name: of two widgets with the same name, only the one read last
    // would be kept.
    for (const QWidget* w : editor->findChildren<QWidget*>()) {
        // Nameless widgets would overwrite one another under the empty key.
        if (w->objectName().isEmpty())
            continue;
        if (auto* e = qobject_cast<const QLineEdit*>(w))
            texts[w->objectName()] = e->text();
        else if (auto* c = qobject_cast<const QComboBox*>(w))
            texts[w->objectName()] = c->currentText();
        else if (auto* t = qobject_cast<const QPlainTextEdit*>(w))
            texts[w->objectName()] = t->toPlainText();
        else if (auto* d = qobject_cast<const QAbstractSpinBox*>(w))
            texts[w->objectName()] = d->text();
    }
    return texts;
}

struct LookupFailureCase {
    const char* name;
    // Called when the editor is already shown and before the lookup starts. The editor is passed
    // in so that a FailingTransport can be made its child.
    std::function<void(LookupWindowTest&, QWidget* editor)> arrange;
    const char* message; // the beginning of the text shown, a sentence of ours
    QMessageBox::Icon icon;
    // When true the text must match completely, otherwise only its beginning. CountIsNoNumber, for
    // example, fixes just the opening “ of the sentence.
    bool whole = true; // false: the library's own words may follow
};

void PrintTo(const LookupFailureCase& e, std::ostream* os) { *os << e.name; }

void serveWith(LookupWindowTest& t, std::function<LocalHttpServer::Response(const LocalHttpServer::Request&)> h)
{
    t.server.setHandler(std::move(h));
}

void answerEvery(LookupWindowTest& t, const LocalHttpServer::Response& a)
{
    // The response is copied into the handler, since the caller's local one is gone when the
    // request comes.
    t.server.setHandler([a](const LocalHttpServer::Request&) { return a; });
}

// The hostile service in a process of its own, started by the first case
// that needs it and ended with the suite.
std::unique_ptr<zorvik_test::FloodServer> g_hostile;

// Both addresses at the hostile service (or where it is not).
void atHostile(const std::function<QString(const zorvik_test::FloodServer&)>& address)
{
    // Later cases of the suite reuse the running process; resetting the pointer at the end of a
    // suite makes the next suite start a new one.
    if (!g_hostile)
        g_hostile = std::make_unique<zorvik_test::FloodServer>(600);
    // A failed assertion leaves only this function: the calling test goes on, with its addresses
    // unchanged.
    ASSERT_TRUE(g_hostile->listening());
    InstallSettings s = InstallSettings::current();
    // With both addresses the same, the first search already meets the failure. The address is
    // asked for here because it depends on the running service. The fixture's TearDown restores
    // the old settings.
    s.lookupAddress1 = s.lookupAddress2 = address(*g_hostile);
    InstallSettings::setCurrent(s);
}

auto hostilePath(const char* path)
{
    // The table of failures is built when the program starts, but the address is worked out only
    // when the case runs, so building the table starts no process. The closure keeps the bare
    // pointer, which is why path must be a string literal.
    return [path](LookupWindowTest&, QWidget*) { atHostile([path](const auto& h) { return h.url(path); }); };
}

// How a lookup fails, for either editor.
const LookupFailureCase kLookupFailures[] = {
    {"Http500AtTheSecondSearch",
     [](LookupWindowTest& t, QWidget*) {
         // Three records at the first search are not offered as hits, so the lookup goes on to the
         // second one, and only that answers with status 500. The first address works normally
         // here.
         serveWith(t, [](const LocalHttpServer::Request& r) {
             LocalHttpServer::Response a;
             a.body = LocalHttpServer::page(u("three_records.html"));
             if (r.path == "/ucs")
                 a.status = 500;
             return a;
         });
     },
     "检索服务出错（HTTP 500）！", QMessageBox::Critical},
    {"ServerStopped", [](LookupWindowTest& t, QWidget*) { t.server.stop(); }, "服务器忙，请稍候再试！",
     QMessageBox::Warning},
    {"NeverAnswers",
     [](LookupWindowTest& t, QWidget*) {
         // Only the server that never answers waits for the limit.
         LookupHttp::setTimeout(300);
         // This response is held back for good, so the lookup can end only through the shortened
         // limit.
         LocalHttpServer::Response a;
         a.never = true;
         answerEvery(t, a);
     },
     "连接服务器超时，请检查！", QMessageBox::Warning},
    {"TooLarge",
     [](LookupWindowTest& t, QWidget*) {
         LocalHttpServer::Response a;
         // One byte above the limit, the smallest body that has to be refused.
         a.body = QByteArray(LookupHttp::kMaxAnswer + 1, 'a');
         answerEvery(t, a);
     },
     "服务器返回的数据超过 2 MB，已拒绝接收！", QMessageBox::Critical},
    {"CountIsNoNumber",
     [](LookupWindowTest& t, QWidget*) {
         LocalHttpServer::Response a;
         a.body = LocalHttpServer::page(u("bad_count.html"));
         answerEvery(t, a);
     },
     "“", QMessageBox::Critical, false},
    {"HostNotFoundClass", [](LookupWindowTest&, QWidget* e) { new FailingTransport(e, LookupFailure::HostNotFound); },
     "本功能需要连接到互联网才能使用！请检查该电脑是否联网？", QMessageBox::Warning},
    {"NoData", [](LookupWindowTest&, QWidget* e) { new FailingTransport(e, LookupFailure::NoData); },
     "请检查网络联机是否正常？", QMessageBox::Warning},
    {"NetworkUnreachable", [](LookupWindowTest&, QWidget* e) { new FailingTransport(e, LookupFailure::Unreachable); },
     "网络暂时不通，请检查！", QMessageBox::Warning},
    // The ways a real service fails, each said in a sentence of ours.
    {"EmptyReply", hostilePath("/nothing"), "请检查网络联机是否正常？", QMessageBox::Warning},
    {"EmptyPage", hostilePath("/emptybody"), "请检查网络联机是否正常？", QMessageBox::Warning},
    {"ConnectionReset", hostilePath("/reset"), "与检索服务器的连接中断，没有收到完整的回答，请稍候再试！",
     QMessageBox::Critical, false},
    {"HeadersTooLarge", hostilePath("/headers"), "服务器返回的应答头过大，已拒绝接收！", QMessageBox::Critical},
    {"HeaderLineOfAGigabyte", hostilePath("/headerline"), "服务器返回的应答头过大，已拒绝接收！",
     QMessageBox::Critical},
    {"NotGzipThoughSaidSo", hostilePath("/badgzip"), "服务器返回的数据已损坏或无法解压，已拒绝接收！",
     QMessageBox::Critical},
    {"SelfSignedCertificate",
     [](LookupWindowTest&, QWidget*) { atHostile([](const auto& h) { return h.secureUrl("/small"); }); },
     "检索服务器的安全证书不受信任，已停止连接！请检查服务地址是否正确。", QMessageBox::Critical, false},
    {"NobodyListens", [](LookupWindowTest&, QWidget*) { atHostile([](const auto& h) { return h.closedUrl(); }); },
     "服务器忙，请稍候再试！", QMessageBox::Warning},
    {"ServiceSilent",
     [](LookupWindowTest& t, QWidget* e) {
         // A silent service ends the lookup only by the time limit, so this case needs the short
         // limit as well as the address. TearDown sets the limit back.
         LookupHttp::setTimeout(300);
         hostilePath("/silent")(t, e);
     },
     "连接服务器超时，请检查！", QMessageBox::Warning},
    {"HostNotFound", [](LookupWindowTest&, QWidget*) { atHostile([](const auto&) { return u("http://catalogue.invalid/"); }); },
     "本功能需要连接到互联网才能使用！请检查该电脑是否联网？", QMessageBox::Warning},
    // A damaged answer is no network fault, and an empty form is no "not found".
    {"CompressedPageCutShort", hostilePath("/truncgzip"), "服务器返回的数据已损坏或无法解压，已拒绝接收！",
     QMessageBox::Critical},
    {"PageOfBlanks", hostilePath("/blank"), "检索服务器返回的网页是空白的，没有任何内容，请稍候再试！",
     QMessageBox::Critical},
    {"TwoDifferentLengths", hostilePath("/twolengths"),
     "检索服务器的回答自相矛盾（声明了两个不同的数据长度），无法判断数据是否完整，已拒绝接收！", QMessageBox::Critical},
};

TEST_F(BookLookupTest, ModifyModeKeepsTimesLentAndEmptiesTheShelf)
{
    // A stored book with times lent 7, a shelf and a status: the values that tell modifying from
    // adding.
    exec(u("INSERT INTO book (tsbh, tsmc, tsjg, jccs, cfsj, djrq, djr, zt) "
           "VALUES ('TS7', '旧书', 9.5, 7, 'A架', '2020-01-02', 'op', '借出')"));
    // The row was written past the query, so without the refresh open(0) would find no row 0 to
    // load.
    DM->FDQy_Book.refresh();
    serve({"book_first_holdings.html"});
    open(0);
    ASSERT_EQ(editor->Cmbplace->currentText(), u("A架"));
    search(u("7-111-12345-6"));
    EXPECT_EQ(editor->Edtbookname->text(), kHoldings[0]);
    // Adding sets the times lent to 0, as the flow cases check; modifying keeps the 7 of the
    // stored book. The shelf is emptied even here, while the number and the status stay.
    EXPECT_EQ(editor->Edtjccs->text(), u("7"));
    EXPECT_TRUE(editor->Cmbplace->currentText().isEmpty());
    EXPECT_EQ(editor->Edtbookid->text(), u("TS7"));
    EXPECT_EQ(editor->Edttszt->text(), u("借出"));
}

TEST_F(BookLookupTest, DuringASlowAnswerClickSaveAndEscDoNothing)
{
    // The delay keeps the lookup waiting for 800 ms, and the timer at 150 ms fires well inside
    // that time.
    serve({"book_first_holdings.html"}, 800);
    open(1);
    editor->Edtbookid->setText(u("TS0001"));
    bool checked = false;
    // The timer can run during search() only because the lookup processes events while it waits.
    // Its checks sit in a lambda, so the flag checked proves afterwards that they were made at
    // all.
    QTimer::singleShot(150, editor.get(), [&] {
        checked = true;
        EXPECT_TRUE(editor->ProgressBar1->isVisible());
        EXPECT_FALSE(editor->BtnSave->isEnabled());
        EXPECT_FALSE(editor->BtnExit->isEnabled());
        EXPECT_FALSE(editor->BtnSearchID->isEnabled());
        EXPECT_FALSE(editor->BtnSelectPublish->isEnabled());
        // Set by code, which the locked form does not prevent. It gives the save something to
        // store, and the record that arrives later replaces it.
        editor->Edtbookname->setText(u("半途"));
        editor->BtnSave->click();
        editor->BtnSearchIDClick(); // Enter in the search field runs this
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor->EdtsearchIsbn, &esc);
        editor->close();
        EXPECT_TRUE(editor->isVisible());
    });
    search(u("7-111-12345-6"));
    EXPECT_TRUE(checked);
    // A single request shows that calling BtnSearchIDClick directly was refused as well, not just
    // the disabled button.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(editor->isVisible());
    // The click on save in mid-lookup wrote no row.
    EXPECT_EQ(scalar(u("SELECT COUNT(*) FROM book")).toInt(), 0);
    EXPECT_EQ(editor->Edtbookname->text(), kHoldings[0]);
    EXPECT_TRUE(editor->BtnSave->isEnabled());
    EXPECT_TRUE(messages.isEmpty());
    // Afterwards Esc closes again.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor->EdtsearchIsbn, &esc);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(BookLookupTest, TypingDuringTheRequestIsRefusedAndTheFieldsAreFreeAfterwards)
{
    open(1);
    editor->Edtbookid->setText(u("TS0001"));
    QWidget* typedInto[] = {editor->Edtbookname, editor->Edtwriter, editor->Edtbooklb, editor->Cmbcbs,
                            editor->Edtmemo, editor->EdtsearchIsbn};
    QStringList during;
    bool lookupButtonOff = false;
    // The handler serves as the moment in which the request is certainly under way. It touches
    // widgets and sends them events, so it relies on being run in the interface thread, by the
    // event loop of the waiting lookup.
    server.setHandler([&](const LocalHttpServer::Request&) {
        // The request is under way: the operator types into the form.
        lookupButtonOff = !editor->BtnSearchID->isEnabled();
        for (QWidget* w : typedInto) {
            // A key sent to an editable combo box or to a widget with a focus proxy would miss the
            // place where typing lands, so the event goes to the inner line edit or to the proxy.
            QWidget* target = w->focusProxy() ? w->focusProxy() : w;
            if (auto* c = qobject_cast<QComboBox*>(w))
                target = c->lineEdit();
            for (const QChar ch : u("新")) {
                // Key code 0 with a text stands for a character that has no key of its own, as
                // Chinese input delivers it.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(target, &press);
            }
        }
        // Read before the answer is given. Afterwards the record fills the same fields and would
        // hide a character that had slipped in.
        during = fields();
        LocalHttpServer::Response a;
        a.body = LocalHttpServer::page(u("book_first_holdings.html"));
        return a;
    });
    search(u("7-111-12345-6"));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(lookupButtonOff);
    for (const QString& f : during)
        EXPECT_FALSE(f.contains(u("新"))) << f.toStdString();
    EXPECT_EQ(fields(), kHoldings);
    // Afterwards every field takes input again; the status stays read-only.
    for (QWidget* w : typedInto) {
        // Only line edits have this flag to ask here. The combo box is covered by isEnabled alone,
        // and the memo is asked separately after the loop.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            EXPECT_FALSE(e->isReadOnly()) << e->objectName().toStdString();
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(editor->Edtmemo->isReadOnly());
    EXPECT_TRUE(editor->Edttszt->isReadOnly());
    EXPECT_TRUE(editor->BtnSearchID->isEnabled());
    // The Enter that ends the refused characters starts no second lookup.
    zorvik_test::press(Qt::Key_Return, Qt::NoModifier, editor.get());
    EXPECT_EQ(server.requests.size(), 1);
}

// A server that takes the request and never answers; as it takes it, the
// operator presses 取消, the one button the busy editor leaves.
void cancelOnRequest(LocalHttpServer& server, QWidget* editor, bool* onlyCancelEnabled)
{
    // The captures are copies of the pointers, so the editor and the flag must outlive the lookup.
    // The flag becomes true only if a request arrives, so a lookup that sends none fails the test
    // as well.
    server.setHandler([=](const LocalHttpServer::Request&) {
        // Looked up by name at this moment, because the button exists only while a lookup runs. It
        // must also refuse the focus, so that showing it does not pull the focus out of the form.
        auto* cancel = editor->findChild<QPushButton*>(u("BtnLookupCancel"));
        *onlyCancelEnabled = cancel && cancel->isVisible() && cancel->isEnabled()
                             && cancel->focusPolicy() == Qt::NoFocus
                             && !editor->findChild<QPushButton*>(u("BtnSave"))->isEnabled();
        // The click is put off until control is back in the event loop. Made directly, it would
        // cancel the lookup while the server is still inside the handler for that very request.
        if (cancel)
            QTimer::singleShot(0, cancel, &QPushButton::click);
        LocalHttpServer::Response a;
        a.never = true;
        return a;
    });
}

TEST_F(BookLookupTest, CancelStopsTheLookupAndLeavesTheFormAsItWas)
{
    open(1);
    editor->Edtbookid->setText(u("TS0001"));
    editor->Edtbookname->setText(u("旧书名"));
    const QStringList before = fields();
    bool onlyCancelEnabled = false;
    cancelOnRequest(server, editor.get(), &onlyCancelEnabled);
    search(u("7-111-12345-6"));
    EXPECT_TRUE(onlyCancelEnabled);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(fields(), before);
    // A cancelled lookup ends without a message, whereas a failed one shows exactly one.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(editor->BtnSave->isEnabled());
    EXPECT_FALSE(editor->Edtbookname->isReadOnly());
    EXPECT_FALSE(editor->ProgressBar1->isVisible());
    // The button has to be gone from the editor, not just hidden, or the next lookup would find an
    // old one under the same name.
    EXPECT_EQ(editor->findChild<QPushButton*>(u("BtnLookupCancel")), nullptr);
    // The next lookup runs to its end on the same client.
    serve({"book_first_holdings.html"});
    search(u("7-111-12345-6"));
    EXPECT_EQ(fields(), kHoldings);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(BookLookupTest, WithoutAServiceAddressItSaysWhereToSetOneAndLeavesTheForm)
{
    open(1);
    // Presets the class number and the category. Like the typed title, they must survive a lookup
    // that is refused before it starts.
    editor->presetCategory(u("TP"), u("计算机"));
    editor->Edtbookname->setText(u("已填的书名"));
    const QStringList before = fields();
    // One missing address is enough to refuse, and the message names exactly the missing ones. A
    // single blank counts as missing too, so " " with "" gives both names, joined by 和.
    const struct {
        const char* first;
        const char* second;
        const char* keys;
    } cases[] = {{"", "http://127.0.0.1:1/ucs", "LookupAddress1"},
                 {" ", "", "LookupAddress1和LookupAddress2"},
                 {"http://127.0.0.1:1/nlc", "", "LookupAddress2"}};
    for (const auto& c : cases) {
        InstallSettings s = InstallSettings::current();
        s.lookupAddress1 = u(c.first);
        s.lookupAddress2 = u(c.second);
        InstallSettings::setCurrent(s);
        messages.clear();
        search(u("7-111-12345-6"));
        ASSERT_EQ(messages.size(), 1) << c.keys;
        EXPECT_EQ(messages[0].text, u("联网检索还没有设置服务地址，无法检索！请在程序文件夹中的设置文件zorvik.ini的"
                                      "[lookup]一节中填写%1。")
                                        .arg(u(c.keys)));
        EXPECT_EQ(fields(), before) << c.keys;
        EXPECT_EQ(editor->Edtflh->text(), u("TP"));
        EXPECT_EQ(editor->Edtbooklb->text(), u("计算机"));
        EXPECT_FALSE(editor->ProgressBar1->isVisible());
        EXPECT_TRUE(editor->BtnSearchID->isEnabled());
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(BookLookupTest, ALargeHitPageIsCutOffTheInterfaceThread)
{
    // A size 64 KiB below the limit gives a page that is as large as possible without being
    // refused for its size.
    const QByteArray large = zorvik_test::hitListPage(0, LookupHttp::kMaxAnswer - 64 * 1024);
    server.setHandler([&](const LocalHttpServer::Request& r) {
        LocalHttpServer::Response a;
        a.body = r.path == "/nlc" ? LocalHttpServer::page(u("no_record.html")) : large;
        return a;
    });
    QList<QThread*> parsedOn;
    QMutex guard;
    // The probe is called on the worker threads, which is why the list it fills is guarded by a
    // mutex.
    setOffThreadProbe([&] {
        QMutexLocker lock(&guard);
        parsedOn << QThread::currentThread();
    });
    int rows = 0;
    QString last;
    onModal = [&](QDialog* d) {
        auto* list = qobject_cast<LookupHitList*>(d);
        rows = list->LV1->topLevelItemCount();
        last = list->LV1->topLevelItem(rows - 1)->text(0);
        d->reject();
    };
    open(1);
    search(u("7-111-12345-6"));
    // The probe refers to the local list and mutex, so it is removed before they go out of scope;
    // a later lookup would otherwise write to dead objects.
    setOffThreadProbe({});
    EXPECT_GT(rows, 2000);
    // The titles are numbered from 1, so a last title that carries the row count shows that no row
    // was lost on the way.
    EXPECT_EQ(last, u("第%1本书(c语言版)").arg(rows));
    ASSERT_EQ(parsedOn.size(), 4); // the two transfers and the cuts of the two search pages
    // Not one of the four steps may run on the interface thread, where it would hold up the
    // window.
    for (QThread* t : parsedOn)
        EXPECT_NE(t, QApplication::instance()->thread());
    EXPECT_EQ(lastMessage().text, u("没有找到符合条件的图书数据！"));
}

TEST_F(BookLookupTest, TheHitListStartsNoSecondFetchWhileOneRuns)
{
    // Becomes null when the dialog is destroyed, so the handler cannot reach for a list that no
    // longer exists.
    QPointer<LookupHitList> shown;
    bool closeOff = false;
    server.setHandler([&](const LocalHttpServer::Request& r) {
        LocalHttpServer::Response a;
        const QString func = r.field(u("func"));
        a.body = LocalHttpServer::page(r.path == "/nlc"              ? u("no_record.html")
                                       : func == u("find-b")         ? u("book_hits.html")
                                       : r.field(u("format")) == u("999") ? u("book_full_record.html")
                                                                     : u("book_price.html"));
        // The request for format 999 is the fetch started by the choice. While it is being
        // answered the list is still open, and Enter and a double click are tried on it.
        if (shown && func == u("full-set-set") && r.field(u("format")) == u("999")) {
            closeOff = !shown->TBtnClose->isEnabled();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(shown->LV1, &enter);
            // The signal is emitted directly and stands for a double click. It reaches its slots
            // even if the list takes no input at that moment, so the refusal must lie in the
            // slot's own path.
            emit shown->LV1->itemDoubleClicked(shown->LV1->currentItem(), 0);
        }
        return a;
    });
    onModal = [&](QDialog* d) {
        shown = qobject_cast<LookupHitList*>(d);
        // No row is made current here: the list opens with one current already, and the expected
        // requests show that it is entry 1.
        shown->LV1->currentItem()->setSelected(true);
        shown->TBtnSelect->click();
    };
    open(1);
    search(u("7-111-12345-6"));
    EXPECT_TRUE(closeOff);
    // A second fetch would appear here as another line with format 999.
    EXPECT_EQ(requestLog(), (QStringList{kFirst, kSecond, u("/ucs full-set-set 004711 000001 999"),
                                         u("/ucs full-set-set 004711 000001 037")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    EXPECT_EQ(fields(), kFullRecord);
}

TEST_F(BookLookupTest, HitListChoiceWithoutASetNumberFetchesNothing)
{
    serve({"no_record.html", "book_hits.html"});
    open(1);
    onModal = [](QDialog* d) {
        auto* list = qobject_cast<LookupHitList*>(d);
        QTreeWidgetItem* row = list->LV1->topLevelItem(0);
        // Column 4 holds the set number. With "12a" in it the choice closes the list and asks for
        // nothing, so the count stays at the two searches and the lookup ends as not found.
        row->setText(4, u("12a"));
        list->LV1->setCurrentItem(row);
        row->setSelected(true);
        list->TBtnSelect->click();
        EXPECT_FALSE(d->isVisible());
    };
    search(u("7-111-12345-6"));
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(lastMessage().text, u("没有找到符合条件的图书数据！"));
}

TEST_F(BookLookupTest, EmptyHitListSaysSoAndStaysOpen)
{
    // The callback is what fetches a chosen hit; with no rows it must not be called, so a call is
    // itself the failure.
    LookupHitList list(LookupKind::Book, {}, [](const LookupHit&) { ADD_FAILURE(); });
    list.show();
    list.TBtnSelect->click();
    EXPECT_EQ(lastMessage().text, u("表格内没有可供选取的图书！"));
    EXPECT_TRUE(list.isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&list, &esc);
    EXPECT_FALSE(list.isVisible());
}

TEST_F(BookLookupTest, EnterAndF4TakeTheCurrentHitEscClosesWithoutAFetch)
{
    for (int key : {Qt::Key_Return, Qt::Key_F4, Qt::Key_Escape}) {
        QList<int> fetched;
        LookupHit first, second;
        // The two hits share a set number and differ in the entry, which is how the test tells
        // which one was taken.
        first.setNumber = u("000001");
        first.entry = 1;
        second.setNumber = u("000001");
        second.entry = 2;
        // The callback returns normally, which the list takes as a successful fetch and closes. If
        // the fetch fails, the list stays open, as the periodical test with status 500 shows.
        LookupHitList list(LookupKind::Book, {first, second}, [&](const LookupHit& h) { fetched << h.entry; });
        list.show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list.LV1, &press);
        // No row was chosen by hand: Enter and F4 take the first hit, which is current from the
        // start, and Esc leaves the list of fetched entries empty.
        EXPECT_EQ(fetched, key == Qt::Key_Escape ? QList<int>{} : QList<int>{1}) << key;
        EXPECT_FALSE(list.isVisible());
    }
}

// ---- The periodical lookup, on the fields of the periodical editor ----

class PeriodicalEditor : public QDialog {
public:
    // The lookup is given just a dialog and finds the fields by their object names, so plain
    // widgets with these names are enough. They show a text exactly as it was written to them. All
    // are children of the dialog and are deleted with it.
    PeriodicalEditor()
    {
        for (const char* name : {"EdtsearchIssn", "Edtqikanid", "Edtqikanname", "Edtpyjm", "Edtzhubian", "Edtissn",
                                 "Edtflh", "Edtflmc", "Edtqkkc", "Edtzkcs", "Edtprice", "Edtjccs", "Edtpages",
                                 "Edtfujian"}) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QLatin1String(name));
        }
        for (const char* name : {"Cmbcbs", "Cmbcbzq", "Cmbkaiben", "Cmbyuzhong", "Cmbplace"}) {
            auto* c = new QComboBox(this);
            c->setEditable(true);
            c->setObjectName(QLatin1String(name));
        }
        (new QPlainTextEdit(this))->setObjectName(QStringLiteral("Edtmemo"));
        (new QProgressBar(this))->setObjectName(QStringLiteral("ProgressBar1"));
        (new QPushButton(this))->setObjectName(QStringLiteral("BtnSave"));
    }
    QString text(const char* name) const
    {
        // An editable combo box contains a line edit of its own. One whose parent is a combo box
        // is passed over, so that the combo box is read through currentText. Whatever is neither
        // kind is taken to be the memo, so name must be one that the constructor set up.
        if (auto* e = findChild<QLineEdit*>(QLatin1String(name)); e && !qobject_cast<QComboBox*>(e->parent()))
            return e->text();
        if (auto* c = findChild<QComboBox*>(QLatin1String(name)))
            return c->currentText();
        return findChild<QPlainTextEdit*>(QLatin1String(name))->toPlainText();
    }
    void set(const char* name, const QString& v)
    {
        // Serves line edits and combo boxes only. The memo is neither, so its name must not be
        // passed here.
        if (auto* e = findChild<QLineEdit*>(QLatin1String(name)))
            e->setText(v);
        else
            findChild<QComboBox*>(QLatin1String(name))->setCurrentText(v);
    }
};

class PeriodicalLookupTest : public LookupWindowTest {
protected:
    void SetUp() override
    {
        LookupWindowTest::SetUp();
        // Leaves exactly one class in the table, so the class name that a lookup fills in can come
        // only from the row inserted next.
        exec(u("DELETE FROM booklb"));
        exec(u("INSERT INTO booklb (id, flh, flmc, pid) VALUES (1, 'G25', '图书馆学', 0)"));
        editor.show();
    }
    PeriodicalLookupResult run(bool adding = true)
    {
        // The work has two halves: lookupPeriodical asks the services and returns a result with
        // its outcome, and applyPeriodicalLookup writes that result into the fields. The number
        // has blanks around it, which must not reach the service.
        PeriodicalLookupResult r = lookupPeriodical(&editor, u(" 1001-8867 "));
        applyPeriodicalLookup(&editor, r, adding);
        return r;
    }
    PeriodicalEditor editor;
};

TEST_F(PeriodicalLookupTest, CancelStopsTheLookupAndLeavesTheFormAsItWas)
{
    editor.set("Edtqikanname", u("旧刊名"));
    bool onlyCancelEnabled = false;
    cancelOnRequest(server, &editor, &onlyCancelEnabled);
    // Cancelling counts as refused and not as not found. Applying such a result changes no field,
    // so the old title stays and there is no message.
    EXPECT_EQ(run().outcome, LookupOutcome::Refused);
    EXPECT_TRUE(onlyCancelEnabled);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(editor.text("Edtqikanname"), u("旧刊名"));
    EXPECT_EQ(editor.text("Edtissn"), QString());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(editor.findChild<QPushButton*>(u("BtnSave"))->isEnabled());
}

TEST_F(PeriodicalLookupTest, StageOneSingleHitWithClassName)
{
    serve({"issn_first_holdings.html"});
    // The page gives no value for this field, so the old one must be emptied rather than left
    // standing beside the new record.
    editor.set("Cmbcbzq", u("月刊"));
    EXPECT_EQ(run().outcome, LookupOutcome::Found);
    ASSERT_EQ(server.requests.size(), 1);
    // Compares the whole form that was sent, with the order of its fields, and the number without
    // its blanks.
    EXPECT_EQ(server.requests[0].fields(),
              (FormFields{{u("func"), u("find-b")}, {u("find_code"), u("ISS")}, {u("request"), u("1001-8867")},
                          {u("local_base"), u("NLC01")}}));
    // The class number arrives as "g25" while the table holds "G25"; the class name is found all
    // the same, so case does not count in that comparison.
    const std::pair<const char*, const char*> expected[] = {
        {"Edtqikanname", "中国图书馆学报"}, {"Edtzhubian", "国家图书馆 中国图书馆学会"}, {"Edtissn", "1001-8867"},
        {"Edtprice", "30.00"}, {"Cmbcbs", "中国图书馆学报编辑部"}, {"Edtpages", "册"}, {"Cmbkaiben", "26cm"},
        {"Cmbyuzhong", "chi"}, {"Edtflh", "g25"}, {"Edtflmc", "图书馆学"}, {"Edtmemo", "本刊是图书馆学 核心期刊"},
        {"Cmbcbzq", ""}, {"Edtjccs", "0"}};
    for (const auto& [field, value] : expected)
        EXPECT_EQ(editor.text(field), u(value)) << field;
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PeriodicalLookupTest, StageTwoSingleHitAndChosenHit)
{
    // The second search returns the full record itself, so no format 999 is asked for and only the
    // price follows, for set 000777 and entry 000001.
    serve({"no_record.html", "issn_full_record.html", "issn_full_record.html", "issn_price.html"});
    run();
    EXPECT_EQ(requestLog(), (QStringList{kFirst, kSecond, u("/ucs full-set-set 000777 000001 037")}));
    // The two services take different search codes and bases: ISS with NLC01 at the first, WRD
    // with UCS01 at the second.
    EXPECT_EQ(server.requests[1].field(u("find_code")), u("WRD"));
    EXPECT_EQ(server.requests[1].field(u("local_base")), u("UCS01"));
    EXPECT_EQ(editor.text("Edtqikanname"), u("图书情报工作"));
    EXPECT_EQ(editor.text("Edtzhubian"), u("中国科学院文献情报中心"));
    EXPECT_EQ(editor.text("Edtprice"), u("48.00"));
    EXPECT_EQ(editor.text("Cmbcbs"), u("科学出版社"));
    EXPECT_EQ(editor.text("Cmbkaiben"), u("28cm"));

    // The log grows with every request, so it is emptied to let the second run be compared by
    // itself.
    server.requests.clear();
    serve({"three_records.html", "issn_hits.html", "issn_full_record.html", "issn_price.html"});
    QStringList rows;
    // Entry 2 of three is picked, so the requests must carry 000002; the default choice would show
    // as 000001.
    chooseEntry(2, &rows);
    run();
    EXPECT_EQ(rows, (QStringList{u("期刊1"), u("期刊2"), u("期刊3")}));
    EXPECT_EQ(requestLog(), (QStringList{kFirst, kSecond, u("/ucs full-set-set 004711 000002 999"),
                                         u("/ucs full-set-set 004711 000002 037")}));
    EXPECT_EQ(editor.text("Edtqikanname"), u("图书情报工作"));
}

TEST_F(PeriodicalLookupTest, AFailedChoiceStaysInTheListThenNothingIsFound)
{
    serveWith(*this, [](const LocalHttpServer::Request& r) {
        LocalHttpServer::Response a;
        a.body = LocalHttpServer::page(r.path == "/nlc" ? u("no_record.html") : u("issn_hits.html"));
        // Both searches succeed and only the fetch of the chosen hit fails, so the error comes up
        // while the list is open.
        if (r.field(u("func")) == u("full-set-set"))
            a.status = 500;
        return a;
    });
    bool stayedOpen = false;
    onModal = [&](QDialog* d) {
        auto* list = qobject_cast<LookupHitList*>(d);
        list->LV1->setCurrentItem(list->LV1->topLevelItem(0));
        list->LV1->topLevelItem(0)->setSelected(true);
        list->TBtnSelect->click();
        stayedOpen = d->isVisible();
        // After the failed fetch the list waits for another choice. It has to be closed by hand,
        // or the lookup would not return.
        d->reject();
    };
    EXPECT_EQ(run().outcome, LookupOutcome::NotFound);
    EXPECT_TRUE(stayedOpen);
    // Two messages in a fixed order: the first from the failed fetch inside the list, the second
    // from the lookup when the list was closed without a record.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].text.contains(u("HTTP 500")));
    EXPECT_EQ(messages[1].text, u("没有找到符合条件的期刊数据！"));
}

TEST_F(PeriodicalLookupTest, ModifyModeKeepsTimesLentAndRefusesBadInput)
{
    serve({"issn_first_holdings.html"});
    editor.set("Edtjccs", u("4"));
    editor.set("Cmbplace", u("B架"));
    // Without adding, the times lent keep their 4, but the shelf is emptied just as in the book
    // editor.
    run(false);
    EXPECT_EQ(editor.text("Edtjccs"), u("4"));
    EXPECT_EQ(editor.text("Cmbplace"), u(""));

    server.requests.clear();
    messages.clear();
    // Even a refused result is passed on to be applied, which shows that applying it leaves the
    // fields of the earlier lookup alone.
    for (const char* typed : {"   ", "1001'8867"})
        applyPeriodicalLookup(&editor, lookupPeriodical(&editor, u(typed)), true);
    EXPECT_EQ(takeMessages(), (QStringList{u("请填写要联网检索查询的ISSN 号！"), u("要联网检索查询的ISSN号中不能出现引号！")}));
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(editor.text("Edtqikanname"), u("中国图书馆学报")); // a refusal changes nothing
}

// Each editor, with what the operator typed before the lookup.
struct FailedEditor {
    const char* name;
    // Each editor reads its mode from a global of its own, so the function sets that global right
    // before it constructs the editor.
    std::function<std::unique_ptr<CatalogueEditor>()> open;
    // Line edits only, as the test writes them through QLineEdit. The last entry is the search
    // field, which supplies the number for the lookup.
    QList<QPair<const char*, const char*>> typed; // field, text
};

const FailedEditor kFailedEditors[] = {
    {"Book",
     [] {
         BookAddMode = 1;
         return std::unique_ptr<CatalogueEditor>(new Tfrmbookmanage_add);
     },
     {{"Edtbookid", "TS0001"}, {"Edtbookname", "旧书名"}, {"Edtwriter", "旧作者"}, {"Edtisbn", "7-000-00000-0"},
      {"Edtprice", "12.50"}, {"EdtsearchIsbn", "7-111-12345-6"}}},
    {"Periodical",
     [] {
         QikanAddMode = 1;
         return std::unique_ptr<CatalogueEditor>(new Tfrmqikanmanage_add);
     },
     {{"Edtqikanid", "QK0001"}, {"Edtqikanname", "旧刊名"}, {"Edtzhubian", "旧主编"}, {"Edtissn", "1000-0000"},
      {"Edtprice", "8.00"}, {"Edtqkkc", "2024年第3期"}, {"EdtsearchIssn", "1001-8867"}}},
};

void PrintTo(const FailedEditor& e, std::ostream* os) { *os << e.name; }

class FailedLookupTest : public LookupWindowTest,
                         public ::testing::WithParamInterface<std::tuple<FailedEditor, LookupFailureCase>> {
protected:
    // The process outlives the single tests and would otherwise run on until the program ends.
    static void TearDownTestSuite() { g_hostile.reset(); }
    void TearDown() override
    {
        // Destroyed before the base fixture is taken down, together with a FailingTransport that a
        // case may have made its child.
        editor.reset();
        LookupWindowTest::TearDown();
    }
    std::unique_ptr<CatalogueEditor> editor;
};

TEST_P(FailedLookupTest, ShowsTheMessageAndLeavesTheFormAsItWas)
{
    const auto& [kind, failure] = GetParam();
    editor = kind.open();
    editor->show();
    // Needs the finished editor, since some cases attach a transport to it, and must come before
    // the Enter that starts the lookup.
    failure.arrange(*this, editor.get());
    for (const auto& [field, text] : kind.typed)
        editor->findChild<QLineEdit*>(QLatin1String(field))->setText(u(text));
    editor->findChild<QPlainTextEdit*>(u("Edtmemo"))->setPlainText(u("旧提要"));
    // Taken after all typing, with the search number included, so the comparison at the end also
    // covers the field that started the lookup.
    const QMap<QString, QString> before = formTexts(editor.get());
    // Enter in the search field, as a scanner ends the number.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor->lookupEdit, &enter);
    ASSERT_EQ(messages.size(), 1);
    const QString text = messages[0].text;
    if (failure.whole)
        EXPECT_EQ(text.toStdString(), std::string(failure.message));
    else
        EXPECT_TRUE(text.startsWith(u(failure.message))) << text.toStdString();
    EXPECT_FALSE(text.contains(u("memory"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(messages[0].icon, failure.icon);
    // The title follows from the icon: a warning is headed 提示, and the critical errors are headed
    // 错误.
    EXPECT_EQ(messages[0].title, failure.icon == QMessageBox::Warning ? u("提示") : u("错误"));
    EXPECT_EQ(formTexts(editor.get()), before);
    EXPECT_FALSE(editor->ProgressBar1->isVisible());
    EXPECT_TRUE(editor->BtnSearchID->isEnabled());
}

// Every failure meets every editor: 21 cases with 2 editors make 42 tests.
INSTANTIATE_TEST_SUITE_P(Errors, FailedLookupTest,
                         ::testing::Combine(::testing::ValuesIn(kFailedEditors), ::testing::ValuesIn(kLookupFailures)),
                         [](const auto& info) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // so the two names are simply joined, as in BookTooLarge.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// ---- Both editors against the hostile service, with what it serves ----

struct EditorUnderTest {
    const char* name;
    std::function<std::unique_ptr<CatalogueEditor>()> open;
    const char* number;       // its number field
    const char* title;        // its title field
    const char* table;        // where it saves, and its price column
    const char* priceColumn;
    const char* record;       // a page the first search takes as the record
    const char* recordTitle;
    const char* other;        // another such page
    const char* otherTitle;
    const char* quotedPrice;  // the record's price, as the service quotes it (/quoted/)
    const char* saved;        // what a save says
};

const EditorUnderTest kEditors[] = {
    {"Book",
     [] {
         BookAddMode = 1;
         return std::unique_ptr<CatalogueEditor>(new Tfrmbookmanage_add);
     },
     "Edtbookid", "Edtbookname", "book", "tsjg", "book_first_holdings.html", "data structures  数据结构",
     "book_first_plain.html", "c&c o'neil算法", "42.00", "图书资料添加成功！"},
    {"Periodical",
     [] {
         QikanAddMode = 1;
         return std::unique_ptr<CatalogueEditor>(new Tfrmqikanmanage_add);
     },
     "Edtqikanid", "Edtqikanname", "qikan", "qkjg", "issn_first_holdings.html", "中国图书馆学报",
     "issn_first_plain.html", "读者", "30.00", "期刊资料添加成功！"},
};

void PrintTo(const EditorUnderTest& e, std::ostream* os) { *os << e.name; }

class EditorLookupTest : public LookupWindowTest, public ::testing::WithParamInterface<EditorUnderTest> {
protected:
    static void TearDownTestSuite() { g_hostile.reset(); }
    void SetUp() override
    {
        LookupWindowTest::SetUp();
        DM->FDQy_Book.setQuery(u("SELECT * FROM book"), u("id"));
        DM->FDQy_Qikan.setQuery(u("SELECT * FROM qikan"), u("id"));
        exec(u("UPDATE zvset SET bookid_auto = 0, qikanid_auto = 0"));
        // Opened only after the queries and the numbering settings are in place, so the editor
        // starts with them.
        editor = GetParam().open();
        editor->show();
        editor->activateWindow();
        // Focus events need an active window.
        for (int i = 0; i < 100 && !editor->isActiveWindow(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The publisher and the price are checked when the focus leaves them, so without an active
        // window those tests would prove nothing. A failed assertion in SetUp keeps the test body
        // from running.
        ASSERT_TRUE(editor->isActiveWindow());
    }
    void TearDown() override
    {
        editor.reset();
        DM->FDQy_Book.clear();
        DM->FDQy_Qikan.clear();
        LookupWindowTest::TearDown();
    }
    // Both addresses at the hostile service's path; then Enter in the search field.
    void lookUpAt(const QString& path)
    {
        // The converted path is a temporary that lives until the end of this expression, which is
        // long enough for the call to url.
        atHostile([&](const auto& h) { return h.url(path.toUtf8().constData()); });
        editor->lookupEdit->setText(u("7-111-12345-6"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor->lookupEdit, &enter);
    }
    QLineEdit* line(const char* name) const { return editor->findChild<QLineEdit*>(QLatin1String(name)); }
    QComboBox* publisher() const { return editor->findChild<QComboBox*>(u("Cmbcbs")); }
    // A person's click: the focus goes where it lands.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }
    // A person's keys into the focus, one by one with a pause; "<" is a Backspace.
    static void typeKeys(const QString& text)
    {
        for (const QChar c : text) {
            // The target is asked for anew at each key, since a key may move the focus. toLatin1
            // gives 0 for a character outside Latin-1, so Chinese text cannot be typed this way.
            if (c == u'<')
                QTest::keyClick(zorvik_test::keyTarget(), Qt::Key_Backspace, Qt::NoModifier, 30);
            else
                QTest::keyClick(zorvik_test::keyTarget(), c.toLatin1(), Qt::NoModifier, 30);
        }
    }
    // "publisher|price|rows" of what the editor saved.
    QString saved()
    {
        const EditorUnderTest& e = GetParam();
        const QString from = QLatin1String(e.table);
        // The two values come from the first row, and the count shows whether it is the only one.
        // The price is written with two decimals, so a stored 42 reads "42.00", and an empty
        // publisher leaves nothing before the first bar.
        return u("%1|%2|%3")
            .arg(scalar(u("SELECT cbs FROM %1").arg(from)).toString())
            .arg(scalar(u("SELECT %1 FROM %2").arg(QLatin1String(e.priceColumn), from)).toDouble(), 0, 'f', 2)
            .arg(scalar(u("SELECT COUNT(*) FROM %1").arg(from)).toInt());
    }
    std::unique_ptr<CatalogueEditor> editor;
};

TEST_P(EditorLookupTest, TheLookupAfterAnAnswerLongerThanItsLengthReachesTheService)
{
    const EditorUnderTest& e = GetParam();
    // The page comes with its length and, a moment later, bytes beyond it on
    // the same connection.
    lookUpAt(u("/lie/") + QLatin1String(e.record));
    EXPECT_EQ(line(e.title)->text(), u(e.recordTitle));
    // Bytes left over from the first answer would spoil this one if they were taken for its
    // beginning. The other title proves that a new page was read.
    lookUpAt(u("/page/") + QLatin1String(e.other));
    EXPECT_EQ(line(e.title)->text(), u(e.otherTitle));
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
}

TEST_P(EditorLookupTest, APublisherWithQuotesIsTakenAsTheEditorTakesItAndSaved)
{
    const EditorUnderTest& e = GetParam();
    lookUpAt(u("/quoted/") + QLatin1String(e.record));
    EXPECT_EQ(publisher()->currentText(), u("o’reilly")); // the page's o'reilly"
    EXPECT_EQ(line("Edtprice")->text(), u(e.quotedPrice)); // the page's amount and "元"
    // The operator passes through the publisher and the price to save.
    line(e.number)->setText(u("NO0001"));
    // Each click makes the field before it lose the focus and so runs its check. A straight quote
    // left in the publisher, or the 元 left in the price, would bring up a message of its own here.
    click(publisher()->lineEdit());
    click(line("Edtprice"));
    click(line("Edtpages"));
    editor->BtnSave->click();
    // Exactly one message: none of the fields objected on the way, and the save reported success.
    EXPECT_EQ(takeMessages(), QStringList{u(e.saved)});
    EXPECT_EQ(saved(), u("o’reilly|%1|1").arg(QLatin1String(e.quotedPrice)));
}

TEST_P(EditorLookupTest, ARefusedPublisherCanBeEmptiedAndTheFormGoesOn)
{
    const EditorUnderTest& e = GetParam();
    line(e.number)->setText(u("NO0001"));
    line(e.title)->setText(u("书名"));
    line("Edtprice")->setText(u("42元")); // pasted: the price field refuses it on leaving
    click(publisher()->lineEdit());
    // The k is taken back by the Backspace, so the field holds o'reilly, with the straight
    // apostrophe that it refuses.
    typeKeys(u("o'reik<lly"));
    // Both fields refuse their text: the first one speaks, once, and keeps the focus.
    click(line("Edtprice"));
    EXPECT_EQ(takeMessages(), QStringList{u("出版社栏里不能出现引号，否则无法快速查找！")});
    EXPECT_EQ(QApplication::focusWidget(), publisher());
    // Select all and one Backspace are the way out of a refused field. The check must accept the
    // empty text, or the operator would be held in it.
    QTest::keyClick(zorvik_test::keyTarget(), Qt::Key_A, Qt::ControlModifier);
    typeKeys(u("<"));
    EXPECT_EQ(publisher()->currentText(), QString());
    click(line("Edtprice"));
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), line("Edtprice"));
    click(line("Edtpages"));
    // The publisher no longer objects, so the price now has its turn: 42元 is no amount, and the
    // focus returns to it.
    EXPECT_EQ(takeMessages(), QStringList{u("输入的不是货币型数据！请检查。")});
    EXPECT_EQ(QApplication::focusWidget(), line("Edtprice"));
    click(line("Edtprice")); // a click in the price selects it all
    // Replaces the refused text because all of it is selected; otherwise the digits would be added
    // to it.
    typeKeys(u("42"));
    click(line("Edtpages"));
    editor->BtnSave->click();
    // The one message is the answer to the save, so leaving the corrected price raised no
    // objection.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(saved(), u("|42.00|1"));
}

INSTANTIATE_TEST_SUITE_P(Hostile, EditorLookupTest, ::testing::ValuesIn(kEditors),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
