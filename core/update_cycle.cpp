#include "core/update_cycle.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/host_interface.h"
#include "core/profile_health.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "presentation/docklet_display.h"
#include "presentation/strip_composition.h"
#include "presentation/strip_window.h"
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
    PublishHealth(lpData);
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

namespace {

// Exchanges the records of two lists: the blocks change hands, no record
// is copied.
void SwapStripLists(AeDynArray<_COMIC_DATA>& a, AeDynArray<_COMIC_DATA>& b) {
    std::swap(a.data, b.data);
    std::swap(a.count, b.count);
    std::swap(a.capacity, b.capacity);
}

// Before the profile's update runs: a list that is another profile's goes,
// and the profile's kept list (if any) is shown at once in its place, so a
// restart or a switch has strips to show while the feed is asked.
void ShowKeptList(_DOCKLET_STATE* lpData, const PROFILE_COPY& copy, const std::u16string& key) {
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        if (lpData->szKeptKey == key && lpData->strips.Count() > 0) return;
        lpData->iCurrentStrip = -1;
    }
    FreeStrips(lpData);
    auto kept = std::make_unique<KEPT_LIST>();
    if (!LoadKeptList(key, kept.get()) || kept->strips.empty()) return;
    std::u16string current;
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        try {
            for (auto& strip : kept->strips) {
                lpData->strips.Append(strip.get());
                strip.release();
            }
        } catch (AeDynArray<_COMIC_DATA>::exception) {
            // What did not fit stays with the kept list and goes with it.
        }
        lpData->szKeptKey = key;
        lpData->szListETag = kept->szETag;
        lpData->szListLastModified = kept->szLastModified;
        lpData->iListTime = kept->iListTime;
        lpData->iCurrentStrip = ChooseCurrentStrip(lpData, copy);
        current = WideView(StripKey(*lpData->strips.Item(static_cast<unsigned>(lpData->iCurrentStrip))));
    }
    if (!lpData->bStopRequested) LetGoOfOtherStrip(lpData, current);
}

// A copy of a list's records for the kept folder.
KEPT_LIST KeptCopy(const AeDynArray<_COMIC_DATA>& list, std::int64_t iListTime, const FEED_EXCHANGE& exchange) {
    KEPT_LIST kept;
    kept.iListTime = iListTime;
    kept.szETag = exchange.szETag;
    kept.szLastModified = exchange.szLastModified;
    for (unsigned i = 0; i < list.Count(); ++i)
        if (list.Item(i) != nullptr) kept.strips.push_back(std::make_unique<_COMIC_DATA>(*list.Item(i)));
    return kept;
}

// A newer strip than the newest known before this update, not seen yet:
// a notification tells of it (its kept picture with it, if any); its action
// opens the strip window on the newest strip.
void NotifyNewStrip(_DOCKLET_STATE* lpData, const PROFILE_COPY& copy, const std::u16string& key) {
    if (lpData->bStopRequested) return;
    _COMIC_DATA newest{};
    {
        // The settings sheet's OK changes the setting under this lock.
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        if (!lpData->bNotifyNewStrips) return;
        if (lpData->strips.Count() == 0 || lpData->strips.Item(0) == nullptr || lpData->szKeptKey != key) return;
        newest = *lpData->strips.Item(0);
        // Only the profile the update was made for, while it is current:
        // a switch meanwhile has made the list another's.
        if (copy.iProfile != lpData->iCurrentProfile || copy.iProfile >= static_cast<int>(lpData->profiles.Count()) ||
            lpData->profiles.Item(static_cast<unsigned>(copy.iProfile)) != copy.lpLive)
            return;
        // A list never seen before announces nothing: there was no strip to
        // be newer than.
        if (copy.profile.szNewestStrip[0] == 0 || lstrcmpW(copy.profile.szNewestStrip, StripKey(newest)) == 0) return;
        if (lstrcmpW(copy.lpLive->szLastSeen, StripKey(newest)) == 0) return;
    }
    DESKTOP_NOTIFICATION notification;
    notification.summary = u"Zandelle Docklet";
    notification.body = std::u16string(WideView(copy.profile.szProfileTitle)) + u": " +
                        std::u16string(WideView(newest.szComicTitle));
    LoadKeptPicture(key, WideView(newest.szImageURL), &notification.imageBytes);
    const std::u16string newestKey(WideView(StripKey(newest)));
    ShowDesktopNotification(notification, [lpData, newestKey] {
        if (!InstanceAlive(lpData) || lpData->bStopRequested) return;
        OpenNewestStrip(lpData, newestKey);
    });
}

}  // namespace

