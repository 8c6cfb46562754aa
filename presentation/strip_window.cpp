#include "presentation/strip_window.h"

namespace zandelle {

LRESULT StripWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The window handles no message of its own yet.
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

int CentreWindow(HWND hwnd, int iMode) {
    if (hwnd == nullptr) return 0;
    const int iScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int iScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    const int iWidth = rc.right - rc.left, iHeight = rc.bottom - rc.top;
    int iLeft, iTop;
    if (iMode == 1) {
        iLeft = (iScreenWidth - iWidth) / 2;
        iTop = (iScreenHeight - iHeight) / 2;
    } else {
        RECT rcParent{};
        GetWindowRect(GetParent(hwnd), &rcParent);
        iLeft = rcParent.left + (rcParent.right - rcParent.left - iWidth) / 2;
        iTop = rcParent.top + (rcParent.bottom - rcParent.top - iHeight) / 2;
    }
    if (iLeft < 0) iLeft = 0;
    if (iTop < 0) iTop = 0;
    if (iLeft + iWidth > iScreenWidth) iLeft = iScreenWidth - iWidth;
    if (iTop + iHeight > iScreenHeight) iTop = iScreenHeight - iHeight;
    SetWindowPos(hwnd, nullptr, iLeft, iTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}

}  // namespace zandelle
