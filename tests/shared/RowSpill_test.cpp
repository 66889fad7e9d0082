#include "shared/RowSpill.h"
#include "support/FileSizeLimit.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

// Five blocks of rows, one more than are kept, of every kind a row holds.
constexpr int kRows = 5 * 1024;

QVariantList rowAt(int r)
{
    return {r, qlonglong(r) << 33, r + 0.25, QStringLiteral("书%1").arg(r), QString(), QVariant(),
            QDate(2020, 1, 1).addDays(r)};
}

// Points the temporary files at a folder while it lives.
class TempFolder {
public:
    explicit TempFolder(const QString& path) : saved_(qgetenv("TMPDIR")) { qputenv("TMPDIR", path.toLocal8Bit()); }
    ~TempFolder() { qputenv("TMPDIR", saved_); }

private:
    QByteArray saved_;
};

} // namespace

// The rows read back as written, forwards and backwards, whether the blocks
// went to a file or, with no temporary file to be had, stayed in memory.
TEST(RowSpill, RowsReadBackAsWrittenOnFileOrInMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& tmp : {dir.path(), dir.filePath(QStringLiteral("missing"))}) {
        TempFolder folder(tmp);
        RowSpill spill;
        spill.open();
        for (int r = 0; r < kRows; ++r)
            spill.append(rowAt(r));
        spill.flush();
        ASSERT_EQ(spill.rowCount(), kRows) << tmp.toStdString();
        for (int r = 0; r < kRows; r += 97)
            EXPECT_EQ(spill.row(r), rowAt(r)) << tmp.toStdString() << " row " << r;
        for (int r = kRows - 1; r >= 0; r -= 89)
            EXPECT_EQ(spill.row(r), rowAt(r)) << tmp.toStdString() << " row " << r;
    }
}

// A row handed out stays where it is until four other blocks have been read,
// even when its block was the first of those kept.
TEST(RowSpill, ARowStaysPutUntilFourOtherBlocksAreRead)
{
    RowSpill spill;
    spill.open();
    for (int r = 0; r < kRows; ++r)
        spill.append(rowAt(r));
    spill.flush();
    for (int block = 0; block < 4; ++block)
        spill.row(block * 1024);
    const QVariantList* first = &spill.row(0);
    spill.row(4 * 1024);
    ASSERT_EQ(&spill.row(0), first);
    EXPECT_EQ(*first, rowAt(0));
}

// A temporary file that cannot take the rows (a full disk, here a file size
// limit) is refused with a Chinese sentence saying why before any system
// text, which alone would read "Unknown error".
TEST(RowSpill, AFullDiskIsRefusedWithAChineseSentence)
{
    zorvik_test::FileSizeLimit limit(64 * 1024);
    RowSpill spill;
    spill.open();
    try {
        for (int r = 0; r < kRows; ++r)
            spill.append(rowAt(r));
        spill.flush();
        FAIL() << "written past the limit";
    } catch (const std::runtime_error& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.startsWith(QStringLiteral("无法写入临时文件，临时文件夹“%1”所在的磁盘可能已满或不能写入。")
                                        .arg(QDir::toNativeSeparators(QDir::tempPath()))))
            << e.what();
        EXPECT_FALSE(text.contains(QStringLiteral("Unknown error"))) << e.what();
    }
}

// With no temporary file to be had, the blocks held in memory are bounded:
// past the bound the work is refused, not the machine exhausted.
TEST(RowSpill, WithoutAFileTheBlocksHeldAreBounded)
{
    // A plain file as the temporary folder: nothing can be made in it, not
    // even by the superuser.
    QTemporaryFile notAFolder;
    ASSERT_TRUE(notAFolder.open());
    TempFolder folder(notAFolder.fileName());
    SpillFile file;
    file.open();
    const QByteArray block(1 << 20, 'x');
    qint64 held = 0;
    try {
        for (; held <= SpillFile::kMostHeld; held += block.size())
            file.append(block);
        FAIL() << "held " << held << " bytes";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(held, SpillFile::kMostHeld);
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("无法创建临时文件，要暂存的数据超过256 MB")))
            << e.what();
    }
}
