#include "shared/db/Database.h"
#include "shared/db/KeyDerivation.h"
#include "shared/db/Query.h"

#include <QTemporaryDir>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

using namespace zorvik;

namespace {

// The two blocks computed apart give what PBKDF2 gives: the published
// vector (RFC 6070, its first 25 bytes) and Crypto++'s own derivation for
// pass phrases short, empty, longer than a SHA1 block and not ASCII.
TEST(KeyDerivation, TwoBlocksApartAreThePbkdf2Key)
{
    const QByteArray rfc = pbkdf2Sha1Key32("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096);
    EXPECT_EQ(rfc.left(25).toHex(), QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"));
    const QByteArray salt = QByteArray::fromHex("00ff10203040506070809aabbccddeef");
    const QByteArray phrases[] = {"Abc'd\"efgh12", "", QByteArray(100, 'k'), QStringLiteral("书库密码").toUtf8()};
    for (const QByteArray& pass : phrases) {
        for (const int rounds : {1, 2, 1000}) {
            SCOPED_TRACE(pass.toHex().toStdString() + " " + std::to_string(rounds));
            CryptoPP::byte expected[32];
            CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA1>().DeriveKey(
                expected, sizeof expected, 0, reinterpret_cast<const CryptoPP::byte*>(pass.constData()), size_t(pass.size()),
                reinterpret_cast<const CryptoPP::byte*>(salt.constData()), size_t(salt.size()), unsigned(rounds));
            EXPECT_EQ(pbkdf2Sha1Key32(pass, salt, rounds), QByteArray(reinterpret_cast<const char*>(expected), 32));
        }
    }
}

class KeyDerivationFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("t.mdb"));
        Database made;
        made.create(path, key);
        made.execScript(QStringLiteral("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('甲')"));
    }
    QTemporaryDir dir;
    QString path;
    QString key = QStringLiteral("Abc'd\"efgh12");
};

// The key derived beside the engine is the engine's own: the engine keyed
// with it raw reads the file that was written under the pass phrase, with
// the rounds the engine itself uses on a pass phrase.
TEST_F(KeyDerivationFile, TheEngineReadsTheFileWithTheKeyDerivedBesideIt)
{
    const QByteArray raw = rawKeyForFile(path, key.toUtf8());
    ASSERT_EQ(raw.size(), 67);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    Database::keyConnectionWith(h, raw);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT name FROM t", -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QStringLiteral("甲"));
    sqlite3_finalize(st);
    sqlite3_close(h);

    // The rounds the engine runs on a pass phrase.
    h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    Database::keyConnection(h, key);
    ASSERT_EQ(sqlite3_prepare_v2(h, "PRAGMA kdf_iter", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), kCipherKdfRounds);
    sqlite3_finalize(st);
    sqlite3_close(h);
}

// Opening through the program: the right pass phrase reads and writes, a
// wrong one is refused as before, and a pass phrase that is a raw key is
// left to the engine.
TEST_F(KeyDerivationFile, OpeningTakesTheRightPassPhraseOnly)
{
    {
        Database db;
        db.open(path, key);
        db.execScript(QStringLiteral("INSERT INTO t VALUES ('乙')"));
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    }
    {
        Database db;
        db.openReadOnly(path, key);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    }
    for (const QString& wrong : {QStringLiteral("Abc'd\"efgh13"), QString(), QStringLiteral("x'00'")}) {
        SCOPED_TRACE(wrong.toStdString());
        Database db;
        try {
            db.open(path, wrong);
            ADD_FAILURE() << "opened with a wrong pass phrase";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code() & 0xff, SQLITE_NOTADB);
        }
        EXPECT_FALSE(db.isOpen());
    }
    const QByteArray raw = rawKeyForFile(path, key.toUtf8());
    EXPECT_TRUE(rawKeyForFile(path, raw).isEmpty());
    Database db;
    db.open(path, QString::fromLatin1(raw));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
}

} // namespace
