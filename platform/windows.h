// Window classes, windows, messages, timers and window properties.
//
// A window here is a record with a class, a window procedure, properties and
// timers, living on the UI thread. It may carry a Qt widget (the dock's icon,
// a pop-up) attached through platform/qt_bridge.h; message routing does not
// depend on one. Calls from a worker thread that act on a window are carried
// to the UI thread and wait for it (see ui_thread.h). Handles are never
// reused within a process, so a stale handle fails instead of reaching a
// newer window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace platform {

struct HICON__;
struct HCURSOR__;
struct HBRUSH__;
using HICON = HICON__*;
using HCURSOR = HCURSOR__*;
using HBRUSH = HBRUSH__*;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080u;
constexpr DWORD WS_EX_LAYERED = 0x00080000u;

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

struct CREATESTRUCTW {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// Classes are keyed by module instance and name (names compare without
// regard to case). A second registration of the same key fails with
// ERROR_CLASS_ALREADY_EXISTS; unregistering fails with
// ERROR_CLASS_DOES_NOT_EXIST for an unknown key and ERROR_CLASS_HAS_WINDOWS
// while windows of the class exist.
ZP_EXPORT ATOM RegisterClassExW(const WNDCLASSEXW* wc);
ZP_EXPORT BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
ZP_EXPORT BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, WNDCLASSEXW* wc);

// WM_CREATE is sent with a CREATESTRUCTW; a result of -1 destroys the
// window again and the call returns null.
ZP_EXPORT HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x,
                               int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                               void* lpParam);
// Sends WM_DESTROY and WM_NCDESTROY, kills the window's timers and drops
// its properties and handle.
ZP_EXPORT BOOL DestroyWindow(HWND hwnd);
ZP_EXPORT BOOL IsWindow(HWND hwnd);
// WM_CLOSE destroys the window; every other message gives 0.
ZP_EXPORT LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Synchronous: the window procedure has run when it returns. From another
// thread the call is carried to the UI thread. An invalid handle gives 0
// and ERROR_INVALID_WINDOW_HANDLE.
ZP_EXPORT LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queued for the UI thread; delivered only if the window still exists then.
ZP_EXPORT BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// WM_TIMER (wParam = the identifier) goes to the window procedure every
// uElapse milliseconds while the UI thread runs its event loop. Setting an
// identifier again restarts it with the new period. A timer set or killed
// from a worker is carried to the UI thread. Returns the identifier, or 0
// for an invalid window or a zero identifier.
ZP_EXPORT UINT_PTR SetTimer(HWND hwnd, UINT_PTR nIDEvent, UINT uElapse, void* lpTimerFunc);
ZP_EXPORT BOOL KillTimer(HWND hwnd, UINT_PTR uIDEvent);

// --- geometry and visibility ---
// A window remembers its styles, parent (owner), text, screen rectangle and
// whether it is shown; a widget attached to it (qt_bridge.h) follows.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;

// --- the keyboard, the wheel and the context menu ---
// A layered window's widget turns a person's input into these, as Windows
// does: WM_KEYDOWN (wParam the virtual key below, lParam bit 30 set for an
// auto-repeated key), WM_MOUSEWHEEL (the high word of wParam the signed
// distance, WHEEL_DELTA a notch, positive away from the user; lParam the
// pointer on the screen), WM_RBUTTONDOWN and WM_RBUTTONUP (client
// coordinates, as the left button's), and WM_CONTEXTMENU (wParam the window,
// lParam the pointer on the screen, or -1 from the keyboard's menu key).
// DefWindowProcW answers WM_RBUTTONUP with WM_CONTEXTMENU.
// While a key or wheel message is handled, GetKeyState tells the modifiers
// that went with it.
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr int WHEEL_DELTA = 120;
inline int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
// '0' to '9' and 'A' to 'Z' are their own virtual keys.
constexpr int VK_APPS = 0x5D;  // the menu key
constexpr int VK_F1 = 0x70;     // to VK_F12 = 0x7B
// Negative (the high bit set) while the key is down: VK_SHIFT, VK_CONTROL
// and VK_MENU only; any other key reads as up.
ZP_EXPORT short GetKeyState(int nVirtKey);

// Makes the window the active one, with the keyboard focus, as far as the
// desktop lets a program do so. FALSE for an invalid window, one without a
// widget or one not shown.
ZP_EXPORT BOOL SetForegroundWindow(HWND hwnd);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
// Returns whether the window was visible.
ZP_EXPORT BOOL ShowWindow(HWND hwnd, int nCmdShow);
// A child window counts as visible only while its parents are.
ZP_EXPORT BOOL IsWindowVisible(HWND hwnd);
// CW_USEDEFAULT for a position or size means 0. hWndInsertAfter is ignored.
ZP_EXPORT BOOL SetWindowPos(HWND hwnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
ZP_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rect);
ZP_EXPORT LONG GetWindowLongW(HWND hwnd, int nIndex);
ZP_EXPORT HWND GetParent(HWND hwnd);
ZP_EXPORT BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
ZP_EXPORT int GetWindowTextW(HWND hwnd, LPWSTR text, int nMaxCount);
// The first window of that class (any module) and, when given, that text.
ZP_EXPORT HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
// The oldest window that hwndOwner owns (a popup or other top-level window
// created with it as parent; child windows do not count) whose extended
// style has every bit of dwExStyle, or null. As a Windows program walks a
// window's owned windows, it finds another module's window without knowing
// its class.
ZP_EXPORT HWND FindOwnedWindow(HWND hwndOwner, DWORD dwExStyle);

