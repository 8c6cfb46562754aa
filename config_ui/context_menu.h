// The dock icon's right-click menu and what its commands do.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

constexpr UINT CMD_SETTINGS = 1;
constexpr UINT CMD_UPDATE_NOW = 2;
constexpr UINT CMD_ABOUT = 6;
constexpr UINT CMD_FIRST_STRIP = 100;
constexpr UINT CMD_FIRST_PROFILE = 1000;

// A right click on the dock icon (OnRightButtonClick): shows the menu at
// the cursor and carries out the command chosen. TRUE for any instance.
BOOL ShowContextMenu(_DOCKLET_STATE* lpData);

// The menu as the right click shows it (the caller destroys it).
HMENU BuildContextMenu(_DOCKLET_STATE* lpData);
// Carries out a command the menu returned.
void DispatchMenuCommand(_DOCKLET_STATE* lpData, int iCommand);

void PickStrip(_DOCKLET_STATE* lpData, int k);
void SwitchProfile(_DOCKLET_STATE* lpData, int p);

}  // namespace zandelle
