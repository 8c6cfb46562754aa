// Test main for suites that need the Qt application and the layer's UI
// thread: the offscreen platform, so no display is needed.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui_thread.h"
#include "tests/support/loopback_only.h"
#include "tests/support/modal_guard.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A docklet made with its built-in settings fetches its default feed
    // from the internet. Tests reach only 127.0.0.1: everything else goes to
    // a proxy port on the loopback that nobody answers, so no name is ever
    // looked up off the machine.
    ConfineToLoopback();
    // Downloads and kept strips go to a cache of this run's own, so no test
    // sees what another (or the user's own docklet) kept.
    std::string cache = (std::filesystem::temp_directory_path() / "zandelle-test-cache-XXXXXX").string();
    const bool bOwnCache = mkdtemp(cache.data()) != nullptr;
    if (bOwnCache) setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    platform::InitializeUiThread();
    ResetModalResponders();
    int result = RUN_ALL_TESTS();
    platform::ShutdownUiThread();
    if (bOwnCache) {
        std::error_code ignored;
        std::filesystem::remove_all(cache, ignored);
    }
    return result;
}
