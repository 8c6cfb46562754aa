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

void ApplyCurrentProfile(_DOCKLET_STATE* lpData, UpdateReason reason) {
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
    StartUpdate(lpData, reason);
}

void StartUpdate(_DOCKLET_STATE* lpData, UpdateReason reason) {
    if (lpData == nullptr || lpData->bStopRequested) return;
    if (UpdateRunning(lpData)) {
        // The user waits for this one now: what it still has to say is shown.
        if (reason == UpdateReason::Asked) lpData->updateReason = UpdateReason::Asked;
        return;
    }
    // A worker that has ended leaves its handle for this thread to close:
    // a worker that closed it itself could do so while OnDestroy waits on it.
    if (lpData->hUpdateThread != nullptr) {
        CloseHandle(lpData->hUpdateThread);
        lpData->hUpdateThread = nullptr;
    }
    KillTimer(lpData->hwndDocklet, UPDATE_TIMER_ID);
    lpData->updateReason = reason;
    lpData->hUpdateThread = CreateOwnedThread(lpData, UpdateWorkerProc, lpData, nullptr);
}

namespace {

// A private copy of a profile and its part, for one update: the user
// interface may change the profile list while the retrieval runs.
struct PROFILE_COPY {
    _PROFILE_DATA profile{};
    _RSS_PROFILE_DATA rss{};
    _GOCOMICS_PROFILE_DATA dated{};
    // The record it was copied from, and its place in the list.
    const _PROFILE_DATA* lpLive = nullptr;
    int iProfile = -1;
};

bool CopyCurrentProfile(_DOCKLET_STATE* lpData, PROFILE_COPY* copy) {
    std::lock_guard<std::mutex> lock(lpData->stripsLock);
    const int i = lpData->iCurrentProfile;
    if (i < 0 || i >= static_cast<int>(lpData->profiles.Count()) || lpData->profiles.Item(i) == nullptr) return false;
    const _PROFILE_DATA* p = lpData->profiles.Item(static_cast<unsigned>(i));
    copy->lpLive = p;
    copy->iProfile = i;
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

// The strip to make current in the new list: the one last current, while
// the list still holds it and its newest strip is the one it had then (a
// list whose newest strip was never seen keeps it too); else the newest.
// Notes both in the profile for the next update and the next start. Under
// stripsLock, with a list that is not empty.
int ChooseCurrentStrip(_DOCKLET_STATE* lpData, const PROFILE_COPY& copy) {
    const LPCWSTR szNewest = StripKey(*lpData->strips.Item(0));
    int k = 0;
    const _PROFILE_DATA& before = copy.profile;
    if (before.szLastStrip[0] != 0 && (before.szNewestStrip[0] == 0 || lstrcmpW(before.szNewestStrip, szNewest) == 0)) {
        for (unsigned i = 0; i < lpData->strips.Count(); ++i)
            if (lstrcmpW(StripKey(*lpData->strips.Item(i)), before.szLastStrip) == 0) {
                k = static_cast<int>(i);
                break;
            }
    }
    // The profile may have been switched or deleted meanwhile: only the
    // record the update was made for is told.
    if (copy.iProfile == lpData->iCurrentProfile && copy.iProfile < static_cast<int>(lpData->profiles.Count()) &&
        lpData->profiles.Item(static_cast<unsigned>(copy.iProfile)) == copy.lpLive) {
        _PROFILE_DATA* lpLive = lpData->profiles.Item(static_cast<unsigned>(copy.iProfile));
        lstrcpynW(lpLive->szNewestStrip, szNewest, 2049);
        lstrcpynW(lpLive->szLastStrip, StripKey(*lpData->strips.Item(static_cast<unsigned>(k))), 2049);
    }
    return k;
}

// The pictures held for a strip that is no longer current are let go, and
// an open strip window is told to show the current one (STRIP_CHANGED_TIMER_ID
// on the dock window, handled on the UI thread). A strip thread busy with
// the pictures sees to them itself: it prepares whichever strip is current.
void LetGoOfOtherStrip(_DOCKLET_STATE* lpData, const std::u16string& current) {
    std::unique_lock<std::mutex> images(lpData->imagesLock, std::try_to_lock);
    if (!images.owns_lock()) return;
    if (lpData->szPictureStrip[0] == 0 || current == WideView(lpData->szPictureStrip)) return;
    for (GpBitmap** pp : {&lpData->pStripComposite, &lpData->pStripImage}) {
        if (*pp != nullptr) GdipDisposeImage(AsImage(*pp));
        *pp = nullptr;
    }
    std::string().swap(lpData->stripFileBytes);
    lpData->szPictureStrip[0] = 0;
    images.unlock();
    SetTimer(lpData->hwndDocklet, STRIP_CHANGED_TIMER_ID, 1, nullptr);
}

}  // namespace

DWORD UpdateWorkerProc(void* lpParameter) {
    auto* lpData = static_cast<_DOCKLET_STATE*>(lpParameter);
    // The retrieval's messages on this thread are the update's own.
    const UPDATE_WORKER_SCOPE worker(lpData);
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
            lpData->iListTime = GetCurrentTime64();
            if (iType == PROFILE_TYPE_RSS)
                bFailed = RetrieveFeedStrips(lpData, &copy->profile);
            else if (iType == PROFILE_TYPE_GOCOMICS)
                bFailed = RetrieveDateStrips(lpData, &copy->profile);
            std::u16string current;
            {
                std::lock_guard<std::mutex> lock(lpData->stripsLock);
                if (!bFailed && lpData->strips.Count() > 0) {
                    lpData->szLastUpdateFailure.clear();
                    lpData->iCurrentStrip = ChooseCurrentStrip(lpData, *copy);
                    current = WideView(StripKey(*lpData->strips.Item(static_cast<unsigned>(lpData->iCurrentStrip))));
                }
            }
            if (!current.empty() && !lpData->bStopRequested) LetGoOfOtherStrip(lpData, current);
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
