#include "core/update_cycle.h"

#include <memory>

#include "core/host_interface.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "presentation/docklet_display.h"
#include "presentation/strip_composition.h"
#include "retrieval/date_strips.h"
#include "retrieval/feed_retrieval.h"

namespace zandelle {

bool UpdateRunning(_DOCKLET_STATE* lpData) {
    return lpData->hUpdateThread != nullptr && WaitForSingleObject(lpData->hUpdateThread, 0) == WAIT_TIMEOUT;
}

void ApplyCurrentProfile(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr) return;
    ResolveIconPaths(lpData, lpData->szBackgroundImage, lpData->szIconMenu);
    ResetSkinPaths(lpData);

    // The current profile's icons, else the docklet's own.
    _PROFILE_DATA* lpProfile = lpData->iProfiles > 0 ? CurrentProfile(lpData) : nullptr;
    if (lpProfile != nullptr) ResolveIconPaths(lpData, lpProfile->szBackgroundImage, lpProfile->szIconMenu);
    RemakeMenuBitmap(lpData, lpProfile != nullptr ? lpProfile->szIconMenu : lpData->szIconMenu);
    SetDockIconImage(lpData, lpProfile != nullptr ? lpProfile->szBackgroundImage : lpData->szBackgroundImage);
    LoadSkin(lpData);
    SetTimer(lpData->hwndDocklet, UPDATE_TIMER_ID, UPDATE_TIMER_PERIOD, nullptr);
    StartUpdate(lpData);
}

void StartUpdate(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr || lpData->bStopRequested) return;
    if (UpdateRunning(lpData)) return;
    // A worker that has ended leaves its handle for this thread to close:
    // a worker that closed it itself could do so while OnDestroy waits on it.
    if (lpData->hUpdateThread != nullptr) {
        CloseHandle(lpData->hUpdateThread);
        lpData->hUpdateThread = nullptr;
    }
    KillTimer(lpData->hwndDocklet, UPDATE_TIMER_ID);
    lpData->hUpdateThread = CreateOwnedThread(lpData, UpdateWorkerProc, lpData, nullptr);
}

namespace {

// A private copy of a profile and its part, for one update: the user
// interface may change the profile list while the retrieval runs.
struct PROFILE_COPY {
    _PROFILE_DATA profile{};
    _RSS_PROFILE_DATA rss{};
    _GOCOMICS_PROFILE_DATA dated{};
};

bool CopyCurrentProfile(_DOCKLET_STATE* lpData, PROFILE_COPY* copy) {
    std::lock_guard<std::mutex> lock(lpData->stripsLock);
    const int i = lpData->iCurrentProfile;
    if (i < 0 || i >= static_cast<int>(lpData->profiles.Count()) || lpData->profiles.Item(i) == nullptr) return false;
    const _PROFILE_DATA* p = lpData->profiles.Item(static_cast<unsigned>(i));
    copy->profile = *p;
    copy->profile.lpProfileData = nullptr;
    if (p->iProfileType == PROFILE_TYPE_RSS && p->lpProfileData != nullptr) {
        copy->rss = *static_cast<const _RSS_PROFILE_DATA*>(p->lpProfileData);
        copy->profile.lpProfileData = &copy->rss;
    } else if (p->iProfileType == PROFILE_TYPE_GOCOMICS && p->lpProfileData != nullptr) {
        copy->dated = *static_cast<const _GOCOMICS_PROFILE_DATA*>(p->lpProfileData);
        copy->profile.lpProfileData = &copy->dated;
    }
    return true;
}

}  // namespace

DWORD UpdateWorkerProc(void* lpParameter) {
    auto* lpData = static_cast<_DOCKLET_STATE*>(lpParameter);
    auto copy = std::make_unique<PROFILE_COPY>();
    try {
        if (CopyCurrentProfile(lpData, copy.get())) {
            lpData->bRetrievingFeed = TRUE;
            RefreshDockletDisplay(lpData);
            {
                std::lock_guard<std::mutex> lock(lpData->stripsLock);
                lpData->iCurrentStrip = -1;
            }
            FreeStrips(lpData);

            BOOL bFailed = FALSE;
            const int iType = copy->profile.iProfileType;
            if (iType == PROFILE_TYPE_RSS)
                bFailed = RetrieveFeedStrips(lpData, &copy->profile);
            else if (iType == PROFILE_TYPE_GOCOMICS)
                bFailed = RetrieveDateStrips(lpData, &copy->profile);
            {
                std::lock_guard<std::mutex> lock(lpData->stripsLock);
                if (!bFailed && lpData->strips.Count() > 0) lpData->iCurrentStrip = 0;
            }
            lpData->bRetrievingFeed = FALSE;
            if (!lpData->bStopRequested) RefreshDockletDisplay(lpData);
        }
    } catch (...) {
        // Memory ran out somewhere in the update: the list is what it is,
        // and the next update tries again.
        lpData->bRetrievingFeed = FALSE;
    }
    // The next update an hour after this one ends, unless the instance is
    // going away (OnDestroy kills the timer once the worker has ended).
    if (!lpData->bStopRequested) SetTimer(lpData->hwndDocklet, UPDATE_TIMER_ID, UPDATE_TIMER_PERIOD, nullptr);
    return 0;
}

}  // namespace zandelle
