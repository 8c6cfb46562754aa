// The RSS feed profile editor and the GoComics profile editor.
#include "config_ui/profile_editors.h"

#include <climits>
#include <memory>
#include <new>

#include "presentation/strip_window.h"
#include "retrieval/profile_check.h"

namespace zandelle {

namespace {

constexpr const char16_t* kActionProp = u"lpProfileAction";
// The check a click on the test button runs, while it runs.
constexpr const char16_t* kCheckProp = u"lpProfileCheck";

// Controls both editors share.
constexpr int kTitle = 1011;
constexpr int kTest = 1200;

constexpr const char16_t* kTestCaption = u"Feed Test";

// One tag of the RSS editor: element name, tag number with its up-down, the
// in-attribute check box and the attribute name it enables.
struct TAG_CONTROLS {
    int iElement, iNumber, iUpDown, iInAttribute, iAttribute;
};
constexpr TAG_CONTROLS kTitleTag{1056, 1025, 1029, 1092, 1094};
constexpr TAG_CONTROLS kLinkTag{1007, 1036, 1038, 1095, 1097};
constexpr TAG_CONTROLS kDescriptionTag{1008, 1041, 1043, 1099, 1101};

_PROFILE_ACTION* ActionOf(HWND hDlg) {
    return static_cast<_PROFILE_ACTION*>(static_cast<void*>(GetPropW(hDlg, kActionProp)));
}

void SetNumber(HWND hDlg, int iControl, int iValue) {
    WCHAR szNumber[32];
    StringCchPrintfW(szNumber, 32, u"%d", iValue);
    SetDlgItemTextW(hDlg, iControl, szNumber);
}

// At most 19 characters; leading digits count and an empty box is 0. No
// range check: what the user typed is what the profile gets.
int GetNumber(HWND hDlg, int iControl) {
    WCHAR szNumber[20];
    GetDlgItemTextW(hDlg, iControl, szNumber, 20);
    const WCHAR* p = szNumber;
    while (*p == u' ' || *p == u'\t') ++p;
    bool bNegative = false;
    if (*p == u'-' || *p == u'+') bNegative = *p++ == u'-';
    long long iValue = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        iValue = iValue * 10 + (*p - u'0');
        if (iValue > INT_MAX) {
            iValue = INT_MAX;
            break;
        }
    }
    return static_cast<int>(bNegative ? -iValue : iValue);
}

bool IsChecked(HWND hDlg, int iControl) {
    return SendDlgItemMessageW(hDlg, iControl, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void LoadTag(HWND hDlg, const TAG_CONTROLS& tag, LPCWSTR szElement, int iNumber, BOOL bInAttribute,
             LPCWSTR szAttribute) {
    SetDlgItemTextW(hDlg, tag.iElement, szElement);
    SetNumber(hDlg, tag.iNumber, iNumber);
    SendDlgItemMessageW(hDlg, tag.iUpDown, UDM_SETRANGE, 0, MAKELPARAM(99, 1));
    SendDlgItemMessageW(hDlg, tag.iInAttribute, BM_SETCHECK, bInAttribute == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(GetDlgItem(hDlg, tag.iAttribute), bInAttribute == 1 ? TRUE : FALSE);
    SetDlgItemTextW(hDlg, tag.iAttribute, szAttribute);
}

void StoreTag(HWND hDlg, const TAG_CONTROLS& tag, WCHAR (&szElement)[101], int& iNumber, BOOL& bInAttribute,
              WCHAR (&szAttribute)[101]) {
    GetDlgItemTextW(hDlg, tag.iElement, szElement, 101);
    iNumber = GetNumber(hDlg, tag.iNumber);
    bInAttribute = IsChecked(hDlg, tag.iInAttribute) ? 1 : 0;
    GetDlgItemTextW(hDlg, tag.iAttribute, szAttribute, 101);
}


void LoadRss(HWND hDlg, const _RSS_PROFILE_DATA* lpRss) {
    SetDlgItemTextW(hDlg, 1005, lpRss->szRssFeed);
    SetDlgItemTextW(hDlg, 1058, lpRss->szItemElement);
    SetDlgItemTextW(hDlg, 1013, lpRss->szRegExImageURL);
    SetDlgItemTextW(hDlg, 1016, lpRss->szRegExImageFileName);
    LoadTag(hDlg, kTitleTag, lpRss->szTitleElement, lpRss->iTitleTagNum, lpRss->bTitleInAttribute,
            lpRss->szTitleAttribute);
    LoadTag(hDlg, kLinkTag, lpRss->szLinkElement, lpRss->iLinkTagNum, lpRss->bLinkInAttribute,
            lpRss->szLinkAttribute);
    LoadTag(hDlg, kDescriptionTag, lpRss->szDescriptionElement, lpRss->iDescriptionTagNum,
            lpRss->bDescriptionInAttribute, lpRss->szDescriptionAttribute);
}

void StoreRss(HWND hDlg, _RSS_PROFILE_DATA* lpRss) {
    GetDlgItemTextW(hDlg, 1005, lpRss->szRssFeed, 2049);
    GetDlgItemTextW(hDlg, 1058, lpRss->szItemElement, 101);
    GetDlgItemTextW(hDlg, 1013, lpRss->szRegExImageURL, 501);
    GetDlgItemTextW(hDlg, 1016, lpRss->szRegExImageFileName, 501);
    StoreTag(hDlg, kTitleTag, lpRss->szTitleElement, lpRss->iTitleTagNum, lpRss->bTitleInAttribute,
             lpRss->szTitleAttribute);
    StoreTag(hDlg, kLinkTag, lpRss->szLinkElement, lpRss->iLinkTagNum, lpRss->bLinkInAttribute,
             lpRss->szLinkAttribute);
    StoreTag(hDlg, kDescriptionTag, lpRss->szDescriptionElement, lpRss->iDescriptionTagNum,
             lpRss->bDescriptionInAttribute, lpRss->szDescriptionAttribute);
}

void LoadGoComics(HWND hDlg, const _GOCOMICS_PROFILE_DATA* lpDated) {
    SetDlgItemTextW(hDlg, 1096, lpDated->szURLPattern);
    SetDlgItemTextW(hDlg, 1102, lpDated->szLinkPattern);
    SetDlgItemTextW(hDlg, 1103, lpDated->szFileNamePattern);
    SetNumber(hDlg, 1098, lpDated->iDays);
    SendDlgItemMessageW(hDlg, 1100, UDM_SETRANGE, 0, MAKELPARAM(30, 1));
}

void StoreGoComics(HWND hDlg, _GOCOMICS_PROFILE_DATA* lpDated) {
    GetDlgItemTextW(hDlg, 1096, lpDated->szURLPattern, 2049);
    GetDlgItemTextW(hDlg, 1102, lpDated->szLinkPattern, 2049);
    GetDlgItemTextW(hDlg, 1103, lpDated->szFileNamePattern, 261);
    lpDated->iDays = GetNumber(hDlg, 1098);
}

// Reads every field of the editor into the profile, as OK keeps them: the
// title, the type's own part (lpProfileData of that type) and both icons.
void StoreEditorFields(HWND hDlg, int iType, _PROFILE_DATA* lpProfile) {
    GetDlgItemTextW(hDlg, kTitle, lpProfile->szProfileTitle, 500);
    if (iType == PROFILE_TYPE_RSS) StoreRss(hDlg, static_cast<_RSS_PROFILE_DATA*>(lpProfile->lpProfileData));
    else StoreGoComics(hDlg, static_cast<_GOCOMICS_PROFILE_DATA*>(lpProfile->lpProfileData));
    StoreIconFields(hDlg, IconFieldsOf(lpProfile));
}

// The profile as the editor shows it now, for a test: the edited profile
// with every field read as OK would read it, in a copy of its own.
struct SCRATCH_PROFILE {
    _PROFILE_DATA profile{};
    _RSS_PROFILE_DATA rss{};
    _GOCOMICS_PROFILE_DATA dated{};
};

_PROFILE_CHECK* RunningCheck(HWND hDlg) {
    return static_cast<_PROFILE_CHECK*>(static_cast<void*>(GetPropW(hDlg, kCheckProp)));
}

void TestFailed(HWND hDlg, LPCWSTR szText) { MessageBoxW(hDlg, szText, kTestCaption, MB_OK | MB_ICONERROR); }

// A click on the test button: runs the check of what the fields hold now
// on a worker and waits for it with the editor in use. Meanwhile the
// editor repaints, moves and takes typing; Cancel, Escape and the close box
// stop the check, and its other buttons do nothing (EditorProc). Returns
// once the result's box has been answered.
void TestProfile(HWND hDlg, int iType, const _PROFILE_DATA* lpProfile) {
    if (RunningCheck(hDlg) != nullptr) return;
    std::unique_ptr<SCRATCH_PROFILE> scratch(new (std::nothrow) SCRATCH_PROFILE);
    if (!scratch) {
        TestFailed(hDlg, u"The test could not start: memory ran out. Close other programs and try again.");
        return;
    }
    scratch->profile = *lpProfile;
    scratch->profile.iProfileType = iType;
    // Fields no editor shows keep the profile's values.
    if (iType == PROFILE_TYPE_RSS) {
        if (lpProfile->lpProfileData != nullptr)
            scratch->rss = *static_cast<const _RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
        scratch->profile.lpProfileData = &scratch->rss;
    } else {
        if (lpProfile->lpProfileData != nullptr)
            scratch->dated = *static_cast<const _GOCOMICS_PROFILE_DATA*>(lpProfile->lpProfileData);
        scratch->profile.lpProfileData = &scratch->dated;
    }
    StoreEditorFields(hDlg, iType, &scratch->profile);

    _PROFILE_CHECK* lpCheck = NewProfileCheck(&scratch->profile);
    if (lpCheck == nullptr) {
        TestFailed(hDlg, u"The test could not start: memory ran out. Close other programs and try again.");
        return;
    }
    HANDLE hThread = CreateThread(nullptr, 0, ProfileCheckProc, lpCheck, 0, nullptr);
    if (hThread == nullptr) {
        DeleteProfileCheck(lpCheck);
        TestFailed(hDlg, u"The test could not start: no thread could be started for it. Close other programs and "
                         u"try again.");
        return;
    }
    SetPropW(hDlg, kCheckProp, static_cast<HANDLE>(static_cast<void*>(lpCheck)));
    WCHAR szCaption[64];
    GetDlgItemTextW(hDlg, kTest, szCaption, 64);
    SetDlgItemTextW(hDlg, kTest, u"Testing...");

    const DWORD dwWait = WaitForThreadResponsive(hThread);
    if (dwWait != WAIT_OBJECT_0) {
        // The program is quitting: no box, only the worker's end.
        StopProfileCheck(lpCheck);
        PumpingWaitForThread(hThread, INFINITE);
    }
    CloseHandle(hThread);
    RemovePropW(hDlg, kCheckProp);
    SetDlgItemTextW(hDlg, kTest, szCaption);
    if (dwWait == WAIT_OBJECT_0) {
        const std::u16string szResult = ProfileCheckResult(lpCheck);
        MessageBoxW(hDlg, szResult.c_str(), kTestCaption, MB_OK);
    }
    DeleteProfileCheck(lpCheck);
}

// What both editors do; the type-specific parts come in as callbacks.
INT_PTR EditorProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, int iType) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        CentreWindow(hDlg, 0);
        SetPropW(hDlg, kActionProp, reinterpret_cast<HANDLE>(lParam));
        _PROFILE_ACTION* lpAction = ActionOf(hDlg);
        if (lpAction == nullptr || lpAction->lpProfile == nullptr) return TRUE;
        _PROFILE_DATA* lpProfile = lpAction->lpProfile;
        SetDlgItemTextW(hDlg, kTitle, lpProfile->szProfileTitle);
        ShowIconFields(hDlg, IconFieldsOf(lpProfile));
        if (iType == PROFILE_TYPE_RSS) LoadRss(hDlg, static_cast<const _RSS_PROFILE_DATA*>(lpProfile->lpProfileData));
        else LoadGoComics(hDlg, static_cast<const _GOCOMICS_PROFILE_DATA*>(lpProfile->lpProfileData));
        return TRUE;
    }
    case WM_DESTROY:
        ReleaseIconPreviews(hDlg);
        RemovePropW(hDlg, kActionProp);
        return FALSE;
    case WM_COMMAND:
        break;
    default:
        return FALSE;
    }

