// Every exported entry point, as a shim over the docklet function that does
// its work. The exported names and types are the dock's (abi/dock_abi.h);
// keeping them here, checked against that header, leaves the rest of the
// docklet free of C linkage.
#include "core/entry_points.h"

#include <type_traits>

#include "abi/dock_abi.h"
#include "config_ui/about_box.h"
#include "config_ui/context_menu.h"
#include "config_ui/settings_sheet.h"
#include "core/settings_store.h"
#include "presentation/strip_window.h"

using namespace zandelle;

// A mismatch would still link and load, and the dock would call through the
// wrong type.
static_assert(std::is_same_v<decltype(&OnCreate), PFN_OnCreate>);
static_assert(std::is_same_v<decltype(&OnSave), PFN_OnSave>);
static_assert(std::is_same_v<decltype(&OnDestroy), PFN_OnDestroy>);
static_assert(std::is_same_v<decltype(&OnGetInformation), PFN_OnGetInformation>);
static_assert(std::is_same_v<decltype(&OnExportFiles), PFN_OnExportFiles>);
static_assert(std::is_same_v<decltype(&OnLeftButtonClick), PFN_OnMouse>);
static_assert(std::is_same_v<decltype(&OnDoubleClick), PFN_OnMouse>);
static_assert(std::is_same_v<decltype(&OnLeftButtonHeld), PFN_OnMouse>);
static_assert(std::is_same_v<decltype(&OnRightButtonClick), PFN_OnMouse>);
static_assert(std::is_same_v<decltype(&OnConfigure), PFN_OnConfigure>);
static_assert(std::is_same_v<decltype(&ConfigureDocklet), PFN_DialogProc>);
static_assert(std::is_same_v<decltype(&OnAbout), PFN_OnAbout>);
static_assert(std::is_same_v<decltype(&AboutDocklet), PFN_DialogProc>);
static_assert(std::is_same_v<decltype(&OnProcessMessage), PFN_OnProcessMessage>);

extern "C" {

_DOCKLET_STATE* OnCreate(HWND hwndDocklet, HINSTANCE hInstance, const char* szIni, const char* szIniGroup) {
    return CreateInstance(hwndDocklet, hInstance, szIni, szIniGroup);
}

void OnSave(_DOCKLET_STATE* lpData, const char* szIni, const char* szIniGroup, BOOL) {
    // An export saves the same keys.
    SaveSettings(lpData, szIni, szIniGroup);
}

void OnDestroy(_DOCKLET_STATE* lpData, HWND hwndDocklet) { DestroyInstance(lpData, hwndDocklet); }

void OnGetInformation(char* szName, char* szAuthor, int* iVersion, char* szNotes) {
    GetDockletInformation(szName, szAuthor, iVersion, szNotes);
}

BOOL OnExportFiles(_DOCKLET_STATE* lpData, char* szFileRelativeOut, int iteration) {
    return NameExportedFiles(lpData, szFileRelativeOut, iteration);
}

BOOL OnLeftButtonClick(_DOCKLET_STATE* lpData, POINT*, SIZE*) { return ToggleStripWindow(lpData); }

// The docklet does nothing on these: FALSE tells the dock so.
BOOL OnDoubleClick(_DOCKLET_STATE*, POINT*, SIZE*) { return FALSE; }
BOOL OnLeftButtonHeld(_DOCKLET_STATE*, POINT*, SIZE*) { return FALSE; }

BOOL OnRightButtonClick(_DOCKLET_STATE* lpData, POINT*, SIZE*) { return ShowContextMenu(lpData); }

void OnConfigure(_DOCKLET_STATE* lpData) { ShowSettingsSheet(lpData); }

INT_PTR ConfigureDocklet(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return SettingsPlaceholderProc(hDlg, uMsg, wParam, lParam);
}

void OnAbout(_DOCKLET_STATE* lpData) { ShowAboutBox(lpData); }

INT_PTR AboutDocklet(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return AboutBoxProc(hDlg, uMsg, wParam, lParam);
}

void OnProcessMessage(_DOCKLET_STATE* lpData, HWND, UINT uMsg, WPARAM wParam, LPARAM) {
    HandleDockMessage(lpData, uMsg, wParam);
}

}  // extern "C"
