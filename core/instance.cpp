// Creating and tearing down a docklet instance, and what the docklet tells
// the dock of itself.
#include <cstdint>
#include <set>

#include "abi/dock_abi.h"
#include "core/docklet_state.h"
#include "core/entry_guard.h"
#include "core/entry_points.h"
#include "core/host_interface.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "core/update_cycle.h"
#include "presentation/strip_composition.h"
#include "presentation/strip_window.h"
#include "resources/docklet_resources.h"

namespace zandelle {

void BuildStripClassName(WCHAR (&szClassName)[MAX_CLASS_NAME], HWND hwndDocklet) {
    StringCchPrintfW(szClassName, MAX_CLASS_NAME, u"%s%d", u"ComicStrip", HandleToInt(hwndDocklet));
}

ATOM RegisterStripWindowClass(HINSTANCE hInstance, LPCWSTR szClassName) {
    WNDCLASSEXW wcex{};
    wcex.cbSize = sizeof(WNDCLASSEXW);
    wcex.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = StripWindowProc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = hInstance;
    wcex.hIcon = nullptr;
    wcex.hCursor = nullptr;
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(5));
    wcex.lpszMenuName = nullptr;
    wcex.lpszClassName = szClassName;
    wcex.hIconSm = nullptr;
    ATOM atom = RegisterClassExW(&wcex);
    if (atom == 0) ReportLastError(u"RegisterClassEx");
    return atom;
}

void DeleteProfile(_PROFILE_DATA* lpProfile) {
    if (lpProfile == nullptr) return;
    if (lpProfile->iProfileType == PROFILE_TYPE_RSS)
        delete static_cast<_RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
    else if (lpProfile->iProfileType == PROFILE_TYPE_GOCOMICS)
        delete static_cast<_GOCOMICS_PROFILE_DATA*>(lpProfile->lpProfileData);
    lpProfile->lpProfileData = nullptr;
    delete lpProfile;
}

void FreeProfiles(_DOCKLET_STATE* lpData) {
    // The list's own count, which iProfiles always equals: should the two
    // ever disagree, no record is left behind.
    for (unsigned i = 0; i < lpData->profiles.Count(); ++i) {
        _PROFILE_DATA*& slot = lpData->profiles.Item(i);
        if (slot != nullptr) {
            if (lpData->pRetiredProfiles != nullptr) lpData->pRetiredProfiles->Append(slot);
            else DeleteProfile(slot);
            slot = nullptr;
        }
    }
    lpData->profiles.Reset();
    lpData->iProfiles = 0;
}

namespace {
// The instances CreateInstance made and DestroyInstance has not freed; UI
// thread only.
std::set<const _DOCKLET_STATE*>& LiveInstances() {
    static std::set<const _DOCKLET_STATE*> live;
    return live;
}
}  // namespace

bool InstanceAlive(const _DOCKLET_STATE* lpData) { return LiveInstances().count(lpData) != 0; }

void FreeStripList(AeDynArray<_COMIC_DATA>& list) {
    for (unsigned i = 0; i < list.Count(); ++i) {
        _COMIC_DATA*& slot = list.Item(i);
        delete slot;
        slot = nullptr;
    }
    list.Reset();
}

void FreeStrips(_DOCKLET_STATE* lpData) {
    std::lock_guard<std::mutex> lock(lpData->stripsLock);
    FreeStripList(lpData->strips);
    lpData->szKeptKey.clear();
    lpData->szListETag.clear();
    lpData->szListLastModified.clear();
}

void FreeRetrievedStrips(_DOCKLET_STATE* lpData) {
    std::lock_guard<std::mutex> lock(lpData->stripsLock);
    FreeStripList(lpData->pRetrievedStrips != nullptr ? *lpData->pRetrievedStrips : lpData->strips);
}

bool AppendStrip(_DOCKLET_STATE* lpData, _COMIC_DATA* lpStrip) {
    std::lock_guard<std::mutex> lock(lpData->stripsLock);
    try {
        (lpData->pRetrievedStrips != nullptr ? *lpData->pRetrievedStrips : lpData->strips).Append(lpStrip);
        return true;
    } catch (AeDynArray<_COMIC_DATA>::exception) {
        delete lpStrip;
        return false;
    }
}

bool NewestStripUnseen(_DOCKLET_STATE* lpData) {
    std::lock_guard<std::mutex> lock(lpData->stripsLock);
    const _PROFILE_DATA* lpProfile = CurrentProfile(lpData);
    if (lpProfile == nullptr || lpData->strips.Count() == 0 || lpData->strips.Item(0) == nullptr) return false;
    return lstrcmpW(StripKey(*lpData->strips.Item(0)), lpProfile->szLastSeen) != 0;
}

