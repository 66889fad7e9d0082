/*
 * Drives the camera capture window through its buttons, crop frame and device list, and checks the
 * picture it hands to the editor. The fixture installs a maker that builds a fake camera with
 * fixed pictures per input, keeps a pointer to it and collects its starts and stops in a log.
 * Button presses are written as key strings such as PXS, so a path through the window's states
 * reads as one word. Results are read from the window, from named widgets of the parent and from
 * the pending photo file. The last group removes the fake and exercises the platform's camera
 * module.
 */
#include "readers/CameraPhoto.h"
#include "readers/Tfrmreadermanage_add_pz.h"
#include "readers/ui/PhotoBox.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "support/FakeCamera.h"
#include "support/FileSizeLimit.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

using namespace zorvik;
using zorvik_test::testPicture;

namespace {

// Size of the picture box that crop rectangles are measured in. A 640 x 480 frame is shown in it
// at 0.5, an 800 x 600 one at 0.4.
const QSize Box(320, 240);

// The maker runs when a window asks for its camera, so the pictures and the log belong to the
// fixture and outlive the camera that uses them.
class CameraWindow : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        setCameraMaker([this] {
            auto c = std::make_unique<zorvik_test::FakeCamera>(&log);
            c->inputs = {{"cam0", QStringLiteral("USB 摄像头")}, {"cam1", QStringLiteral("第二摄像头")}};
            c->pictures = {{"cam0", vga}, {"cam1", svga}};
            // Ownership leaves with the returned pointer. This raw copy is valid only as long as
            // the camera's owner keeps it, so tests use it while their window exists.
            camera = c.get();
            return c;
        });
    }
    void TearDown() override
    {
        // The maker captures this fixture, so it is removed before the fixture goes away.
        setCameraMaker({});
        WindowFixture::TearDown();
    }
    // Every button press of the window as the keys of its caption.
    static void press(Tfrmreadermanage_add_pz& w, const QString& keys)
    {
        // A key other than P, X, S or D falls through to the exit button. Tests write C for it,
        // but a mistyped key would close the window too.
        for (const QChar k : keys) {
            QPushButton* b = k == 'P' ? w.BtnPaiZhao : k == 'X' ? w.BtnJieQu : k == 'S' ? w.BtnSave
                           : k == 'D' ? w.BtnClear : w.BtnExit;
            b->click();
        }
    }
    // Drags the crop frame from its centre by the offset.
    static void drag(Tfrmreadermanage_add_pz& w, QPoint by)
    {
        // The centre of the 180 x 220 frame, in the frame's own coordinates.
        const QPointF at(90, 110);
        // Taken once, before the first event: the frame moves during the drag, and mapping again
        // afterwards would add that movement to the offset.
        const QPointF global = w.shp1->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, at + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at + by, global + by, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w.shp1, &press);
        QApplication::sendEvent(w.shp1, &move);
        QApplication::sendEvent(w.shp1, &release);
    }
    // Gives the pending file as base64 so that two states can be compared as strings. A file that
    // can't be opened gives an empty string, so callers first assert that the earlier value isn't
    // empty.
    static QString pendingBytes()
    {
        QFile f(pendingPhotoPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toBase64()) : QString();
    }

    QImage vga = testPicture({640, 480});
    QImage svga = testPicture({800, 600});
    QStringList log;
    zorvik_test::FakeCamera* camera = nullptr;
};

