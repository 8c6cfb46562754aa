// The pop-up window that shows the selected strip.
#pragma once

#include "core/platform_api.h"

namespace zandelle {

LRESULT StripWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Centres the window on the screen (mode 1) or on its parent (any other
// mode) and keeps it on the screen: a window larger than the screen ends at
// its right or bottom edge. Returns 1, or 0 for a null window.
int CentreWindow(HWND hwnd, int iMode);

}  // namespace zandelle
