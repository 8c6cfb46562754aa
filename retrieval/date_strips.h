// The strip list of a date-pattern profile: one strip a day, today first.
#pragma once

#include <cstdint>

#include "core/docklet_state.h"

namespace zandelle {

// More days than this (ten years) are not offered, whatever the file says.
constexpr int MAX_DAYS = 3660;

// Appends one record per day for the profile's number of days (lpProfile is
// the caller's own, the update worker's private copy); never fails (returns
// FALSE) and shows nothing.
BOOL RetrieveDateStrips(_DOCKLET_STATE* lpData, const _PROFILE_DATA* lpProfile);

// How many strips the list holds for the profile: its day count, none for
// a negative one, at most MAX_DAYS and MAX_STRIPS.
int DatedStripCount(const _GOCOMICS_PROFILE_DATA* lpDated);

// The strip of the day iDaysBack days before the instant now (seconds since
// 1970): its title (the weekday and the date, in the user's locale) and the
// profile's three patterns expanded for that local date, as the list holds
// it. False when the local date cannot be had.
bool DatedStripOfDay(const _GOCOMICS_PROFILE_DATA* lpDated, std::int64_t now, int iDaysBack, _COMIC_DATA* lpStrip);

// Writes into szDestination (capacity characters) the source with every
// occurrence of the token replaced; occurrences are found left to right,
// never overlap, and the replacement is not searched again.
void ReplaceToken(LPCWSTR szToken, LPCWSTR szReplacement, LPCWSTR szSource, WCHAR* szDestination, int iCapacity);

}  // namespace zandelle
