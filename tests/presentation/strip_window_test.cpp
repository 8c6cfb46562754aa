#include <gtest/gtest.h>

#include <vector>

#include "presentation/strip_window.h"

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
    SetScreenSizeOverride(1280, 1024);
    HWND parent = Make(100, 100, 400, 300);
    struct Row {
        const char* what;
        int width, height, mode;
        HWND parent;
        LONG left, top;
    } rows[] = {
        {"centred on the screen", 800, 600, 1, nullptr, 240, 212},
        {"wider than the screen: ends at its right edge", 1400, 600, 1, nullptr, -120, 212},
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
    SetScreenSizeOverride(0, 0);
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
    SetLayeredWindowObserver([&](HWND, int opacity, int, int) { opacities.push_back(opacity); });
    SetScreenSizeOverride(800, 600);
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

    SetLayeredWindowObserver(nullptr);
    SetScreenSizeOverride(0, 0);
    GdipDisposeImage(AsImage(picture));
    DestroyWindow(w);
    UnregisterClassW(u"FadeTest", nullptr);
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
