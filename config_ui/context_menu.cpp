/*
 * Builds the dock icon's right-click menu from the instance's profiles and strips, tracks it at
 * the cursor and carries out the choice. ShowContextMenu runs this in one pass: BuildContextMenu
 * turns list positions into command ids, TrackPopupMenu returns one, and DispatchMenuCommand turns
 * it back into a position for PickStrip or SwitchProfile. The id ranges must therefore agree on
 * both sides. The lists are read for the menu, and the current indexes reset on a profile switch,
 * under stripsLock, while dropping pictures takes the instance's image lock.
 */
#include "config_ui/context_menu.h"

#include "config_ui/about_box.h"
#include "config_ui/settings_sheet.h"
#include "core/host_interface.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "core/update_cycle.h"
#include "presentation/docklet_display.h"
#include "presentation/strip_window.h"
#include "retrieval/strip_download.h"

namespace zandelle {

namespace {

void LetGoOfStripPictures(_DOCKLET_STATE* lpData) {
    // The strip thread holds this while it draws: a change waits for it.
    std::unique_lock<std::mutex> images = LockInstanceImages(lpData);
    DropStripPictures(lpData);
}

}  // namespace

HMENU BuildContextMenu(_DOCKLET_STATE* lpData) {
    HMENU hMenu = CreatePopupMenu();
    // A running retrieval disables every command except About, which is added without this flag.
    const UINT busy = (lpData->bRetrievingFeed || lpData->bRetrievingStrip) ? MF_DISABLED : 0;
    WCHAR szText[2048];
    AppendMenuW(hMenu, busy, CMD_SETTINGS, u"Zandelle Docklet Settings...");
    AppendMenuW(hMenu, busy, CMD_UPDATE_NOW, u"Update Now");
    {
        // The lists are read under the lock the update worker takes.
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        if (lpData->profiles.Count() > 0) {
            AppendMenuW(hMenu, MF_SEPARATOR, 3, nullptr);
            for (unsigned i = 0; i < lpData->profiles.Count(); ++i) {
                const _PROFILE_DATA* p = lpData->profiles.Item(i);
                // A null profile still gets an item, with an empty title, so later items keep ids
                // that match their positions.
                StringCchPrintfW(szText, 2048, u"%s", p != nullptr ? p->szProfileTitle : u"");
                AppendMenuW(hMenu, busy | (static_cast<int>(i) == lpData->iCurrentProfile ? MF_CHECKED : 0),
                            CMD_FIRST_PROFILE + i, szText);
            }
        }
        if (lpData->strips.Count() > 0) {
            AppendMenuW(hMenu, MF_SEPARATOR, 4, nullptr);
            const unsigned n = std::min<unsigned>(lpData->strips.Count(), MAX_STRIPS);
            for (unsigned i = 0; i < n; ++i) {
                StringCchPrintfW(szText, 2048, u"%s", lpData->strips.Item(i)->szComicTitle.c_str());
                AppendMenuW(hMenu, busy | MF_CHECKED, CMD_FIRST_STRIP + i, szText);
                // The same bitmap serves both check states, so a strip shows the icon in place of
                // a check mark.
                SetMenuItemBitmaps(hMenu, CMD_FIRST_STRIP + i, MF_BYCOMMAND, lpData->hbmpIconMenu,
                                   lpData->hbmpIconMenu);
            }
        }
    }
    AppendMenuW(hMenu, MF_SEPARATOR, 5, nullptr);
    AppendMenuW(hMenu, 0, CMD_ABOUT, u"About Zandelle Docklet");
    return hMenu;
}

void PickStrip(_DOCKLET_STATE* lpData, int k) {
    // The open strip window shows the strip picked.
    if (lpData->hwndStrip != nullptr) {
        ShowStripInWindow(lpData, k);
        return;
    }
    // On failure the pictures and the display stay as they are.
    if (!MakeStripCurrent(lpData, k, nullptr)) return;
    LetGoOfStripPictures(lpData);
    RefreshDockletDisplay(lpData);
}

void SwitchProfile(_DOCKLET_STATE* lpData, int p) {
    if (p == lpData->iCurrentProfile || p < 0 || p >= static_cast<int>(lpData->profiles.Count())) return;
    // SendMessageW returns once the window has handled the close, so that comes before the profile
    // and strip indexes change.
    if (lpData->hwndStrip != nullptr) SendMessageW(lpData->hwndStrip, WM_CLOSE, 0, 0);
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        lpData->iCurrentProfile = p;
        lpData->iCurrentStrip = -1;
    }
    // Called after the block above has released stripsLock, so this function does not hold it
    // while waiting for the image lock.
    LetGoOfStripPictures(lpData);
    _PROFILE_DATA* lpProfile = lpData->profiles.Item(static_cast<unsigned>(p));
    ResolveIconPaths(lpData, lpProfile->szBackgroundImage, lpProfile->szIconMenu);
    SetDockIconImage(lpData, lpProfile->szBackgroundImage);
    RemakeMenuBitmap(lpData, lpProfile->szIconMenu);
    StartUpdate(lpData, UpdateReason::Asked);
}

// Undoes the id offsets: 102 picks strip 2 and 1002 switches to profile 2, both counted from zero.
// A dismissed menu gives 0 and does nothing.
void DispatchMenuCommand(_DOCKLET_STATE* lpData, int iCommand) {
    if (iCommand <= 0) return;
    if (iCommand == static_cast<int>(CMD_SETTINGS)) ShowSettingsSheet(lpData);
    else if (iCommand == static_cast<int>(CMD_UPDATE_NOW)) StartUpdate(lpData, UpdateReason::Asked);
    else if (iCommand == static_cast<int>(CMD_ABOUT)) ShowAboutBox(lpData);
    else if (iCommand >= static_cast<int>(CMD_FIRST_STRIP) && iCommand < static_cast<int>(CMD_FIRST_PROFILE))
        PickStrip(lpData, iCommand - static_cast<int>(CMD_FIRST_STRIP));
    else if (iCommand >= static_cast<int>(CMD_FIRST_PROFILE))
        SwitchProfile(lpData, iCommand - static_cast<int>(CMD_FIRST_PROFILE));
}

BOOL ShowContextMenu(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr) return FALSE;
    HMENU hMenu = BuildContextMenu(lpData);
    POINT pt{};
    GetCursorPos(&pt);
    DockletLockMouseEffect(lpData->hwndDocklet, TRUE);
    // TPM_RETURNCMD hands back the chosen id instead of posting WM_COMMAND. The mouse lock is
    // lifted and the menu destroyed before the command runs, as a command may open a modal box.
    const int iCommand = TrackPopupMenu(hMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, pt.x, pt.y, 0,
                                        lpData->hwndDocklet, nullptr);
    DockletLockMouseEffect(lpData->hwndDocklet, FALSE);
    DestroyMenu(hMenu);
    DispatchMenuCommand(lpData, iCommand);
    return TRUE;
}

}  // namespace zandelle