TEST_F(CameraWindow, OpensPlayingTheFirstInputWithNothingGrabbed)
{
    Tfrmreadermanage_add_pz w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("摄像头照相"));
    EXPECT_EQ(w.size(), QSize(696, 310));
    EXPECT_EQ(w.Cmbspsb->count(), 2);
    EXPECT_EQ(w.Cmbspsb->itemText(0), QStringLiteral("USB 摄像头"));
    EXPECT_EQ(w.Cmbspsb->currentIndex(), 0);
    // One start and nothing else: opening the window must not start the input twice.
    EXPECT_EQ(log, QStringList{"start cam0"});
    EXPECT_TRUE(w.VideoWindow->isVisible());
    EXPECT_FALSE(w.Panel1->isVisible());
    // The live picture fills the box at the frame's proportions.
    EXPECT_EQ(w.VideoWindow->pixmap().size(), vga.size().scaled(w.VideoWindow->size(), Qt::KeepAspectRatio));
    EXPECT_EQ(w.img1->geometry(), QRect(9, 16, 320, 240));
    EXPECT_EQ(w.shp1->size(), QSize(180, 220));
    EXPECT_EQ(w.img2->size(), QSize(180, 220));
    EXPECT_TRUE(w.img1->isVisible());
    EXPECT_FALSE(w.shp1->isVisible());
    EXPECT_FALSE(w.Lblhint->isVisible());
    EXPECT_FALSE(w.img2->isVisible());
    EXPECT_EQ(w.Lblhint->text(), QStringLiteral("(可以拖动截图框截取图像)"));
    const QStringList captions{w.BtnPaiZhao->text(), w.BtnJieQu->text(), w.BtnSave->text(), w.BtnClear->text(),
                               w.BtnExit->text()};
    EXPECT_EQ(captions, (QStringList{"拍照(&P)", "截取(&X)", "保存(&S)", "清除(&D)", "退出(&C)"}));
}

// One row of the state table: the keys pressed, then what must be visible, said and handed over.
// The four flags are checked only when nothing is handed over, because a hand-over closes the
// window.
struct Order {
    const char* keys; // P grab, X cut out, D clear, S save
    bool img1, shp1, hint, img2;
    const char* message; // empty: none
    const char* handed;  // "frame", "portrait" or empty
};
// GoogleTest finds this by its name and argument types and prints the keys in a failure; without
// it the row would appear as raw bytes.
void PrintTo(const Order& o, std::ostream* os) { *os << o.keys; }

class ButtonOrders : public CameraWindow, public ::testing::WithParamInterface<Order> {};

TEST_P(ButtonOrders, MoveBetweenTheStatesAndHandOverOnlyAPicture)
{
    const Order& o = GetParam();
    // A bare widget plays the editor. Its children carry the object names Image1 and Lblphototype,
    // and the checks below expect the picture and the type text to arrive in them.
    QWidget editor;
    auto* image = new PhotoBox(&editor);
    image->setObjectName(QStringLiteral("Image1"));
    auto* type = new QLabel(&editor);
    type->setObjectName(QStringLiteral("Lblphototype"));
    Tfrmreadermanage_add_pz w(&editor);
    w.show();
    press(w, QString::fromLatin1(o.keys));

    if (*o.message)
        EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));
    EXPECT_EQ(takeMessages(), *o.message ? QStringList{QString::fromUtf8(o.message)} : QStringList()) << o.keys;
    const QString handed = QString::fromLatin1(o.handed);
    EXPECT_EQ(w.isVisible(), handed.isEmpty()) << o.keys;
    // Without a hand-over the editor must be untouched and no pending file may exist, whatever was
    // grabbed or cut out before.
    if (handed.isEmpty()) {
        EXPECT_EQ(!w.img1->isHidden(), o.img1) << o.keys;
        EXPECT_EQ(!w.shp1->isHidden(), o.shp1) << o.keys;
        EXPECT_EQ(!w.Lblhint->isHidden(), o.hint) << o.keys;
        EXPECT_EQ(!w.img2->isHidden(), o.img2) << o.keys;
        EXPECT_TRUE(image->isEmpty());
        EXPECT_EQ(type->text(), QString());
        EXPECT_FALSE(QFile::exists(pendingPhotoPath()));
        return;
    }
    // The crop frame starts centred: (320 - 180) / 2 = 70 and (240 - 220) / 2 = 10. At the scale
    // of 0.5 that covers 360 x 440 pixels of the grabbed frame from (140, 20).
    const QImage expected = handed == "frame" ? vga : cutOutPortrait(vga, Box, {70, 10, 180, 220});
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Images that differ only in pixel format may compare unequal, so both sides are brought to
    // RGB888.
    EXPECT_EQ(image->picture().convertToFormat(QImage::Format_RGB888), expected);
    EXPECT_EQ(type->text(), QStringLiteral("pz.bmp"));
    QImage pending;
    QString why;
    ASSERT_TRUE(readPendingPhoto(&pending, &why));
    EXPECT_EQ(pending.convertToFormat(QImage::Format_RGB888), expected);
}

