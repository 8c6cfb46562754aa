// A trial run of a profile as an editor holds it, for the editors' "Test
// Feed" and "Test" buttons: the retrieval the docklet would run, on a worker,
// with nothing shown and nothing of the instance touched, told in lines a
// user reads.
#pragma once

#include <atomic>
#include <string>

#include "core/docklet_state.h"

namespace zandelle {

struct _PROFILE_CHECK;

// A check of a copy of the profile (its part included), not yet run; null
// when memory runs out or the profile has no part.
_PROFILE_CHECK* NewProfileCheck(const _PROFILE_DATA* lpProfile);
void DeleteProfileCheck(_PROFILE_CHECK* lpCheck);

// The worker's body (for CreateThread, with the check as its parameter):
// runs the check to its end or its stop. Shows nothing, on any thread.
DWORD ProfileCheckProc(void* lpCheck);

// Asks a running check to stop as soon as it can; any thread.
void StopProfileCheck(_PROFILE_CHECK* lpCheck);

// The text of the "Feed Test" box once ProfileCheckProc has returned:
// lines such as "Items: 12 (Atom entries)", "Strips: 12", "First strip:
// ...", "Image: ... (found in content:encoded)", or why no strip came.
std::u16string ProfileCheckResult(const _PROFILE_CHECK* lpCheck);

// What the two kinds of profile report, for a run on the calling thread.
// The feed check reads the feed as RetrieveFeedStrips would and stops once
// *pbStop is raised; so does the dated check, which asks the server for
// today's and yesterday's pictures.
std::u16string CheckFeedProfile(const _RSS_PROFILE_DATA* lpRss, const std::atomic<bool>* pbStop);
std::u16string CheckDatedProfile(const _GOCOMICS_PROFILE_DATA* lpDated, const std::atomic<bool>* pbStop);

// The box's text when the user stopped the check before it ended.
constexpr const char16_t* CHECK_STOPPED_TEXT = u"The test was stopped before it ended.";

}  // namespace zandelle