    _PROFILE_ACTION* lpAction = ActionOf(hDlg);
    const WORD wId = LOWORD(wParam);
    if (_PROFILE_CHECK* lpCheck = RunningCheck(hDlg)) {
        // A test runs, and its click has not returned: the editor neither
        // ends nor opens anything under it. Cancel (Escape, the close box)
        // stops the test; the check boxes still enable their fields.
        if (wId == IDCANCEL) {
            StopProfileCheck(lpCheck);
            return TRUE;
        }
        const bool bAttributeCheck =
            iType == PROFILE_TYPE_RSS &&
            (wId == kTitleTag.iInAttribute || wId == kLinkTag.iInAttribute || wId == kDescriptionTag.iInAttribute);
        if (HIWORD(wParam) == BN_CLICKED && !bAttributeCheck) return TRUE;
    }
    if (wId == IDCANCEL) {
        if (lpAction != nullptr) lpAction->iAction = PROFILE_CANCELLED;
        EndDialog(hDlg, 0);
        return TRUE;
    }
    if (lpAction == nullptr || lpAction->lpProfile == nullptr) return FALSE;
    _PROFILE_DATA* lpProfile = lpAction->lpProfile;
    if (IconFieldCommand(hDlg, wId, HIWORD(wParam), lpAction->hwndDocklet, lpAction->szImagesFolder,
                         IconFieldsOf(lpProfile)))
        return FALSE;
    switch (wId) {
    case IDOK:
        StoreEditorFields(hDlg, iType, lpProfile);
        lpAction->iAction = PROFILE_ACCEPTED;
        EndDialog(hDlg, 0);
        return TRUE;
    case kTest:
        if (HIWORD(wParam) == BN_CLICKED) TestProfile(hDlg, iType, lpProfile);
        return TRUE;
    default:
        break;
    }
    if (iType == PROFILE_TYPE_RSS && HIWORD(wParam) == BN_CLICKED) {
        for (const TAG_CONTROLS* tag : {&kTitleTag, &kLinkTag, &kDescriptionTag})
            if (wId == tag->iInAttribute)
                EnableWindow(GetDlgItem(hDlg, tag->iAttribute), IsChecked(hDlg, wId) ? TRUE : FALSE);
    }
    return FALSE;
}

}  // namespace

INT_PTR RssProfileEditorProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return EditorProc(hDlg, uMsg, wParam, lParam, PROFILE_TYPE_RSS);
}

INT_PTR GoComicsProfileEditorProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return EditorProc(hDlg, uMsg, wParam, lParam, PROFILE_TYPE_GOCOMICS);
}

}  // namespace zandelle
