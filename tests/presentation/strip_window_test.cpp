/*
 * Checks how the strip window is placed, faded in and out, and filled with its framed picture. The
 * early tests use bare windows and a simulated screen to check geometry and centring. The fade
 * tests hook an observer into layered window updates and compare opacities, sizes and pixel
 * addresses, the last to prove that large pictures are shown without copying. The StripThread
 * tests go the whole way: a local server supplies a PNG, a thread downloads and frames it, and the
 * window shows the result. Windows, bitmaps and window classes are released by hand, and the
 * simulated screen lasts as long as its scope.
 */
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/qt_bridge.h"
#include "presentation/strip_composition.h"
#include "presentation/strip_window.h"
#include "tests/presentation/pixels.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

namespace {

// Leaves everything to the default handling, so what the tests see comes from the window functions
// alone.
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }

HWND Make(int x, int y, int w, int h, HWND parent = nullptr) {
    // The static initialiser registers the class once per process, however many windows are made;
    // registering the same name again would fail.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"CentreTest";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    // A popup has no caption or border, so the window rectangle is exactly the size asked for.
    return CreateWindowExW(0, u"CentreTest", u"", WS_POPUP, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

}  // namespace

// Mode 1 centres on the screen and mode 0 on the parent. On the screen, (1280 - 800) / 2 = 240 and
// (1024 - 600) / 2 = 212; a width of 1400 would give -60 and is held at 0. On the parent at 100,
// 100, a 200 x 100 window lands at 100 + (400 - 200) / 2 = 200 both ways, and an 800 x 600 one
// would get -100, -50 and is held at 0, 0.
TEST(CentreWindow, OnTheScreenOrTheParentAndKeptOnTheScreen) {
    testsupport::ScopedScreenSize screen(1280, 1024);
    HWND parent = Make(100, 100, 400, 300);
    struct Row {
        const char* what;
        int width, height, mode;
        HWND parent;
        LONG left, top;
    } rows[] = {
        {"centred on the screen", 800, 600, 1, nullptr, 240, 212},
        {"wider than the screen: begins at its left edge", 1400, 600, 1, nullptr, 0, 212},
        {"on the parent", 200, 100, 0, parent, 200, 200},
        {"on a parent, but never above or left of the screen", 800, 600, 0, parent, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts at 5, 5, which is no row's answer, so a window that was not moved cannot pass.
        HWND w = Make(5, 5, row.width, row.height, row.parent);
        EXPECT_EQ(CentreWindow(w, row.mode), 1);
        RECT rc{};
        ASSERT_TRUE(GetWindowRect(w, &rc));
        EXPECT_EQ(rc.left, row.left);
        EXPECT_EQ(rc.top, row.top);
        EXPECT_EQ(rc.right - rc.left, row.width) << "the size stays";
        DestroyWindow(w);
    }
    // Without a window the result is 0, against 1 when one was placed.
    EXPECT_EQ(CentreWindow(nullptr, 1), 0);
    DestroyWindow(parent);
}

// A panel along the bottom of a 1280 x 1024 screen leaves 1280 x 990 free.
TEST(KeepWindowOnScreen, IntoTheWorkAreaOrAtItsCornerWhenTooLarge) {
    // For a 400 x 300 window the furthest allowed corner is 1280 - 400 = 880 across and 990 - 300
    // = 690 down. A window too large for the area in one direction goes to the area's start in
    // that direction, so its top-left part stays reachable.
    testsupport::ScopedScreenSize screen(1280, 1024);
    testsupport::ScopedWorkArea work({0, 0, 1280, 990});
    struct Row {
        const char* what;
        int left, top, width, height;
        LONG wantLeft, wantTop;
        bool moves;
    } rows[] = {
        {"inside: stays", 100, 100, 400, 300, 100, 100, false},
        {"past the right edge: pulled back", 1000, 100, 400, 300, 880, 100, true},
        {"over the panel: lifted above it", 100, 900, 400, 300, 100, 690, true},
        {"above and left of the screen", -9270, -40, 400, 300, 0, 0, true},
        {"far off every screen: onto the nearest", 65000, 65400, 400, 300, 880, 690, true},
        {"wider than the area: at its left edge", 500, 100, 10000, 300, 0, 100, true},
        {"larger both ways: at its top-left corner", -20, 50, 2000, 1200, 0, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HWND w = Make(row.left, row.top, row.width, row.height);
        // The result says whether the window had to be moved, so one already inside must report
        // false as well as keep its place.
        EXPECT_EQ(KeepWindowOnScreen(w), row.moves);
        RECT rc{};
        ASSERT_TRUE(GetWindowRect(w, &rc));
        EXPECT_EQ(rc.left, row.wantLeft);
        EXPECT_EQ(rc.top, row.wantTop);
        EXPECT_EQ(rc.right - rc.left, row.width) << "the size stays";
        DestroyWindow(w);
    }
}

TEST(WindowGeometry, PositionSizeVisibilityAndText) {
    // For a popup, default position and size come out as zero, which is how the strip window
    // begins before a picture gives it a size.
    HWND w = Make(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    RECT rc{};
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.right - rc.left, 0);
    // Each call carries values that its flag must make it ignore: position 0, 0 here and size 1 x
    // 1 below. What remains is 30 + 670 = 700 for the right edge and 40 + 270 = 310 for the
    // bottom.
    SetWindowPos(w, nullptr, 0, 0, 670, 270, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(w, nullptr, 30, 40, 1, 1, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 30);
    EXPECT_EQ(rc.top, 40);
    EXPECT_EQ(rc.right, 700);
    EXPECT_EQ(rc.bottom, 310);
    EXPECT_FALSE(IsWindowVisible(w));
    // ShowWindow returns whether the window was visible before the call, so the first showing
    // reports false although it succeeds.
    EXPECT_FALSE(ShowWindow(w, 5));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetWindowLongW(w, GWL_STYLE), static_cast<LONG>(WS_POPUP));
    EXPECT_TRUE(SetWindowTextW(w, u"Monday"));
    // Room for three characters and the terminator, so the title is cut to fit and the returned
    // length leaves the terminator out.
    WCHAR text[4];
    EXPECT_EQ(GetWindowTextW(w, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"Mon");
    // The class name matches without regard to case, while a different title finds nothing. Once
    // destroyed, the window can no longer be found.
    EXPECT_EQ(FindWindowW(u"centretest", u"Monday"), w);
    EXPECT_EQ(FindWindowW(u"CentreTest", u"Tuesday"), nullptr);
    DestroyWindow(w);
    EXPECT_EQ(FindWindowW(u"CentreTest", u"Monday"), nullptr);
}

namespace {
LRESULT LayeredProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }
}  // namespace

// Runs one fade in each direction on a 250 x 100 picture and records the opacity of each update.
// Opening gives 10, 20 and so on to 250, then 255; closing runs from 250 down to 10, then 0. That
// makes 26 updates each way.
TEST(StripAnimation, OpacitiesAndSizesOfTheFade) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LayeredProc;
    wc.lpszClassName = u"FadeTest";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"FadeTest", u"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    GpBitmap* picture = nullptr;
    GdipCreateBitmapFromScan0(250, 100, 0, PixelFormat32bppPARGB, nullptr, &picture);

    // Done before the observer is attached, so this update at opacity 0 does not appear in the
    // recorded list.
    UpdateStripWindow(w, picture, 0);  // as the strip thread does: the window takes the picture's size
    std::vector<int> opacities;
    testsupport::ScopedLayeredWindowObserver observer(
        [&](HWND, int opacity, int, int) { opacities.push_back(opacity); });
    testsupport::ScopedScreenSize screen(800, 600);
    // The pair -1, -1 stands for no place kept yet. Taken as a real place it would merely be
    // pulled to 0, 0; instead the window is centred at (800 - 250) / 2 = 275 and (600 - 100) / 2 =
    // 250, and both are written back.
    POINT pos{-1, -1};
    ShowStripWindowAnimated(w, picture, &pos, FADE_STEPS);
    std::vector<int> opening;
    for (int i = 1; i <= 25; ++i) opening.push_back(10 * i);
    opening.push_back(255);
    EXPECT_EQ(opacities, opening);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(pos.x, 275) << "centred, and the position kept";
    EXPECT_EQ(pos.y, 250);

    opacities.clear();
    // A negative step count runs the fade backwards and ends with the window hidden. No position
    // is needed, as the window stays where it is.
    ShowStripWindowAnimated(w, picture, nullptr, -FADE_STEPS);
    std::vector<int> closing;
    for (int i = 25; i >= 1; --i) closing.push_back(10 * i);
    closing.push_back(0);
    EXPECT_EQ(opacities, closing);
    EXPECT_FALSE(IsWindowVisible(w));

    GdipDisposeImage(AsImage(picture));
    DestroyWindow(w);
    UnregisterClassW(u"FadeTest", nullptr);
}

// A place that still shows part of the window is kept as nearly as possible: 700, 550 becomes 800
// - 250 = 550 and 600 - 100 = 500. A place with no part on the screen is dropped and the window
// centred, unlike in KeepWindowOnScreen, which pulls such a window to the nearest edge.
TEST(StripAnimation, ASavedPlaceOpensOnTheScreen) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LayeredProc;
    wc.lpszClassName = u"PlaceTest";
    RegisterClassExW(&wc);
    GpBitmap* picture = nullptr;
    GdipCreateBitmapFromScan0(250, 100, 0, PixelFormat32bppPARGB, nullptr, &picture);
    testsupport::ScopedScreenSize screen(800, 600);
    struct Row {
        const char* what;
        POINT saved, want;
    } rows[] = {
        {"on the screen: exactly there", {100, 120}, {100, 120}},
        {"dragged partly off, up and left", {-60, -30}, {0, 0}},
        {"partly off, down and right", {700, 550}, {550, 500}},
        {"off every screen (a drag read as 16 bits once): centred, as the first time", {100, 65806}, {275, 250}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a new window, so the place where the previous one opened cannot carry
        // over.
        HWND w = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"PlaceTest", u"", WS_POPUP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        // Gives the window the picture's size before it is placed; a popup created with defaults
        // has none.
        UpdateStripWindow(w, picture, 0);
        // Passed by address and rewritten, so the row's own values stay untouched for the checks.
        POINT pos = row.saved;
        // Two steps keep the fade short, since just the final place matters here.
        ShowStripWindowAnimated(w, picture, &pos, 2);
        RECT rc{};
        GetWindowRect(w, &rc);
        EXPECT_EQ(rc.left, row.want.x);
        EXPECT_EQ(rc.top, row.want.y);
        EXPECT_EQ(pos.x, row.want.x) << "the place kept is where it opened";
        EXPECT_EQ(pos.y, row.want.y);
        DestroyWindow(w);
    }
    GdipDisposeImage(AsImage(picture));
    UnregisterClassW(u"PlaceTest", nullptr);
}

// Step 5 of 10 on a 100 x 50 picture gives 50 x 25, covering columns 25 to 74 and rows 0 to 24.
// Row 30 is therefore below it, column 20 left of it and column 74 its last column. The picture is
// opaque, so alpha alone tells picture from empty frame.
TEST(StripAnimation, FadeFrameHangsFromTheTopCentredAcross) {
    GpBitmap* picture = nullptr;
    GdipCreateBitmapFromScan0(100, 50, 0, PixelFormat32bppARGB, nullptr, &picture);
    GpGraphics* g = nullptr;
    GdipGetImageGraphicsContext(AsImage(picture), &g);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFF0000FF, &brush);
    GdipFillRectangleI(g, AsBrush(brush), 0, 0, 100, 50);
    GdipDeleteBrush(AsBrush(brush));
    GdipDeleteGraphics(g);
    GpBitmap* frame = nullptr;
    // The frame has the picture's full size although the step fills just part of it, so one frame
    // can serve steps of different sizes.
    GdipCreateBitmapFromScan0(100, 50, 0, PixelFormat32bppPARGB, nullptr, &frame);

    // Step 5 of 10: half the size, x from 25, from the top.
    BuildFadeFrame(picture, frame, 10, 5);
    ARGB c = 0;
    GdipBitmapGetPixel(frame, 50, 10, &c);
    EXPECT_EQ(c >> 24, 0xFFu) << "inside the half-size picture";
    GdipBitmapGetPixel(frame, 50, 30, &c);
    EXPECT_EQ(c >> 24, 0u) << "below it";
    GdipBitmapGetPixel(frame, 20, 10, &c);
    EXPECT_EQ(c >> 24, 0u) << "left of it";
    GdipBitmapGetPixel(frame, 74, 10, &c);
    EXPECT_EQ(c >> 24, 0xFFu);
    GdipDisposeImage(AsImage(picture));
    GdipDisposeImage(AsImage(frame));
}

namespace {

// The pixel block an image refers to: QImage's cache key carries the serial
// number of its pixel data in its upper half, the same for every image
// sharing that data and new for each copy.
qint64 Block(const QImage& image) { return image.cacheKey() >> 32; }

// Gives -1 when the window has no layered picture, so that the comparison with a real block fails
// instead of passing by chance.
qint64 ShownBlock(HWND hwnd) {
    QImage shown;
    return platform::LayeredWindowPicture(hwnd, &shown, nullptr) ? Block(shown) : -1;
}

}  // namespace

// A strip the size of the screen must not be copied at every step of its
// fade: every step but the last draws into one frame, which the window
// shows in its own pixels; the last step and the open window show the
// picture itself. Each step shows exactly its own rectangle: what a larger
// step left in the frame is gone when the closing fade shrinks it.
TEST(StripAnimation, EveryStepDrawsIntoOneFrameThatTheWindowShowsUncopied) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LayeredProc;
    wc.lpszClassName = u"ShareTest";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"ShareTest", u"", WS_POPUP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    constexpr int kW = 250, kH = 100;
    GpBitmap* picture = Solid(kW, kH, 0xFF3060C0);
    // The plain bitmap is drawn into a premultiplied one, which then takes its place as the
    // picture. The original is disposed of once it has been drawn.
    GpBitmap* premultiplied = nullptr;
    GdipCreateBitmapFromScan0(kW, kH, 0, PixelFormat32bppPARGB, nullptr, &premultiplied);
    GpGraphics* g = BeginCanvas(premultiplied, kW, kH);
    GdipDrawImageRectI(g, AsImage(picture), 0, 0, kW, kH);
    GdipDeleteGraphics(g);
    GdipDisposeImage(AsImage(picture));
    picture = premultiplied;
    // Taken after the last drawing into the picture, so the address and block are those it should
    // keep through both fades. constBits is used because the writable accessor would make QImage
    // copy pixels that are shared.
    const void* pictureBits = platform::ImageOf(AsImage(picture))->constBits();
    const qint64 pictureBlock = Block(*platform::ImageOf(AsImage(picture)));

    UpdateStripWindow(w, picture, 0);
    EXPECT_EQ(platform::LayeredWindowPixels(w), pictureBits) << "the picture itself, not a copy";
    // What each step shows: its pixels' address, and the alpha of the
    // pixels that tell where the step's picture ends, read in place.
    struct Seen {
        // A probe left at -1 was not taken, either because the update shows no partial step or
        // because the step's rectangle reaches that edge of the frame.
        const void* pixels;
        int inside, below, left, right;
    };
    std::vector<Seen> seen;
    int step = 0;  // of the fade under way, as the observer sees it
    int direction = 1;
    // Reads the pixels during the update itself. The next step draws into the same frame, so
    // looking at them after the fade would show just the last state.
    testsupport::ScopedLayeredWindowObserver observer([&](HWND h, int, int width, int) {
        const auto* shown = static_cast<const ARGB*>(platform::LayeredWindowPixels(h));
        // Pixels are four bytes each and the rows follow one another without padding, so the
        // window's width serves as the row length.
        auto alpha = [&](int x, int y) { return static_cast<int>(shown[y * width + x] >> 24); };
        Seen s{shown, -1, -1, -1, -1};
        if (step >= 1 && step < FADE_STEPS) {
            // Uses the same rectangle function as the check further down, so the probes sit
            // exactly on the step's borders: the last row inside, the first row below, and the
            // columns just outside on the left and right.
            const RECT rc = FadeStepRect(kW, kH, FADE_STEPS, step);
            s.inside = alpha(kW / 2, rc.bottom - 1);
            if (rc.bottom < kH) s.below = alpha(kW / 2, rc.bottom);
            if (rc.left > 0) s.left = alpha(rc.left - 1, 0);
            if (rc.right < kW) s.right = alpha(rc.right, 0);
        }
        seen.push_back(s);
        // Moves on after each update, so the step number stays level with the fade: up from 1 when
        // opening, down from FADE_STEPS when closing.
        step += direction;
    });
    testsupport::ScopedScreenSize screen(800, 600);
    for (int steps : {FADE_STEPS, -FADE_STEPS}) {
        SCOPED_TRACE(steps > 0 ? "opening" : "closing");
        seen.clear();
        step = steps > 0 ? 1 : FADE_STEPS;
        direction = steps > 0 ? 1 : -1;
        ShowStripWindowAnimated(w, picture, nullptr, steps);
        ASSERT_EQ(seen.size(), 26u);
        for (std::size_t k = 0; k < seen.size(); ++k) {
            // Turns the update's index into its step. Opening, index 0 is step 1; closing, index 0
            // is step FADE_STEPS and index 1 the one below it.
            const int i = steps > 0 ? static_cast<int>(k) + 1 : FADE_STEPS - static_cast<int>(k);
            SCOPED_TRACE("step " + std::to_string(i));
            // The picture itself is expected at full size: at step FADE_STEPS in both directions,
            // and in the extra update at 255 that ends the opening.
            if (i == FADE_STEPS || (steps > 0 && k + 1 == seen.size())) {
                EXPECT_EQ(seen[k].pixels, pictureBits) << "the picture itself";
                continue;
            }
            // The reference is the first update that uses the frame. That is index 0 when opening,
            // but index 1 when closing, since a closing fade starts with the picture itself.
            EXPECT_EQ(seen[k].pixels, seen[steps > 0 ? 0 : 1].pixels) << "one frame for every step";
            EXPECT_NE(seen[k].pixels, pictureBits);
            if (i < 1) continue;  // the closing's last update: the frame at opacity 0
            const RECT rc = FadeStepRect(kW, kH, FADE_STEPS, i);
            EXPECT_EQ(seen[k].inside, 255) << "the step's picture";
            if (rc.bottom < kH) EXPECT_EQ(seen[k].below, 0) << "below it";
            if (rc.left > 0) EXPECT_EQ(seen[k].left, 0) << "left of it";
            if (rc.right < kW) EXPECT_EQ(seen[k].right, 0) << "right of it";
        }
    }
    EXPECT_EQ(Block(*platform::ImageOf(AsImage(picture))), pictureBlock) << "the picture was never drawn on";

    GdipDisposeImage(AsImage(picture));
    DestroyWindow(w);
    UnregisterClassW(u"ShareTest", nullptr);
}

