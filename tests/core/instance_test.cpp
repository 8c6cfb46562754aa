// The docklet's lifecycle in a program that offers no host function.
#include <gtest/gtest.h>

#include "tests/support/scoped_overrides.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/entry_points.h"
#include "platform/automation.h"
#include "tests/support/pump.h"

using namespace zandelle;

namespace {

// The first update of a new docklet runs at once; tests that need the
// instance quiet wait for it. Nobody asked for it: its failure (nothing
// answers off the loopback) shows no box.
void WaitForFirstUpdate(_DOCKLET_STATE* lpData) {
    // The wait has to keep the UI thread serving messages, because a worker may be blocked in a
    // window call to it. A failed ASSERT here returns from this helper only; the calling test
    // records the failure and goes on.
    ASSERT_TRUE(PumpingWait([&] { return !AnyThreadRunning(lpData); }, 10000));
}

// A made-up module handle. It only has to be the same value wherever a class is registered, looked
// up or used for a window.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0xD0C)); }

LRESULT DockProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }

// Rebuilds the strip window class name from the dock window's handle, so a handle of 4660 gives
// "ComicStrip4660". It must match the name OnCreate registers, or ClassRegistered would look for
// the wrong class.
std::u16string ClassNameFor(HWND hwnd) { return u"ComicStrip" + Utf8ToUtf16(std::to_string(HandleToInt(hwnd))); }

bool ClassRegistered(HWND hwnd) {
    WNDCLASSEXW wc{};
    return GetClassInfoExW(Module(), ClassNameFor(hwnd).c_str(), &wc) != FALSE;
}

// Gives the tests real dock windows and answers message boxes with OK, noting their texts, so that
// no test stops at a box and each can check what was reported.
class Instance : public ::testing::Test {
protected:
    // Runs once for the suite. The class is registered without a module handle, and NewDockWindow
    // passes none either.
    static void SetUpTestSuite() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DockProc;
        wc.lpszClassName = u"TestDock";
        RegisterClassExW(&wc);
    }
    HWND NewDockWindow() {
        return CreateWindowExW(0, u"TestDock", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    // Declared before the responder that writes to it, so it is built first and destroyed last.
    std::vector<std::u16string> boxes_;
    testsupport::ScopedMessageBoxResponder answers_{[this](std::u16string_view, std::u16string_view text, UINT) {
        boxes_.emplace_back(text);
        return IDOK;
    }};
};

// Stands in for a worker of the instance: runs until asked to stop, and
// meanwhile needs the UI thread (as the real workers' window calls do).
DWORD BusyWorker(void* p) {
    auto* lpData = static_cast<_DOCKLET_STATE*>(p);
    while (!lpData->bStopRequested) Sleep(1);
    // SendMessageW from another thread returns only when the window's own thread has handled the
    // message. A stop that waits for this worker without serving messages would therefore
    // deadlock.
    SendMessageW(lpData->hwndDocklet, WM_USER, 0, 0);
    return 0;
}

}  // namespace

TEST_F(Instance, NewDockletHasItsClassAndEmptyLists) {
    HWND dock = NewDockWindow();
    _DOCKLET_STATE* lpData = OnCreate(dock, Module(), nullptr, nullptr);
    ASSERT_NE(lpData, nullptr);
    EXPECT_TRUE(boxes_.empty());
    WaitForFirstUpdate(lpData);
    EXPECT_TRUE(ClassRegistered(dock));
    EXPECT_EQ(lpData->hwndDocklet, dock);
    EXPECT_EQ(lpData->hInstance, Module());
    EXPECT_EQ(lpData->strips.capacity, 128u);
    EXPECT_EQ(lpData->profiles.capacity, 128u);
    EXPECT_EQ(lpData->iCurrentStrip, -1);
    EXPECT_EQ(lpData->hwndStrip, nullptr);
    EXPECT_NE(lpData->gdiplusToken, 0u);
    OnDestroy(lpData, dock);
    EXPECT_FALSE(ClassRegistered(dock));
    DestroyWindow(dock);
}