// Saving goes by the picture that is shown. PXPS hands over the new frame and not the earlier
// cut-out, since the second P returns to the frame state. Clearing after a cut-out leaves img2
// shown but empty, which is why PXDS gets another message than PDS.
INSTANTIATE_TEST_SUITE_P(
    Camera, ButtonOrders,
    ::testing::Values(Order{"S", true, false, false, false, "还没有采集照片！", ""},
                      Order{"X", true, false, false, false, "还没有采集有照片，无法截取！", ""},
                      Order{"P", true, true, true, false, "", ""},
                      Order{"PD", true, false, false, false, "", ""},
                      Order{"PDS", true, false, false, false, "还没有采集照片！", ""},
                      Order{"PX", false, false, true, true, "", ""},
                      Order{"PXD", false, false, false, true, "", ""},
                      Order{"PXDS", false, false, false, true, "还没有截取有照片！", ""},
                      Order{"PXP", true, true, true, false, "", ""},
                      Order{"PDX", true, false, false, false, "还没有采集有照片，无法截取！", ""},
                      Order{"PS", true, true, true, false, "", "frame"},
                      Order{"PXS", false, false, true, true, "", "portrait"},
                      Order{"PXPS", true, true, true, false, "", "frame"}));

TEST_F(CameraWindow, SaveWithNeitherPictureShownClosesSilently)
{
    Tfrmreadermanage_add_pz w;
    w.show();
    press(w, QStringLiteral("P"));
    // After P the cut-out isn't shown yet, so hiding img1 by hand leaves neither picture visible,
    // a state the button rows above don't reach.
    w.img1->hide();
    press(w, QStringLiteral("S"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(QFile::exists(pendingPhotoPath()));
}

TEST_F(CameraWindow, TheCropFrameStaysInsideTheGrabbedPicture)
{
    Tfrmreadermanage_add_pz w;
    w.show();
    press(w, QStringLiteral("P"));
    // The start is (79, 26): the centred offset (70, 10) plus the box corner (9, 16). The first
    // drag ends at (59, 31), well inside the box, so it is followed exactly.
    const QPoint start = w.shp1->pos();
    drag(w, {-20, 5});
    EXPECT_EQ(w.shp1->pos(), start + QPoint(-20, 5));
    drag(w, {-500, -500});
    EXPECT_EQ(w.shp1->pos(), QPoint(9, 16));
    drag(w, {500, 500});
    // The far limit is one pixel short of flush: 9 + 320 - 180 is 149 and 16 + 240 - 220 is 36,
    // but the frame stops at 148 and 35.
    EXPECT_EQ(w.shp1->pos(), QPoint(148, 35));
    // A move without a press does nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), w.shp1->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.shp1, &move);
    EXPECT_EQ(w.shp1->pos(), QPoint(148, 35));
}

TEST_F(CameraWindow, TheTopLeftCutOutIsTheFramesTopLeft360x440)
{
    Tfrmreadermanage_add_pz w;
    w.show();
    press(w, QStringLiteral("P"));
    // The frame comes through the preview.
    EXPECT_EQ(w.grabbed(), vga);
    // The oversized drag is stopped at the box corner, so the crop rectangle is {0, 0, 180, 220}.
    // Doubled, it is exactly the output size and the pixels are copied without scaling.
    drag(w, {-500, -500});
    press(w, QStringLiteral("X"));
    EXPECT_EQ(w.cutOut(), vga.copy(0, 0, 360, 440));
}

TEST_F(CameraWindow, ChangingTheDeviceRestartsAndAnotherSizeIsCutByItsScale)
{
    Tfrmreadermanage_add_pz w;
    w.show();
    w.Cmbspsb->setCurrentIndex(1);
    // The old input must stop before the new one starts; the log keeps that order.
    EXPECT_EQ(log, (QStringList{"start cam0", "stop", "start cam1"}));
    press(w, QStringLiteral("P"));
    EXPECT_EQ(w.grabbed(), svga);
    // 800 x 600 is shown at 0.4: the frame's (0, 0)-(450, 550), shrunk.
    drag(w, {-500, -500});
    press(w, QStringLiteral("X"));
    EXPECT_EQ(w.cutOut().size(), QSize(360, 440));
    EXPECT_EQ(w.cutOut(), cutOutPortrait(svga, Box, {0, 0, 180, 220}));
    // 180 / 0.4 = 450 and 220 / 0.4 = 550. The output stays 360 x 440, so this area is shrunk.
    EXPECT_EQ(frameRectUnder(svga.size(), Box, {0, 0, 180, 220}), QRect(0, 0, 450, 550));
}

TEST_F(CameraWindow, APendingHandOverSurvivesAnotherGrabAndExit)
{
    QWidget editor;
    auto* image = new QLabel(&editor); // a plain label takes the picture as a pixmap
    image->setObjectName(QStringLiteral("Image1"));
    onModal = [this](QDialog* d) {
        auto* w = qobject_cast<Tfrmreadermanage_add_pz*>(d);
        ASSERT_NE(w, nullptr);
        press(*w, QStringLiteral("PS"));
    };
    openCameraCapture(&editor);
    EXPECT_EQ(image->pixmap().size(), vga.size());
    const QString handed = pendingBytes();
    ASSERT_FALSE(handed.isEmpty());

    // Forgets the first window's camera, so the pointer used below has to come from the maker call
    // of the second window.
    camera = nullptr;
    log.clear();
    onModal = [this](QDialog* d) {
        auto* w = static_cast<Tfrmreadermanage_add_pz*>(d);
        camera->pictures["cam0"] = QImage();
        camera->showPicture(svga);
        press(*w, QStringLiteral("PXC"));
        EXPECT_FALSE(w->isVisible());
    };
    openCameraCapture(&editor);
    // Grabbing, cutting out and leaving without a save must not touch the file of the earlier
    // hand-over.
    EXPECT_EQ(pendingBytes(), handed);
    EXPECT_EQ(log, (QStringList{"start cam0", "stop"}));
}

TEST_F(CameraWindow, EscClosesAndStopsTheCamera)
{
    Tfrmreadermanage_add_pz w;
    w.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(log, (QStringList{"start cam0", "stop"}));
}

TEST_F(CameraWindow, AFailedWriteKeepsTheEarlierPhotoAndTheWindowOpen)
{
    QString why;
    // The earlier photo is the 800 x 600 picture, so a replacement by the 640 x 480 frame would
    // show in the bytes.
    ASSERT_TRUE(writePendingPhoto(svga, &why));
    const QString earlier = pendingBytes();
    QWidget editor;
    auto* type = new QLabel(&editor);
    type->setObjectName(QStringLiteral("Lblphototype"));
    Tfrmreadermanage_add_pz w(&editor);
    w.show();
    press(w, QStringLiteral("P"));
    {
        // A 640 x 480 picture at three bytes a pixel needs 921,600 bytes, so the write fails
        // partway. The block lifts the limit again before the checks.
        const zorvik_test::FileSizeLimit full(4096);
        press(w, QStringLiteral("S"));
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("照片保存失败："))) << messages[0].text.toStdString();
    // The prefix is seven characters long, so a longer text proves that a reason follows it.
    EXPECT_GT(messages[0].text.size(), 7);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(type->text(), QString());
    EXPECT_EQ(pendingBytes(), earlier);
    // The earlier photo must be the sole file left: a failed write may not leave a partial one
    // beside it.
    EXPECT_EQ(QDir(programPath(QStringLiteral("pic"))).entryList(QDir::Files), QStringList{"pztemp.bmp"});
}

TEST_F(CameraWindow, ACameraErrorIsShownAndTheWindowStaysUsable)
{
    Tfrmreadermanage_add_pz w;
    w.show();
    camera->breakDown(QStringLiteral("Camera is in use"));
    // The message comes when events are processed, not inside breakDown; the closing test below
    // relies on the same delay.
    QApplication::processEvents();
    EXPECT_EQ(takeMessages(), QStringList{"摄像头出错：Camera is in use"});
    EXPECT_FALSE(w.VideoWindow->isVisible());
    EXPECT_TRUE(w.Panel1->isVisible());
    press(w, QStringLiteral("PS"));
    EXPECT_EQ(takeMessages(), QStringList{"还没有采集照片！"});
    // Choosing the device again plays it again.
    w.Cmbspsb->setCurrentIndex(1);
    // Setting a combo box to the index it already has emits no change signal, so the test goes
    // through the second input and back.
    w.Cmbspsb->setCurrentIndex(0);
    EXPECT_TRUE(w.VideoWindow->isVisible());
    press(w, QStringLiteral("P"));
    EXPECT_EQ(w.grabbed(), vga);
}

TEST_F(CameraWindow, ClosingWhileTheCameraFailsIsQuiet)
{
    {
        Tfrmreadermanage_add_pz w;
        w.show();
        // The error is raised but not yet shown when the window closes and is destroyed at the end
        // of the block. Processing events afterwards must not bring up a message for a window that
        // is gone.
        camera->breakDown(QStringLiteral("unplugged"));
        press(w, QStringLiteral("C"));
    }
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty());
}