namespace {

// The fill has alpha 200, which the tests look for in the framed picture. It differs from the
// skin's 0xC0, or 192, so a sampled pixel tells strip from border.
std::string PngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(250, 240, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// An instance with one strip served on 127.0.0.1 and a skin of solid
// elements, whose strip window the test opens as a click does.
class StripThread : public ::testing::Test {
protected:
    // The size of the picture the kept file bytes hold (decoded afresh).
    QSize KeptStripSize() {
        const std::string& kept = lpData_->stripFileBytes;
        IStream* pStream = SHCreateMemStream(reinterpret_cast<const BYTE*>(kept.data()), static_cast<UINT>(kept.size()));
        // A stream or picture that cannot be made leaves the size invalid, which matches no
        // expected size.
        if (pStream == nullptr) return {};
        GpBitmap* p = nullptr;
        QSize size;
        if (GdipCreateBitmapFromStream(pStream, &p) == Ok) {
            size = QSize(static_cast<int>(W(p)), static_cast<int>(H(p)));
            GdipDisposeImage(AsImage(p));
        }
        // Released after the bitmap is disposed of, because GDI+ may go on reading from the stream
        // for as long as the bitmap lives.
        pStream->Release();
        return size;
    }
    void SetUp() override {
        // The process number keeps test programs running side by side out of one another's cache,
        // and removing the folder first clears what an earlier run with the same number left.
        cache_ = std::filesystem::temp_directory_path() / ("zandelle-strip-thread-" + std::to_string(getpid()));
        std::filesystem::remove_all(cache_);
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
        Serve(300, 100);
        auto* strip = new _COMIC_DATA{};
        lstrcpynW(strip->szImageURL, Utf8ToUtf16(server_.Url("/strip.png")).c_str(), 2049);
        lstrcpynW(strip->szImageFileName, u"thread-strip.png", 261);
        AppendStrip(lpData_, strip);
        lpData_->iCurrentStrip = 0;
        // Eight skin pieces of 35 x 35 give the frame a band 35 wide on each side. That is where
        // the offset of 35 and the total of 70 in the tests come from.
        for (GpBitmap** p : {&lpData_->pLeftTopCorner, &lpData_->pRightTopCorner, &lpData_->pLeftBottomCorner,
                             &lpData_->pRightBottomCorner, &lpData_->pTopBorder, &lpData_->pBottomBorder,
                             &lpData_->pLeftBorder, &lpData_->pRightBorder})
            *p = Solid(35, 35, 0xC0202020);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        // The strip window's own procedure, where the earlier tests use one with default handling.
        wc.lpfnWndProc = StripWindowProc;
        wc.lpszClassName = u"StripThreadTest";
        RegisterClassExW(&wc);
    }
    void TearDown() override {
        // Comes first, as a window class cannot be unregistered while a window of it still exists.
        instance_.Destroy();
        UnregisterClassW(u"StripThreadTest", nullptr);
        std::filesystem::remove_all(cache_);
        unsetenv("XDG_CACHE_HOME");
    }
    // The strip served from now on: w x h, its colour translucent.
    void Serve(int w, int h) {
        // Replaces the earlier reply at the same path, so the next download gets the new size
        // while the strip's address stays the same.
        testsupport::Reply png;
        png.headers = {{"Content-Type", "image/png"}};
        png.body = PngBytes(w, h);
        server_.On("/strip.png", png);
    }
    // Lets go of what the last opening downloaded and framed, its file's
    // bytes too.
    void FreeInstanceImagesOfTheStrip() {
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(lpData_->stripFileBytes);
        lpData_->szPictureStrip[0] = 0;
        // Both pointers are set to null after disposal, so the next opening builds new images and
        // does not reuse or free the old ones again.
        for (GpBitmap** p : {&lpData_->pStripImage, &lpData_->pStripComposite}) {
            if (*p != nullptr) GdipDisposeImage(AsImage(*p));
            *p = nullptr;
        }
    }
    // Opens the window and waits until its thread has faded it in.
    HWND Open() {
        OpenStripWindow(lpData_, nullptr, u"StripThreadTest", u"Monday");
        // Keeps handling messages while it waits, for a minute at most. EXPECT is used because a
        // fatal assertion cannot appear in a function that returns a value.
        EXPECT_TRUE(PumpingWait([&] { return !AnyThreadRunning(lpData_); }, 60000));
        return lpData_->hwndStrip;
    }

    // Declared ahead of the instance and so destroyed after it: the server is still there while
    // the instance shuts down.
    testsupport::HttpTestServer server_;
    std::filesystem::path cache_;
    // Large enough for the 300 x 100 strip with its frame, 370 x 170, so the first test sees it
    // unscaled.
    testsupport::ScopedScreenSize screen_{1280, 1024};
    testsupport::TestInstance instance_;
    _DOCKLET_STATE* const lpData_ = instance_;
};

}  // namespace

// The framed picture, which the window shows without a copy, is kept with
// the strip image as downloaded; opening again downloads nothing.
TEST_F(StripThread, TheFramedPictureIsShownUncopiedAndTheNextOpeningReusesIt) {
    HWND first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(IsWindowVisible(first));
    ASSERT_NE(lpData_->pStripComposite, nullptr);
    EXPECT_EQ(lpData_->pStripImage, nullptr) << "the decoded strip is not held beside the framed picture";
    EXPECT_EQ(KeptStripSize(), QSize(300, 100)) << "the file's bytes are, for copying, saving and framing anew";
    // Remembers which pixel block the framed picture has. Finding the same block in both windows
    // shows that it was neither copied nor built again.
    const qint64 framed = Block(*platform::ImageOf(AsImage(lpData_->pStripComposite)));
    EXPECT_EQ(ShownBlock(first), framed);
    // The middle of the 300 x 100 strip, moved by the border of 35. Alpha 200 is the strip's own;
    // the skin would give 192.
    EXPECT_EQ(Alpha(Pixel(lpData_->pStripComposite, 35 + 150, 35 + 50)), 200) << "the strip, framed";
    EXPECT_EQ(server_.Hits("/strip.png"), 1);

    // With the window open, the toggle closes it and leaves the framed picture in the state, which
    // the second opening depends on.
    EXPECT_TRUE(ToggleStripWindow(lpData_));
    EXPECT_FALSE(IsWindow(first));
    HWND second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsWindowVisible(second));
    EXPECT_EQ(server_.Hits("/strip.png"), 1) << "the framed picture is shown again";
    EXPECT_EQ(ShownBlock(second), framed);
}