TEST_F(Instance, TwoInstancesKeepApart) {
    HWND dockA = NewDockWindow(), dockB = NewDockWindow();
    // The count covers the whole process, so the checks compare against this starting value: two
    // more after both creations, one more after the first OnDestroy.
    const int tokens = GdiplusActiveTokens();
    _DOCKLET_STATE* a = OnCreate(dockA, Module(), nullptr, nullptr);
    _DOCKLET_STATE* b = OnCreate(dockB, Module(), nullptr, nullptr);
    EXPECT_NE(ClassNameFor(dockA), ClassNameFor(dockB));
    EXPECT_TRUE(ClassRegistered(dockA));
    EXPECT_TRUE(ClassRegistered(dockB));
    EXPECT_EQ(GdiplusActiveTokens(), tokens + 2);
    OnDestroy(a, dockA);
    EXPECT_FALSE(ClassRegistered(dockA));
    EXPECT_TRUE(ClassRegistered(dockB)) << "the other instance keeps its class";
    EXPECT_EQ(GdiplusActiveTokens(), tokens + 1);
    OnDestroy(b, dockB);
    EXPECT_EQ(GdiplusActiveTokens(), tokens);
    // Their first updates fail (nothing answers off the loopback) without a box.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Instance, TheFirstUpdateShowsNoBoxAndKeepsItsMessage) {
    HWND dock = NewDockWindow();
    _DOCKLET_STATE* lpData = OnCreate(dock, Module(), nullptr, nullptr);
    WaitForFirstUpdate(lpData);
    EXPECT_TRUE(boxes_.empty());
    std::u16string noted;
    {
        // The update worker shares this text with the UI thread, so it is copied under the lock
        // and examined afterwards.
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        noted = lpData->szLastUpdateFailure;
    }
    // rfind with position 0 finds the text only at the very start, so this is a prefix test that
    // leaves the address after "http" open.
    EXPECT_EQ(noted.rfind(u"Invalid Exception (-2146697212)\nThe feed's server refused the connection: http", 0), 0u)
        << Utf16ToUtf8(noted);
    OnDestroy(lpData, dock);
    DestroyWindow(dock);
}

TEST_F(Instance, ClassRegistrationFailureIsReportedAndCreationGoesOn) {
    HWND dock = NewDockWindow();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DockProc;
    wc.hInstance = Module();
    std::u16string name = ClassNameFor(dock);
    wc.lpszClassName = name.c_str();
    // Registering the same name for the same module first makes the registration inside OnCreate
    // fail with 1410, ERROR_CLASS_ALREADY_EXISTS.
    ASSERT_NE(RegisterClassExW(&wc), 0);  // taken already

    _DOCKLET_STATE* lpData = OnCreate(dock, Module(), nullptr, nullptr);
    ASSERT_NE(lpData, nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], u"RegisterClassEx failed with error 1410: Class already exists.");
    OnDestroy(lpData, dock);
}