// The platform's camera comes from the module beside the program, loaded when
// the window asks for it; without a module that loads, the window has no
// camera and grabs nothing.
enum class Module { Shipped, Missing, NoLibrary };

class PlatformCameraWindow : public CameraWindow, public ::testing::WithParamInterface<Module> {
protected:
    void TearDown() override
    {
        // The module path is set for the whole program, so it is put back before other tests run.
        setCameraModule({});
        CameraWindow::TearDown();
    }
};

TEST_P(PlatformCameraWindow, WithoutADeviceOrModuleGrabsNothing)
{
    // Takes away the fake that SetUp installed, so that the window goes to the platform's module.
    setCameraMaker({});
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString lost = scratch.filePath(QStringLiteral("zorvik_camera.so"));
    if (GetParam() == Module::NoLibrary) {
        QFile f(lost);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The literal is split because a hex escape takes as many hex digits as follow, and the E
        // of ELF is one. The file begins like a library but can't be loaded as one.
        f.write("\x7f" "ELF not a library");
    }
    setCameraModule(GetParam() == Module::Shipped ? QString() : lost);
    // With the shipped module the outcome depends on the machine: a connected camera would fill
    // the device list and the checks for an empty one would fail.
    if (GetParam() == Module::Shipped && !makeCamera()->videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    {
        Tfrmreadermanage_add_pz w;
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.Cmbspsb->count(), 0);
        EXPECT_TRUE(w.Panel1->isVisible());
        EXPECT_EQ(w.Panel1->text(), QStringLiteral("没有图像"));
        EXPECT_FALSE(w.VideoWindow->isVisible());
        press(w, QStringLiteral("P"));
        // Pressing P creates the picture folder even though there is no frame to grab.
        EXPECT_TRUE(QDir(programPath(QStringLiteral("pic"))).exists());
        EXPECT_TRUE(w.grabbed().isNull());
        press(w, QStringLiteral("S"));
        EXPECT_EQ(takeMessages(), QStringList{"还没有采集照片！"});
        EXPECT_TRUE(w.isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, PlatformCameraWindow,
                         ::testing::Values(Module::Shipped, Module::Missing, Module::NoLibrary),
                         [](const auto& info) {
                             // These strings become part of the test names, where GoogleTest
                             // accepts only letters, digits and underscores.
                             switch (info.param) {
                             case Module::Shipped:
                                 return "Shipped";
                             case Module::Missing:
                                 return "Missing";
                             default:
                                 return "NoLibrary";
                             }
                         });

} // namespace
