// The About box.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// Shows the box, modal on the dock window (OnAbout).
void ShowAboutBox(_DOCKLET_STATE* lpData);
// Its dialog procedure (exported as AboutDocklet).
INT_PTR AboutBoxProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

}  // namespace zandelle
