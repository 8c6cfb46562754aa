// The "Icons & Images" page: the background and menu icons, the frame skin
// folder with a preview of each of its eight images, and the
// "Absolute dimensions" flag.
#include "config_ui/profile_editors.h"
#include "config_ui/settings_sheet.h"
#include "core/host_interface.h"
#include "core/settings_store.h"
#include "presentation/strip_composition.h"

namespace zandelle {

namespace {

constexpr int kSkinFolders = 1084, kSkinElements = 1082, kElementPicture = 1030, kElementEdit = 1009;
constexpr int kAbsoluteDimensions = 1079;
constexpr int kElementSize = 35;

// The frame images in the order of the drop-down list, which is also the
// order SkinElementFileName numbers them.
struct FRAME_IMAGE {
    LPCWSTR szName;
    WCHAR (_DOCKLET_STATE::*szPath)[PATH_BUFFER];
};
const FRAME_IMAGE kFrameImages[8] = {
    {u"Left-top corner", &_DOCKLET_STATE::szLeftTopCorner},
    {u"Right-top corner", &_DOCKLET_STATE::szRightTopCorner},
    {u"Left-bottom corner", &_DOCKLET_STATE::szLeftBottomCorner},
    {u"Right-bottom corner", &_DOCKLET_STATE::szRightBottomCorner},
    {u"Top border", &_DOCKLET_STATE::szTopBorder},
    {u"Bottom border", &_DOCKLET_STATE::szBottomBorder},
    {u"Left border", &_DOCKLET_STATE::szLeftBorder},
    {u"Right border", &_DOCKLET_STATE::szRightBorder},
};

// What the page remembers between messages. It hangs on the page's own
// window, so two open sheets never share a chosen frame image.
struct _ICONS_PAGE {
    int iChosenElement;
};
constexpr const char16_t* kStateProp = u"lpIconsPage";

_ICONS_PAGE* PageState(HWND hwnd) { return static_cast<_ICONS_PAGE*>(static_cast<void*>(GetPropW(hwnd, kStateProp))); }

void ShowChosenElement(HWND hwnd, _DOCKLET_STATE* lpDocklet, _ICONS_PAGE* lpState) {
    if (lpState == nullptr || lpState->iChosenElement < 0 || lpState->iChosenElement >= 8) return;
    const WCHAR* szPath = lpDocklet->*kFrameImages[lpState->iChosenElement].szPath;
    PreviewIcon(hwnd, kElementPicture, szPath, kElementSize);
    SetDlgItemTextW(hwnd, kElementEdit, szPath);
}

void FillSkinElements(HWND hwnd) {
    SendDlgItemMessageW(hwnd, kSkinElements, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 8; ++i)
        SendDlgItemMessageW(hwnd, kSkinElements, CB_INSERTSTRING, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(kFrameImages[i].szName));
    SendDlgItemMessageW(hwnd, kSkinElements, CB_SETCURSEL, 0, 0);
}

// Every folder below the images folder is a skin; files there are the
// icons, never skins.
void FillSkinFolders(HWND hwnd, _DOCKLET_STATE* lpDocklet) {
    SendDlgItemMessageW(hwnd, kSkinFolders, CB_RESETCONTENT, 0, 0);

    char szRelative[DOCK_FOLDER_BUFFER + 1] = {};
    DockletGetRelativeFolder(lpDocklet->hwndDocklet, szRelative);
    szRelative[DOCK_FOLDER_BUFFER] = 0;
    WCHAR szFolder[PATH_BUFFER];
    // A cut folder name would list some other folder.
    if (StringCchPrintfW(szFolder, PATH_BUFFER, u"%S%s/", szRelative, lpDocklet->szImagesFolder) != S_OK) return;
    // The same "./" rule the image paths follow. No default file name can
    // equal a folder ending in "/", so only the rule applies; a result too
    // long for the field leaves "./" in front, and the search would then
    // start from the working folder instead.
    ResolveImagePath(szFolder, PATH_BUFFER, u"", u"", lpDocklet->hwndDocklet);
    if (szFolder[0] == u'.' && szFolder[1] == u'/') return;

    WCHAR szPattern[275];
    if (StringCchPrintfW(szPattern, 275, u"%s*.*", szFolder) != S_OK) return;
    WIN32_FIND_DATAW found;
    HANDLE hFind = FindFirstFileW(szPattern, &found);
    if (hFind == INVALID_HANDLE_VALUE) return;
    int iCount = 0;
    do {
        if (lstrcmpW(found.cFileName, u".") == 0 || lstrcmpW(found.cFileName, u"..") == 0) continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
        SendDlgItemMessageW(hwnd, kSkinFolders, CB_INSERTSTRING, static_cast<WPARAM>(iCount),
                            reinterpret_cast<LPARAM>(found.cFileName));
        // The INI file may spell the folder in any letter case.
        if (lstrcmpiW(found.cFileName, lpDocklet->szSkinFolder) == 0)
            SendDlgItemMessageW(hwnd, kSkinFolders, CB_SETCURSEL, static_cast<WPARAM>(iCount), 0);
        ++iCount;
    } while (FindNextFileW(hFind, &found));
    FindClose(hFind);
}

void LoadIcons(HWND hwnd, _DOCKLET_STATE* lpDocklet) {
    ShowIconFields(hwnd, IconFieldsOf(lpDocklet));

    _ICONS_PAGE* lpState = PageState(hwnd);
    if (lpState != nullptr) lpState->iChosenElement = 0;
    FillSkinElements(hwnd);
    ShowChosenElement(hwnd, lpDocklet, lpState);

    FillSkinFolders(hwnd, lpDocklet);
    SendDlgItemMessageW(hwnd, kAbsoluteDimensions, BM_SETCHECK,
                        lpDocklet->bAbsoluteDimensions != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}

void StoreIcons(HWND hwnd, _DOCKLET_STATE* lpDocklet) {
    StoreIconFields(hwnd, IconFieldsOf(lpDocklet));
    lpDocklet->bAbsoluteDimensions =
        SendDlgItemMessageW(hwnd, kAbsoluteDimensions, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

// A new skin folder sets the eight paths to its standard files; the frame
// image on show is then read again from them.
void ChooseSkinFolder(HWND hwnd, _DOCKLET_STATE* lpDocklet) {
    const LRESULT iSel = SendDlgItemMessageW(hwnd, kSkinFolders, CB_GETCURSEL, 0, 0);
    if (iSel == CB_ERR) return;
    const LRESULT iLength = SendDlgItemMessageW(hwnd, kSkinFolders, CB_GETLBTEXTLEN, static_cast<WPARAM>(iSel), 0);
    if (iLength == CB_ERR || iLength >= PATH_BUFFER) return;
    SendDlgItemMessageW(hwnd, kSkinFolders, CB_GETLBTEXT, static_cast<WPARAM>(iSel),
                        reinterpret_cast<LPARAM>(lpDocklet->szSkinFolder));
    ResetSkinPaths(lpDocklet);

    _ICONS_PAGE* lpState = PageState(hwnd);
    const LRESULT iElement = SendDlgItemMessageW(hwnd, kSkinElements, CB_GETCURSEL, 0, 0);
    if (lpState != nullptr && iElement >= 0 && iElement < 8) lpState->iChosenElement = static_cast<int>(iElement);
    ShowChosenElement(hwnd, lpDocklet, lpState);
}

void IconsCommand(HWND hwnd, _DOCKLET_STATE* lpDocklet, WORD wId, WORD wCode) {
    if (IconFieldCommand(hwnd, wId, wCode, lpDocklet->hwndDocklet, lpDocklet->szImagesFolder, IconFieldsOf(lpDocklet)))
        return;
    switch (wId) {
    case kSkinElements:
        if (wCode == CBN_SELENDOK) {
            _ICONS_PAGE* lpState = PageState(hwnd);
            const LRESULT iElement = SendDlgItemMessageW(hwnd, kSkinElements, CB_GETCURSEL, 0, 0);
            if (lpState == nullptr || iElement < 0 || iElement >= 8) break;
            lpState->iChosenElement = static_cast<int>(iElement);
            ShowChosenElement(hwnd, lpDocklet, lpState);
        }
        break;
    case kSkinFolders:
        if (wCode == CBN_SELENDOK) ChooseSkinFolder(hwnd, lpDocklet);
        break;
    default:
        break;
    }
}

}  // namespace

INT_PTR IconsPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    static const CONFIG_PAGE page{LoadIcons, StoreIcons, IconsCommand};
    if (uMsg == WM_INITDIALOG) {
        SetPropW(hwnd, kStateProp, static_cast<HANDLE>(static_cast<void*>(new _ICONS_PAGE{0})));
    } else if (uMsg == WM_DESTROY) {
        // The pictures hand back the bitmaps the previews made, which are ours.
        ReleaseIconPreviews(hwnd);
        ReleasePreview(hwnd, kElementPicture);
        delete static_cast<_ICONS_PAGE*>(static_cast<void*>(RemovePropW(hwnd, kStateProp)));
    }
    return HandleConfigPage(page, hwnd, uMsg, wParam, lParam);
}

}  // namespace zandelle
