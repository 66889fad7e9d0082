/*
 * Hands a QApplication to runProgram, with core dumps already turned off.
 */
#include "app/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    zorvik::turnOffCoreDumps();
    QApplication app(argc, argv);
    return zorvik::runProgram(app);
}
