/*
 * Checks the platform's window layer against the Win32 rules that calling code relies on: class
 * registration, message order, sends and posts, timers, properties, owned windows, layered
 * painting and screens. Most tests use a fixture that registers one class whose procedure logs a
 * message into a shared list and then acts on it; they call the API, pump the event loop where
 * delivery is deferred, and count log entries. The log has no lock, so it relies on being touched
 * only on the UI thread, even when a worker does the sending. A wait for a worker whose call needs
 * the UI thread has to pump, because a plain join would block the very thread that must serve it.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/gdiplus.h"
#include "platform/qt_bridge.h"
#include "platform/threads.h"
#include "platform/ui_thread.h"
#include "platform/windows.h"
#include "tests/support/pump.h"

using namespace platform;

namespace {

// One logged message. The thread is noted at the time of the call, because a test that looks at
// the log later could not tell where the procedure ran.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    bool onUiThread;
};
std::vector<Seen> gSeen;
// How many WM_TIMER messages may still kill their own timer. At 0, the value SetUp gives it,
// timers run on until a test kills them or destroys their window.
std::atomic<int> gTimerKillsLeft{0};

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Logged before any handling, so a message that triggers others stands ahead of them: WM_CLOSE
    // comes before the WM_DESTROY that its default handling causes.
    gSeen.push_back({hwnd, msg, wParam, IsUiThread()});
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // Returning -1 from WM_CREATE makes CreateWindowExW fail. The creation parameter -1 is the
        // tests' way to ask for that refusal.
        if (cs->lpCreateParams == reinterpret_cast<void*>(-1)) return -1;
    }
    if (msg == WM_TIMER && gTimerKillsLeft > 0) {
        --gTimerKillsLeft;
        KillTimer(hwnd, wParam);  // the update cycle stops its timer from inside WM_TIMER
    }
    // Doubling gives a reply that can be told from the 0 of a failed send, as long as wParam is
    // not 0: 21 comes back as 42, 5 as 10.
    if (msg == WM_USER) return static_cast<LRESULT>(wParam * 2);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Made-up instance handles, Module(1) being 0x1001. The tests need them only to be distinct and
// not null, since a class is identified by its name together with its module.
HINSTANCE Module(int n) { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x1000 + n)); }

ATOM Register(LPCWSTR name, HINSTANCE module) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = module;
    wc.lpszClassName = name;
    return RegisterClassExW(&wc);
}

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log and the kill count are globals and outlive a test, so both are reset before the
        // first window can send anything.
        gSeen.clear();
        gTimerKillsLeft = 0;
        ASSERT_NE(Register(u"TestWindow", Module(0)), 0);
    }
    void TearDown() override {
        // Windows go before their class, because a class that still has windows cannot be
        // unregistered and would make the next SetUp fail. Handles that a test already destroyed
        // are still in the list; DestroyWindow merely returns FALSE for them.
        for (HWND h : created_) DestroyWindow(h);
        PumpFor(1);
        UnregisterClassW(u"TestWindow", Module(0));
    }
    HWND Create(void* param = nullptr) {
        HWND h = CreateWindowExW(0, u"TestWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, Module(0), param);
        // A refused creation yields null and is not kept, so TearDown has only real handles to
        // destroy.
        if (h) created_.push_back(h);
        return h;
    }
    int Count(HWND h, UINT msg, WPARAM w) {
        int n = 0;
        // Adds 1 for an entry where all three values match. wParam is part of the match because it
        // holds the timer's identifier in WM_TIMER and the test's own mark in posted messages.
        for (const Seen& s : gSeen) n += s.hwnd == h && s.msg == msg && s.wParam == w;
        return n;
    }
    std::vector<HWND> created_;
};

}  // namespace

TEST(WindowClasses, RegistrationRules) {
    struct Row {
        const char* what;
        LPCWSTR name;
        HINSTANCE module;
        bool registers;
        DWORD error;
    };
    // The class that the rows below collide with. This test has no fixture, so it also has to
    // unregister what it registers.
    ASSERT_NE(Register(u"ComicStrip42", Module(1)), 0);
    const Row rows[] = {
        {"the same name and module again", u"ComicStrip42", Module(1), false, ERROR_CLASS_ALREADY_EXISTS},
        {"the same name in other letter case", u"COMICSTRIP42", Module(1), false, ERROR_CLASS_ALREADY_EXISTS},
        {"the same name for another module", u"ComicStrip42", Module(2), true, 0},
        {"another name for the same module", u"ComicStrip43", Module(1), true, 0},
        {"an empty name", u"", Module(1), false, ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Cleared so that an error left by the row before cannot pass for this row's.
        SetLastError(0);
        ATOM atom = Register(row.name, row.module);
        EXPECT_EQ(atom != 0, row.registers);
        // The error code is compared only for refused rows; the 0 in the other rows is a filler.
        if (!row.registers) {
            EXPECT_EQ(GetLastError(), row.error);
        }
    }
    // Removal ignores letter case as registration does. The next call therefore finds nothing
    // under the original spelling, while the class of the same name for Module(2) still stands and
    // is removed on its own.
    EXPECT_TRUE(UnregisterClassW(u"comicstrip42", Module(1)));
    EXPECT_FALSE(UnregisterClassW(u"ComicStrip42", Module(1)));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_TRUE(UnregisterClassW(u"ComicStrip42", Module(2)));
    EXPECT_TRUE(UnregisterClassW(u"ComicStrip43", Module(1)));
}

TEST_F(WindowsTest, ClassWithWindowsCannotBeUnregistered) {
    HWND h = Create();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(UnregisterClassW(u"TestWindow", Module(0)));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
}

TEST_F(WindowsTest, LifecycleMessagesAndStaleHandles) {
    HWND h = Create();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Count(h, WM_CREATE, 0), 1);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(SendMessageW(h, WM_USER, 21, 0), 42);

    EXPECT_EQ(SendMessageW(h, WM_CLOSE, 0, 0), 0);  // the default handling destroys the window
    EXPECT_FALSE(IsWindow(h));
    // Guards the size() - 2 index below. WM_CREATE, WM_USER, WM_CLOSE and the two destroy messages
    // already make five entries.
    ASSERT_GE(gSeen.size(), 4u);
    EXPECT_EQ(gSeen[gSeen.size() - 2].msg, WM_DESTROY);
    EXPECT_EQ(gSeen.back().msg, WM_NCDESTROY);

    SetLastError(0);
    // A send to a dead handle reports failure through the last error as well as the 0, which a
    // procedure could also return; hence the reset before it.
    EXPECT_EQ(SendMessageW(h, WM_USER, 1, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(h));

    HWND next = Create();
    EXPECT_NE(next, h) << "a handle is never handed out twice";
}

TEST_F(WindowsTest, CreateFailsWhenCreateMessageRefuses) {
    EXPECT_EQ(Create(reinterpret_cast<void*>(-1)), nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, Module(0), nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(WindowsTest, SendFromWorkerRunsOnUiThreadWhileUiWaitsForIt) {
    HWND h = Create();
    std::atomic<LRESULT> result{0};
    // The worker blocks inside SendMessageW until the UI thread has run the procedure. The reply
    // is 10, so a result other than 0 tells the waiting side that the call is over.
    std::thread worker([&] { result = SendMessageW(h, WM_USER, 5, 0); });
    // A pumping wait serves the worker's call: this would hang with a plain join.
    EXPECT_TRUE(PumpingWait([&] { return result.load() != 0; }, 10000));
    worker.join();
    EXPECT_EQ(result.load(), 10);
    // Read after the join and on the UI thread, so nothing can be appending to the log meanwhile.
    ASSERT_FALSE(gSeen.empty());
    EXPECT_TRUE(gSeen.back().onUiThread);
}

TEST_F(WindowsTest, PostedMessagesArriveLaterAndNotAfterDestroy) {
    HWND a = Create();
    HWND b = Create();
    EXPECT_TRUE(PostMessageW(a, WM_USER + 1, 7, 0));
    EXPECT_TRUE(PostMessageW(b, WM_USER + 1, 8, 0));
    EXPECT_EQ(Count(a, WM_USER + 1, 7), 0) << "a post is not a send";
    // Destroyed while its message is still queued, which must drop the message instead of
    // delivering it to a dead window.
    DestroyWindow(b);
    PumpUntil([&] { return Count(a, WM_USER + 1, 7) == 1; });
    // The post to b was made after the one to a, so seeing a's message does not prove that b's was
    // dropped. Pumping on gives a late one the chance to show up, and a second copy of a's too.
    PumpFor(20);
    EXPECT_EQ(Count(a, WM_USER + 1, 7), 1);
    EXPECT_EQ(Count(b, WM_USER + 1, 8), 0);
}

TEST_F(WindowsTest, TimersReachOnlyTheirOwnWindow) {
    HWND a = Create();
    HWND b = Create();
    EXPECT_EQ(SetTimer(a, 123239, 10, nullptr), 123239u);
    // Set from a worker, as the update worker re-arms its timer.
    std::atomic<UINT_PTR> fromWorker{0};
    std::thread worker([&] { fromWorker = SetTimer(b, 77, 10, nullptr); });
    EXPECT_TRUE(PumpingWait([&] { return fromWorker.load() != 0; }, 10000));
    worker.join();
    EXPECT_EQ(fromWorker.load(), 77u);
    // Two ticks from each timer show that they repeat; one tick could also come from a timer that
    // fires once.
    ASSERT_TRUE(PumpUntil([&] { return Count(a, WM_TIMER, 123239) >= 2 && Count(b, WM_TIMER, 77) >= 2; }));
    EXPECT_EQ(Count(a, WM_TIMER, 77), 0);
    EXPECT_EQ(Count(b, WM_TIMER, 123239), 0);
    EXPECT_TRUE(KillTimer(a, 123239));
    // A second kill finds no such timer and reports that.
    EXPECT_FALSE(KillTimer(a, 123239));
    DestroyWindow(b);
    // Drops the ticks logged so far, so the counts below cover only the time after the kill and
    // the destruction.
    gSeen.clear();
    PumpFor(50);
    EXPECT_EQ(Count(a, WM_TIMER, 123239), 0);
    EXPECT_EQ(Count(b, WM_TIMER, 77), 0) << "a destroyed window's timers die with it";
}

TEST_F(WindowsTest, TimerKilledInsideItsOwnMessageStops) {
    HWND a = Create();
    // Allows one kill, so the first WM_TIMER stops the timer from within the procedure. A timer
    // that re-armed itself after the handler returned would tick again during the pumping below.
    gTimerKillsLeft = 1;
    SetTimer(a, 5, 10, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Count(a, WM_TIMER, 5) == 1; }));
    PumpFor(60);
    EXPECT_EQ(Count(a, WM_TIMER, 5), 1);
}

TEST_F(WindowsTest, TimerResetRestartsAndInvalidWindowFails) {
    HWND a = Create();
    // The first period is 100 seconds, so the tick awaited below can only come from the 10 ms
    // period that replaces it.
    EXPECT_EQ(SetTimer(a, 9, 100000, nullptr), 9u);
    EXPECT_EQ(SetTimer(a, 9, 10, nullptr), 9u);  // same identifier: the new period replaces the old
    ASSERT_TRUE(PumpUntil([&] { return Count(a, WM_TIMER, 9) >= 1; }));
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x7777777), 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowsTest, FindOwnedWindowSeesOnlyTheOwnersTopLevelWindowsWithTheStyle) {
    HWND owner = Create();
    HWND other = Create();
    // The parent argument means two things, as in Win32: for a WS_POPUP window it is the owner,
    // for a WS_CHILD window the parent. Only the first makes an owned window.
    auto make = [&](DWORD exStyle, DWORD style, HWND parent) {
        HWND h = CreateWindowExW(exStyle, u"TestWindow", u"", style, 0, 0, 10, 10, parent, nullptr, Module(0), nullptr);
        if (h) created_.push_back(h);
        return h;
    };
    // Older than every match below, so any that wrongly counted would win.
    HWND child = make(0, WS_CHILD, owner);
    HWND othersLayered = make(WS_EX_LAYERED, WS_POPUP, other);
    // Owned, but without the layered style: the search for WS_EX_LAYERED must pass it over, while
    // a search with style 0, which demands nothing, must return it.
    HWND plain = make(0, WS_POPUP, owner);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(FindOwnedWindow(owner, WS_EX_LAYERED), nullptr);
    EXPECT_EQ(FindOwnedWindow(owner, 0), plain);

    HWND layered = make(WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP, owner);
    EXPECT_EQ(FindOwnedWindow(owner, WS_EX_LAYERED), layered);
    EXPECT_EQ(FindOwnedWindow(other, WS_EX_LAYERED), othersLayered);
    // Several windows here have no owner, yet a null owner must not be taken as a search for
    // those.
    EXPECT_EQ(FindOwnedWindow(nullptr, 0), nullptr);

    DestroyWindow(layered);
    EXPECT_EQ(FindOwnedWindow(owner, WS_EX_LAYERED), nullptr);
}

TEST_F(WindowsTest, PropertiesIgnoreCaseAndWorkFromAnyThread) {
    HWND a = Create();
    HANDLE value = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_TRUE(SetPropW(a, u"lpData", value));
    EXPECT_EQ(GetPropW(a, u"LPDATA"), value);
    HANDLE fromWorker = nullptr;
    // Joined without pumping, so the lookup must finish without the UI thread's help or the test
    // would hang.
    std::thread([&] { fromWorker = GetPropW(a, u"lpdata"); }).join();
    EXPECT_EQ(fromWorker, value);
    EXPECT_EQ(GetPropW(a, u"other"), nullptr);
    EXPECT_EQ(RemovePropW(a, u"lpData"), value);
    EXPECT_EQ(GetPropW(a, u"lpData"), nullptr);
    EXPECT_FALSE(SetPropW(reinterpret_cast<HWND>(0x7777777), u"lpData", value));
}

TEST_F(WindowsTest, TextPropertiesAreCopiesKeptUntilEmptiedOrTheWindowGoes) {
    // Not entered in created_, since the test destroys the window itself to see its texts go with
    // it.
    HWND a = CreateWindowExW(0, u"TestWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, Module(0), nullptr);
    ASSERT_NE(a, nullptr);
    {
        std::u16string text = u"0 title=Cat and Bird result=ok\n1 title=\u00C9t\u00E9 result=failed";
        EXPECT_TRUE(SetPropTextW(a, u"ZandelleHealth", text));
        // Overwrites the caller's string, so a property that only referred to it would now read
        // differently.
        text.assign(u"changed after the call");
    }
    std::u16string fromWorker;
    std::thread([&] { fromWorker = GetPropTextW(a, u"zandellehealth"); }).join();
    EXPECT_EQ(fromWorker, u"0 title=Cat and Bird result=ok\n1 title=\u00C9t\u00E9 result=failed");
    EXPECT_EQ(GetPropW(a, u"ZandelleHealth"), nullptr) << "a text is no handle property";
    EXPECT_EQ(GetPropTextW(a, u"other"), u"");

    EXPECT_TRUE(SetPropTextW(a, u"ZANDELLEHEALTH", u"replaced"));
    EXPECT_EQ(GetPropTextW(a, u"ZandelleHealth"), u"replaced");
    // Setting an empty text is how a text property is removed; reading it then gives the same
    // empty result as a name that was never set.
    EXPECT_TRUE(SetPropTextW(a, u"ZandelleHealth", u""));
    EXPECT_EQ(GetPropTextW(a, u"ZandelleHealth"), u"");

    EXPECT_TRUE(SetPropTextW(a, u"ZandelleHealth", u"kept"));
    DestroyWindow(a);
    EXPECT_EQ(GetPropTextW(a, u"ZandelleHealth"), u"");
    SetLastError(0);
    EXPECT_FALSE(SetPropTextW(a, u"ZandelleHealth", u"again"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// A layered window shows a DIB section's own pixels: what the update names
// as changed is painted again, at the update's opacity, and the rest stays
// as it was painted; from a worker the event loop paints it. Its picture
// (for snapshots) is a copy, since the section goes on changing.
TEST_F(WindowsTest, ALayeredWindowPaintsTheChangedPartOfADibSection) {
    // A large window is painted in bands, on several threads.
    for (const QSize size : {QSize(40, 20), QSize(600, 300)}) {
        SCOPED_TRACE(size.width());
        const int w = size.width(), h = size.height();
        HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"TestWindow", u"", WS_POPUP, 0, 0, w, h,
                                    nullptr, nullptr, Module(0), nullptr);
        ASSERT_NE(hwnd, nullptr);
        created_.push_back(hwnd);
        BITMAPINFO info{};
        // The negative height makes the section top-down, so its first row in memory is the top
        // one, as the GDI+ bitmap laid over the same memory expects. Rows of 32-bit pixels need no
        // padding, hence the stride of w * 4.
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP hbm = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        GpBitmap* over = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits), &over), Ok);
        // Draws through GDI+ straight into the section's memory. The window is not told, so
        // nothing new has to appear until push is called.
        auto fill = [&](ARGB color) {
            GpGraphics* g = nullptr;
            GdipGetImageGraphicsContext(AsImage(over), &g);
            GpSolidFill* brush = nullptr;
            GdipCreateSolidFill(color, &brush);
            GdipFillRectangleI(g, AsBrush(brush), 0, 0, w, h);
            GdipDeleteBrush(AsBrush(brush));
            GdipDeleteGraphics(g);
        };
        // A null dirty rectangle stands for the whole window. The opacity scales the section's own
        // premultiplied alpha.
        auto push = [&](int opacity, const RECT* dirty) {
            BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(opacity), AC_SRC_ALPHA};
            UPDATELAYEREDWINDOWINFO ulw{sizeof(ulw), nullptr, nullptr, nullptr, hbm, nullptr, 0, &blend, ULW_ALPHA,
                                        dirty};
            return UpdateLayeredWindowIndirect(hwnd, &ulw);
        };
        QWidget* widget = WidgetOf(hwnd);
        ASSERT_NE(widget, nullptr);
        // Reads back what is on the screen, not the section, so it shows whether a paint took
        // place.
        auto shown = [&](int x, int y) {
            return widget->screen()->grabWindow(widget->winId()).toImage().pixel(x, y);
        };
        ShowWindow(hwnd, SW_SHOW);
        // The grab is only meaningful once the window system has exposed the window.
        ASSERT_TRUE(PumpUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
        // For the 40 by 20 window these are x 5 and 30 in row 10, with the changed part ending at
        // x 10; for 600 by 300 they are 75 and 450 in row 150, with the part ending at 150.
        const int x = w / 8, y = h / 2, right = w * 3 / 4;  // in the left quarter, and right of it

        fill(0xFF0000FF);
        EXPECT_TRUE(push(255, nullptr));
        EXPECT_EQ(shown(right, y), 0xFF0000FFu) << "painted before the call returns, on the UI thread";
        EXPECT_EQ(LayeredWindowPixels(hwnd), bits) << "the section's own pixels";
        QImage picture;
        ASSERT_TRUE(LayeredWindowPicture(hwnd, &picture, nullptr));
        EXPECT_NE(static_cast<const void*>(picture.constBits()), bits) << "a copy";
        EXPECT_EQ(picture.pixel(right, y), 0xFF0000FFu);

        // The whole section turns green, but only the left quarter is named as changed. Blue
        // further right thus proves that the rest was not painted from the new pixels.
        fill(0xFF00FF00);
        const RECT left{0, 0, w / 4, h};
        EXPECT_TRUE(push(128, &left));
        // The grab has no alpha: half a green over nothing is half as bright.
        EXPECT_NEAR(qGreen(shown(x, y)), 128, 2) << "the changed part, at the new opacity";
        EXPECT_EQ(qBlue(shown(x, y)), 0);
        EXPECT_EQ(shown(right, y), 0xFF0000FFu) << "the rest as it was painted";

        std::atomic<bool> done{false};
        std::thread worker([&] {
            fill(0xFFFF0000);
            push(255, nullptr);
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
        worker.join();
        EXPECT_TRUE(PumpUntil([&] { return shown(right, y) == 0xFFFF0000u && shown(x, y) == 0xFFFF0000u; }))
            << "painted by the event loop";

        // The bitmap only borrows the section's memory, so it is disposed of before DeleteObject
        // frees that memory.
        GdipDisposeImage(AsImage(over));
        DeleteObject(hbm);
    }
}

// The screen at a point, and its dots per inch: 96 for each pixel of the
// window's being one of the screen's.
TEST(Screens, TheScreenAtAPointAndItsDotsPerInch) {
    SetScreenSizeOverride(800, 600);
    // Coordinates start at 0, so 799, 599 is the last pixel of an 800 by 600 screen and x 800 is
    // already outside.
    HMONITOR on = MonitorFromPoint(POINT{799, 599}, MONITOR_DEFAULTTONULL);
    EXPECT_NE(on, nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{800, 10}, MONITOR_DEFAULTTONULL), nullptr) << "just off it";
    EXPECT_EQ(MonitorFromPoint(POINT{-5000, 10}, MONITOR_DEFAULTTOPRIMARY), on);
    UINT x = 0, y = 0;
    EXPECT_EQ(GetDpiForMonitor(on, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
    EXPECT_EQ(x, 96u);
    EXPECT_EQ(y, 96u);
    EXPECT_EQ(GetDpiForMonitor(reinterpret_cast<HMONITOR>(99), MDT_EFFECTIVE_DPI, &x, &y), E_INVALIDARG);
    EXPECT_EQ(GetDpiForMonitor(on, MDT_EFFECTIVE_DPI, nullptr, &y), E_INVALIDARG);
    SetScreenSizeOverride(0, 0);
}
