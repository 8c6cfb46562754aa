// The About box, shown from the menu or by the dock.
#include "config_ui/about_box.h"

#include "config_ui/settings_sheet.h"
#include "core/entry_guard.h"
#include "platform/dialogs.h"
#include "presentation/strip_window.h"

namespace zandelle {

void ShowAboutBox(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr) return;
    GuardEntry(u"OnAbout", [&] {
        DialogBoxParamW(lpData->hInstance, MAKEINTRESOURCEW(IDD_ABOUT), lpData->hwndDocklet, AboutBoxProc, 0);
    });
}

INT_PTR AboutBoxProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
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

}  // namespace zandelle
