#include "shared/ui/ScreenPlacement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

struct Case {
    const char* name;
    QRect frame;
    QRect area;
    QRect inside;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FrameInsideTest : public testing::TestWithParam<Case> {};

// The book search grid (905 × 431 inside its frame) where the desks put it,
// on the screens the desks are laid out for.
const Case kCases[] = {
    {"right of a 1440 × 900 screen", QRect(706, 300, 917, 469), QRect(0, 0, 1440, 900), QRect(523, 300, 917, 469)},
    {"right and below on 1280 × 800", QRect(703, 520, 917, 469), QRect(0, 0, 1280, 800), QRect(363, 331, 917, 469)},
    {"inside already", QRect(100, 100, 917, 469), QRect(0, 0, 1280, 800), QRect(100, 100, 917, 469)},
    {"above a panel at the top", QRect(20, 0, 917, 469), QRect(0, 28, 1280, 772), QRect(20, 28, 917, 469)},
    {"left of a second screen", QRect(1200, 50, 917, 469), QRect(1280, 0, 1440, 900), QRect(1280, 50, 917, 469)},
    {"larger than the screen", QRect(50, 50, 1700, 1000), QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800)},
};

TEST_P(FrameInsideTest, TheFrameEndsWhollyInsideTheArea)
{
    const Case& c = GetParam();
    const QRect r = frameInside(c.frame, c.area);
    EXPECT_EQ(r, c.inside);
    EXPECT_TRUE(c.area.contains(r));
}

INSTANTIATE_TEST_SUITE_P(Places, FrameInsideTest, testing::ValuesIn(kCases));

// A window moved to a place off the screen, shown: its whole frame, as the
// platform draws it, lies in the screen's available area; one larger than
// the area is made smaller.
TEST(ScreenPlacement, AWindowMovedOffTheScreenShowsWhollyOnIt)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    for (const QSize size : {QSize(905, 431), area.size() + QSize(50, 50)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        QDialog d;
        d.resize(size);
        moveInsideScreen(&d, area.bottomRight() - QPoint(100, 100));
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_TRUE(area.contains(d.frameGeometry()));
    }
}

} // namespace