void OpenNewestStrip(_DOCKLET_STATE* lpData, const std::u16string& szStripKey) {
    int k = -1;
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        for (unsigned i = 0; i < lpData->strips.Count(); ++i)
            if (lpData->strips.Item(i) != nullptr && szStripKey == WideView(StripKey(*lpData->strips.Item(i)))) {
                k = static_cast<int>(i);
                break;
            }
    }
    // The list changed meanwhile: its newest strip is the one to show.
    if (k < 0) k = 0;
    if (lpData->hwndStrip != nullptr) {
        ShowStripInWindow(lpData, k);
        return;
    }
    MakeStripCurrent(lpData, k, nullptr);
    ToggleStripWindow(lpData);
}

DWORD UpdateWorkerProc(void* lpParameter) {
    auto* lpData = static_cast<_DOCKLET_STATE*>(lpParameter);
    // The retrieval's messages on this thread are the update's own, and
    // its feed request carries the kept list's validators.
    FEED_EXCHANGE exchange;
    const UPDATE_WORKER_SCOPE worker(lpData, &exchange);
    auto copy = std::make_unique<PROFILE_COPY>();
    std::int64_t iDelay = NextUpdateDelay(0, std::nullopt, DrawUpdateJitter(lpData));
    try {
        if (CopyCurrentProfile(lpData, copy.get())) {
            const std::u16string key = KeptProfileKey(copy->profile);
            ShowKeptList(lpData, *copy, key);
            // The server asked for a pause that is not over yet (the dock
            // restarted, the profile was switched back): an update nobody
            // asked for waits it out. One the user asks for goes ahead.
            const PROFILE_HEALTH before = HealthOfProfile(lpData, copy->profile);
            const std::int64_t iPause = before.iNextTry - GetCurrentTime64();
            if (lpData->updateReason == UpdateReason::Unattended && before.result == UpdateResult::Failed &&
                (before.iStatus == 429 || before.iStatus == 503) && iPause > 60) {
                if (!lpData->bStopRequested) {
                    RefreshDockletDisplay(lpData);
                    PublishHealth(lpData);
                    SetTimer(lpData->hwndDocklet, UPDATE_TIMER_ID,
                             static_cast<UINT>(std::min<std::int64_t>(iPause, 24 * 3600) * 1000), nullptr);
                }
                return 0;
            }
            {
                std::lock_guard<std::mutex> lock(lpData->stripsLock);
                if (lpData->szKeptKey == key && lpData->strips.Count() > 0) {
                    exchange.szIfNoneMatch = lpData->szListETag;
                    exchange.szIfModifiedSince = lpData->szListLastModified;
                }
            }
            lpData->bRetrievingFeed = TRUE;
            RefreshDockletDisplay(lpData);

            // The new list is filled beside the one shown, which stays
            // until the new one is complete.
            auto retrieved = std::make_unique<AeDynArray<_COMIC_DATA>>();
            {
                std::lock_guard<std::mutex> lock(lpData->stripsLock);
                lpData->pRetrievedStrips = retrieved.get();
            }
            BOOL bFailed = FALSE;
            const int iType = copy->profile.iProfileType;
            const std::int64_t iStarted = GetCurrentTime64();
            try {
                if (iType == PROFILE_TYPE_RSS)
                    bFailed = RetrieveFeedStrips(lpData, &copy->profile);
                else if (iType == PROFILE_TYPE_GOCOMICS)
                    bFailed = RetrieveDateStrips(lpData, &copy->profile);
            } catch (...) {
                bFailed = TRUE;
            }
            const bool bNotModified = !bFailed && exchange.bNotModified;
            const bool bNewList = !bFailed && !bNotModified && retrieved->Count() > 0;
            std::unique_ptr<KEPT_LIST> kept;
            if (bNewList) kept = std::make_unique<KEPT_LIST>(KeptCopy(*retrieved, iStarted, exchange));

            std::u16string current;
            bool bSuccess = false;
            int iShown = 0;
            {
                std::lock_guard<std::mutex> lock(lpData->stripsLock);
                lpData->pRetrievedStrips = nullptr;
                if (bNewList) {
                    // The old records go below, outside the lock.
                    SwapStripLists(lpData->strips, *retrieved);
                    lpData->szKeptKey = key;
                    lpData->szListETag = exchange.szETag;
                    lpData->szListLastModified = exchange.szLastModified;
                    lpData->iListTime = iStarted;
                }
                const bool bOurs = lpData->szKeptKey == key && lpData->strips.Count() > 0;
                bSuccess = bNewList || (bNotModified && bOurs);
                if (bSuccess) lpData->szLastUpdateFailure.clear();
                if (bOurs) {
                    lpData->iCurrentStrip = ChooseCurrentStrip(lpData, *copy);
                    current = WideView(StripKey(*lpData->strips.Item(static_cast<unsigned>(lpData->iCurrentStrip))));
                    iShown = static_cast<int>(lpData->strips.Count());
                }
            }
            FreeStripList(*retrieved);

            if (!lpData->bStopRequested) {
                if (kept) SaveKeptList(key, *kept);
                kept.reset();
                // Lists and pictures of profiles long gone go in time too.
                TrimKeptFolder(GetCurrentTime64());
                PROFILE_HEALTH health = HealthOfProfile(lpData, copy->profile);
                const std::int64_t now = GetCurrentTime64();
                health.iLastTry = iStarted;
                health.iStatus = exchange.iStatus;
                health.iStrips = iShown;
                if (bSuccess) {
                    health.result = bNotModified ? UpdateResult::NotModified : UpdateResult::Ok;
                    health.iLastSuccess = now;
                    health.iFailures = 0;
                    if (bNewList) health.iItems = exchange.iItems >= 0 ? exchange.iItems : iShown;
                    health.szMessage.clear();
                    health.szReason.clear();
                } else {
                    health.result = UpdateResult::Failed;
                    ++health.iFailures;
                    health.szReason = !exchange.szReason.empty() ? exchange.szReason
                                      : bFailed                  ? std::u16string(u"feed not read")
                                                                 : std::u16string(u"no strips found");
                    health.szMessage = !exchange.szMessage.empty()
                                           ? exchange.szMessage
                                           : u"The feed holds no strip the profile can find: " +
                                                 std::u16string(WideView(iType == PROFILE_TYPE_RSS ? copy->rss.szRssFeed
                                                                                                   : copy->dated.szURLPattern));
                    if (exchange.iItems >= 0) health.iItems = exchange.iItems;
                }
                iDelay = NextUpdateDelay(bSuccess ? 0 : health.iFailures, bSuccess ? std::nullopt : exchange.iRetryAfter,
                                         DrawUpdateJitter(lpData));
                health.iNextTry = now + iDelay;
                StoreProfileHealth(lpData, key, health);
                if (bNewList) NotifyNewStrip(lpData, *copy, key);
            }
            if (!current.empty() && !lpData->bStopRequested) LetGoOfOtherStrip(lpData, current);
            lpData->bRetrievingFeed = FALSE;
            if (!lpData->bStopRequested) {
                RefreshDockletDisplay(lpData);
                PublishHealth(lpData);
            }
        }
    } catch (...) {
        // Memory ran out somewhere in the update: the list is what it is,
        // and the next update tries again.
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        lpData->pRetrievedStrips = nullptr;
        lpData->bRetrievingFeed = FALSE;
    }
    // The next update when the health says, unless the instance is going
    // away (OnDestroy kills the timer once the worker has ended).
    if (!lpData->bStopRequested)
        SetTimer(lpData->hwndDocklet, UPDATE_TIMER_ID, static_cast<UINT>(iDelay * 1000), nullptr);
    // The parser module and libxml2 leave the idle dock until the next update needs them,
    // the fonts this thread sized its captions in go, and what the update freed (the
    // feed, its document) goes back to the system rather than staying resident for an hour.
    CoFreeUnusedLibraries();
    ReleaseThreadFontCaches();
    HeapCompact(GetProcessHeap(), 0);
    return 0;
}

}  // namespace zandelle
