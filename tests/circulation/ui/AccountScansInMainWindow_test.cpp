// A barcode scanner at the windows around the desks where a reader is looked
// up and something is then entered for that reader (the deposit, the status,
// the number change, the card return) and at the collection of a deferred
// fine: inside the logged-in main window, every key sent as the device sends
// it, or as a person types it, into whatever has the focus, the rows read
// after each sequence.
#include "circulation/DeskSeeds.h"
#include "circulation/Fines.h"
#include "circulation/Tfrmfakuanmanage.h"
#include "shared/Environment.h"
#include "readers/ReaderChoice.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/Messages.h"
#include "support/ui/MainWindowDesk.h"
#include "support/ui/PersonKeys.h"
#include "support/ui/ScannerKeys.h"
#include "support/ui/WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <ostream>
#include <vector>

using namespace zorvik;
using zorvik_test::keyPause;
using zorvik_test::personEnter;
using zorvik_test::personType;
using zorvik_test::press;
using zorvik_test::scan;

namespace {

// One sequence in one window: steps separated by "|", each a verb and its
// argument:
//   scan N        a scan of N (Shift around each capital, then Enter), after
//                 a pause
//   type T        keys typed by hand, each after a pause, without Enter
//                 (\b: Backspace)
//   fast T        the same, typed fast
//   enter, tab    the key alone, after a pause
//   alt K         Alt+K, waiting for the message or question it brings
//   click F       a click into the control named F
//   choose F I    the item I of the drop-down F chosen with the mouse
//   shown N       the window shows reader N
//   text F=T      the field F holds T
//   index F I     the drop-down F has item I chosen (-1: none)
//   focus F       the focus is on F
//   beeps N       N beeps so far (waiting for a beep still due)
//   said T        a message or question said T
//   asked N       N questions so far
struct Sequence {
    const char* name;
    const char* task; // the menu handler of the window
    const char* steps;
    const char* rows; // what `rowsQuery` of the window reads afterwards
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

const char* const kDeposit = "Menu_base_manage_yajinClick";
const char* const kStatus = "Menu_base_manage_zhuangtaiClick";
const char* const kNumber = "Menu_base_manage_changeClick";
const char* const kCardReturn = "Menu_base_manage_tuikaClick";
const char* const kFines = "Menu_base_fakuanmanageClick";

// The rows each window writes: deposit movements and balances, statuses,
// numbers in the reader and loan tables, fines.
QString rowsQuery(const QString& task)
{
    if (task == QLatin1String(kDeposit) || task == QLatin1String(kCardReturn))
        return QStringLiteral("select ifnull((select group_concat(dzbh || ' ' || printf('%.2f', czje), ',') from chongzhi), '')"
                              " || ' | ' || (select group_concat(dzbh || ' ' || printf('%.2f', syyj), ',')"
                              " from (select dzbh, syyj from reader order by dzbh))");
    if (task == QLatin1String(kStatus))
        return QStringLiteral("select group_concat(dzbh || ' ' || zt, ',') from (select dzbh, zt from reader order by dzbh)");
    if (task == QLatin1String(kNumber))
        return QStringLiteral("select (select group_concat(dzbh, ',') from (select dzbh from reader order by dzbh))"
                              " || ' | ' || (select group_concat(dzbh || ' ' || tsbh, ',') from (select dzbh, tsbh from lentbook order by tsbh))");
    return QStringLiteral("select (select group_concat(dzbh || ' ' || printf('%.2f', fkje) || ' ' || fjzf || ' ' || ifnull(fkrq, ''), ',') from fakuan)"
                          " || ' | ' || (select group_concat(dzbh || ' ' || printf('%.2f', syyj), ',') from (select dzbh, syyj from reader order by dzbh))");
}

const Sequence kSequences[] = {
    // The deposit amount.
    {"deposit: the next reader's all-digit card alone in the amount", kDeposit,
     "scan DZ0001|focus Edtyajin|scan 20230002|shown 20230002|text Edtyajin=|focus Edtyajin|beeps 0|type 10|enter|"
     "focus BtnOK|enter|said 确实要给读者〖钱二〗充退押金【10.00】元吗？",
     "20230002 10.00 | 20230001 10.00,20230002 20.00,DZ0001 10.00,DZ0010 7.50"},
    {"deposit: the next reader's all-digit card after a typed amount", kDeposit,
     "scan DZ0001|type 50|text Edtyajin=50|scan 20230002|shown 20230002|text Edtyajin=|asked 0|type 10|enter|enter|"
     "said 确实要给读者〖钱二〗充退押金【10.00】元吗？",
     "20230002 10.00 | 20230001 10.00,20230002 20.00,DZ0001 10.00,DZ0010 7.50"},
    {"deposit: the next reader's card with letters after a typed amount", kDeposit,
     "scan DZ0001|type 50|scan DZ0010|shown DZ0010|text Edtyajin=|text Edtdzbh=输入后按回车键|type 2|enter|enter|"
     "said 确实要给读者〖李四〗充退押金【2.00】元吗？",
     "DZ0010 2.00 | 20230001 10.00,20230002 10.00,DZ0001 10.00,DZ0010 9.50"},
    {"deposit: the same reader again empties the amount", kDeposit,
     "scan DZ0001|type 50|scan DZ0001|shown DZ0001|text Edtyajin=|focus Edtyajin|type 10|enter|enter|"
     "said 确实要给读者〖赵一〗充退押金【10.00】元吗？",
     "DZ0001 10.00 | 20230001 10.00,20230002 10.00,DZ0001 20.00,DZ0010 7.50"},
    {"deposit: an unknown card into the amount is refused, the next one looked up", kDeposit,
     "scan DZ0001|type 50|scan DZ9999|beeps 1|shown DZ0001|text Edtyajin=50|text Edtdzbh=输入后按回车键|focus Edtyajin|"
     "scan 20230002|shown 20230002|text Edtyajin=|alt s|"
     "said 请输入本次充退押金金额！|asked 0",
     " | 20230001 10.00,20230002 10.00,DZ0001 10.00,DZ0010 7.50"},
    {"deposit: a scan after an unknown reader", kDeposit,
     "scan DZ9999|said 没有找到符合条件的读者资料，请仔细核对！|focus Edtdzbh|scan 20230002|shown 20230002|focus Edtyajin|"
     "type 5|enter|enter|said 确实要给读者〖钱二〗充退押金【5.00】元吗？",
     "20230002 5.00 | 20230001 10.00,20230002 15.00,DZ0001 10.00,DZ0010 7.50"},
    {"deposit: a slip typed by hand beeps at once and the keys after it go on", kDeposit,
     "scan DZ0001|type 1e5|beeps 1|text Edtyajin=15|text Edtdzbh=输入后按回车键|focus Edtyajin|enter|focus BtnOK|enter|"
     "said 确实要给读者〖赵一〗充退押金【15.00】元吗？",
     "DZ0001 15.00 | 20230001 10.00,20230002 10.00,DZ0001 25.00,DZ0010 7.50"},
    {"deposit: a slip typed by hand, corrected with Backspace", kDeposit,
     "scan DZ0001|type 2x|beeps 1|text Edtyajin=2|type \b20|text Edtyajin=20|beeps 1|enter|enter|"
     "said 确实要给读者〖赵一〗充退押金【20.00】元吗？",
     "DZ0001 20.00 | 20230001 10.00,20230002 10.00,DZ0001 30.00,DZ0010 7.50"},

    // The new number.
    {"number change: a card after a typed new number is the next reader", kNumber,
     "scan DZ0001|focus Edtnewdzbh|type N1|scan DZ0010|shown DZ0010|text Edtnewdzbh=|focus Edtnewdzbh|beeps 0|type N2|"
     "enter|focus BtnOK|enter|said 更换成功！读者〖李四〗的编号已更换为【N2】。|asked 1",
     "20230001,20230002,DZ0001,N2 | DZ0001 TS000001,N2 TS000002"},
    {"number change: an all-digit card alone in the new number", kNumber,
     "scan DZ0001|scan 20230002|shown 20230002|text Edtnewdzbh=|focus Edtnewdzbh|alt s|said 请填写要更换的新读者编号！|asked 0",
     "20230001,20230002,DZ0001,DZ0010 | DZ0001 TS000001,DZ0010 TS000002"},
    {"number change: the next reader looked up in the key field empties the new number", kNumber,
     "scan DZ0001|type N1|click Edtdzbh|scan DZ0010|shown DZ0010|text Edtnewdzbh=|alt s|said 请填写要更换的新读者编号！|asked 0",
     "20230001,20230002,DZ0001,DZ0010 | DZ0001 TS000001,DZ0010 TS000002"},
    {"number change: the same reader again empties the new number", kNumber,
     "scan DZ0001|type N1|scan DZ0001|shown DZ0001|text Edtnewdzbh=|type N3|enter|enter|asked 1",
     "20230001,20230002,DZ0010,N3 | N3 TS000001,DZ0010 TS000002"},
    {"number change: a scan after a refusal", kNumber,
     "scan DZ0001|alt s|said 请填写要更换的新读者编号！|scan 20230002|shown 20230002|text Edtnewdzbh=|"
     "type N4|enter|enter|said 更换成功！读者〖钱二〗的编号已更换为【N4】。",
     "20230001,DZ0001,DZ0010,N4 | DZ0001 TS000001,DZ0010 TS000002"},

    // The status choice.
    {"status: the next reader's card empties the choice", kStatus,
     "scan DZ0001|focus Cmbzhuangtai|choose Cmbzhuangtai 0|scan DZ0010|shown DZ0010|index Cmbzhuangtai -1|"
     "focus Cmbzhuangtai|alt s|said 请选择要设置的读者状态！|asked 0",
     "20230001 正常,20230002 正常,DZ0001 正常,DZ0010 正常"},
    {"status: the same reader again empties the choice", kStatus,
     "scan 20230001|choose Cmbzhuangtai 2|scan 20230001|shown 20230001|index Cmbzhuangtai -1|choose Cmbzhuangtai 0|alt s|"
     "said 读者状态设置成功！|asked 1",
     "20230001 挂失,20230002 正常,DZ0001 正常,DZ0010 正常"},

    // The card return.
    {"card return: the next reader's card replaces the amount paid out", kCardReturn,
     "scan 20230001|text Edtyajin=10.00|focus BtnOK|scan DZ0010|shown DZ0010|text Edtyajin=7.50|focus BtnOK|asked 0|"
     "alt s|asked 1",
     "DZ0010 -7.50 | 20230001 10.00,20230002 10.00,DZ0001 10.00"},

    // The deferred fine (1.70, 赵一).
    {"deferred fine: cards scanned into the amount are refused and press nothing", kFines,
     "focus Edtssfj|text Edtssfj=1.70|scan 20230001|beeps 1|text Edtssfj=1.70|focus Edtssfj|asked 0|scan DZ0002|beeps 2|"
     "text Edtssfj=1.70|asked 0|click Edtssfj|type 2|enter|focus Cmbzffs|scan DZ0001|beeps 3|asked 0|choose Cmbzffs 1|"
     "tab|focus BtnSure|enter|said 操作成功！|asked 1",
     "DZ0001 2.00 现金支付 2026-12-17 | 20230001 10.00,20230002 10.00,DZ0001 10.00,DZ0010 7.50"},
    {"deferred fine: a slip typed by hand", kFines,
     "click Edtssfj|type 1e5|beeps 1|text Edtssfj=15|enter|focus Cmbzffs|"
     "choose Cmbzffs 0|tab|enter|said 确实要收取读者〖赵一〗的罚金【15】元吗？\r\r罚金支付方式为：从押金里扣。|said 操作成功！|asked 1",
     "DZ0001 15.00 从押金里扣 2026-12-17 | 20230001 10.00,20230002 10.00,DZ0001 -5.00,DZ0010 7.50"},
};

class AccountWindowsInMain : public zorvik_test::MainWindowDesk<DeskSeeds<zorvik_test::WindowFixture>> {
protected:
    void SetUp() override
    {
        MainWindowDesk::SetUp();
        addCategory();
        addReader(QStringLiteral("DZ0001"), QStringLiteral("赵一"), QStringLiteral("ZY"));
        addReader(QStringLiteral("20230002"), QStringLiteral("钱二"), QStringLiteral("QE"));
        addReader(QStringLiteral("DZ0010"), QStringLiteral("李四"), QStringLiteral("LS"), QStringLiteral("7.5"));
        addReader(QStringLiteral("20230001"), QStringLiteral("孙三"), QStringLiteral("SS"));
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, tszt, sfzx) VALUES ('DZ0001', 'TS000001', '未还', 0),"
                            " ('DZ0010', 'TS000002', '已还', 0)"));
        exec(QStringLiteral("INSERT INTO fakuan (fkyy, fjzf, fkje, dzbh, zlid, zlmc, price, zllb, jcrq, yhrq, shrq)"
                            " VALUES ('图书逾期归还', :w, 1.7, 'DZ0001', 'TS000001', '书', 35, '图书', '2026-11-01',"
                            " '2026-12-01', '2026-12-15')"),
             {{QStringLiteral("w"), kFineDeferred}});
        exec(QStringLiteral("UPDATE pass SET sjgl_fakuanmanage_fk = 1"));
        setBeepHook([this] { ++beeps; });
        openMain();
        messages.clear();
    }
    void TearDown() override
    {
        setBeepHook({});
        clearReaderSelectFlags();
        clearReaderPickFlags();
        MainWindowDesk::TearDown();
    }

    int questions() const
    {
        int n = 0;
        for (const MessageRecord& m : messages)
            n += m.icon == QMessageBox::Question ? 1 : 0;
        return n;
    }
    template <class W>
    static W* child(QWidget* w, const QString& name)
    {
        W* c = w->findChild<W*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    static QString shown(QWidget* w)
    {
        auto* l = w->findChild<QLabel*>(QStringLiteral("Lbldzbh"));
        return (l ? l : w->findChild<QLabel*>(QStringLiteral("Lblreaderid")))->text();
    }

    void step(QWidget* w, const QString& s)
    {
        SCOPED_TRACE(s.toStdString());
        const QString verb = s.section(u' ', 0, 0);
        const QString arg = s.section(u' ', 1);
        if (verb == QLatin1String("scan")) {
            keyPause();
            scan(arg);
        } else if (verb == QLatin1String("type")) {
            personType(arg);
        } else if (verb == QLatin1String("fast")) {
            personType(arg, 30); // a fast typist, still slower than any scanner
        } else if (verb == QLatin1String("enter")) {
            personEnter();
        } else if (verb == QLatin1String("tab")) {
            keyPause();
            press(Qt::Key_Tab);
        } else if (verb == QLatin1String("alt")) {
            const qsizetype before = messages.size();
            press(Qt::Key(Qt::Key_A + (arg.at(0).toLatin1() - 'a')), Qt::AltModifier);
            // Qt's mnemonic clicks after its animation.
            EXPECT_TRUE(QTest::qWaitFor([&] { return messages.size() > before; }));
        } else if (verb == QLatin1String("click")) {
            QTest::mouseClick(child<QWidget>(w, arg), Qt::LeftButton);
            QCoreApplication::processEvents(); // the click's selection
        } else if (verb == QLatin1String("choose")) {
            child<QComboBox>(w, arg.section(u' ', 0, 0))->setCurrentIndex(arg.section(u' ', 1).toInt());
        } else if (verb == QLatin1String("shown")) {
            EXPECT_EQ(shown(w).toStdString(), arg.toStdString());
        } else if (verb == QLatin1String("text")) {
            EXPECT_EQ(child<QLineEdit>(w, arg.section(u'=', 0, 0))->text().toStdString(), arg.section(u'=', 1).toStdString());
        } else if (verb == QLatin1String("index")) {
            EXPECT_EQ(child<QComboBox>(w, arg.section(u' ', 0, 0))->currentIndex(), arg.section(u' ', 1).toInt());
        } else if (verb == QLatin1String("focus")) {
            QWidget* f = QApplication::focusWidget();
            EXPECT_EQ((f ? f->objectName() : QString()).toStdString(), arg.toStdString());
        } else if (verb == QLatin1String("beeps")) {
            static_cast<void>(QTest::qWaitFor([&] { return beeps >= arg.toInt(); }));
            EXPECT_EQ(beeps, arg.toInt());
        } else if (verb == QLatin1String("said")) {
            QStringList said;
            for (const MessageRecord& m : messages)
                said << m.text;
            EXPECT_TRUE(said.contains(arg)) << said.join(u'|').toStdString();
        } else if (verb == QLatin1String("asked")) {
            EXPECT_EQ(questions(), arg.toInt()) << lastMessage().text.toStdString();
        } else {
            ADD_FAILURE() << "no such step";
        }
    }
    void run(QWidget* w, const QString& steps)
    {
        for (const QString& s : steps.split(u'|'))
            step(w, s);
    }

    // Runs the steps in the window of the menu handler `task` (the fine: the
    // ledger's one fine, collected in its dialog) and closes it; true when
    // they ran.
    bool runIn(const QString& task, const QString& steps)
    {
        bool ran = false;
        const auto use = [&](QDialog* d) {
            d->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(d)) << d->objectName().toStdString();
            ran = true;
            run(d, steps);
        };
        EXPECT_TRUE(runModalDesk(task, [&](QDialog* d) {
            if (task == QLatin1String(kFines)) {
                setModalHook([&](QDialog* fk) {
                    setModalHook({});
                    use(fk);
                });
                auto* ledger = static_cast<Tfrmfakuanmanage*>(d);
                ledger->grid()->setCurrentRow(0);
                ledger->TBtnFakuanClick();
                setModalHook({});
            } else {
                use(d);
            }
            d->reject();
        }));
        return ran;
    }

    int beeps = 0;
};

