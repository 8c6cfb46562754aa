// The settings sheet over a working copy, and what OK applies.
#include "config_ui/settings_sheet.h"

#include <cstring>
#include <memory>

#include "core/entry_guard.h"
#include "core/host_interface.h"
#include "core/profiles.h"
#include "core/update_cycle.h"
#include "platform/dialogs.h"
#include "presentation/docklet_display.h"
#include "presentation/strip_composition.h"
#include "presentation/strip_window.h"

namespace zandelle {

namespace {

template <std::size_t N>
void CopyText(WCHAR (&to)[N], const WCHAR (&from)[N]) {
    lstrcpynW(to, from, static_cast<int>(N));
}

void CopyStyle(_TEXT_STYLE& to, const _TEXT_STYLE& from) {
    CopyText(to.szFontName, from.szFontName);
    to.iFontSize = from.iFontSize;
    to.crFontColor = from.crFontColor;
    to.byFontAlpha = from.byFontAlpha;
    to.crBackgroundColor = from.crBackgroundColor;
    to.byBackgroundAlpha = from.byBackgroundAlpha;
    to.bBackgroundFrame = from.bBackgroundFrame;
    to.bRoundedCorners = from.bRoundedCorners;
}

}  // namespace

void CopyConfigFields(_DOCKLET_STATE* lpTo, const _DOCKLET_STATE* lpFrom) {
    lpTo->hwndDocklet = lpFrom->hwndDocklet;
    lpTo->hInstance = lpFrom->hInstance;
    CopyText(lpTo->szTitle, lpFrom->szTitle);
    lpTo->iDockletData = lpFrom->iDockletData;
    lpTo->iLabelData = lpFrom->iLabelData;
    lpTo->iStripData = lpFrom->iStripData;
    CopyText(lpTo->szRssFeed, lpFrom->szRssFeed);
    CopyText(lpTo->szItemElement, lpFrom->szItemElement);
    CopyText(lpTo->szTitleElement, lpFrom->szTitleElement);
    CopyText(lpTo->szLinkElement, lpFrom->szLinkElement);
    CopyText(lpTo->szDescriptionElement, lpFrom->szDescriptionElement);
    CopyText(lpTo->szRegExImageURL, lpFrom->szRegExImageURL);
    CopyText(lpTo->szRegExImageFileName, lpFrom->szRegExImageFileName);
    CopyStyle(lpTo->dockletStyle, lpFrom->dockletStyle);
    CopyStyle(lpTo->stripStyle, lpFrom->stripStyle);
    CopyText(lpTo->szImagesFolder, lpFrom->szImagesFolder);
    CopyText(lpTo->szSkinFolder, lpFrom->szSkinFolder);
    CopyText(lpTo->szBackgroundImage, lpFrom->szBackgroundImage);
    CopyText(lpTo->szIconMenu, lpFrom->szIconMenu);
    CopyText(lpTo->szLeftTopCorner, lpFrom->szLeftTopCorner);
    CopyText(lpTo->szRightTopCorner, lpFrom->szRightTopCorner);
    CopyText(lpTo->szLeftBottomCorner, lpFrom->szLeftBottomCorner);
    CopyText(lpTo->szRightBottomCorner, lpFrom->szRightBottomCorner);
    CopyText(lpTo->szBottomBorder, lpFrom->szBottomBorder);
    CopyText(lpTo->szTopBorder, lpFrom->szTopBorder);
    CopyText(lpTo->szLeftBorder, lpFrom->szLeftBorder);
    CopyText(lpTo->szRightBorder, lpFrom->szRightBorder);
    CopyText(lpTo->szNotFound, lpFrom->szNotFound);
    lpTo->bAbsoluteDimensions = lpFrom->bAbsoluteDimensions;
    lpTo->bSavePos = lpFrom->bSavePos;
    lpTo->bNotifyNewStrips = lpFrom->bNotifyNewStrips;
    lpTo->iProfiles = lpFrom->iProfiles;
    lpTo->iCurrentProfile = lpFrom->iCurrentProfile;
    lpTo->profiles.Assign(lpFrom->profiles);
}

int ConfigSheetCallback(HWND hwndDlg, UINT uMsg, LPARAM lParam) {
    if (uMsg == PSCB_PRECREATE && lParam != 0) {
        // No help button: the sheet has no help to show. The extended
        // template (0xFFFF in its second word) keeps its style at byte 12.
        auto* bytes = reinterpret_cast<unsigned char*>(lParam);
        WORD wSignature = 0;
        std::memcpy(&wSignature, bytes + 2, sizeof wSignature);
        unsigned char* pStyle = wSignature == 0xFFFF ? bytes + 12 : bytes;
        DWORD dwStyle = 0;
        std::memcpy(&dwStyle, pStyle, sizeof dwStyle);
        dwStyle &= ~DS_CONTEXTHELP;
        std::memcpy(pStyle, &dwStyle, sizeof dwStyle);
    } else if (uMsg == PSCB_INITIALIZED) {
        CentreWindow(hwndDlg, 1);
    }
    return 0;
}

INT_PTR RunConfigSheet(HINSTANCE hInstance, HWND hwndParent, _CONFIG_ACTION* lpAction) {
    struct PageDef {
        int iTemplate;
        LPCWSTR szTitle;
        DLGPROC pfnProc;
    };
    static const PageDef pages[] = {
        {IDD_GENERAL, u"General", GeneralPageProc},
        {IDD_ICONS, u"Icons && Images", IconsPageProc},
        {IDD_DOCKLET_FONT, u"Docklet Font", DockletFontPageProc},
        {IDD_STRIP_FONT, u"Strip Font", StripFontPageProc},
        {IDD_PROFILES, u"RSS Feed Profiles", ProfilesPageProc},
    };
    PROPSHEETPAGEW psp[5] = {};
    for (int i = 0; i < 5; ++i) {
        psp[i].dwSize = sizeof(PROPSHEETPAGEW);
        psp[i].dwFlags = PSP_USETITLE;
        psp[i].hInstance = hInstance;
        psp[i].pszTemplate = MAKEINTRESOURCEW(pages[i].iTemplate);
        psp[i].pfnDlgProc = pages[i].pfnProc;
        psp[i].pszTitle = pages[i].szTitle;
        psp[i].lParam = reinterpret_cast<LPARAM>(lpAction);
    }
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof(PROPSHEETHEADERW);
    psh.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
    psh.hwndParent = hwndParent;
    psh.hInstance = hInstance;
    psh.hIcon = nullptr;
    psh.pszCaption = u"Configure Zandelle Docklet";
    psh.nPages = 5;
    psh.nStartPage = 0;
    psh.ppsp = psp;
    psh.pfnCallback = ConfigSheetCallback;
    return PropertySheetW(&psh);
}

void ApplyConfiguration(_DOCKLET_STATE* lpData, BOOL bMenuIconChanged) {
    const _PROFILE_DATA* lpProfile = lpData->iProfiles != 0 ? CurrentProfile(lpData) : nullptr;
    if (lpProfile != nullptr) {
        SetDockIconImage(lpData, lpProfile->szBackgroundImage);
        RemakeMenuBitmap(lpData, lpProfile->szIconMenu);
    } else {
        SetDockIconImage(lpData, lpData->szBackgroundImage);
        if (bMenuIconChanged) RemakeMenuBitmap(lpData, lpData->szIconMenu);
    }
    {
        // A strip thread of a window closed before the sheet opened may
        // still be drawing with these images: it finishes first.
        std::unique_lock<std::mutex> images = LockInstanceImages(lpData);
        FreeInstanceImages(lpData);
        LoadSkin(lpData);
    }
    RefreshDockletDisplay(lpData);
}

void ShowSettingsSheet(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr) return;
    GuardEntry(u"OnConfigure", [&] {
        if (lpData->hwndStrip != nullptr) SendMessageW(lpData->hwndStrip, WM_CLOSE, 0, 0);
        DialogBoxParamW(lpData->hInstance, MAKEINTRESOURCEW(IDD_PLACEHOLDER), lpData->hwndDocklet,
                        SettingsPlaceholderProc, reinterpret_cast<LPARAM>(lpData));
    });
}

