// The hourly update of the strip list.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// Stops the update timer and starts the update worker unless one runs.
void StartUpdate(_DOCKLET_STATE* lpData);

}  // namespace zandelle
