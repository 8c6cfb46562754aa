#include "core/update_cycle.h"

#include "core/host_interface.h"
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
    ResolveImagePath(lpData->szBackgroundImage, 270, u"background.png", lpData->szImagesFolder, lpData->hwndDocklet);
    ResolveImagePath(lpData->szIconMenu, 270, u"menu.png", lpData->szImagesFolder, lpData->hwndDocklet);
    ResetSkinPaths(lpData);

    char szIconFile[270];
    const WCHAR* szMenuIcon = nullptr;
    const int i = lpData->iCurrentProfile;
    if (i != -1 && lpData->iProfiles > 0 && lpData->profiles.Count() > 0 && i >= 0 &&
        i < static_cast<int>(lpData->profiles.Count()) && lpData->profiles.Item(i) != nullptr) {
        _PROFILE_DATA* lpProfile = lpData->profiles.Item(static_cast<unsigned>(i));
        ResolveImagePath(lpProfile->szBackgroundImage, 270, u"background.png", lpData->szImagesFolder,
                         lpData->hwndDocklet);
        StringCchPrintfA(szIconFile, 270, "%S", lpProfile->szBackgroundImage);
        if (lpData->hbmpIconMenu != nullptr) DeleteObject(lpData->hbmpIconMenu);
        lpData->hbmpIconMenu = nullptr;
        ResolveImagePath(lpProfile->szIconMenu, 270, u"menu.png", lpData->szImagesFolder, lpData->hwndDocklet);
        szMenuIcon = lpProfile->szIconMenu;
    } else {
        StringCchPrintfA(szIconFile, 270, "%S", lpData->szBackgroundImage);
        if (lpData->hbmpIconMenu != nullptr) DeleteObject(lpData->hbmpIconMenu);
        lpData->hbmpIconMenu = nullptr;
        ResolveImagePath(lpData->szIconMenu, 270, u"menu.png", lpData->szImagesFolder, lpData->hwndDocklet);
        szMenuIcon = lpData->szIconMenu;
    }
    lpData->hbmpIconMenu = LoadMenuIconBitmap(szMenuIcon);
    DockletSetImageFile(lpData->hwndDocklet, szIconFile);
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

DWORD UpdateWorkerProc(void* lpParameter) {
    auto* lpData = static_cast<_DOCKLET_STATE*>(lpParameter);
    try {
        if (lpData->iCurrentProfile != -1 && lpData->profiles.Count() != 0) {
            lpData->bRetrievingFeed = TRUE;
            RefreshDockletDisplay(lpData);
            {
                std::lock_guard<std::mutex> lock(lpData->stripsLock);
                lpData->iCurrentStrip = -1;
            }
            FreeStrips(lpData);

            BOOL bFailed = FALSE;
            const int i = lpData->iCurrentProfile;
            const _PROFILE_DATA* lpProfile = i >= 0 && i < static_cast<int>(lpData->profiles.Count())
                                                 ? lpData->profiles.Item(static_cast<unsigned>(i))
                                                 : nullptr;
            const int iType = lpProfile != nullptr ? lpProfile->iProfileType : 0;
            if (iType == PROFILE_TYPE_RSS)
                bFailed = RetrieveFeedStrips(lpData);
            else if (iType == PROFILE_TYPE_GOCOMICS)
                bFailed = RetrieveDateStrips(lpData);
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
