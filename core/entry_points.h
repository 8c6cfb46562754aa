// The docklet's exported entry points, with C linkage under the names the
// dock looks up (abi/dock_abi.h has their types). The dock calls every one
// of them on its user-interface thread, with the instance OnCreate returned.
#pragma once

#include "core/docklet_state.h"

// Default visibility keeps a symbol exported even where the library is compiled with hidden
// visibility; without it the dock's lookup by name could fail.
#define ZD_ENTRY __attribute__((visibility("default")))

extern "C" {

// Null means memory ran out, and the half-built instance has already been destroyed. A failed GDI+
// start still returns an instance, with the error as the icon's label.
ZD_ENTRY zandelle::_DOCKLET_STATE* OnCreate(platform::HWND hwndDocklet, platform::HINSTANCE hInstance,
                                            const char* szIni, const char* szIniGroup);
ZD_ENTRY void OnSave(zandelle::_DOCKLET_STATE* lpData, const char* szIni, const char* szIniGroup,
                     platform::BOOL bIsForExport);
// Stops and waits for the instance's threads before freeing the images, profiles and strips. Pass
// the same window as to OnCreate: the strip's window class name is built from it, so another would
// leave that class registered.
ZD_ENTRY void OnDestroy(zandelle::_DOCKLET_STATE* lpData, platform::HWND hwndDocklet);
// Null pointers are skipped, and text too long for the dock's buffers is cut.
ZD_ENTRY void OnGetInformation(char* szName, char* szAuthor, int* iVersion, char* szNotes);
// Iteration 0 names the images folder and returns TRUE; 1 returns FALSE, so a caller counting
// upwards stops after one path. szFileRelativeOut needs room for 260 characters.
ZD_ENTRY platform::BOOL OnExportFiles(zandelle::_DOCKLET_STATE* lpData, char* szFileRelativeOut, int iteration);
ZD_ENTRY platform::BOOL OnLeftButtonClick(zandelle::_DOCKLET_STATE* lpData, platform::POINT* ptCursor,
                                          platform::SIZE* sizeDocklet);
ZD_ENTRY platform::BOOL OnDoubleClick(zandelle::_DOCKLET_STATE* lpData, platform::POINT* ptCursor,
                                      platform::SIZE* sizeDocklet);
ZD_ENTRY platform::BOOL OnLeftButtonHeld(zandelle::_DOCKLET_STATE* lpData, platform::POINT* ptCursor,
                                         platform::SIZE* sizeDocklet);
ZD_ENTRY platform::BOOL OnRightButtonClick(zandelle::_DOCKLET_STATE* lpData, platform::POINT* ptCursor,
                                           platform::SIZE* sizeDocklet);
ZD_ENTRY void OnConfigure(zandelle::_DOCKLET_STATE* lpData);
ZD_ENTRY platform::INT_PTR ConfigureDocklet(platform::HWND hDlg, platform::UINT uMsg, platform::WPARAM wParam,
                                            platform::LPARAM lParam);
ZD_ENTRY void OnAbout(zandelle::_DOCKLET_STATE* lpData);
ZD_ENTRY platform::INT_PTR AboutDocklet(platform::HWND hDlg, platform::UINT uMsg, platform::WPARAM wParam,
                                        platform::LPARAM lParam);
// Acts only on WM_TIMER with the update or strip-changed timer id; hwnd and lParam are unused.
ZD_ENTRY void OnProcessMessage(zandelle::_DOCKLET_STATE* lpData, platform::HWND hwnd, platform::UINT uMsg,
                               platform::WPARAM wParam, platform::LPARAM lParam);

}  // extern "C"

namespace zandelle {

constexpr const char* DOCKLET_NAME = "Zandelle Docklet";
constexpr const char* DOCKLET_AUTHOR = "The Zandelle Docklet developers";
constexpr int DOCKLET_VERSION = 100;
constexpr const char* DOCKLET_NOTES = "A RSS Feed based Zandelle Docklet ObjectDock";

}  // namespace zandelle
