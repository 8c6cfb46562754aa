#include "presentation/strip_window.h"

namespace zandelle {

LRESULT StripWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The window handles no message of its own yet.
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

}  // namespace zandelle
