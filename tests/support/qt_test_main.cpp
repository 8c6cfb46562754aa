// Test main for suites that need the Qt application and the layer's UI
// thread: the offscreen platform, so no display is needed.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui_thread.h"
#include "tests/support/modal_guard.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    platform::InitializeUiThread();
    ResetModalResponders();
    int result = RUN_ALL_TESTS();
    platform::ShutdownUiThread();
    return result;
}
