// The pop-up window that shows the selected strip.
#pragma once

#include "core/platform_api.h"

namespace zandelle {

LRESULT StripWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

}  // namespace zandelle
