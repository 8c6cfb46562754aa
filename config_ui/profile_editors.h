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
    WCHAR szImagesFolder[270];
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

// Browse and Reset of an icon field (270 characters) of a dialog with a
// hidden edit holding the path and a picture previewing it: Browse asks the
// dock's image chooser (owner hDlg) starting at the field's path in the
// images folder; Reset goes back to szDefault. Both resolve the field with
// ResolveImagePath, then update the edit and the preview. Browse returns
// FALSE when nothing was chosen (and changes nothing).
BOOL BrowseIcon(HWND hDlg, HWND hwndDocklet, WCHAR* szField, LPCWSTR szDefault, LPCWSTR szImagesFolder, int iEdit,
                int iPicture, int iSize);
void ResetIcon(HWND hDlg, HWND hwndDocklet, WCHAR* szField, LPCWSTR szDefault, LPCWSTR szImagesFolder, int iEdit,
               int iPicture, int iSize);

}  // namespace zandelle