class AccountScansInMainWindowTest : public AccountWindowsInMain, public testing::WithParamInterface<Sequence> {};

// Letters and digits of the text; a point becomes "p".
QString testName(const char* text)
{
    QString name;
    for (QChar c : QString::fromUtf8(text))
        if (c == u'.')
            name += u'p';
        else if (c.isLetterOrNumber() && c.unicode() < 128)
            name += c;
    return name;
}

TEST_P(AccountScansInMainWindowTest, ScansAndTypingWriteOnlyWhatWasMeant)
{
    const Sequence& q = GetParam();
    const QString task = QString::fromLatin1(q.task);
    EXPECT_TRUE(runIn(task, QString::fromUtf8(q.steps)));
    EXPECT_EQ(scalar(rowsQuery(task)).toString().toStdString(), q.rows);
}

INSTANTIATE_TEST_SUITE_P(Windows, AccountScansInMainWindowTest, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& i) { return testName(i.param.name).toStdString(); });

// One entry, typed by hand or scanned, into the deposit amount, the new
// number or the fine received, beside readers numbered 5, 50, 100, DZ0002
// and 20230002: what the field keeps, what the Enter does, what is written.
// An outcome is a verb and what the field shows after the entry:
//   amount S   an amount S; the Enter is the window's and S is booked
//   number     the entry is the new number; confirmed, 赵一 carries it
//   taken      the entry is the new number, refused as taken when confirmed
//   card       the reader of the entry is looked up, the field emptied
//   refused    refused with a beep, the field as it was, nothing pressed
struct Cell {
    const char* outcome;
    int beeps;
};

