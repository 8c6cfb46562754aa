// The health of each profile's updates: when it was last tried and last
// worked, how it ended, what it found and when it is tried next. Kept with
// the kept strips, held by the live instance, shown under the Profiles
// page's list, as the dock icon's tooltip and to the dock's scripts.
#pragma once

#include <string>

#include "core/docklet_state.h"

namespace zandelle {

// The profile's health as the live instance holds it (read from the kept
// folder the first time it is asked for). The settings sheet's working copy
// asks its live instance.
PROFILE_HEALTH HealthOfProfile(_DOCKLET_STATE* lpData, const _PROFILE_DATA& profile);

// What the Profiles page shows under its list for the selected profile: a
// few lines in words, local times.
std::u16string ProfileHealthText(_DOCKLET_STATE* lpData, const _PROFILE_DATA& profile);

}  // namespace zandelle