// Layered windows (WS_EX_LAYERED) show a per-pixel-alpha picture at a
// constant opacity. The layer multiplies the opacity in itself, so a fade
// looks the same with and without a compositor. Without a device context on
// this platform the source is the bitmap itself (hdcDst and pptSrc are
// ignored); the window moves to *pptDst and takes the size *psize.
struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
constexpr DWORD ULW_ALPHA = 0x00000002;
// FALSE for a window without WS_EX_LAYERED.
// For tests and automation: sees every picture update of a layered window,
// on the thread that made it, once the window holds it.
ZP_EXPORT void SetLayeredWindowObserver(std::function<void(HWND hwnd, int opacity, int width, int height)> observer);
ZP_EXPORT BOOL UpdateLayeredWindow(HWND hwnd, void* hdcDst, const POINT* pptDst, const SIZE* psize, HBITMAP hbmSrc,
                                   const POINT* pptSrc, COLORREF crKey, const BLENDFUNCTION* pblend, DWORD dwFlags);
// The same with the part of the bitmap that changed since the last update
// (prcDirty, in its pixels; null: all of it): only that part is painted
// again. Unlike Windows, a new opacity reaches only that part too, so a
// caller that changes the opacity names every pixel that is not fully
// transparent. Pixels are the bitmap's, one to one with the screen's
// device pixels (the window's own size counts in its screen's logical
// units: at a device pixel ratio of 2, a window of 100 x 50 shows a bitmap
// of 200 x 100). From a worker the painting is left to the UI thread's
// event loop, so it never waits for the window; on the UI thread it is
// done before the call returns. As on Windows, the picture's source is the
// bitmap itself (hbmSrc in place of the device context).
struct UPDATELAYEREDWINDOWINFO {
    DWORD cbSize;
    void* hdcDst;
    const POINT* pptDst;
    const SIZE* psize;
    HBITMAP hbmSrc;
    const POINT* pptSrc;
    COLORREF crKey;
    const BLENDFUNCTION* pblend;
    DWORD dwFlags;
    const RECT* prcDirty;
};
ZP_EXPORT BOOL UpdateLayeredWindowIndirect(HWND hwnd, const UPDATELAYEREDWINDOWINFO* pULWInfo);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
// The primary screen's size, or the override when one is set (tests and
// automation pretend a screen size; 0 x 0 clears it).
ZP_EXPORT int GetSystemMetrics(int nIndex);
ZP_EXPORT void SetScreenSizeOverride(int cx, int cy);

// The screens ("monitors"): each one's rectangle on the desktop and its
// work area, the part that panels and task bars leave free. A handle names
// a screen by its place in the desktop's list; with the screen size
// override there is one screen, at 0, 0, whose work area is the override's
// own unless SetWorkAreaOverride says otherwise (null clears it).
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
// The screen that holds most of the rectangle; for one that lies on none,
// null, the primary screen or the nearest, as dwFlags asks.
ZP_EXPORT HMONITOR MonitorFromRect(const RECT* lprc, DWORD dwFlags);
ZP_EXPORT HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
ZP_EXPORT HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
// FALSE for a handle that names no screen (any more) or a wrong cbSize.
ZP_EXPORT BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* lpmi);
ZP_EXPORT void SetWorkAreaOverride(const RECT* work);
// A screen's dots per inch: 96 times its device pixel ratio (192 at a ratio
// of 2), the same both ways and for each kind asked; with the screen size
// override, the primary screen's. E_INVALIDARG for a handle that names no
// screen or a null output.
enum MONITOR_DPI_TYPE : int { MDT_EFFECTIVE_DPI = 0, MDT_ANGULAR_DPI = 1, MDT_RAW_DPI = 2 };
ZP_EXPORT HRESULT GetDpiForMonitor(HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY);

// Window properties; names compare without regard to case. Any thread.
ZP_EXPORT BOOL SetPropW(HWND hwnd, LPCWSTR lpString, HANDLE hData);
ZP_EXPORT HANDLE GetPropW(HWND hwnd, LPCWSTR lpString);
ZP_EXPORT HANDLE RemovePropW(HWND hwnd, LPCWSTR lpString);
// A text property beside them (the layer's own): a copy of the text is kept
// with the window until it is replaced or the window is destroyed; an empty
// text removes it. Any thread. GetPropTextW gives "" for none.
ZP_EXPORT BOOL SetPropTextW(HWND hwnd, LPCWSTR lpString, std::u16string_view text);
ZP_EXPORT std::u16string GetPropTextW(HWND hwnd, LPCWSTR lpString);

}  // namespace platform