struct Entry {
    const char* text;
    bool fast;      // typed by a fast typist
    Cell deposit[2]; // typed, scanned
    Cell number[2];
    Cell fine[2];
};

const Entry kEntries[] = {
    {"12.5", true, {{"amount 12.5", 0}, {"amount 12.5", 0}}, {{"number", 0}, {"number", 0}}, {{"amount 12.5", 0}, {"amount 12.5", 0}}},
    {"0.50", false, {{"amount 0.50", 0}, {"amount 0.50", 0}}, {{"number", 0}, {"number", 0}}, {{"amount 0.50", 0}, {"amount 0.50", 0}}},
    {"100", false, {{"amount 100", 0}, {"amount 100", 0}}, {{"taken", 0}, {"card", 0}}, {{"amount 100", 0}, {"amount 100", 0}}},
    {"10.5", false, {{"amount 10.5", 0}, {"amount 10.5", 0}}, {{"number", 0}, {"number", 0}}, {{"amount 10.5", 0}, {"amount 10.5", 0}}},
    {"2.5", false, {{"amount 2.5", 0}, {"amount 2.5", 0}}, {{"number", 0}, {"number", 0}}, {{"amount 2.5", 0}, {"amount 2.5", 0}}},
    {"DZ0015", true, {{"amount 0015", 2}, {"refused", 1}}, {{"number", 0}, {"number", 0}}, {{"amount 0015", 2}, {"refused", 1}}},
    {"12w5", true, {{"amount 125", 1}, {"refused", 1}}, {{"number", 0}, {"number", 0}}, {{"amount 125", 1}, {"refused", 1}}},
    {"DZ0002", false, {{"amount 0002", 2}, {"card", 0}}, {{"taken", 0}, {"card", 0}}, {{"amount 0002", 2}, {"refused", 1}}},
    {"20230002", true, {{"amount 202300", 2}, {"card", 0}}, {{"taken", 0}, {"card", 0}}, {{"amount 202300", 2}, {"refused", 1}}},
    {"20230009", false, {{"amount 202300", 2}, {"refused", 1}}, {{"number", 0}, {"number", 0}}, {{"amount 202300", 2}, {"refused", 1}}},
    {"9787111000012", false, {{"amount 978711", 7}, {"refused", 1}}, {{"number", 0}, {"number", 0}}, {{"amount 978711", 7}, {"refused", 1}}},
};

