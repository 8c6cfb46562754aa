#include <gtest/gtest.h>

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
