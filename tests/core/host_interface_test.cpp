// The host wrappers in a program that exports three of the nine functions.
#include <gtest/gtest.h>

#include "core/entry_points.h"
#include "core/host_interface.h"
#include "tests/core/fake_host.h"

using namespace zandelle;

namespace {
HWND Dock() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4242)); }
}  // namespace

TEST(HostInterface, PresentFunctionsAreCalledMissingOnesAreHarmless) {
    // No docklet runs here: the calls below are the only ones.
    {
        std::lock_guard<std::mutex> lock(gFakeHostMutex);
        gFakeHostCalls.clear();
    }
    DockletSetLabel(Dock(), "Zandelle");
    ASSERT_EQ(gFakeHostCalls.size(), 1u);
    EXPECT_EQ(gFakeHostCalls[0].hwnd, Dock());
    EXPECT_EQ(gFakeHostCalls[0].text, "Zandelle");

    char path[261] = "keep";
    EXPECT_FALSE(DockletBrowseForImage(Dock(), path, "./docklets/zandelle/icons/"));
    EXPECT_STREQ(path, "keep");
    EXPECT_EQ(DockletLoadGDIPlusImage("/nonexistent.png"), nullptr);
    DockletSetImageFile(Dock(), "/x.png");
    DockletLockMouseEffect(Dock(), TRUE);
    DockletSetToolTip(Dock(), "Cat and Bird");

    // Without the dock to take it, an overlay handed over is disposed of
    // here (the sanitizer build sees a leak otherwise).
    GpBitmap* overlay = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &overlay), Ok);
    DockletSetImageOverlay(Dock(), AsImage(overlay), TRUE);
    EXPECT_EQ(gFakeHostCalls.size(), 1u);
}

TEST(HostInterface, ExportNamesTheRelativeFolderAndTheImagesFolder) {
    HWND dock = Dock();
    _DOCKLET_STATE* lpData = OnCreate(dock, nullptr, nullptr, nullptr);
    ASSERT_NE(lpData, nullptr);
    lstrcpynW(lpData->szImagesFolder, u"icons", 270);
    char out[261] = {};
    EXPECT_TRUE(OnExportFiles(lpData, out, 0));
    EXPECT_STREQ(out, "./docklets/zandelle/icons");
    OnDestroy(lpData, dock);
}

TEST(HostInterface, FailedGraphicsStartupShowsInTheLabel) {
    {
        std::lock_guard<std::mutex> lock(gFakeHostMutex);
        gFakeHostCalls.clear();
    }
    SetGdiplusStartupFailure(GdiplusNotInitialized);
    _DOCKLET_STATE* lpData = OnCreate(Dock(), nullptr, nullptr, nullptr);
    SetGdiplusStartupFailure(Ok);
    ASSERT_NE(lpData, nullptr);
    // A new docklet's loader names it first; the failure replaces that
    // (the first update's labels follow).
    const std::vector<std::string> labels = FakeHostLabels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], "Zandelle");
    EXPECT_EQ(labels[1], "Error: GdiplusStartup, 18");
    const int tokens = GdiplusActiveTokens();
    OnDestroy(lpData, Dock());
    EXPECT_EQ(GdiplusActiveTokens(), tokens) << "a failed start-up is not shut down";
}
