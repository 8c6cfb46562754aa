#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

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

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }

HWND Make(int x, int y, int w, int h, HWND parent = nullptr) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"CentreTest";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExW(0, u"CentreTest", u"", WS_POPUP, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

}  // namespace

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
        HWND w = Make(5, 5, row.width, row.height, row.parent);
        EXPECT_EQ(CentreWindow(w, row.mode), 1);
        RECT rc{};
        ASSERT_TRUE(GetWindowRect(w, &rc));
        EXPECT_EQ(rc.left, row.left);
        EXPECT_EQ(rc.top, row.top);
        EXPECT_EQ(rc.right - rc.left, row.width) << "the size stays";
        DestroyWindow(w);
    }
    EXPECT_EQ(CentreWindow(nullptr, 1), 0);
    DestroyWindow(parent);
}

// A panel along the bottom of a 1280 x 1024 screen leaves 1280 x 990 free.
TEST(KeepWindowOnScreen, IntoTheWorkAreaOrAtItsCornerWhenTooLarge) {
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
    HWND w = Make(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    RECT rc{};
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.right - rc.left, 0);
    SetWindowPos(w, nullptr, 0, 0, 670, 270, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(w, nullptr, 30, 40, 1, 1, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 30);
    EXPECT_EQ(rc.top, 40);
    EXPECT_EQ(rc.right, 700);
    EXPECT_EQ(rc.bottom, 310);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(ShowWindow(w, 5));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetWindowLongW(w, GWL_STYLE), static_cast<LONG>(WS_POPUP));
    EXPECT_TRUE(SetWindowTextW(w, u"Monday"));
    WCHAR text[4];
    EXPECT_EQ(GetWindowTextW(w, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"Mon");
    EXPECT_EQ(FindWindowW(u"centretest", u"Monday"), w);
    EXPECT_EQ(FindWindowW(u"CentreTest", u"Tuesday"), nullptr);
    DestroyWindow(w);
    EXPECT_EQ(FindWindowW(u"CentreTest", u"Monday"), nullptr);
}

namespace {
LRESULT LayeredProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }
}  // namespace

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

    UpdateStripWindow(w, picture, 0);  // as the strip thread does: the window takes the picture's size
    std::vector<int> opacities;
    testsupport::ScopedLayeredWindowObserver observer(
        [&](HWND, int opacity, int, int) { opacities.push_back(opacity); });
    testsupport::ScopedScreenSize screen(800, 600);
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
        HWND w = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"PlaceTest", u"", WS_POPUP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        UpdateStripWindow(w, picture, 0);
        POINT pos = row.saved;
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

qint64 ShownBlock(HWND hwnd) {
    QImage shown;
    return platform::LayeredWindowPicture(hwnd, &shown, nullptr) ? Block(shown) : -1;
}

}  // namespace

// A strip the size of the screen must not be copied at every step of its
// fade: the window shows each frame in the frame's own pixels, the frames
// take turns in two buffers, and the open window shows the picture itself.
TEST(StripAnimation, TheFadeDrawsIntoTwoFramesThatTheWindowShowsUncopied) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LayeredProc;
    wc.lpszClassName = u"ShareTest";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"ShareTest", u"", WS_POPUP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    GpBitmap* picture = Solid(250, 100, 0xFF3060C0);
    GpBitmap* premultiplied = nullptr;
    GdipCreateBitmapFromScan0(250, 100, 0, PixelFormat32bppPARGB, nullptr, &premultiplied);
    GpGraphics* g = BeginCanvas(premultiplied, 250, 100);
    GdipDrawImageRectI(g, AsImage(picture), 0, 0, 250, 100);
    GdipDeleteGraphics(g);
    GdipDisposeImage(AsImage(picture));
    picture = premultiplied;
    const qint64 pictureBlock = Block(*platform::ImageOf(AsImage(picture)));

    UpdateStripWindow(w, picture, 0);
    EXPECT_EQ(ShownBlock(w), pictureBlock) << "the picture itself, not a copy";
    std::vector<qint64> shown;
    testsupport::ScopedLayeredWindowObserver observer([&](HWND h, int, int, int) { shown.push_back(ShownBlock(h)); });
    testsupport::ScopedScreenSize screen(800, 600);
    for (int steps : {FADE_STEPS, -FADE_STEPS}) {
        SCOPED_TRACE(steps > 0 ? "opening" : "closing");
        shown.clear();
        ShowStripWindowAnimated(w, picture, nullptr, steps);
        ASSERT_EQ(shown.size(), 26u);
        const std::set<qint64> frames(shown.begin(), shown.end() - 1);
        EXPECT_EQ(frames.size(), 2u) << "two frames in turn, each shown in its own pixels";
        EXPECT_EQ(frames.count(pictureBlock), 0u);
        for (std::size_t i = 1; i + 1 < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << "step " << i + 1;
        if (steps > 0) EXPECT_EQ(shown.back(), pictureBlock) << "open, the window shows the picture itself";
    }
    EXPECT_EQ(Block(*platform::ImageOf(AsImage(picture))), pictureBlock) << "the picture was never drawn on";

    GdipDisposeImage(AsImage(picture));
    DestroyWindow(w);
    UnregisterClassW(u"ShareTest", nullptr);
}

