/*
 * Checks the card reader support in three layers: turning a card serial into the printed number,
 * building and parsing the text lines of the reader protocol, and a SerialIcReader talking to a
 * line. For the last layer a simulator process offers a terminal, and the install settings are
 * pointed at it as if it were a COM port. Those settings are shared by the whole process, so the
 * fixture saves them before a test and puts them back afterwards.
 */
#include "shared/InstallSettings.h"
#include "shared/IcReaderLibrary.h"
#include "shared/IcReaderProtocol.h"
#include "shared/SerialIcReader.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace zorvik;

namespace {

TEST(IcCardNumber, AbsoluteValueOfTheSignedSerialInDecimal)
{
    // 0xFFFFFF85 is -123 as a signed value and prints as 123. 0x80000000 is -2147483648, whose
    // absolute value does not fit in 32 signed bits, so the negation has to be done in a wider
    // type or unsigned. Two serials can share one number: 1 and 0xFFFFFFFF both give "1".
    const struct {
        quint32 bits;
        const char* text;
    } cases[] = {
        {0x00000000u, "0"},
        {0x00000001u, "1"},
        {0x00BC614Eu, "12345678"},
        {0x7FFFFFFFu, "2147483647"},
        {0x80000000u, "2147483648"},
        {0xFFFFFFFFu, "1"},
        {0xFFFFFF85u, "123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icCardNumberText(static_cast<qint32>(c.bits)), QString::fromLatin1(c.text)) << std::hex << c.bits;
}

TEST(IcReaderProtocol, ReaderRepliesAndTheirParsing)
{
    // The top bit is set to show that the serial travels as plain bits, without a sign.
    const std::optional<quint32> card = 0x80000000u;
    EXPECT_EQ(icproto::readerReply("STATUS", card, "sim"), QByteArray("OK sim"));
    EXPECT_EQ(icproto::readerReply("CARD", card, {}), QByteArray("CARD 80000000"));
    // The command word is accepted in small letters and with an argument after it. The reply pads
    // the serial to eight capital hex digits.
    EXPECT_EQ(icproto::readerReply("card 1", 0x1Au, {}), QByteArray("CARD 0000001A"));
    EXPECT_EQ(icproto::readerReply("CARD", std::nullopt, {}), QByteArray("NOCARD"));
    EXPECT_EQ(icproto::readerReply(icproto::beepRequest(20), card, {}), QByteArray("OK"));
    EXPECT_TRUE(icproto::readerReply("HELLO", card, {}).startsWith("ERR"));

    // A serial is one to eight hex digits in either case. A missing, longer, signed or non-hex
    // serial gives no value, the same result as NOCARD, so the parser alone does not tell a bad
    // line from an absent card.
    const struct {
        const char* line;
        std::optional<quint32> serial;
    } replies[] = {
        {"CARD 80000000", 0x80000000u},
        {"CARD ffffffff", 0xFFFFFFFFu},
        {"CARD 0", 0u},
        {"NOCARD", std::nullopt},
        {"CARD", std::nullopt},
        {"CARD 123456789", std::nullopt},
        {"CARD 12G4", std::nullopt},
        {"CARD -1", std::nullopt},
        {"OK", std::nullopt},
    };
    for (const auto& r : replies)
        EXPECT_EQ(icproto::parseCardReply(r.line), r.serial) << r.line;

    QByteArray text;
    // The text after OK is optional, and so is the place to put it.
    EXPECT_TRUE(icproto::parseOkReply("OK icsim", &text));
    EXPECT_EQ(text, QByteArray("icsim"));
    EXPECT_TRUE(icproto::parseOkReply("OK"));
    // OK must stand as a whole word; a mere match of the first two letters is not enough.
    EXPECT_FALSE(icproto::parseOkReply("OKAY"));
    EXPECT_FALSE(icproto::parseOkReply("ERR x"));
}

// Points COM1..COM8 at the given devices for one test.
class SerialIcReaderTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = InstallSettings::current(); }
    void TearDown() override
    {
        // The simulator is stopped before the settings are restored. The wait is limited, so one
        // that ignores the request cannot hang the test run.
        if (sim_.state() != QProcess::NotRunning) {
            sim_.terminate();
            sim_.waitForFinished(3000);
        }
        InstallSettings::setCurrent(saved_);
    }
    void setPort(int index, const QString& device)
    {
        // The settings are replaced as a whole, so a changed copy is set; the ports given earlier
        // in the same test are kept. Index 0 is COM1.
        InstallSettings s = InstallSettings::current();
        s.icPorts[index] = device;
        InstallSettings::setCurrent(s);
    }
    // Starts the simulator and returns its terminal's path.
    QString startSimulator(const QStringList& args)
    {
        sim_.start(QStringLiteral(ZORVIK_BINARY_DIR "/icsim"), args);
        // An empty path tells the caller that the simulator did not start or stayed silent for
        // five seconds. The callers check the path before they use it.
        if (!sim_.waitForStarted(5000) || !sim_.waitForReadyRead(5000))
            return {};
        return QString::fromLocal8Bit(sim_.readLine()).trimmed();
    }
    // Sends a command to the simulator's input and waits for its "ok".
    bool tellSimulator(const QByteArray& command)
    {
        // The simulator reads line by line, so the newline completes the command. Waiting for its
        // "ok" makes sure that the new card state is in place before the next rf_card asks for it.
        sim_.write(command + '\n');
        return sim_.waitForReadyRead(5000) && sim_.readLine().trimmed() == "ok";
    }

    QProcess sim_;
    // The settings from before the test; setPort changes the process-wide ones.
    InstallSettings saved_;
};

TEST_F(SerialIcReaderTest, ReadsACardThroughTheSimulator)
{
    // The card is given as hex bits, which the reader should later report as 2147483648.
    const QString path = startSimulator({QStringLiteral("--card"), QStringLiteral("80000000")});
    ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/"))) << path.toStdString();
    setPort(2, path);

    SerialIcReader reader;
    const qint32 dev = reader.rf_init(2, 9600);
    // A handle above 0 means the line is open. The other calls work the other way round and return
    // 0 for success.
    ASSERT_GT(dev, 0) << reader.lastError().toStdString();

    QByteArray status;
    EXPECT_EQ(reader.rf_get_status(dev, &status), 0);
    EXPECT_EQ(status, QByteArray("icsim"));
    EXPECT_EQ(reader.rf_beep(dev, 20), 0);

    qint32 serial = 0;
    ASSERT_EQ(reader.rf_card(dev, 1, &serial), 0);
    EXPECT_EQ(icCardNumberText(serial), QStringLiteral("2147483648"));

    // The card is changed while the line stays open, so the reader has to ask anew each time and
    // may not hand out the earlier serial.
    ASSERT_TRUE(tellSimulator("nocard"));
    EXPECT_NE(reader.rf_card(dev, 1, &serial), 0);
    ASSERT_TRUE(tellSimulator("card FFFFFFFF"));
    ASSERT_EQ(reader.rf_card(dev, 1, &serial), 0);
    EXPECT_EQ(icCardNumberText(serial), QStringLiteral("1"));

    // The line is held while open; after the close it can be opened again.
    EXPECT_LE(reader.rf_init(2, 9600), 0);
    // From here on the old handle must be refused by the status and card calls.
    EXPECT_EQ(reader.rf_exit(dev), 0);
    EXPECT_NE(reader.rf_get_status(dev, &status), 0);
    EXPECT_NE(reader.rf_card(dev, 1, &serial), 0);
    const qint32 again = reader.rf_init(2, 9600);
    // The new handle is larger than the old one, so a stale handle cannot by chance refer to the
    // reopened line.
    EXPECT_GT(again, dev);
    reader.rf_exit(again);
}

// Without a reader the open gives up after asking once (its reply timeout is
// the reader's own, no test of speed) and says why.
TEST_F(SerialIcReaderTest, OpenFailsWithoutAReaderAndSaysWhy)
{
    // A terminal nobody answers on: a serial port with nothing attached.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The master end is opened without blocking, so that the read near the end of this test
    // returns at once even if nothing was sent.
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    // The other end of the terminal cannot be opened until access is granted and the lock is taken
    // off.
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied right away.
    const QString silent = QString::fromLocal8Bit(::ptsname(master));
    const QString answering = startSimulator({});
    ASSERT_FALSE(answering.isEmpty());
    setPort(0, silent);
    setPort(1, answering);
    setPort(3, QStringLiteral("/dev/zorvik-no-such-port"));
    // An empty device stands for a port that is not configured.
    setPort(4, QString());

    // Errors are compared by their beginning only. Where the entry ends in ": ", the rest is the
    // reason, which is left open. The two speed cases use the port that does answer, so the speed
    // is the only thing that can fail there.
    const struct {
        const char* what;
        int port;
        int baud;
        QString error;
    } cases[] = {
        {"nothing answers", 0, 9600, silent + QStringLiteral(": no reader answers")},
        {"no such device", 3, 9600, QStringLiteral("/dev/zorvik-no-such-port: ")},
        {"no device configured", 4, 9600, QStringLiteral("no device configured for COM5")},
        {"port index below COM1", -1, 9600, QStringLiteral("port index -1 out of range")},
        {"port index above COM8", 8, 9600, QStringLiteral("port index 8 out of range")},
        {"speed zero", 1, 0, answering + QStringLiteral(": ")},
        {"negative speed", 1, -9600, answering + QStringLiteral(": ")},
    };
    SerialIcReader reader(200);
    for (const auto& c : cases) {
        EXPECT_LE(reader.rf_init(c.port, c.baud), 0) << c.what;
        EXPECT_TRUE(reader.lastError().startsWith(c.error)) << c.what << ": " << reader.lastError().toStdString();
    }
    // The silent line was asked for the reader's status, once.
    char asked[256] = {};
    // The simulator is not on this line, so what is read here is exactly what the reader sent. One
    // byte is kept free, and a result of 0 or less counts as nothing received.
    const ssize_t n = ::read(master, asked, sizeof asked - 1);
    EXPECT_EQ(QByteArray(asked, n > 0 ? int(n) : 0), QByteArray(icproto::kStatus) + '\n');
    // Every speed the settings page offers opens a line that takes it.
    for (int baud : {1200, 2400, 4800, 9600, 14000, 19200, 28800, 38400, 57600, 115200}) {
        // The line has to be closed before the next speed, since it can be opened only once at a
        // time. 14000 has no constant of its own in termios, yet it must open as well.
        const qint32 dev = reader.rf_init(1, baud);
        EXPECT_GT(dev, 0) << baud << " " << reader.lastError().toStdString();
        reader.rf_exit(dev);
    }
    ::close(master);
}

} // namespace
