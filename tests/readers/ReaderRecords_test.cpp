/*
 * Checks how reader records are added and modified, together with the copies of the reader number
 * in seven other tables. A save either goes through whole, carrying a new number into those copies
 * and the reader's details into the deposit movements, or it leaves the data as it was. The tests
 * compare snapshots of the tables before and after a refused or failing save. The last test
 * follows a photo from picture to JPEG bytes, into the reader row and back.
 */
#include "readers/ReaderRecords.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "support/Fixture.h"

#include <QBuffer>

using namespace zorvik;

namespace {

// The tables that copy a reader number, with what they copy.
const QStringList kCopies = {"chongzhi", "fakuan", "lentbook", "lentqikan", "lostbook", "lostqikan", "readerlent_tj"};

class ReaderRecordsTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        first = add(reader(QStringLiteral("R1"), QStringLiteral("张三")));
        add(reader(QStringLiteral("R2"), QStringLiteral("李四")));
        // R1 goes into each table before R2, so id order lists R1 first; the expected lists rely
        // on that.
        for (const QString& number : {QStringLiteral("R1"), QStringLiteral("R2")}) {
            for (const QString& table : kCopies)
                exec(QStringLiteral("INSERT INTO %1 (dzbh) VALUES (:n)").arg(table), {{"n", number}});
            // Marks the copied details, so that a movement rewritten from the reader can be told
            // from an untouched one.
            exec(QStringLiteral("UPDATE chongzhi SET dzxm = 'old', dzxb = 'old', dzlb = 'old', dzbm = 'old'"));
        }
    }
    // A complete record without a photo; the tests then change the fields they are about.
    static ReaderRecord reader(const QString& number, const QString& name)
    {
        ReaderRecord r;
        r.number = number;
        r.name = name;
        r.sex = QStringLiteral("男");
        r.category = QStringLiteral("普通读者");
        r.department = QStringLiteral("一年级");
        r.registered = QStringLiteral("2026-12-17");
        r.depositCents = 1050;
        r.status = QStringLiteral("正常");
        return r;
    }
    qint64 add(const ReaderRecord& r)
    {
        // EXPECT and not ASSERT, because ASSERT leaves the function with a plain return and this
        // one has to return an id.
        EXPECT_EQ(addReader(DM->FDCon1, r), ReaderSaveResult::Saved);
        // The new row has the highest id, as no higher one was used before.
        return scalar(QStringLiteral("SELECT max(id) FROM reader")).toLongLong();
    }
    // Every copy of every table, as "table:number", in table and id order.
    QStringList copies()
    {
        QStringList out;
        for (const QString& table : kCopies)
            for (const QVariant& n : column(QStringLiteral("SELECT dzbh FROM %1 ORDER BY id").arg(table)))
                out << table + u':' + n.toString();
        return out;
    }
    QVariantList column(const QString& sql)
    {
        QVariantList out;
        Query q(&DM->FDCon1);
        q.setSql(sql);
        q.open();
        for (; !q.eof(); q.next())
            out << q.value(0);
        return out;
    }
    // Puts the numbers in the seven tables, the main reader columns and the copied deposit details
    // into one list. Equal lists before and after a call mean that none of these changed.
    QStringList snapshot()
    {
        QStringList s = copies();
        // In SQL, || yields NULL as soon as one part is NULL, so a missing pic_type is turned into
        // a dash to keep the rest of the row visible.
        for (const QVariant& v : column(QStringLiteral("SELECT dzbh || dzxm || syyj || coalesce(pic_type, '-') FROM reader "
                                                       "ORDER BY id")))
            s << v.toString();
        for (const QVariant& v : column(QStringLiteral("SELECT dzxm || dzxb || dzlb || dzbm FROM chongzhi ORDER BY id")))
            s << v.toString();
        return s;
    }
    qint64 first = 0;
};

TEST_F(ReaderRecordsTest, AddStoresTheRecordAndRefusesATakenNumber)
{
    // depositCents is 1050 and the column holds whole units, hence 10.5.
    EXPECT_EQ(scalar(QStringLiteral("SELECT syyj FROM reader WHERE id = :id"), {{"id", first}}).toDouble(), 10.5);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT photo FROM reader WHERE id = :id"), {{"id", first}}).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT pic_type FROM reader WHERE id = :id"), {{"id", first}}).isNull());
    // The name is new; the number alone makes it a duplicate.
    EXPECT_EQ(addReader(DM->FDCon1, reader(QStringLiteral("R2"), QStringLiteral("王五"))), ReaderSaveResult::Duplicate);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM reader")).toInt(), 2);
}

