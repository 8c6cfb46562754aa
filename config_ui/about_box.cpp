// The About box, shown from the menu or by the dock.
#include "config_ui/settings_sheet.h"
#include "core/entry_guard.h"
#include "core/entry_points.h"
#include "platform/dialogs.h"
#include "presentation/strip_window.h"

using namespace zandelle;

extern "C" void OnAbout(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr) return;
    GuardEntry(u"OnAbout", [&] {
        DialogBoxParamW(lpData->hInstance, MAKEINTRESOURCEW(IDD_ABOUT), lpData->hwndDocklet, AboutDocklet, 0);
    });
}

extern "C" INT_PTR AboutDocklet(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg == WM_INITDIALOG) {
        CentreWindow(hDlg, 1);
        return FALSE;
    }
    // Only OK ends the box: Escape and the close box (command 2) do not.
    if (uMsg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(hDlg, 0);
        return TRUE;
    }
    return FALSE;
}
