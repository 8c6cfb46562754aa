// Property sheets: pages from dialog templates under tabs, with OK and
// Cancel, on the dialog layer (dialogs.h).
//
// A page is created the first time it is shown: WM_INITDIALOG carries the
// sheet's copy of its descriptor. Changing pages sends PSN_KILLACTIVE to the
// current page (a nonzero DWL_MSGRESULT keeps it) and PSN_SETACTIVE to the
// next. OK sends PSN_KILLACTIVE to the current page (which may refuse, so
// the sheet stays open), then PSN_APPLY to every created page, and ends.
// Cancel, Escape and the close box send PSN_RESET to every created page and
// end. Enter presses the focused push button of the page, or Cancel when it
// has the focus, else OK. Notifications arrive as WM_NOTIFY with a PSHNOTIFY whose hwndFrom is
// the sheet. Every sheet keeps its own pages, so several may be open at
// once. UI thread only.
#pragma once

#include "platform/dialogs.h"

namespace platform {

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND hwnd, UINT uMsg, PROPSHEETPAGEW* ppsp);
using PFNPROPSHEETCALLBACK = int (*)(HWND hwndDlg, UINT uMsg, LPARAM lParam);

struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;         // PSP_USETITLE: pszTitle is the tab text
    HINSTANCE hInstance;   // the module holding pszTemplate
    LPCWSTR pszTemplate;   // MAKEINTRESOURCEW(number)
    HANDLE hIcon;          // not shown
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;  // not called
    UINT* pcRefParent;
};

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;  // PSH_PROPSHEETPAGE is required; PSH_NOAPPLYNOW; PSH_USECALLBACK
    HWND hwndParent;
    HINSTANCE hInstance;
    HANDLE hIcon;
    LPCWSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    const PROPSHEETPAGEW* ppsp;
    PFNPROPSHEETCALLBACK pfnCallback;
};

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};

constexpr DWORD PSP_DEFAULT = 0x0000;
constexpr DWORD PSP_USETITLE = 0x0008;
constexpr DWORD PSH_DEFAULT = 0x0000;
constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_USECALLBACK = 0x0100;

constexpr UINT PSN_FIRST = 0u - 200u;
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;

// The sheet callback: PSCB_PRECREATE before the sheet window exists, with
// lParam the address of the sheet's in-memory dialog template (the extended
// form: 1 and 0xFFFF in its first two 16-bit words, help id, extended style,
// then the style at byte 12); the sheet is made from the style found there
// afterwards (DS_CONTEXTHELP adds a help button to its caption).
// PSCB_INITIALIZED once the sheet and its start page exist, before it is
// shown, with the sheet's handle.
constexpr UINT PSCB_INITIALIZED = 1;
constexpr UINT PSCB_PRECREATE = 2;

// Messages to the sheet.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;          // wParam the page index
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;        // wParam PSBTN_OK or PSBTN_CANCEL
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_CANCEL = 5;

// Runs the sheet modally over hwndParent. Returns 1 after OK, 0 after
// Cancel, -1 when it cannot be shown (no page, a template missing).
ZP_EXPORT INT_PTR PropertySheetW(const PROPSHEETHEADERW* lppsph);

}  // namespace platform
