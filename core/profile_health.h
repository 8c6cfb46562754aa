// The health of each profile's updates: when it was last tried and last
// worked, how it ended, what it found and when it is tried next. Kept with
// the kept strips, held by the live instance, shown under the Profiles
// page's list, as the dock icon's tooltip and to the dock's scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/docklet_state.h"

namespace zandelle {

// The profile's health as the live instance holds it (read from the kept
// folder the first time it is asked for). The settings sheet's working copy
// asks its live instance.
PROFILE_HEALTH HealthOfProfile(_DOCKLET_STATE* lpData, const _PROFILE_DATA& profile);

// Notes a profile's new health on the instance and in the kept folder.
void StoreProfileHealth(_DOCKLET_STATE* lpData, const std::u16string& szKey, const PROFILE_HEALTH& health);

// What the Profiles page shows under its list for the selected profile: a
// few lines in words, local times.
std::u16string ProfileHealthText(_DOCKLET_STATE* lpData, const _PROFILE_DATA& profile);

// The dock icon's tooltip for the current profile: "Cat and Bird: 12
// strips, updated 10:42", "Cat and Bird: update failed at 11:42
// (connection refused); showing the strips of 10:42". `now` decides whether
// a time needs its day.
std::u16string HealthToolTip(const _PROFILE_DATA& profile, const PROFILE_HEALTH& health, std::int64_t now);

// One line of the dock script's "print health", without its "health: ":
// "N title=TITLE last-try=... last-success=... result=... status=N items=N
// strips=N next-try=... message=TEXT", times in UTC (YYYY-MM-DDTHH:MM:SSZ,
// or "never"), result ok, not-modified, failed or none (never tried).
std::u16string HealthLine(int iProfile, const _PROFILE_DATA& profile, const PROFILE_HEALTH& health);

// Publishes the health: the current profile's as the icon's tooltip
// (DockletSetToolTip), every profile's lines as the docklet window's text
// property HEALTH_PROPERTY (for the dock's script). Any thread.
void PublishHealth(_DOCKLET_STATE* lpData);

constexpr const char16_t* HEALTH_PROPERTY = u"ZandelleHealth";

// The seconds until the next update after one that ended so: after a
// success (iFailures 0) an hour plus iJitter; after the n-th failure in a
// row 5, 10, 20 and 40 minutes, then hourly (plus iJitter); a 429 or 503's
// Retry-After instead, at least a minute and at most a day.
std::int64_t NextUpdateDelay(int iFailures, std::optional<std::int64_t> iRetryAfter, std::int64_t iJitter);

// The hourly period's jitter: seconds in [-UPDATE_JITTER, UPDATE_JITTER],
// drawn from the instance's own sequence.
constexpr std::int64_t UPDATE_JITTER = 120;
std::int64_t DrawUpdateJitter(_DOCKLET_STATE* lpData);

}  // namespace zandelle