bool NoteStripSeen(_DOCKLET_STATE* lpData, const _COMIC_DATA& shown) {
    std::lock_guard<std::mutex> lock(lpData->stripsLock);
    _PROFILE_DATA* lpProfile = CurrentProfile(lpData);
    if (lpProfile == nullptr || lpData->strips.Count() == 0 || lpData->strips.Item(0) == nullptr) return false;
    const LPCWSTR szNewest = StripKey(*lpData->strips.Item(0));
    if (lstrcmpW(StripKey(shown), szNewest) != 0 || lstrcmpW(lpProfile->szLastSeen, szNewest) == 0) return false;
    lstrcpynW(lpProfile->szLastSeen, szNewest, 2049);
    return true;
}

bool CopyCurrentStrip(_DOCKLET_STATE* lpData, _COMIC_DATA* lpStrip) {
    std::lock_guard<std::mutex> lock(lpData->stripsLock);
    const int i = lpData->iCurrentStrip;
    if (i < 0 || i >= static_cast<int>(lpData->strips.Count()) || lpData->strips.Item(i) == nullptr) return false;
    *lpStrip = *lpData->strips.Item(static_cast<unsigned>(i));
    return true;
}

bool MakeStripCurrent(_DOCKLET_STATE* lpData, int k, _COMIC_DATA* lpStrip) {
    std::lock_guard<std::mutex> lock(lpData->stripsLock);
    if (k == lpData->iCurrentStrip || k < 0 || k >= static_cast<int>(lpData->strips.Count()) ||
        lpData->strips.Item(static_cast<unsigned>(k)) == nullptr)
        return false;
    lpData->iCurrentStrip = k;
    const _COMIC_DATA& strip = *lpData->strips.Item(static_cast<unsigned>(k));
    if (_PROFILE_DATA* lpProfile = CurrentProfile(lpData)) lstrcpynW(lpProfile->szLastStrip, StripKey(strip), 2049);
    if (lpStrip != nullptr) *lpStrip = strip;
    return true;
}

void StopInstanceThreads(_DOCKLET_STATE* lpData) {
    lpData->bStopRequested = true;
    CancelTransfers(&lpData->bStopRequested);
    // The strip thread first: it may be waiting for a window call that only
    // the UI thread can serve, which the pumping wait does.
    for (HANDLE* phThread : {&lpData->hStripThread, &lpData->hUpdateThread}) {
        if (*phThread == nullptr) continue;
        PumpingWaitForThread(*phThread, INFINITE);
        CloseHandle(*phThread);
        *phThread = nullptr;
    }
    // A strip thread whose window was closed and reopened meanwhile has no
    // handle here any more, but it is still the instance's.
    PumpingWait([&] { return !AnyThreadRunning(lpData); }, INFINITE);
}

std::unique_lock<std::mutex> LockInstanceImages(_DOCKLET_STATE* lpData) {
    std::unique_lock<std::mutex> lock(lpData->imagesLock, std::defer_lock);
    PumpingWait([&] { return lock.try_lock(); }, INFINITE);
    return lock;
}

std::unique_lock<std::mutex> LockInstanceDisplay(_DOCKLET_STATE* lpData) {
    std::unique_lock<std::mutex> lock(lpData->displayLock, std::defer_lock);
    if (IsUiThread()) PumpingWait([&] { return lock.try_lock(); }, INFINITE);
    else lock.lock();
    return lock;
}

_DOCKLET_STATE* CreateInstance(HWND hwndDocklet, HINSTANCE hInstance, const char* szIni, const char* szIniGroup) {
    return GuardEntry(u"OnCreate", static_cast<_DOCKLET_STATE*>(nullptr), [&] {
        // Value-initialised: every field zero, the two lists each with their
        // first block of 128 slots.
        auto* lpData = new _DOCKLET_STATE{};
        LiveInstances().insert(lpData);
        try {
            // Each instance draws its own jitter, so docklets started
            // together do not ask a site in the same second.
            lpData->uJitterState = static_cast<std::uint64_t>(GetCurrentTime64()) ^
                                   reinterpret_cast<std::uintptr_t>(lpData) ^ GetCurrentThreadId();
            lpData->ptStripPos = POINT{0, 0};
            // No strip and no profile is selected yet (zero would name a
            // slot of an empty list).
            lpData->iCurrentStrip = -1;
            lpData->iCurrentProfile = -1;

            lpData->hwndDocklet = hwndDocklet;
            lpData->hInstance = hInstance;
            // The module's dialogs and pictures, as Windows maps a DLL's
            // resources when it loads it.
            RegisterDockletResources(hInstance);
            lpData->hwndStrip = nullptr;
            lpData->bRetrievingFeed = FALSE;
            lpData->bRetrievingStrip = FALSE;

            WCHAR szClassName[MAX_CLASS_NAME];
            BuildStripClassName(szClassName, hwndDocklet);
            RegisterStripWindowClass(hInstance, szClassName);

            LoadSettings(lpData, szIni, szIniGroup);

            GdiplusStartupInput input;
            input.GdiplusVersion = 1;
            input.DebugEventCallback = nullptr;
            input.SuppressBackgroundThread = FALSE;
            input.SuppressExternalCodecs = FALSE;
            GpStatus status = GdiplusStartup(&lpData->gdiplusToken, &input, nullptr);
            if (status != Ok) {
                lpData->gdiplusToken = 0;
                char szLabel[300];
                StringCchPrintfA(szLabel, 300, "Error: GdiplusStartup, %d", static_cast<int>(status));
                DockletSetLabel(hwndDocklet, szLabel);
            }

            ApplyCurrentProfile(lpData, UpdateReason::Unattended);
        } catch (...) {
            // Half-built: undo what was done so far, then report.
            DestroyInstance(lpData, hwndDocklet);
            throw;
        }
        return lpData;
    });
}

