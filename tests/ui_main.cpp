#include <QApplication>
#include <gtest/gtest.h>

#include "app/ui/MainTasks.h"
#include "shared/ui/FieldScans.h"
#include "shared/ui/QtTexts.h"
#include "shared/ui/ScanKeys.h"
#include "support/ui/PersonKeys.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As the program starts: Qt's Chinese texts and the keys of every window.
    zorvik::loadQtTexts(app, nullptr);
    zorvik::installWindowKeys(app);
    // The windows lower folders open by name, as the program registers them.
    zorvik::registerInstalledWindows();
    // Keys come when the tests say: a scan at once, a person after pauses.
    zorvik::setKeyClockHook([] { return zorvik_test::keyClock(); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
