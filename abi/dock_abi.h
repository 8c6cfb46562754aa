// The binary border between the dock and the docklet: the entry points the
// docklet exports and the host functions the dock exports, by their export
// names with C linkage. Both sides include this header and check their own
// functions against its types at compile time; it names no type of either
// side beyond the platform's and the opaque instance below.
#pragma once

#include "platform/gdiplus.h"
#include "platform/wintypes.h"

// The docklet's per-instance record. Only the docklet sees inside it; the
// dock keeps the pointer OnCreate returned as a handle and passes it back.
namespace zandelle {
struct _DOCKLET_STATE;
}  // namespace zandelle
using HDOCKLET = zandelle::_DOCKLET_STATE*;

extern "C" {

// Entry points of the docklet.
using PFN_OnCreate = HDOCKLET (*)(platform::HWND hwndDocklet, platform::HINSTANCE hInstance, const char* szIni,
                                  const char* szIniGroup);
using PFN_OnSave = void (*)(HDOCKLET lpData, const char* szIni, const char* szIniGroup, platform::BOOL bIsForExport);
using PFN_OnDestroy = void (*)(HDOCKLET lpData, platform::HWND hwndDocklet);
using PFN_OnGetInformation = void (*)(char* szName, char* szAuthor, int* iVersion, char* szNotes);
using PFN_OnExportFiles = platform::BOOL (*)(HDOCKLET lpData, char* szFileRelativeOut, int iteration);
// OnLeftButtonClick, OnDoubleClick, OnLeftButtonHeld, OnRightButtonClick.
using PFN_OnMouse = platform::BOOL (*)(HDOCKLET lpData, platform::POINT* ptCursor, platform::SIZE* sizeDocklet);
using PFN_OnConfigure = void (*)(HDOCKLET lpData);
using PFN_OnAbout = void (*)(HDOCKLET lpData);
using PFN_OnProcessMessage = void (*)(HDOCKLET lpData, platform::HWND hwnd, platform::UINT uMsg,
                                      platform::WPARAM wParam, platform::LPARAM lParam);
// ConfigureDocklet and AboutDocklet, the docklet's exported dialog procedures.
using PFN_DialogProc = platform::INT_PTR (*)(platform::HWND hDlg, platform::UINT uMsg, platform::WPARAM wParam,
                                             platform::LPARAM lParam);

// Host functions of the dock, looked up in the running program.
using PFN_DockletSetLabel = void (*)(platform::HWND hwndDocklet, const char* szLabel);
using PFN_DockletSetImageOverlay = void (*)(platform::HWND hwndDocklet, platform::GpImage* lpImageOverlay,
                                            platform::BOOL bAutomaticallyDeleteImage);
using PFN_DockletSetImageFile = void (*)(platform::HWND hwndDocklet, const char* szImage);
using PFN_DockletBrowseForImage = platform::BOOL (*)(platform::HWND hwndParent, char* szImage,
                                                     const char* szAlternativeRelativeRoot);
using PFN_DockletLoadGDIPlusImage = platform::GpImage* (*)(const char* szImage);
using PFN_DockletLockMouseEffect = void (*)(platform::HWND hwndDocklet, platform::BOOL bLock);
using PFN_DockletGetRootFolder = void (*)(platform::HWND hwndDocklet, char* szFolder);
using PFN_DockletGetRelativeFolder = void (*)(platform::HWND hwndDocklet, char* szFolder);
// Optional: the icon's hover text, UTF-8 (null or empty: none). A dock
// without it leaves the docklet working, only without a tooltip.
using PFN_DockletSetToolTip = void (*)(platform::HWND hwndDocklet, const char* szText);

}  // extern "C"

// Output buffers of the two folder functions hold at least this many bytes.
constexpr int DOCK_FOLDER_BUFFER = 261;
// OnGetInformation's buffers: name and author, and notes.
constexpr int DOCK_INFO_BUFFER = 256;
constexpr int DOCK_NOTES_BUFFER = 2048;
