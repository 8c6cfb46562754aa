// The "RSS Feed Profiles" page: the working copy's profile list, its
// editors, Delete, Back Up and Restore, and under the list how the selected
// profile's updates went. Every change is made on the working copy at once;
// leaving the page stores nothing.
#include "config_ui/profile_editors.h"
#include "config_ui/settings_sheet.h"
#include "core/profile_health.h"
#include "core/profiles.h"
#include "core/settings_store.h"

namespace zandelle {

namespace {

constexpr int kList = 1010, kHealth = 1202;
constexpr int kAddRss = 1015, kAddGoComics = 1021, kEdit = 1017, kDelete = 1019, kBackUp = 1023, kRestore = 1026;

// The instance whose lock guards the profile records: a working copy's
// records are the live instance's.
_DOCKLET_STATE* RecordOwner(_DOCKLET_STATE* lpDocklet) {
    // A docklet without a live instance behind it is guarded by its own lock.
    return lpDocklet->lpLiveInstance != nullptr ? lpDocklet->lpLiveInstance : lpDocklet;
}

void FillProfileList(_DOCKLET_STATE* lpDocklet, HWND hwndList, int iSelect) {
    SendMessageW(hwndList, LB_RESETCONTENT, 0, 0);
    // A negative count is raised to 0 before the cast, which would turn -1 into a huge number. The
    // smaller of the two counts then keeps Item(i) inside the list: iProfiles 5 with 3 records
    // shows 3 rows.
    const unsigned n = std::min<unsigned>(static_cast<unsigned>(std::max(lpDocklet->iProfiles, 0)),
                                          lpDocklet->profiles.Count());
    // Index -1 puts each title at the end without sorting, so row i stays profile i. Edit, Delete
    // and the health text use the row as an index and depend on this.
    for (unsigned i = 0; i < n; ++i)
        SendMessageW(hwndList, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(lpDocklet->profiles.Item(i)->szProfileTitle));
    // An iSelect of -1 clears the selection. The list box sends no LBN_SELCHANGE for a selection
    // set by message, which is why ShowProfiles updates the health text itself.
    SendMessageW(hwndList, LB_SETCURSEL, static_cast<WPARAM>(iSelect), 0);
}

// The selected row, which is also the index into profiles, or -1. Callers still compare it with
// Count() before they use Item().
int Selection(HWND hwndPage) {
    const LRESULT iSel = SendDlgItemMessageW(hwndPage, kList, LB_GETCURSEL, 0, 0);
    return iSel == LB_ERR ? -1 : static_cast<int>(iSel);
}

// The selected profile's health, or nothing without a selection. The
// working copy shares its records with the live instance, which keeps the
// health.
void ShowSelectedHealth(HWND hwndPage, _DOCKLET_STATE* lpDocklet) {
    const int iSel = Selection(hwndPage);
    std::u16string szText;
    if (iSel >= 0 && iSel < static_cast<int>(lpDocklet->profiles.Count()))
        szText = ProfileHealthText(lpDocklet, *lpDocklet->profiles.Item(static_cast<unsigned>(iSel)));
    // Without a selection the text is empty, which clears what an earlier selection left there.
    SetDlgItemTextW(hwndPage, kHealth, szText.c_str());
}

// Refills the list and shows the health of what it now selects.
void ShowProfiles(HWND hwndPage, _DOCKLET_STATE* lpDocklet, int iSelect) {
    FillProfileList(lpDocklet, GetDlgItem(hwndPage, kList), iSelect);
    ShowSelectedHealth(hwndPage, lpDocklet);
}

// Runs the editor modally, so lpAction may live on the caller's stack. The outcome is read from
// iAction, not from the return value. The template and the procedure are both picked by iType and
// have to match, as the procedure casts lpProfileData by that type.
INT_PTR RunEditor(HWND hwndPage, _DOCKLET_STATE* lpDocklet, _PROFILE_ACTION* lpAction, int iType) {
    const int iTemplate = iType == PROFILE_TYPE_RSS ? IDD_RSS_PROFILE : IDD_GOCOMICS_PROFILE;
    const DLGPROC pfnProc = iType == PROFILE_TYPE_RSS ? RssProfileEditorProc : GoComicsProfileEditorProc;
    return DialogBoxParamW(lpDocklet->hInstance, MAKEINTRESOURCEW(iTemplate), hwndPage, pfnProc,
                           reinterpret_cast<LPARAM>(lpAction));
}

_PROFILE_ACTION ActionFor(_DOCKLET_STATE* lpDocklet, int iAction, _PROFILE_DATA* lpProfile) {
    _PROFILE_ACTION action{};
    action.hwndDocklet = lpDocklet->hwndDocklet;
    action.iAction = iAction;
    // Cuts a longer name to fit and still terminates it.
    lstrcpynW(action.szImagesFolder, lpDocklet->szImagesFolder, PATH_BUFFER);
    action.lpProfile = lpProfile;
    return action;
}

// Builds a complete record the editor can show at once. The caller owns it until it is appended to
// a list.
_PROFILE_DATA* NewProfile(_DOCKLET_STATE* lpDocklet, int iType) {
    auto* lpProfile = new _PROFILE_DATA{};
    lpProfile->iProfileType = iType;
    lpProfile->hInstance = lpDocklet->hInstance;
    StringCchCopyW(lpProfile->szProfileTitle, 500,
                   iType == PROFILE_TYPE_RSS ? u"New RSS Feed Profile" : u"New GoComics Profile");
    StringCchCopyW(lpProfile->szBackgroundImage, PATH_BUFFER, DEFAULT_BACKGROUND_IMAGE);
    // Works on the field in place, so the default name has to be copied in first.
    ResolveImagePath(lpProfile->szBackgroundImage, PATH_BUFFER, DEFAULT_BACKGROUND_IMAGE, lpDocklet->szImagesFolder,
                     lpDocklet->hwndDocklet);
    StringCchCopyW(lpProfile->szIconMenu, PATH_BUFFER, DEFAULT_ICON_MENU);
    ResolveImagePath(lpProfile->szIconMenu, PATH_BUFFER, DEFAULT_ICON_MENU, lpDocklet->szImagesFolder,
                     lpDocklet->hwndDocklet);
    // The data allocated here has to agree with iProfileType: the editors, ScratchCopy and
    // CopyBack choose their cast by it alone.
    if (iType == PROFILE_TYPE_RSS) {
        // Value-initialised, so the feed address and the attribute names start empty and the
        // in-attribute flags off; only the other defaults are filled in.
        auto* lpRss = new _RSS_PROFILE_DATA{};
        StringCchCopyW(lpRss->szItemElement, 101, u"item");
        StringCchCopyW(lpRss->szTitleElement, 101, u"title");
        StringCchCopyW(lpRss->szLinkElement, 101, u"link");
        StringCchCopyW(lpRss->szDescriptionElement, 101, u"description");
        StringCchCopyW(lpRss->szRegExImageURL, 501, DEFAULT_REGEX_IMAGE_URL);
        StringCchCopyW(lpRss->szRegExImageFileName, 501, DEFAULT_REGEX_IMAGE_FILE_NAME);
        // The editor's up-down controls run from 1 to 99, so this is their lowest value.
        lpRss->iTitleTagNum = lpRss->iLinkTagNum = lpRss->iDescriptionTagNum = 1;
        lpProfile->lpProfileData = lpRss;
    } else {
        auto* lpDated = new _GOCOMICS_PROFILE_DATA{};
        StringCchCopyW(lpDated->szURLPattern, 2049, DEFAULT_URL_PATTERN);
        StringCchCopyW(lpDated->szLinkPattern, 2049, DEFAULT_LINK_PATTERN);
        StringCchCopyW(lpDated->szFileNamePattern, 261, DEFAULT_FILE_NAME_PATTERN);
        lpDated->iDays = 15;
        lpProfile->lpProfileData = lpDated;
    }
    return lpProfile;
}

// A scratch record with every value of the profile, for the editor to
// change without touching the original before OK.
_PROFILE_DATA* ScratchCopy(const _PROFILE_DATA* lpFrom) {
    auto* lpScratch = new _PROFILE_DATA{};
    lpScratch->iProfileType = lpFrom->iProfileType;
    lpScratch->hInstance = lpFrom->hInstance;
    lstrcpynW(lpScratch->szProfileTitle, lpFrom->szProfileTitle, 500);
    lstrcpynW(lpScratch->szBackgroundImage, lpFrom->szBackgroundImage, PATH_BUFFER);
    lstrcpynW(lpScratch->szIconMenu, lpFrom->szIconMenu, PATH_BUFFER);
    // The type's own part is copied too. With a shared pointer the editor would write into the
    // original's data as soon as it stored its fields. Any type but RSS is taken for GoComics
    // here, so EditProfile lets only these two through.
    if (lpFrom->iProfileType == PROFILE_TYPE_RSS)
        lpScratch->lpProfileData = new _RSS_PROFILE_DATA(*static_cast<const _RSS_PROFILE_DATA*>(lpFrom->lpProfileData));
    else
        lpScratch->lpProfileData =
            new _GOCOMICS_PROFILE_DATA(*static_cast<const _GOCOMICS_PROFILE_DATA*>(lpFrom->lpProfileData));
    return lpScratch;
}

// Copies the values into the existing record and its existing data, so every pointer to them stays
// valid, the live list's included. The type is left alone, since both sides already have the same
// one. The caller holds the lock.
void CopyBack(_PROFILE_DATA* lpTo, const _PROFILE_DATA* lpFrom) {
    lstrcpynW(lpTo->szProfileTitle, lpFrom->szProfileTitle, 500);
    if (lpTo->iProfileType == PROFILE_TYPE_RSS)
        *static_cast<_RSS_PROFILE_DATA*>(lpTo->lpProfileData) =
            *static_cast<const _RSS_PROFILE_DATA*>(lpFrom->lpProfileData);
    else
        *static_cast<_GOCOMICS_PROFILE_DATA*>(lpTo->lpProfileData) =
            *static_cast<const _GOCOMICS_PROFILE_DATA*>(lpFrom->lpProfileData);
    lstrcpynW(lpTo->szBackgroundImage, lpFrom->szBackgroundImage, PATH_BUFFER);
    lstrcpynW(lpTo->szIconMenu, lpFrom->szIconMenu, PATH_BUFFER);
}

void AddProfile(HWND hwndPage, _DOCKLET_STATE* lpDocklet, int iType) {
    _PROFILE_DATA* lpProfile = NewProfile(lpDocklet, iType);
    _PROFILE_ACTION action = ActionFor(lpDocklet, PROFILE_ADD, lpProfile);
    RunEditor(hwndPage, lpDocklet, &action, iType);
    // If the dialog could not be opened, iAction is still PROFILE_ADD and the new record is
    // dropped just as on Cancel.
    if (action.iAction != PROFILE_ACCEPTED) {
        DeleteProfile(lpProfile);
        return;
    }
    // Until Append succeeds no list owns the record, so a failure has to free it before the
    // exception goes on.
    try {
        lpDocklet->profiles.Append(lpProfile);
    } catch (...) {
        DeleteProfile(lpProfile);
        throw;
    }
    // Set before the list is refilled, because FillProfileList shows no more rows than iProfiles.
    // The new profile is last: with two profiles before, the count becomes 3 and row 2 is
    // selected.
    lpDocklet->iProfiles = static_cast<int>(lpDocklet->profiles.Count());
    ShowProfiles(hwndPage, lpDocklet, lpDocklet->iProfiles - 1);
    // The first profile added to an empty list becomes the current one; later additions leave the
    // choice alone.
    if (lpDocklet->iProfiles == 1 && lpDocklet->iCurrentProfile == -1) lpDocklet->iCurrentProfile = 0;
}

void EditProfile(HWND hwndPage, _DOCKLET_STATE* lpDocklet) {
    const int iSel = Selection(hwndPage);
    if (iSel < 0 || iSel >= static_cast<int>(lpDocklet->profiles.Count())) return;
    _PROFILE_DATA* lpProfile = lpDocklet->profiles.Item(static_cast<unsigned>(iSel));
    const int iType = lpProfile->iProfileType;
    // ScratchCopy would read the data of an unknown type as GoComics data.
    if (iType != PROFILE_TYPE_RSS && iType != PROFILE_TYPE_GOCOMICS) return;
    _PROFILE_DATA* lpScratch = ScratchCopy(lpProfile);
    _PROFILE_ACTION action = ActionFor(lpDocklet, PROFILE_EDIT, lpScratch);
    RunEditor(hwndPage, lpDocklet, &action, iType);
    if (action.iAction == PROFILE_ACCEPTED) {
        // The record is the live instance's too; its update worker copies
        // the current profile under this lock as it starts.
        std::lock_guard<std::mutex> lock(RecordOwner(lpDocklet)->stripsLock);
        // The lock covers the copying alone. The editor has closed by now, so the worker does not
        // wait while the user types.
        CopyBack(lpProfile, lpScratch);
    }
    // Freed after OK and Cancel alike; CopyBack took values, so the profile keeps no pointer into
    // it.
    DeleteProfile(lpScratch);
    // The title may have changed, so the rows are filled again and the same one is selected.
    ShowProfiles(hwndPage, lpDocklet, iSel);
}

void DeleteSelectedProfile(HWND hwndPage, _DOCKLET_STATE* lpDocklet) {
    const int iSel = Selection(hwndPage);
    if (iSel < 0 || iSel >= static_cast<int>(lpDocklet->profiles.Count())) return;
    // No is the default button, so a stray Enter deletes nothing.
    if (MessageBoxW(hwndPage, u"Do you really want to delete this profile?", u"Delete Profile",
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // The pointer is fetched before RemoveAt, which shifts the later entries. The record also
    // joins the retired list before it leaves this one, so it is held by a list throughout.
    _PROFILE_DATA* lpProfile = lpDocklet->profiles.Item(static_cast<unsigned>(iSel));
    // Kept until the sheet ends: the live list still holds the record.
    if (lpDocklet->pRetiredProfiles != nullptr) lpDocklet->pRetiredProfiles->Append(lpProfile);
    lpDocklet->profiles.RemoveAt(static_cast<unsigned>(iSel));
    if (lpDocklet->pRetiredProfiles == nullptr) DeleteProfile(lpProfile);
    lpDocklet->iProfiles = static_cast<int>(lpDocklet->profiles.Count());
    // With five profiles and current profile 3, deleting 1 makes it 2, deleting 3 falls back to 0,
    // and deleting 4 leaves 3. An empty list has -1, which AddProfile looks for.
    if (lpDocklet->iProfiles == 0) lpDocklet->iCurrentProfile = -1;
    else if (iSel == lpDocklet->iCurrentProfile) lpDocklet->iCurrentProfile = 0;
    // The entries behind the deleted one moved up; the current profile
    // stays the same profile.
    else if (iSel < lpDocklet->iCurrentProfile) --lpDocklet->iCurrentProfile;
    // Nothing is selected afterwards, so a second click on Delete does not take the next profile.
    ShowProfiles(hwndPage, lpDocklet, -1);
}

void RestoreFromBackup(HWND hwndPage, _DOCKLET_STATE* lpDocklet) {
    if (MessageBoxW(hwndPage,
                    u"Restoring profiles overwrites all currently configured profiles, this action can not be "
                    u"undone.\r\n Are you sure?",
                    u"Restore Profiles", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    RestoreProfiles(lpDocklet, hwndPage, BACKUP_FILE_NAME);
    // The current profile is read after the restore, as the list and its indexes may be different
    // now.
    ShowProfiles(hwndPage, lpDocklet, lpDocklet->iCurrentProfile);
}

void LoadProfilesPage(HWND hwndPage, _DOCKLET_STATE* lpDocklet) {
    // No row is selected at first, not even the current profile's, so Edit and Delete do nothing
    // until the user picks one.
    ShowProfiles(hwndPage, lpDocklet, -1);
}

void ProfilesCommand(HWND hwndPage, _DOCKLET_STATE* lpDocklet, WORD wId, WORD wCode) {
    // A double click on a profile is the shortcut for Edit.
    if (wId == kList && wCode == LBN_DBLCLK) {
        EditProfile(hwndPage, lpDocklet);
        return;
    }
    if (wId == kList && wCode == LBN_SELCHANGE) {
        ShowSelectedHealth(hwndPage, lpDocklet);
        return;
    }
    // The list box's notifications have to be handled above this line, as their codes differ from
    // BN_CLICKED and would be dropped here.
    if (wCode != BN_CLICKED) return;
    switch (wId) {
    case kAddRss: AddProfile(hwndPage, lpDocklet, PROFILE_TYPE_RSS); break;
    case kAddGoComics: AddProfile(hwndPage, lpDocklet, PROFILE_TYPE_GOCOMICS); break;
    case kEdit: EditProfile(hwndPage, lpDocklet); break;
    case kDelete: DeleteSelectedProfile(hwndPage, lpDocklet); break;
    case kBackUp: BackUpProfiles(lpDocklet, hwndPage, BACKUP_FILE_NAME); break;
    case kRestore: RestoreFromBackup(hwndPage, lpDocklet); break;
    default: break;
    }
}

}  // namespace

INT_PTR ProfilesPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // One constant table serves every window of this page. That works because the page keeps no
    // state of its own: the selection is asked from the list box each time, and the rest is in the
    // working copy.
    static const CONFIG_PAGE page{LoadProfilesPage, nullptr, ProfilesCommand, false};
    return HandleConfigPage(page, hwnd, uMsg, wParam, lParam);
}

}  // namespace zandelle
