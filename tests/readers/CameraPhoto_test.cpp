/*
 * Checks the path from a rectangle on the 320x240 preview box to a portrait kept on disk.
 * frameRectUnder turns the box rectangle into frame pixels, cutOutPortrait copies those pixels
 * into a picture of PortraitSize, and the pending-photo functions write, read and remove such a
 * picture as pic/pztemp.bmp under the program path. The first two run on generated pictures alone;
 * the file tests need the fixture.
 */
#include "readers/CameraPhoto.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "support/FakeCamera.h"
#include "support/FileSizeLimit.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>

using namespace zorvik;

namespace {

const QSize Box(320, 240);

struct CropCase {
    const char* what;
    QSize frame;
    QRect crop;  // on the box that shows the frame
    QRect under; // in frame pixels
};

class CropMapping : public ::testing::TestWithParam<CropCase> {};

// Large frames are shrunk to fit the box from its top-left corner, small ones are not enlarged.
// For 1280x720 the factor is 4, so {0, 20, 180, 220} becomes {0, 80, 720, 880}, and the frame's
// end at 720 cuts the height to 640. A 160x120 frame keeps factor 1, so {140, 20, 180, 220} keeps
// 20x100.
TEST_P(CropMapping, MapsThroughTheShownScaleAndClipsToTheFrame)
{
    const CropCase& c = GetParam();
    EXPECT_EQ(frameRectUnder(c.frame, Box, c.crop), c.under) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CropMapping,
    ::testing::Values(
        CropCase{"640x480 top-left: twice the box", {640, 480}, {0, 0, 180, 220}, {0, 0, 360, 440}},
        CropCase{"640x480 bottom-right limit", {640, 480}, {139, 19, 180, 220}, {278, 38, 360, 440}},
        CropCase{"1280x960 shown at a quarter", {1280, 960}, {0, 0, 180, 220}, {0, 0, 720, 880}},
        CropCase{"1280x720 leaves the box's foot empty", {1280, 720}, {0, 20, 180, 220}, {0, 80, 720, 640}},
        CropCase{"320x240 shown as it is", {320, 240}, {10, 10, 180, 220}, {10, 10, 180, 220}},
        CropCase{"160x120 partly under the frame", {160, 120}, {140, 20, 180, 220}, {140, 20, 20, 100}},
        CropCase{"160x120 wholly outside", {160, 120}, {170, 20, 180, 220}, {}}));

TEST(CutOut, IsAlways360x440AndReadsOnlyTheFrame)
{
    const QImage vga = zorvik_test::testPicture({640, 480});
    EXPECT_EQ(cutOutPortrait(vga, Box, {0, 0, 180, 220}), vga.copy(0, 0, 360, 440));
    EXPECT_EQ(cutOutPortrait(vga, Box, {139, 19, 180, 220}), vga.copy(278, 38, 360, 440));

    // Twice as large: the same place, shrunk to the portrait's size.
    const QImage big = zorvik_test::testPicture({1280, 960});
    const QImage fromBig = cutOutPortrait(big, Box, {0, 0, 180, 220});
    EXPECT_EQ(fromBig.size(), PortraitSize);
    EXPECT_EQ(fromBig.format(), QImage::Format_RGB888);
    // The 720x880 cut is halved, so portrait pixel (200, 250) comes from frame pixel (400, 500).
    // Shrinking may blend neighbours, hence the tolerance of 3.
    const QColor expected = big.pixelColor(400, 500), got = fromBig.pixelColor(200, 250);
    EXPECT_NEAR(got.red(), expected.red(), 3);
    EXPECT_NEAR(got.green(), expected.green(), 3);

    // A small frame only partly under the crop: the rest stays black.
    const QImage small = zorvik_test::testPicture({160, 120});
    const QImage part = cutOutPortrait(small, Box, {140, 20, 180, 220});
    EXPECT_EQ(part.size(), PortraitSize);
    // Just 20x100 frame pixels lie under the crop, so they cover at most 40x200 at the portrait's
    // top-left: (100, 10) is to the right of that and (10, 300) below it.
    EXPECT_NE(part.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(part.pixelColor(100, 10), QColor(Qt::black));
    EXPECT_EQ(part.pixelColor(10, 300), QColor(Qt::black));
    EXPECT_EQ(cutOutPortrait(small, Box, {170, 20, 180, 220}).pixelColor(10, 10), QColor(Qt::black));
}

class PendingPhoto : public zorvik_test::Fixture {};

TEST_F(PendingPhoto, IsA24BitBitmapInPicUntilRemoved)
{
    QImage read;
    QString why;
    EXPECT_FALSE(readPendingPhoto(&read, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("pztemp.bmp"))) << why.toStdString();

    const QImage photo = zorvik_test::testPicture({360, 440});
    // The folder is missing at first, so the write has to create it.
    ASSERT_FALSE(QDir(programPath(QStringLiteral("pic"))).exists());
    ASSERT_TRUE(writePendingPhoto(photo, &why)) << why.toStdString();
    EXPECT_EQ(pendingPhotoPath(), programPath(QStringLiteral("pic/pztemp.bmp")));
    QFile file(pendingPhotoPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(30);
    EXPECT_TRUE(head.startsWith("BM"));
    // A BMP file header takes 14 bytes and the bit count sits 14 bytes into the info header after
    // it, so its low byte is at 28.
    EXPECT_EQ(quint8(head.at(28)), 24); // bits per pixel
    file.close();
    EXPECT_EQ(QDir(programPath(QStringLiteral("pic"))).entryList(QDir::Files), QStringList{"pztemp.bmp"});

    ASSERT_TRUE(readPendingPhoto(&read, &why));
    // QImage equality compares formats too, and the loader may choose another one.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB888), photo);
    EXPECT_TRUE(removePendingPhoto());
    EXPECT_FALSE(QFile::exists(pendingPhotoPath()));
    // Removing an absent photo counts as success.
    EXPECT_TRUE(removePendingPhoto());
}

TEST_F(PendingPhoto, AFailedWriteKeepsTheEarlierPhoto)
{
    QString why;
    const QImage earlier = zorvik_test::testPicture({360, 440});
    ASSERT_TRUE(writePendingPhoto(earlier, &why));

    bool written = true;
    {
        // The pixels alone need 640 * 480 * 3 = 921600 bytes, far past 4096. The inner block ends
        // the limit before the checks that follow.
        const zorvik_test::FileSizeLimit full(4096);
        written = writePendingPhoto(zorvik_test::testPicture({640, 480}), &why);
    }

    EXPECT_FALSE(written);
    EXPECT_FALSE(why.isEmpty());
    QImage read;
    ASSERT_TRUE(readPendingPhoto(&read, &why));
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB888), earlier);
    // No half-written file may be left beside the kept one.
    EXPECT_EQ(QDir(programPath(QStringLiteral("pic"))).entryList(QDir::Files), QStringList{"pztemp.bmp"});
}

} // namespace
