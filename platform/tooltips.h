// The tooltip control: a text that shows while the pointer rests on a
// window, as the desktop shows tooltips.
//
// InitCommonControlsEx registers the class (TOOLTIPS_CLASSW) for the
// classes it names. A tooltip window is created with CreateWindowExW, owned
// by the window it serves, and takes tools by message: only whole windows
// (TTF_IDISHWND, uId the window; the layer watches the pointer itself, so
// TTF_SUBCLASS is implied) with a text of their own (lpszText; an empty one
// shows nothing). The text is plain: nothing in it is read as markup, and a
// long one wraps. With TTS_ALWAYSTIP the tip shows over a window that is
// not the active one too. Destroying the tooltip window removes its tips.
// UI thread (calls from a worker are carried there).
#pragma once

#include "platform/wintypes.h"

namespace platform {

constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
// TRUE when the classes asked for are known (only the tooltip's is here);
// FALSE for a null or wrong-sized argument.
ZP_EXPORT BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

constexpr const char16_t* TOOLTIPS_CLASSW = u"tooltips_class32";

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;

constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_SUBCLASS = 0x0010;

constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
constexpr UINT TTM_DELTOOLW = WM_USER + 51;
constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;

struct TOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;       // the window that owns the tool
    UINT_PTR uId;    // with TTF_IDISHWND: the tool's window
    RECT rect;       // ignored: a window tool is the whole window
    HINSTANCE hinst; // ignored: the text is never a resource
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};

// TTM_ADDTOOLW, TTM_UPDATETIPTEXTW: lParam a TOOLINFOW; TRUE when the tool
// is a window of the layer. TTM_DELTOOLW: the tool's window loses its tip.
// A tool added again takes the new text.

}  // namespace platform
