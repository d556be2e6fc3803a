#include "platform/input/XInputDeviceChangeFilter.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets a QApplication, so that tests of widgets, timers and queued calls run
// on a real event loop. Qt draws offscreen unless the test's environment asks for a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // As the program does: tests on Xwayland meet the input devices the program meets there.
    const XInputDeviceChangeFilter inputDeviceChanges;
    return RUN_ALL_TESTS();
}