void DestroyInstance(_DOCKLET_STATE* lpData, HWND hwndDocklet) {
    if (lpData == nullptr) return;
    if (lpData->hwndStrip != nullptr) SendMessageW(lpData->hwndStrip, WM_CLOSE, 0, 0);
    StopInstanceThreads(lpData);
    // The worker re-arms the timer as it ends; no WM_TIMER may reach the
    // docklet for an instance that is gone.
    KillTimer(lpData->hwndDocklet, UPDATE_TIMER_ID);
    KillTimer(lpData->hwndDocklet, STRIP_CHANGED_TIMER_ID);

    FreeInstanceImages(lpData);
    if (lpData->hbmpIconMenu != nullptr) DeleteObject(lpData->hbmpIconMenu);
    lpData->hbmpIconMenu = nullptr;

    FreeProfiles(lpData);
    FreeStrips(lpData);

    if (lpData->gdiplusToken != 0) GdiplusShutdown(lpData->gdiplusToken);
    lpData->gdiplusToken = 0;

    WCHAR szClassName[MAX_CLASS_NAME];
    BuildStripClassName(szClassName, hwndDocklet);
    UnregisterClassW(szClassName, lpData->hInstance);

    lpData->profiles.FreeBlock();
    lpData->strips.FreeBlock();
    LiveInstances().erase(lpData);
    delete lpData;
}

void GetDockletInformation(char* szName, char* szAuthor, int* iVersion, char* szNotes) {
    if (szName != nullptr) lstrcpynA(szName, DOCKLET_NAME, DOCK_INFO_BUFFER);
    if (szAuthor != nullptr) lstrcpynA(szAuthor, DOCKLET_AUTHOR, DOCK_INFO_BUFFER);
    if (iVersion != nullptr) *iVersion = DOCKLET_VERSION;
    if (szNotes != nullptr) lstrcpynA(szNotes, DOCKLET_NOTES, DOCK_NOTES_BUFFER);
}

BOOL NameExportedFiles(_DOCKLET_STATE* lpData, char* szFileRelativeOut, int iteration) {
    if (lpData == nullptr || szFileRelativeOut == nullptr || iteration != 0) return FALSE;
    // The host may lack the function and leave the buffer as it was.
    char szRelative[DOCK_FOLDER_BUFFER + 1] = {};
    DockletGetRelativeFolder(lpData->hwndDocklet, szRelative);
    szRelative[DOCK_FOLDER_BUFFER] = 0;
    StringCchPrintfA(szFileRelativeOut, 260, "%s%S", szRelative, lpData->szImagesFolder);
    return TRUE;
}

void HandleDockMessage(_DOCKLET_STATE* lpData, UINT uMsg, WPARAM wParam) {
    if (lpData == nullptr) return;
    // Nobody asked for the hourly update: its failure shows no box.
    if (uMsg == WM_TIMER && wParam == UPDATE_TIMER_ID)
        GuardEntry(u"OnProcessMessage", [&] { StartUpdate(lpData, UpdateReason::Unattended); });
    if (uMsg == WM_TIMER && wParam == STRIP_CHANGED_TIMER_ID)
        GuardEntry(u"OnProcessMessage", [&] {
            KillTimer(lpData->hwndDocklet, STRIP_CHANGED_TIMER_ID);
            if (lpData->hwndStrip != nullptr && !lpData->bStopRequested) ShowCurrentStripInWindow(lpData);
        });
}

}  // namespace zandelle
