// The entry points that do their work here, and the thin ones that hand over
// to the rest of the docklet.
#include "core/entry_points.h"

#include "core/entry_guard.h"
#include "core/host_interface.h"
#include "core/update_cycle.h"
#include "abi/dock_abi.h"

using namespace zandelle;

extern "C" void OnGetInformation(char* szName, char* szAuthor, int* iVersion, char* szNotes) {
    if (szName != nullptr) lstrcpynA(szName, DOCKLET_NAME, 256);
    if (szAuthor != nullptr) lstrcpynA(szAuthor, DOCKLET_AUTHOR, 256);
    if (iVersion != nullptr) *iVersion = DOCKLET_VERSION;
    if (szNotes != nullptr) lstrcpynA(szNotes, DOCKLET_NOTES, 2048);
}

extern "C" BOOL OnExportFiles(_DOCKLET_STATE* lpData, char* szFileRelativeOut, int iteration) {
    if (lpData == nullptr || szFileRelativeOut == nullptr || iteration != 0) return FALSE;
    // The host may lack the function and leave the buffer as it was.
    char szRelative[DOCK_FOLDER_BUFFER + 1] = {};
    DockletGetRelativeFolder(lpData->hwndDocklet, szRelative);
    szRelative[DOCK_FOLDER_BUFFER] = 0;
    StringCchPrintfA(szFileRelativeOut, 260, "%s%S", szRelative, lpData->szImagesFolder);
    return TRUE;
}

extern "C" void OnProcessMessage(_DOCKLET_STATE* lpData, HWND, UINT uMsg, WPARAM wParam, LPARAM) {
    if (lpData == nullptr) return;
    if (uMsg == WM_TIMER && wParam == UPDATE_TIMER_ID) GuardEntry(u"OnProcessMessage", [&] { StartUpdate(lpData); });
}

extern "C" BOOL OnDoubleClick(_DOCKLET_STATE*, POINT*, SIZE*) { return FALSE; }

extern "C" BOOL OnLeftButtonHeld(_DOCKLET_STATE*, POINT*, SIZE*) { return FALSE; }

