#include "shared/RowSpill.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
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
