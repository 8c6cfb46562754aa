// The strip list of a date-pattern profile: one strip a day, today first.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// More days than this (ten years) are not offered, whatever the file says.
constexpr int MAX_DAYS = 3660;

// Appends one record per day for the profile's number of days (lpProfile is
// the caller's own, the update worker's private copy); never fails (returns
// FALSE) and shows nothing.
BOOL RetrieveDateStrips(_DOCKLET_STATE* lpData, const _PROFILE_DATA* lpProfile);

// Writes into szDestination (capacity characters) the source with every
// occurrence of the token replaced; occurrences are found left to right,
// never overlap, and the replacement is not searched again.
void ReplaceToken(LPCWSTR szToken, LPCWSTR szReplacement, LPCWSTR szSource, WCHAR* szDestination, int iCapacity);

}  // namespace zandelle