TEST_F(ReaderRecordsTest, ANewNumberMovesEveryCopyOfTheReaderOnly)
{
    ReaderRecord r = reader(QStringLiteral("R9"), QStringLiteral("张三丰"));
    r.sex = QStringLiteral("女");
    r.category = QStringLiteral("教师");
    r.department = QStringLiteral("二年级");
    ASSERT_EQ(modifyReader(DM->FDCon1, first, r), ReaderSaveResult::Saved);
    // Two lines per table: the row of R1, now R9, and then the untouched row of R2.
    QStringList expected;
    for (const QString& table : kCopies)
        expected << table + ":R9" << table + ":R2";
    EXPECT_EQ(copies(), expected);
    // All four details are copied into the reader's movement, while the R2 movement keeps its
    // marks.
    EXPECT_EQ(column(QStringLiteral("SELECT dzxm || dzxb || dzlb || dzbm FROM chongzhi ORDER BY id")),
              (QVariantList{"张三丰女教师二年级", "oldoldoldold"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT dzbh || dzxm FROM reader WHERE id = :id"), {{"id", first}}).toString(),
              QStringLiteral("R9张三丰"));
}

TEST_F(ReaderRecordsTest, ANameOnlyChangeRewritesTheDepositMovements)
{
    // The number stays R1, so the movements must be rewritten for a changed detail too and not
    // just for a changed number.
    ASSERT_EQ(modifyReader(DM->FDCon1, first, reader(QStringLiteral("R1"), QStringLiteral("张小三"))),
              ReaderSaveResult::Saved);
    EXPECT_EQ(column(QStringLiteral("SELECT dzbh || dzxm FROM chongzhi ORDER BY id")), (QVariantList{"R1张小三", "R2old"}));
}

TEST_F(ReaderRecordsTest, RefusalsAndFailuresChangeNothing)
{
    const QStringList before = snapshot();
    // R2 belongs to the other reader, so the save is refused with nothing written.
    EXPECT_EQ(modifyReader(DM->FDCon1, first, reader(QStringLiteral("R2"), QStringLiteral("x"))),
              ReaderSaveResult::Duplicate);
    EXPECT_EQ(snapshot(), before);

    // The reader row itself fails last: the cascade before it is undone.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON reader BEGIN SELECT RAISE(ABORT, 'busy'); END"));
    EXPECT_THROW(modifyReader(DM->FDCon1, first, reader(QStringLiteral("R9"), QStringLiteral("x"))), DbError);
    EXPECT_EQ(snapshot(), before);
    // Without the trigger, the result below can come only from the deleted row.
    exec(QStringLiteral("DROP TRIGGER refuse"));

    exec(QStringLiteral("DELETE FROM reader WHERE id = :id"), {{"id", first}});
    // A new snapshot, because the deletion itself changed the reader rows. The copies under R1 are
    // still there and must not move to R9 when the reader is missing.
    const QStringList gone = snapshot();
    EXPECT_EQ(modifyReader(DM->FDCon1, first, reader(QStringLiteral("R9"), QStringLiteral("x"))),
              ReaderSaveResult::Missing);
    EXPECT_EQ(snapshot(), gone);
}

TEST_F(ReaderRecordsTest, ANumberLeftInADepartedReadersHistoryIsGivenToNoOtherReader)
{
    // A card return keeps the deposit movements; other history may stay too.
    for (const QString& table : kCopies) {
        SCOPED_TRACE(table.toStdString());
        // A number of its own for each table, so that a single row in that one table has to be
        // enough for the refusal.
        const QString gone = QStringLiteral("G-") + table;
        exec(QStringLiteral("INSERT INTO %1 (dzbh) VALUES (:n)").arg(table), {{"n", gone}});
        const QStringList before = snapshot();
        // Both ways of giving out a number are closed: a new reader and a change of an existing
        // one.
        EXPECT_EQ(addReader(DM->FDCon1, reader(gone, QStringLiteral("王五"))), ReaderSaveResult::Departed);
        EXPECT_EQ(modifyReader(DM->FDCon1, first, reader(gone, QStringLiteral("张三"))), ReaderSaveResult::Departed);
        EXPECT_EQ(snapshot(), before);
    }
    // The reader's own history does not stop a save under its own number.
    EXPECT_EQ(modifyReader(DM->FDCon1, first, reader(QStringLiteral("R1"), QStringLiteral("张三"))), ReaderSaveResult::Saved);
}

TEST_F(ReaderRecordsTest, APhotoIsStoredAsJpegAndReadBack)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QByteArray jpeg = jpegBytes(picture);
    // FF D8 is the marker that opens a JPEG stream.
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    ReaderRecord r = reader(QStringLiteral("R1"), QStringLiteral("张三"));
    r.photoJpeg = jpeg;
    ASSERT_EQ(modifyReader(DM->FDCon1, first, r), ReaderSaveResult::Saved);
    EXPECT_EQ(scalar(QStringLiteral("SELECT pic_type FROM reader WHERE id = :id"), {{"id", first}}).toString(), "jpg");
    // The stored bytes come back unchanged, with no second encoding that would lose quality.
    EXPECT_EQ(readerPhoto(DM->FDCon1, first), jpeg);
    // Empty bytes erase the stored photo. A caller that wants to keep the picture has to put its
    // bytes into the record before saving.
    r.photoJpeg.clear();
    ASSERT_EQ(modifyReader(DM->FDCon1, first, r), ReaderSaveResult::Saved);
    EXPECT_TRUE(readerPhoto(DM->FDCon1, first).isEmpty());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT photo FROM reader WHERE id = :id"), {{"id", first}}).isNull());
}

} // namespace
