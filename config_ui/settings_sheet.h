// The settings sheet: the working copy it edits, the five pages and the
// protocol every page follows.
#pragma once

#include "core/docklet_state.h"
#include "platform/property_sheets.h"

namespace zandelle {

// iAction of a _CONFIG_ACTION.
constexpr int CONFIG_RUNNING = 0;
constexpr int CONFIG_CANCELLED = 3;
constexpr int CONFIG_STORED = 4;

// What the sheet and its pages share: the outcome and the working copy.
struct _CONFIG_ACTION {
    int iAction;
    _DOCKLET_STATE* lpDocklet;
};

// Closes the strip window and runs the sheet, modal on the dock window
// (OnConfigure), in the invisible placeholder dialog whose procedure
// (exported as ConfigureDocklet) builds the working copy and applies it.
void ShowSettingsSheet(_DOCKLET_STATE* lpData);
INT_PTR SettingsPlaceholderProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Copies the settings the sheet edits, field by field with full capacities;
// the profile list receives the same record pointers.
void CopyConfigFields(_DOCKLET_STATE* lpTo, const _DOCKLET_STATE* lpFrom);

// Runs the five-page sheet over lpAction->lpDocklet; returns when it closes.
INT_PTR RunConfigSheet(HINSTANCE hInstance, HWND hwndParent, _CONFIG_ACTION* lpAction);
int ConfigSheetCallback(HWND hwndDlg, UINT uMsg, LPARAM lParam);

// Applies the live instance's settings after the sheet ended with OK.
void ApplyConfiguration(_DOCKLET_STATE* lpData, BOOL bMenuIconChanged);

// The page protocol. Each page keeps its descriptor (and so the sheet's
// _CONFIG_ACTION) on its own window, so every open sheet has its own.
struct CONFIG_PAGE {
    // Fill the controls from the working copy, store them back.
    void (*pfnLoad)(HWND hwndPage, _DOCKLET_STATE* lpDocklet);
    void (*pfnStore)(HWND hwndPage, _DOCKLET_STATE* lpDocklet);
    // WM_COMMAND while the page has its record; may be null.
    void (*pfnCommand)(HWND hwndPage, _DOCKLET_STATE* lpDocklet, WORD wId, WORD wCode);
    // Leaving the page reports stored values (iAction 4). The Profiles page
    // changes the working copy at once and stores nothing when left.
    bool bLeaveStores = true;
};
INT_PTR HandleConfigPage(const CONFIG_PAGE& page, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The sheet's record for a page, or null before WM_INITDIALOG.
_CONFIG_ACTION* PageConfigAction(HWND hwndPage);

INT_PTR GeneralPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR IconsPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR DockletFontPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR StripFontPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR ProfilesPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Dialog resources.
constexpr int IDD_ABOUT = 102;
constexpr int IDD_GENERAL = 103;
constexpr int IDD_ICONS = 105;
constexpr int IDD_DOCKLET_FONT = 106;
constexpr int IDD_STRIP_FONT = 107;
constexpr int IDD_PLACEHOLDER = 108;
constexpr int IDD_PROFILES = 109;

}  // namespace zandelle