// A strip too large for the work area of its screen (a panel along the
// bottom of an 800 x 600 screen) is scaled down, its aspect kept, so the
// whole window fits it; the frame and the captions keep their sizes, and
// the strip image stays as downloaded.
TEST_F(StripThread, AStripLargerThanTheWorkAreaIsScaledDownToFitIt) {
    // The ARGB form of the box colour 0x0000FF given in the style below.
    constexpr ARGB kBox = 0xFFFF0000;
    lpData_->iStripData = DISPLAY_STRIP_TITLE | DISPLAY_STRIP_LINK;
    // Font alpha 0 hides the letters, so any pixel sampled in a caption box shows its plain
    // background.
    lpData_->stripStyle = _TEXT_STYLE{u"DejaVu Sans", 11, 0xFFFFFF, 0, 0x0000FF, 255, FALSE, FALSE};  // boxes alone
    struct Row {
        const char* what;
        int width, height;
    } rows[] = {
        {"2000 x 500: as wide as the area allows", 2000, 500},
        {"50 x 3000: as tall as the area allows", 50, 3000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Replaces the fixture's larger screen for this row; both overrides end with the loop
        // body.
        testsupport::ScopedScreenSize screen(800, 600);
        const RECT work{0, 0, 800, 570};
        testsupport::ScopedWorkArea area(work);
        Serve(row.width, row.height);
        HWND hwnd = Open();
        ASSERT_NE(hwnd, nullptr);
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        EXPECT_GE(rc.left, work.left);
        EXPECT_GE(rc.top, work.top);
        EXPECT_LE(rc.right, work.right);
        EXPECT_LE(rc.bottom, work.bottom);
        GpBitmap* framed = lpData_->pStripComposite;
        ASSERT_NE(framed, nullptr);
        EXPECT_EQ(static_cast<LONG>(W(framed)), rc.right - rc.left) << "the window is the framed picture";
        EXPECT_EQ(static_cast<LONG>(H(framed)), rc.bottom - rc.top);
        // Takes the two bands of 35 off each dimension, leaving the size of the scaled strip.
        const int pw = static_cast<int>(W(framed)) - 70, ph = static_cast<int>(H(framed)) - 70;
        // The strip may take 730 x 500 at most. The 2000 x 500 one is held by its width, 730
        // giving a height of about 182; the 50 x 3000 one by its height, 500 giving a width of
        // about 8.
        EXPECT_TRUE(pw == 800 - 70 || ph == 570 - 70) << pw << " x " << ph << " fills the area one way";
        // The allowance is the ratio divided by the shorter side, roughly what one pixel of
        // rounding there can change. For 2000 x 500 that is 4 / 182, about 0.02.
        EXPECT_NEAR(static_cast<double>(pw) / ph, static_cast<double>(row.width) / row.height,
                    static_cast<double>(row.width) / row.height / std::min(pw, ph))
            << "the aspect kept";
        EXPECT_EQ(Alpha(Pixel(framed, 35 + pw / 2, 35 + ph / 2)), 200) << "the strip";
        EXPECT_EQ(Alpha(Pixel(framed, 34, 35 + ph / 2)), 0xC0) << "a band of 35";
        // The title box takes rows 20 to 34, directly above the strip. Row 20 must be box and row
        // 19 skin, which pins its height to 15 even though the strip was scaled.
        EXPECT_EQ(Pixel(framed, 35 + pw / 2, 35 - 15), kBox) << "the title box, 15 high";
        EXPECT_EQ(Alpha(Pixel(framed, 35 + pw / 2, 35 - 16)), 0xC0);
        // The link box starts in the row right under the strip and ends 14 rows further down, so
        // the row at an offset of 15 is skin again.
        EXPECT_EQ(Pixel(framed, 35 + pw / 2, 35 + ph), kBox) << "the link box, 15 high";
        EXPECT_EQ(Alpha(Pixel(framed, 35 + pw / 2, 35 + ph + 15)), 0xC0);
        EXPECT_EQ(KeptStripSize(), QSize(row.width, row.height)) << "the strip as downloaded, in its bytes";

        // The window goes before the images, because it shows the framed picture's own pixels.
        DestroyWindow(hwnd);
        // Without this the next row would be shown the kept framed picture and not the newly
        // served size.
        FreeInstanceImagesOfTheStrip();
    }
}

// A picture drawn at a device pixel ratio makes a window of its device
// pixels over the ratio, rounded up: the screen shows it pixel for pixel.
TEST(StripAnimation, AWindowTakesThePicturesDevicePixelsOverItsRatio) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LayeredProc;
    wc.lpszClassName = u"RatioTest";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"RatioTest", u"", WS_POPUP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // The ratio is the resolution over 96, so these are ratios of 1, 2 and 1.5. For 251 x 101
    // pixels the window is 251 x 101, then 126 x 51 (from 125.5 and 50.5), then 168 x 68 (from
    // 167.33 and 67.33).
    for (float dpi : {96.0f, 192.0f, 144.0f}) {
        SCOPED_TRACE(dpi);
        GpBitmap* picture = nullptr;
        GdipCreateBitmapFromScan0(251, 101, 0, PixelFormat32bppPARGB, nullptr, &picture);
        GdipBitmapSetResolution(picture, dpi, dpi);
        UpdateStripWindow(w, picture, 255);
        RECT rc{};
        GetWindowRect(w, &rc);
        EXPECT_EQ(rc.right - rc.left, static_cast<LONG>(std::ceil(251 * 96 / dpi)));
        EXPECT_EQ(rc.bottom - rc.top, static_cast<LONG>(std::ceil(101 * 96 / dpi)));
        QImage shown;
        ASSERT_TRUE(platform::LayeredWindowPicture(w, &shown, nullptr));
        // The window's size changes with the ratio but the picture it holds does not, so no
        // resampling has taken place.
        EXPECT_EQ(shown.size(), QSize(251, 101)) << "the picture's own pixels";
        GdipDisposeImage(AsImage(picture));
    }
    DestroyWindow(w);
    UnregisterClassW(u"RatioTest", nullptr);
}