TEST_F(Instance, DestroyClosesTheStripWindowStopsThreadsAndFreesRecords) {
    HWND dock = NewDockWindow();
    _DOCKLET_STATE* lpData = OnCreate(dock, Module(), nullptr, nullptr);
    ASSERT_NE(lpData, nullptr);
    HWND strip = CreateWindowExW(0, ClassNameFor(dock).c_str(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 Module(), nullptr);
    ASSERT_NE(strip, nullptr);
    lpData->hwndStrip = strip;
    WaitForFirstUpdate(lpData);
    // The first update has ended, but its handle is still open and would leak when the field is
    // overwritten below.
    CloseHandle(lpData->hUpdateThread);
    lpData->hUpdateThread = CreateOwnedThread(lpData, BusyWorker, lpData, nullptr);
    lpData->hStripThread = CreateOwnedThread(lpData, BusyWorker, lpData, nullptr);
    ASSERT_TRUE(AnyThreadRunning(lpData));

    // Records of both profile types and strips: the sanitizer build checks
    // that every one of them is freed.
    auto* rss = new _PROFILE_DATA{};
    rss->iProfileType = PROFILE_TYPE_RSS;
    rss->lpProfileData = new _RSS_PROFILE_DATA{};
    auto* dated = new _PROFILE_DATA{};
    dated->iProfileType = PROFILE_TYPE_GOCOMICS;
    dated->lpProfileData = new _GOCOMICS_PROFILE_DATA{};
    lpData->profiles.Append(rss);
    // A null entry between two records: the teardown has to pass over it and still free the one
    // behind it.
    lpData->profiles.Append(nullptr);
    lpData->profiles.Append(dated);
    lpData->iProfiles = static_cast<int>(lpData->profiles.Count());
    // 300 entries take the list past 128 and 256 slots, so the teardown also runs on a block that
    // has grown twice.
    for (int i = 0; i < 300; ++i) lpData->strips.Append(new _COMIC_DATA{});

    // Keeps the owner's address, the key its threads were created under, so the check after
    // OnDestroy asks by address and needs nothing from the instance.
    const void* owner = lpData;
    OnDestroy(lpData, dock);
    EXPECT_FALSE(IsWindow(strip));
    EXPECT_FALSE(AnyThreadRunning(owner));
    EXPECT_FALSE(ClassRegistered(dock));
    DestroyWindow(dock);
}

TEST_F(Instance, EntryPointsWithNothingToDo) {
    HWND dock = NewDockWindow();
    _DOCKLET_STATE* lpData = OnCreate(dock, Module(), nullptr, nullptr);
    WaitForFirstUpdate(lpData);
    boxes_.clear();
    POINT pt{1, 2};
    SIZE size{128, 128};
    EXPECT_FALSE(OnDoubleClick(lpData, &pt, &size));
    EXPECT_FALSE(OnLeftButtonHeld(lpData, &pt, &size));
    EXPECT_FALSE(OnLeftButtonClick(nullptr, &pt, &size));
    EXPECT_FALSE(OnRightButtonClick(nullptr, &pt, &size));
    OnConfigure(nullptr);

    // Timers of other identifiers and other messages are none of the
    // docklet's business.
    for (WPARAM id : {WPARAM{1}, WPARAM{123238}, WPARAM{123240}})
        OnProcessMessage(lpData, dock, WM_TIMER, id, 0);
    // Here the identifier is the right one but the message is not WM_TIMER, so no update may
    // start.
    OnProcessMessage(lpData, dock, WM_USER, UPDATE_TIMER_ID, 0);
    EXPECT_FALSE(AnyThreadRunning(lpData));
    EXPECT_FALSE(lpData->bRetrievingFeed);
    EXPECT_TRUE(boxes_.empty());
    OnDestroy(lpData, dock);
}

TEST_F(Instance, Information) {
    char name[256], author[256], notes[2048];
    int version = 0;
    OnGetInformation(name, author, &version, notes);
    EXPECT_STREQ(name, "Zandelle Docklet");
    EXPECT_GT(std::string(author).size(), 0u);
    EXPECT_EQ(version, 100);
    EXPECT_STREQ(notes, "A RSS Feed based Zandelle Docklet ObjectDock");
}

TEST_F(Instance, ExportWithoutHostFolderNamesTheImagesFolderAlone) {
    HWND dock = NewDockWindow();
    _DOCKLET_STATE* lpData = OnCreate(dock, Module(), nullptr, nullptr);
    lstrcpynW(lpData->szImagesFolder, u"icons", 270);
    // The filler text shows whether a call wrote to the buffer at all.
    char out[261] = "untouched";
    EXPECT_TRUE(OnExportFiles(lpData, out, 0));
    EXPECT_STREQ(out, "icons");
    strcpy(out, "untouched");
    // Index 0 is the one entry there is to export; index 1 reports the end and leaves the buffer
    // alone.
    EXPECT_FALSE(OnExportFiles(lpData, out, 1));
    EXPECT_STREQ(out, "untouched");
    OnDestroy(lpData, dock);
}

TEST_F(Instance, OutOfMemoryInCreateIsReportedNotThrown) {
    HWND dock = NewDockWindow();
    g_pfnAeDynArrayRealloc = [](void*, std::size_t) -> void* { return nullptr; };
    _DOCKLET_STATE* lpData = OnCreate(dock, Module(), nullptr, nullptr);
    // Restored before the first check, because a failing ASSERT would leave the test and keep the
    // failing allocator in place for the ones after it.
    g_pfnAeDynArrayRealloc = std::realloc;
    EXPECT_EQ(lpData, nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    // Error 8 is ERROR_NOT_ENOUGH_MEMORY. Only the prefix is compared, which leaves the wording of
    // the system's message open.
    EXPECT_EQ(boxes_[0].rfind(u"OnCreate failed with error 8: ", 0), 0u);
    // The failed creation must leave no window class behind, or a second try for the same dock
    // window would find the name taken.
    EXPECT_FALSE(ClassRegistered(dock));
    DestroyWindow(dock);
}
