// Modal dialogs from templates, and the controls they hold.
//
// A dialog is a window of the layer's dialog class; its controls are child
// windows of the layer's control classes ("Button", "Edit", "Static",
// "ComboBox", "ListBox", "msctls_updown32", "msctls_trackbar32"), created in
// template order, each shown by a Qt widget placed at its template rectangle
// converted from dialog units. Controls speak the Windows control messages
// below and notify their dialog with WM_COMMAND, WM_NOTIFY and WM_HSCROLL as
// a person's clicks and choices do on Windows; setting a control's state by
// message sends no notification, except EN_CHANGE after a single-line edit's
// text is set, as on Windows. UI thread only.
//
// The keyboard works as in a Windows dialog. Tab and Shift+Tab visit the
// visible, enabled controls with WS_TABSTOP in template order, wrapping; a
// radio group is one stop, at its checked button or else its first; an
// up-down is no stop (its buddy is). The arrow keys on a push button, check
// box or radio button move within its group (skipping texts, frames,
// pictures, hidden and disabled controls) and click each radio button they
// reach; edits, drop-downs, lists, track bars and an up-down's buddy keep
// their arrows. Alt and a letter marked with "&" clicks the one button that
// has it (a text or group box hands the focus to the next tab stop); when
// several controls share it, each press only moves the focus to the next.
// An edit given the focus by the keyboard, or as the dialog's first focus,
// has its whole text selected. In a property sheet the cycle is the tab
// bar, the page, OK and Cancel, and Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and
// Ctrl+PgUp change the page from any control.
#pragma once

#include "platform/wintypes.h"

namespace platform {

// --- messages ---
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;

// --- window styles a template uses ---
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_VSCROLL = 0x00200000u;
constexpr DWORD WS_HSCROLL = 0x00100000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_GROUP = 0x00020000u;
constexpr DWORD WS_TABSTOP = 0x00010000u;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000u;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200u;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400u;

constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// Static controls. Text statics wrap their text at word breaks; a single
// ampersand marks a mnemonic (shown underlined by the style, never as "&")
// unless SS_NOPREFIX. SS_BITMAP shows a bitmap centred in the control; the
// template's text may name a bitmap resource of the dialog's module by
// number.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_ETCHEDFRAME = 0x0012;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
constexpr DWORD SS_REALSIZEIMAGE = 0x0800;
constexpr DWORD SS_SUNKEN = 0x1000;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr UINT IMAGE_BITMAP = 0;

// Buttons. Radio buttons form groups: a group runs from a control with
// WS_GROUP up to the next one with WS_GROUP. A click on an automatic radio
// button checks it and unchecks the others of its group; BM_SETCHECK sets
// only the button it is sent to, so several may be checked at once.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr WORD BN_CLICKED = 0;

// Single-line edits. ES_NUMBER takes digits only from the keyboard.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr WORD EN_CHANGE = 0x0300;

// Drop-down lists (CBS_DROPDOWNLIST; CBS_SORT keeps CB_ADDSTRING entries in
// case-insensitive order, CB_INSERTSTRING always inserts where it is told).
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_ERR = -1;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_SELENDOK = 9;

// List boxes (LBS_NOTIFY sends LBN_SELCHANGE and LBN_DBLCLK).
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr LRESULT LB_ERR = -1;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;

// Up-down controls. With UDS_AUTOBUDDY the control created just before it is
// its buddy; UDS_ALIGNRIGHT places it inside the buddy's right edge;
// UDS_SETBUDDYINT keeps the position in the buddy's text (read back from it
// before each step), in decimal without separators. A step past the range
// stops at its end, or with UDS_WRAP goes round to the other end.
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr UINT UDM_SETRANGE = WM_USER + 101;   // lParam MAKELONG(upper, lower)
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // wParam lower, lParam upper
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

// Track bars. A person's moves reach the dialog as WM_HSCROLL with the
// action in the low word of wParam (the position in the high word for
// TB_THUMBTRACK and TB_THUMBPOSITION) and the track bar as lParam.
constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;       // lParam the position
constexpr UINT TBM_SETRANGE = WM_USER + 6;     // lParam MAKELONG(min, max)
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

inline LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
inline WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
inline LPCWSTR MAKEINTRESOURCEW(int id) {
    return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// --- window words of dialogs and controls ---
constexpr int DWL_MSGRESULT = 0;  // a dialog's result for the message it handles
constexpr int GWL_ID = -12;       // a control's number

// Sets DWL_MSGRESULT of a dialog (and returns the value before); other
// indexes are not offered and give 0 with ERROR_INVALID_PARAMETER.
ZP_EXPORT LONG SetWindowLongW(HWND hwnd, int nIndex, LONG dwNewLong);

// --- dialogs ---
// Runs a dialog from the template lpTemplateName (a number) of the module's
// resources (resources.h), owned by hWndParent: sends WM_INITDIALOG with
// dwInitParam, shows it unless EndDialog was called meanwhile, and runs a
// nested event loop until EndDialog. The owner's window is blocked while it
// runs. Returns the value given to EndDialog, or -1 when the template is
// missing or the dialog cannot be made. Escape and the close box send
// WM_COMMAND IDCANCEL (the close box after an unhandled WM_CLOSE), Enter
// sends the default button's command (IDOK without one).
ZP_EXPORT INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                  LPARAM dwInitParam);
// Ends the modal loop of a dialog; the dialog is destroyed when its loop
// returns. FALSE for a window that is no running modal dialog.
ZP_EXPORT BOOL EndDialog(HWND hDlg, INT_PTR nResult);

ZP_EXPORT HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
ZP_EXPORT int GetDlgCtrlID(HWND hwnd);
ZP_EXPORT LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT msg, WPARAM wParam, LPARAM lParam);
ZP_EXPORT BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
ZP_EXPORT UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);

// Returns nonzero when the window was disabled before.
ZP_EXPORT BOOL EnableWindow(HWND hwnd, BOOL bEnable);
ZP_EXPORT BOOL IsWindowEnabled(HWND hwnd);

// Dialog units of the dialog to pixels, as on Windows: x * base width / 4,
// y * base height / 8, from the dialog font's average character width and
// height.
ZP_EXPORT BOOL MapDialogRect(HWND hDlg, RECT* lpRect);

}  // namespace platform
