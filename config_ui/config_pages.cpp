// The page protocol every page of the settings sheet follows.
#include "config_ui/settings_sheet.h"

namespace zandelle {

namespace {
// Each page window carries its descriptor under this property name, so the one handler serves
// several pages without shared variables.
constexpr const char16_t* kPageProp = u"lpPage";
}

// Gives null before WM_INITDIALOG has set the property and after WM_DESTROY has removed it.
// Controls can send notifications while the dialog is still being built, so callers must test the
// result.
_CONFIG_ACTION* PageConfigAction(HWND hwndPage) {
    const auto* lpPage = static_cast<const PROPSHEETPAGEW*>(static_cast<void*>(GetPropW(hwndPage, kPageProp)));
    return lpPage != nullptr ? reinterpret_cast<_CONFIG_ACTION*>(lpPage->lParam) : nullptr;
}

INT_PTR HandleConfigPage(const CONFIG_PAGE& page, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        // The sheet's copy of the descriptor lives as long as the page.
        SetPropW(hwnd, kPageProp, reinterpret_cast<HANDLE>(lParam));
        return TRUE;
    case WM_DESTROY:
        RemovePropW(hwnd, kPageProp);
        return FALSE;
    case WM_COMMAND: {
        _CONFIG_ACTION* lpAction = PageConfigAction(hwnd);
        if (lpAction == nullptr || lpAction->lpDocklet == nullptr || page.pfnCommand == nullptr) return FALSE;
        page.pfnCommand(hwnd, lpAction->lpDocklet, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* lpHeader = reinterpret_cast<const NMHDR*>(lParam);
        _CONFIG_ACTION* lpAction = PageConfigAction(hwnd);
        if (lpHeader == nullptr || lpAction == nullptr) return FALSE;
        switch (lpHeader->code) {
        case PSN_SETACTIVE:
            // Runs at each activation, not just the first, so a page reloads from the docklet
            // state whenever the user returns to its tab.
            if (lpAction->lpDocklet != nullptr && page.pfnLoad != nullptr) page.pfnLoad(hwnd, lpAction->lpDocklet);
            SetWindowLongW(hwnd, DWL_MSGRESULT, 0);
            return TRUE;
        case PSN_KILLACTIVE:
            // Leaving a page stores its controls, whether the user changes tab or presses OK. The
            // FALSE result below lets the page go.
            if (lpAction->lpDocklet != nullptr && page.pfnStore != nullptr) page.pfnStore(hwnd, lpAction->lpDocklet);
            if (page.bLeaveStores) lpAction->iAction = CONFIG_STORED;
            SetWindowLongW(hwnd, DWL_MSGRESULT, FALSE);
            return TRUE;
        case PSN_RESET:
            // Cancel comes after any earlier page change, so this replaces a CONFIG_STORED already
            // set.
            lpAction->iAction = CONFIG_CANCELLED;
            SetWindowLongW(hwnd, DWL_MSGRESULT, 0);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

}  // namespace zandelle
