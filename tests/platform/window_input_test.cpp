// A layered window's input as its procedure sees it (keys, the wheel, the
// right button and its menu), its tooltip, and the clipboard.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/dialog_automation.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/tooltips.h"
#include "platform/windows.h"

using namespace platform;

namespace {

// A copy of one message as the procedure received it. The modifiers are read at that moment, since
// they may be released again by the time a test looks. InputProc fills the fields by position, so
// their order matters.
struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool control, shift;  // GetKeyState while it was handled
};
// Global because a window procedure gets no pointer to the fixture. It outlives each test.
std::vector<Message> gMessages;

// Only the kinds under test are recorded, so that painting or activation messages don't disturb
// the exact counts. Everything is still passed on: the default handling of WM_RBUTTONUP is what
// produces WM_CONTEXTMENU.
LRESULT InputProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN || msg == WM_MOUSEWHEEL || msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP ||
        msg == WM_CONTEXTMENU)
        gMessages.push_back({msg, wParam, lParam, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Gives each test a fresh, visible window at (100, 50), 200 by 80, figures that the expected
// screen coordinates below are worked out from.
class LayeredInput : public ::testing::Test {
protected:
    void SetUp() override {
        gMessages.clear();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = InputProc;
        wc.lpszClassName = u"InputTest";
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(RegisterClassExW(&wc), 0);
        hwnd_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"InputTest", u"", WS_POPUP, 100, 50, 200, 80,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        ShowWindow(hwnd_, SW_SHOW);
        SetWindowPos(hwnd_, nullptr, 100, 50, 200, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void TearDown() override {
        // The window goes first, as a class can't be unregistered while one of its windows exists.
        // The next SetUp registers the same name again and requires that to succeed.
        DestroyWindow(hwnd_);
        UnregisterClassW(u"InputTest", nullptr);
    }
    HWND hwnd_ = nullptr;
};

// Packs a point as mouse messages do, y in the high 16 bits and x in the low: At(110, 70) is 70 *
// 65536 + 110 = 4587630. Use it for coordinates from 0 to 65535 only, since a negative x would
// overwrite the y half.
LPARAM At(int x, int y) { return static_cast<LPARAM>((static_cast<DWORD>(y) << 16) | static_cast<DWORD>(x)); }

}  // namespace

TEST_F(LayeredInput, KeysBecomeVirtualKeysWithTheirModifiers) {
    // A letter's virtual key is its capital's character code, with or without Shift. Function keys
    // are numbered consecutively, so F5 is VK_F1 + 4.
    struct Row {
        const char* keys;
        WPARAM vk;
        bool control, shift;
    } rows[] = {
        {"Escape", VK_ESCAPE, false, false}, {"Left", VK_LEFT, false, false},  {"Right", VK_RIGHT, false, false},
        {"Ctrl+C", 'C', true, false},        {"Ctrl+Shift+C", 'C', true, true}, {"Ctrl+S", 'S', true, false},
        {"F5", VK_F1 + 4, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        gMessages.clear();
        ASSERT_EQ(UserPressWindowKeys(hwnd_, Utf8ToUtf16(row.keys)), UserAction::Done);
        // One message even for Ctrl+Shift+C: the modifiers show up in the key state and not as key
        // presses of their own.
        ASSERT_EQ(gMessages.size(), 1u);
        EXPECT_EQ(gMessages[0].msg, WM_KEYDOWN);
        EXPECT_EQ(gMessages[0].wParam, row.vk);
        EXPECT_EQ(gMessages[0].lParam, 1) << "one press, not a repeat";
        EXPECT_EQ(gMessages[0].control, row.control);
        EXPECT_EQ(gMessages[0].shift, row.shift);
    }
    ShowWindow(hwnd_, SW_HIDE);
    EXPECT_EQ(UserPressWindowKeys(hwnd_, u"Escape"), UserAction::Hidden) << "a person cannot type into it";
}

TEST_F(LayeredInput, TheWheelGivesItsNotchesAndTheRightButtonTheMenu) {
    // Two notches must arrive as two messages of one WHEEL_DELTA each, not as one of double size.
    // With the turn the other way that makes three, the first two negative.
    ASSERT_EQ(UserTurnWheel(hwnd_, -2), UserAction::Done);
    ASSERT_EQ(UserTurnWheel(hwnd_, 1), UserAction::Done);
    ASSERT_EQ(gMessages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gMessages[i].msg, WM_MOUSEWHEEL);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(gMessages[i].wParam), i < 2 ? -WHEEL_DELTA : WHEEL_DELTA);
        // The middle of the window: half of 200 by 80 added to its corner gives (200, 90).
        EXPECT_EQ(gMessages[i].lParam, At(100 + 100, 50 + 40)) << "the pointer, on the screen";
    }

    gMessages.clear();
    ASSERT_EQ(UserRightClick(hwnd_, 10, 20), UserAction::Done);
    ASSERT_EQ(gMessages.size(), 3u);
    EXPECT_EQ(gMessages[0].msg, WM_RBUTTONDOWN);
    EXPECT_EQ(gMessages[0].lParam, At(10, 20)) << "client coordinates";
    EXPECT_EQ(gMessages[1].msg, WM_RBUTTONUP);
    EXPECT_EQ(gMessages[2].msg, WM_CONTEXTMENU) << "the default answer to the release";
    EXPECT_EQ(gMessages[2].wParam, reinterpret_cast<WPARAM>(hwnd_));
    // The same click as (10, 20) above, moved by the window's corner at (100, 50).
    EXPECT_EQ(gMessages[2].lParam, At(110, 70)) << "on the screen";
}

// The tooltip control gives the window's widget its text, as plain text
// that wraps; destroying the tooltip takes it away again.
TEST_F(LayeredInput, ATooltipToolShowsItsPlainText) {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // An array and not a literal, because lpszText points to non-const characters. The angle
    // brackets and the ampersand would show if the text were taken as markup.
    WCHAR text[] = u"<b>Not bold</b> & a long joke";
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    // TTF_IDISHWND makes uId a window handle, so the tool is the whole window and needs no
    // rectangle.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = hwnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    ti.lpszText = text;
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(ToolTipOf(hwnd_), QStringLiteral("<b>Not bold</b> & a long joke"));
    const QWidget* widget = WidgetOf(hwnd_);
    // ToolTipOf returns the text as given, while the widget holds it escaped. Searching for a part
    // leaves open what surrounds it.
    EXPECT_NE(widget->toolTip().indexOf(QStringLiteral("&lt;b&gt;Not bold")), -1) << "shown as text, not markup";
    EXPECT_TRUE(widget->testAttribute(Qt::WA_AlwaysShowToolTips)) << "TTS_ALWAYSTIP: also over an inactive window";

    WCHAR other[] = u"Another";
    // The window and uId still name the same tool, so only the text has to change.
    ti.lpszText = other;
    EXPECT_TRUE(SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(ToolTipOf(hwnd_), QStringLiteral("Another"));
    DestroyWindow(tip);
    EXPECT_EQ(ToolTipOf(hwnd_), QString());
    EXPECT_TRUE(widget->toolTip().isEmpty());
}

// Text, and a picture file's bytes under their media type, which pasting
// gets as the file and as the decoded picture.
TEST(Clipboard, TextAndPictureBytesReachTheDesktopsClipboard) {
    // Once SetClipboardData succeeds, the system owns the memory block, so it isn't freed here.
    // The ASSERT_TRUE inside leaves only this lambda, not the test.
    auto put = [](UINT format, const void* bytes, std::size_t size) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(h), bytes, size);
        GlobalUnlock(h);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_FALSE(OpenClipboard(nullptr)) << "open once at a time";
        EXPECT_TRUE(EmptyClipboard());
        EXPECT_EQ(SetClipboardData(format, h), h);
        EXPECT_TRUE(CloseClipboard());
    };
    const char16_t link[] = u"http://w.example/strips/1";
    // The size includes the terminating zero that CF_UNICODETEXT needs: 26 units, 52 bytes.
    put(CF_UNICODETEXT, link, sizeof link);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://w.example/strips/1"));

    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray file;  // any format Qt reads; the bytes stay as they are
    {
        // The inner block ends the buffer's life, and with it the writing, before the bytes are
        // used.
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "BMP");
    }
    const UINT bmp = RegisterClipboardFormatW(u"image/bmp");
    EXPECT_EQ(RegisterClipboardFormatW(u"IMAGE/BMP"), bmp) << "one number a name";
    put(bmp, file.constData(), static_cast<std::size_t>(file.size()));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QStringLiteral("image/bmp")), file);
    ASSERT_TRUE(data->hasImage());
    // The size shows that the bytes were really decoded as the 30 by 20 picture.
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(30, 20));
    EXPECT_FALSE(data->hasText()) << "emptied first: the link is gone";
}