namespace {

// When the sheet ends, the records that neither list keeps any more go:
// after OK those the working copy took out (Delete, Restore); after Cancel
// those it brought in (Add, Restore). The live list's own stay.
void ReleaseLeftoverProfiles(const _DOCKLET_STATE* lpLive, _DOCKLET_STATE* lpCopy) {
    auto kept = [&](const _PROFILE_DATA* p) {
        for (unsigned i = 0; i < lpLive->profiles.Count(); ++i)
            if (lpLive->profiles.Item(i) == p) return true;
        return false;
    };
    AeDynArray<_PROFILE_DATA>& retired = *lpCopy->pRetiredProfiles;
    for (unsigned i = 0; i < lpCopy->profiles.Count(); ++i) retired.Append(lpCopy->profiles.Item(i));
    lpCopy->profiles.Reset();
    for (unsigned i = 0; i < retired.Count(); ++i) {
        _PROFILE_DATA* p = retired.Item(i);
        if (p == nullptr || kept(p)) continue;
        // A record may stand in the list twice (taken out, then counted
        // again): free it once.
        for (unsigned j = i + 1; j < retired.Count(); ++j)
            if (retired.Item(j) == p) retired.Item(j) = nullptr;
        DeleteProfile(p);
    }
    retired.Reset();
}

// What an update reads of the current profile: the record and its part.
struct RETRIEVAL_FIELDS {
    const _PROFILE_DATA* lpRecord = nullptr;
    int iType = 0;
    _RSS_PROFILE_DATA rss{};
    _GOCOMICS_PROFILE_DATA dated{};
};

RETRIEVAL_FIELDS CurrentRetrievalFields(_DOCKLET_STATE* lpData) {
    RETRIEVAL_FIELDS fields;
    const _PROFILE_DATA* p = CurrentProfile(lpData);
    if (p == nullptr) return fields;
    fields.lpRecord = p;
    fields.iType = p->iProfileType;
    if (p->lpProfileData == nullptr) return fields;
    if (p->iProfileType == PROFILE_TYPE_RSS) fields.rss = *static_cast<const _RSS_PROFILE_DATA*>(p->lpProfileData);
    if (p->iProfileType == PROFILE_TYPE_GOCOMICS)
        fields.dated = *static_cast<const _GOCOMICS_PROFILE_DATA*>(p->lpProfileData);
    return fields;
}

// Whether the update would read something else now: another record, or
// any field of the feed or the patterns told apart by its text.
bool RetrievalChanged(const RETRIEVAL_FIELDS& a, const RETRIEVAL_FIELDS& b) {
    if (a.lpRecord != b.lpRecord || a.iType != b.iType) return true;
    auto differ = [](LPCWSTR x, LPCWSTR y) { return lstrcmpW(x, y) != 0; };
    if (a.iType == PROFILE_TYPE_RSS) {
        const _RSS_PROFILE_DATA &x = a.rss, &y = b.rss;
        return differ(x.szRssFeed, y.szRssFeed) || differ(x.szItemElement, y.szItemElement) ||
               differ(x.szTitleElement, y.szTitleElement) || differ(x.szLinkElement, y.szLinkElement) ||
               differ(x.szDescriptionElement, y.szDescriptionElement) ||
               differ(x.szRegExImageURL, y.szRegExImageURL) ||
               differ(x.szRegExImageFileName, y.szRegExImageFileName) || x.iTitleTagNum != y.iTitleTagNum ||
               x.iLinkTagNum != y.iLinkTagNum || x.iDescriptionTagNum != y.iDescriptionTagNum ||
               x.bTitleInAttribute != y.bTitleInAttribute || x.bLinkInAttribute != y.bLinkInAttribute ||
               x.bDescriptionInAttribute != y.bDescriptionInAttribute ||
               differ(x.szTitleAttribute, y.szTitleAttribute) || differ(x.szLinkAttribute, y.szLinkAttribute) ||
               differ(x.szDescriptionAttribute, y.szDescriptionAttribute);
    }
    if (a.iType == PROFILE_TYPE_GOCOMICS) {
        const _GOCOMICS_PROFILE_DATA &x = a.dated, &y = b.dated;
        return differ(x.szURLPattern, y.szURLPattern) || differ(x.szLinkPattern, y.szLinkPattern) ||
               differ(x.szFileNamePattern, y.szFileNamePattern) || x.iDays != y.iDays;
    }
    return false;
}

}  // namespace