namespace {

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
    void SetUp() override {
        cache_ = std::filesystem::temp_directory_path() / ("zandelle-strip-thread-" + std::to_string(getpid()));
        std::filesystem::remove_all(cache_);
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
        testsupport::Reply png;
        png.headers = {{"Content-Type", "image/png"}};
        png.body = PngBytes(300, 100);
        server_.On("/strip.png", png);
        auto* strip = new _COMIC_DATA{};
        lstrcpynW(strip->szImageURL, Utf8ToUtf16(server_.Url("/strip.png")).c_str(), 2049);
        lstrcpynW(strip->szImageFileName, u"thread-strip.png", 261);
        AppendStrip(lpData_, strip);
        lpData_->iCurrentStrip = 0;
        for (GpBitmap** p : {&lpData_->pLeftTopCorner, &lpData_->pRightTopCorner, &lpData_->pLeftBottomCorner,
                             &lpData_->pRightBottomCorner, &lpData_->pTopBorder, &lpData_->pBottomBorder,
                             &lpData_->pLeftBorder, &lpData_->pRightBorder})
            *p = Solid(35, 35, 0xC0202020);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = StripWindowProc;
        wc.lpszClassName = u"StripThreadTest";
        RegisterClassExW(&wc);
    }
    void TearDown() override {
        instance_.Destroy();
        UnregisterClassW(u"StripThreadTest", nullptr);
        std::filesystem::remove_all(cache_);
        unsetenv("XDG_CACHE_HOME");
    }
    // Opens the window and waits until its thread has faded it in.
    HWND Open() {
        OpenStripWindow(lpData_, nullptr, u"StripThreadTest", u"Monday");
        EXPECT_TRUE(PumpingWait([&] { return !AnyThreadRunning(lpData_); }, 10000));
        return lpData_->hwndStrip;
    }

    testsupport::HttpTestServer server_;
    std::filesystem::path cache_;
    testsupport::ScopedScreenSize screen_{1280, 1024};
    testsupport::TestInstance instance_;
    _DOCKLET_STATE* const lpData_ = instance_;
};

}  // namespace

// Once framed, the strip is held in the framed picture alone, which the
// window shows without a copy; opening again downloads nothing.
TEST_F(StripThread, TheFramedPictureIsAllThatIsKeptAndTheNextOpeningReusesIt) {
    HWND first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(IsWindowVisible(first));
    ASSERT_NE(lpData_->pStripComposite, nullptr);
    EXPECT_EQ(lpData_->pStripImage, nullptr) << "the strip image is not held beside its framed picture";
    const qint64 framed = Block(*platform::ImageOf(AsImage(lpData_->pStripComposite)));
    EXPECT_EQ(ShownBlock(first), framed);
    EXPECT_EQ(Alpha(Pixel(lpData_->pStripComposite, 35 + 150, 35 + 50)), 200) << "the strip, framed";
    EXPECT_EQ(server_.Hits("/strip.png"), 1);

    EXPECT_TRUE(ToggleStripWindow(lpData_));
    EXPECT_FALSE(IsWindow(first));
    HWND second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsWindowVisible(second));
    EXPECT_EQ(server_.Hits("/strip.png"), 1) << "the framed picture is shown again";
    EXPECT_EQ(ShownBlock(second), framed);
}
