/*
 * Runs a trial of a profile on a worker and leaves its outcome as text. The worker works from the
 * check's own copy of the profile's part, chosen by type. Only the stop flag may be touched while
 * it runs: szResult has no lock, so read it, and delete the check, after ProfileCheckProc has
 * returned.
 */
#include "retrieval/profile_check.h"

#include <new>

namespace zandelle {

struct _PROFILE_CHECK {
    int iProfileType = 0;
    _RSS_PROFILE_DATA rss{};
    _GOCOMICS_PROFILE_DATA dated{};
    std::atomic<bool> bStopRequested{false};
    std::u16string szResult;
};

_PROFILE_CHECK* NewProfileCheck(const _PROFILE_DATA* lpProfile) {
    if (lpProfile == nullptr || lpProfile->lpProfileData == nullptr) return nullptr;
    auto* lpCheck = new (std::nothrow) _PROFILE_CHECK;
    if (lpCheck == nullptr) return nullptr;
    lpCheck->iProfileType = lpProfile->iProfileType;
    // lpProfileData is untyped: iProfileType alone decides the cast, so the two must agree.
    if (lpProfile->iProfileType == PROFILE_TYPE_RSS)
        lpCheck->rss = *static_cast<const _RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
    else if (lpProfile->iProfileType == PROFILE_TYPE_GOCOMICS)
        lpCheck->dated = *static_cast<const _GOCOMICS_PROFILE_DATA*>(lpProfile->lpProfileData);
    else {
        delete lpCheck;
        return nullptr;
    }
    return lpCheck;
}

void DeleteProfileCheck(_PROFILE_CHECK* lpCheck) { delete lpCheck; }

DWORD ProfileCheckProc(void* lpParameter) {
    auto* lpCheck = static_cast<_PROFILE_CHECK*>(lpParameter);
    try {
        // NewProfileCheck refuses other types, so what is not RSS here is dated.
        lpCheck->szResult = lpCheck->iProfileType == PROFILE_TYPE_RSS
                                ? CheckFeedProfile(&lpCheck->rss, &lpCheck->bStopRequested)
                                : CheckDatedProfile(&lpCheck->dated, &lpCheck->bStopRequested);
    } catch (const std::bad_alloc&) {
        lpCheck->szResult = u"The test ran out of memory.";
    }
    // A stop replaces whatever text came back, even the out-of-memory one.
    if (lpCheck->bStopRequested) lpCheck->szResult = CHECK_STOPPED_TEXT;
    return 0;
}

void StopProfileCheck(_PROFILE_CHECK* lpCheck) {
    if (lpCheck == nullptr) return;
    // Raised before the cancel, so a transfer that wakes finds it set.
    lpCheck->bStopRequested = true;
    // A transfer waiting on a silent server sees the flag at once.
    CancelTransfers(&lpCheck->bStopRequested);
}

std::u16string ProfileCheckResult(const _PROFILE_CHECK* lpCheck) {
    return lpCheck != nullptr ? lpCheck->szResult : std::u16string();
}

}  // namespace zandelle
