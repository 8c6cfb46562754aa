// The two profile editors, the record the Profiles page hands them, and the
// icon preview they share with the Icons and Images page.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// iAction of a _PROFILE_ACTION.
constexpr int PROFILE_EDIT = 1;
constexpr int PROFILE_ADD = 2;
constexpr int PROFILE_CANCELLED = 3;
constexpr int PROFILE_ACCEPTED = 4;

struct _PROFILE_ACTION {
    HWND hwndDocklet;
    int iAction;
    WCHAR szImagesFolder[PATH_BUFFER];
    _PROFILE_DATA* lpProfile;
};

constexpr int IDD_RSS_PROFILE = 110;
constexpr int IDD_GOCOMICS_PROFILE = 111;

INT_PTR RssProfileEditorProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR GoComicsProfileEditorProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Draws the image at szPath into the dialog's picture control, its longer
// side iSize pixels, over the menu colour. An image that cannot be loaded
// leaves the picture as it was.
void PreviewIcon(HWND hDlg, int iControl, LPCWSTR szPath, int iSize);
// Lets go of the bitmap a preview shows; for the dialog's WM_DESTROY.
void ReleasePreview(HWND hDlg, int iControl);

// The two icons of the docklet (Icons & Images page) or of a profile (both
// profile editors), laid out alike in all three dialogs: for each, a picture
// previewing it, a hidden edit holding its path, Browse and Reset.
struct _ICON_FIELDS {
    WCHAR* szBackgroundImage;  // PATH_BUFFER characters each
    WCHAR* szIconMenu;
};
inline _ICON_FIELDS IconFieldsOf(_DOCKLET_STATE* lpDocklet) {
    return {lpDocklet->szBackgroundImage, lpDocklet->szIconMenu};
}
inline _ICON_FIELDS IconFieldsOf(_PROFILE_DATA* lpProfile) {
    return {lpProfile->szBackgroundImage, lpProfile->szIconMenu};
}
// Previews both icons and puts their paths into the hidden edits.
void ShowIconFields(HWND hDlg, const _ICON_FIELDS& fields);
// Takes both paths back from the hidden edits.
void StoreIconFields(HWND hDlg, const _ICON_FIELDS& fields);
// Lets go of both previews' bitmaps; for the dialog's WM_DESTROY.
void ReleaseIconPreviews(HWND hDlg);
// A click on Browse or Reset of either icon: Browse asks the dock's image
// chooser (owner hDlg) starting at the field's path in the images folder,
// and changes nothing when nothing is chosen; Reset goes back to the
// default file. Either way the field is resolved with ResolveImagePath and
// the edit and the preview follow. Returns whether wId was one of the four
// buttons.
BOOL IconFieldCommand(HWND hDlg, WORD wId, WORD wCode, HWND hwndDocklet, LPCWSTR szImagesFolder,
                      const _ICON_FIELDS& fields);

}  // namespace zandelle