struct EntryCase {
    const Entry* entry;
    const char* task;
    bool scanned;
    Cell cell;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.task << (c.scanned ? " scanned " : " typed ") << c.entry->text; }

std::vector<EntryCase> entryCases()
{
    std::vector<EntryCase> cases;
    for (const Entry& e : kEntries)
        for (bool scanned : {false, true}) {
            cases.push_back({&e, kDeposit, scanned, e.deposit[scanned]});
            cases.push_back({&e, kNumber, scanned, e.number[scanned]});
            cases.push_back({&e, kFines, scanned, e.fine[scanned]});
        }
    return cases;
}

class FieldEntriesTest : public AccountWindowsInMain, public testing::WithParamInterface<EntryCase> {
protected:
    void SetUp() override
    {
        AccountWindowsInMain::SetUp();
        for (const char* n : {"5", "50", "100", "DZ0002"})
            addReader(QString::fromLatin1(n), QStringLiteral("读者") + QString::fromLatin1(n));
    }
};

TEST_P(FieldEntriesTest, TypingStaysTypingAndACardIsOnlyAWholeScan)
{
    const EntryCase& c = GetParam();
    const QString task = QString::fromLatin1(c.task);
    const QString entry = QString::fromLatin1(c.entry->text);
    const QString outcome = QString::fromLatin1(c.cell.outcome).section(u' ', 0, 0);
    const QString shows = QString::fromLatin1(c.cell.outcome).section(u' ', 1);
    const bool fine = task == QLatin1String(kFines);
    const QString field = fine ? QStringLiteral("Edtssfj") : task == QLatin1String(kDeposit) ? QStringLiteral("Edtyajin")
                                                                                                 : QStringLiteral("Edtnewdzbh");
    QStringList steps;
    steps << (fine ? QStringLiteral("click Edtssfj") : QStringLiteral("scan DZ0001|focus ") + field);
    if (c.scanned)
        steps << QStringLiteral("scan ") + entry;
    else
        steps << QString::fromLatin1(c.entry->fast ? "fast " : "type ") + entry << QStringLiteral("enter");
    steps << QStringLiteral("beeps %1").arg(c.cell.beeps);
    qint64 cents = 0;
    parseCents(shows, &cents);
    const QString amount = centsText(cents);
    QString rows;
    if (outcome == QLatin1String("amount") && fine) {
        steps << QStringLiteral("text Edtssfj=") + shows << QStringLiteral("focus Cmbzffs|choose Cmbzffs 1|tab|focus BtnSure|enter")
              << QStringLiteral("said 确实要收取读者〖赵一〗的罚金【%1】元吗？\r\r罚金支付方式为：现金支付。").arg(shows)
              << QStringLiteral("said 操作成功！");
        rows = QStringLiteral("DZ0001 %1 现金支付").arg(amount);
    } else if (outcome == QLatin1String("amount")) {
        steps << QStringLiteral("text Edtyajin=") + shows << QStringLiteral("focus BtnOK|enter")
              << QStringLiteral("said 确实要给读者〖赵一〗充退押金【%1】元吗？").arg(amount);
        rows = QStringLiteral("DZ0001 %1 | %2").arg(amount, centsText(cents + 1000));
    } else if (outcome == QLatin1String("number") || outcome == QLatin1String("taken")) {
        steps << QStringLiteral("shown DZ0001|text Edtnewdzbh=") + entry << QStringLiteral("focus BtnOK|enter");
        if (outcome == QLatin1String("number")) {
            steps << QStringLiteral("said 更换成功！读者〖赵一〗的编号已更换为【%1】。").arg(entry);
            rows = entry + QStringLiteral(" | ") + entry;
        } else {
            steps << QStringLiteral("said 新读者编号【%1】已经在读者库中启用，请重新填写！|asked 0").arg(entry);
        }
    } else if (outcome == QLatin1String("card")) {
        steps << QStringLiteral("shown ") + entry << QStringLiteral("text %1=|focus %1|asked 0").arg(field);
    } else {
        ASSERT_EQ(outcome.toStdString(), "refused");
        steps << QStringLiteral("text %1=%2|focus %1|asked 0").arg(field, fine ? QStringLiteral("1.70") : QString());
        if (!fine)
            steps << QStringLiteral("shown DZ0001");
    }
    EXPECT_TRUE(runIn(task, steps.join(u'|')));

    // Nothing else written: without a booking the rows are as they were.
    if (rows.isEmpty())
        rows = fine ? QStringLiteral("DZ0001 1.70 以后再罚") : task == QLatin1String(kDeposit) ? QStringLiteral(" | 10.00")
                                                                                         : QStringLiteral("DZ0001 | DZ0001");
    const QString query =
        fine ? QStringLiteral("select group_concat(dzbh || ' ' || printf('%.2f', fkje) || ' ' || fjzf) from fakuan")
        : task == QLatin1String(kDeposit)
            ? QStringLiteral("select ifnull((select group_concat(dzbh || ' ' || printf('%.2f', czje)) from chongzhi), '')"
                             " || ' | ' || (select printf('%.2f', syyj) from reader where dzxm = '赵一')")
            : QStringLiteral("select (select group_concat(dzbh) from reader where dzxm = '赵一')"
                             " || ' | ' || (select dzbh from lentbook where tsbh = 'TS000001')");
    EXPECT_EQ(scalar(query).toString().toStdString(), rows.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldEntriesTest, testing::ValuesIn(entryCases()),
                         [](const testing::TestParamInfo<EntryCase>& i) {
                             const QString task = QString::fromLatin1(i.param.task);
                             const QString field = task == QLatin1String(kDeposit)  ? QStringLiteral("Deposit")
                                                   : task == QLatin1String(kNumber) ? QStringLiteral("NewNumber")
                                                                                    : QStringLiteral("Fine");
                             return (field + (i.param.scanned ? QStringLiteral("Scanned") : QStringLiteral("Typed"))
                                     + testName(i.param.entry->text))
                                 .toStdString();
                         });

} // namespace