INT_PTR SettingsPlaceholderProc(HWND hDlg, UINT uMsg, WPARAM, LPARAM lParam) {
    if (uMsg == WM_DESTROY) {
        RemovePropW(hDlg, u"lpData");
        return FALSE;
    }
    if (uMsg != WM_INITDIALOG) return FALSE;
    SetPropW(hDlg, u"lpData", reinterpret_cast<HANDLE>(lParam));
    auto* lpData = static_cast<_DOCKLET_STATE*>(static_cast<void*>(GetPropW(hDlg, u"lpData")));
    if (lpData == nullptr) return FALSE;
    CentreWindow(hDlg, 1);

    // The working copy owns nothing of the live instance but shares its
    // profile records; it is let go whatever happens below.
    auto* lpAction = new _CONFIG_ACTION{CONFIG_RUNNING, nullptr};
    auto* lpCopy = new _DOCKLET_STATE{};
    lpCopy->iCurrentStrip = -1;
    AeDynArray<_PROFILE_DATA> retired;
    lpCopy->pRetiredProfiles = &retired;
    lpCopy->lpLiveInstance = lpData;
    auto release = [&] {
        ReleaseLeftoverProfiles(lpData, lpCopy);
        delete lpCopy;
        delete lpAction;
    };
    try {
        CopyConfigFields(lpCopy, lpData);
        lpAction->lpDocklet = lpCopy;
        // Kept apart: the editors change the shared records themselves.
        const auto before = std::make_unique<RETRIEVAL_FIELDS>(CurrentRetrievalFields(lpData));
        RunConfigSheet(lpData->hInstance, hDlg, lpAction);
        if (lpAction->iAction == CONFIG_STORED) {
            const BOOL bMenuIconChanged = lstrcmpiW(lpCopy->szIconMenu, lpData->szIconMenu) != 0;
            if (lpCopy->bReloadedFromBackup) {
                // As a restore does on the instance itself: its threads and
                // strips belong to settings that are gone.
                StopInstanceThreads(lpData);
                lpData->bStopRequested = false;
                FreeStrips(lpData);
            }
            {
                // A worker may be drawing the icon from these settings.
                const std::unique_lock<std::mutex> display = LockInstanceDisplay(lpData);
                // The update worker and the strip thread read the profile
                // list and the current profile under this lock.
                std::lock_guard<std::mutex> lock(lpData->stripsLock);
                CopyConfigFields(lpData, lpCopy);
                if (lpCopy->bReloadedFromBackup) lpData->iCurrentStrip = -1;
            }
            if (lpCopy->bReloadedFromBackup) {
                std::unique_lock<std::mutex> images = LockInstanceImages(lpData);
                FreeInstanceImages(lpData);
                images.unlock();
                // As a restore from the menu: nobody is waiting for this one.
                ApplyCurrentProfile(lpData, UpdateReason::Unattended);
            } else {
                ApplyConfiguration(lpData, bMenuIconChanged);
                // The list was made from what the profile said before: the
                // user waits for the new one. An update still under way
                // reads the old settings, so it gives way.
                if (RetrievalChanged(*before, CurrentRetrievalFields(lpData))) {
                    if (UpdateRunning(lpData)) {
                        StopInstanceThreads(lpData);
                        lpData->bStopRequested = false;
                    }
                    StartUpdate(lpData, UpdateReason::Asked);
                }
            }
        }
    } catch (...) {
        release();
        EndDialog(hDlg, 0);
        throw;
    }
    release();
    EndDialog(hDlg, 0);
    return FALSE;
}

}  // namespace zandelle
