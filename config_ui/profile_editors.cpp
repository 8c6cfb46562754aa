// The RSS feed profile editor and the GoComics profile editor.
#include "config_ui/profile_editors.h"

#include <climits>

#include "presentation/strip_window.h"

namespace zandelle {

namespace {

constexpr const char16_t* kActionProp = u"lpProfileAction";

// Controls both editors share.
constexpr int kTitle = 1011;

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
        GetDlgItemTextW(hDlg, kTitle, lpProfile->szProfileTitle, 500);
        if (iType == PROFILE_TYPE_RSS) StoreRss(hDlg, static_cast<_RSS_PROFILE_DATA*>(lpProfile->lpProfileData));
        else StoreGoComics(hDlg, static_cast<_GOCOMICS_PROFILE_DATA*>(lpProfile->lpProfileData));
        StoreIconFields(hDlg, IconFieldsOf(lpProfile));
        lpAction->iAction = PROFILE_ACCEPTED;
        EndDialog(hDlg, 0);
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
