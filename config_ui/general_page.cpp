// The "General" page: the docklet label, the three display masks, the
// strip window's position flag and the new-strip notification.
#include "config_ui/settings_sheet.h"

namespace zandelle {

namespace {

// A radio group's buttons in the order their flags are read back, then the
// "show nothing" check box that disables them.
struct MASK_GROUP {
    // Entry i here pairs with entry i of iFlags: in kDockletInfo, button 1093 stands for flag 16.
    // Keep both arrays in step when adding or moving a button.
    int iButtons[4];
    int iFlags[4];
    int iNothing;
};
constexpr MASK_GROUP kDockletInfo{{1075, 1093, 1076, 1077}, {2, 16, 4, 8}, 1087};
constexpr MASK_GROUP kDockletLabel{{1081, 1091, 1083, 1085}, {2, 16, 4, 8}, 1088};
// These are no MASK_GROUP because title and link are independent: both may be checked at once.
constexpr int kStripTitle = 1078, kStripLink = 1086, kStripNothing = 1089;
constexpr int kLabelEdit = 1003, kSavePos = 1090, kNotifyNewStrips = 1201;

bool IsChecked(HWND hwnd, int id) { return SendDlgItemMessageW(hwnd, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Check(HWND hwnd, int id, bool on) { SendDlgItemMessageW(hwnd, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
void EnableAll(HWND hwnd, const int* ids, int n, bool on) {
    for (int i = 0; i < n; ++i) EnableWindow(GetDlgItem(hwnd, ids[i]), on ? TRUE : FALSE);
}

void LoadGroup(HWND hwnd, const MASK_GROUP& group, int iMask) {
    // Setting a check this way does not clear the other buttons. A mask of 18 (2 + 16) checks the
    // first two, and StoreGroup then reads back just 2.
    for (int i = 0; i < 4; ++i) Check(hwnd, group.iButtons[i], (iMask & group.iFlags[i]) != 0);
    Check(hwnd, group.iNothing, (iMask & DISPLAY_NOTHING) != 0);
    // Only disabled here: a page starts with every button enabled.
    if (iMask & DISPLAY_NOTHING) EnableAll(hwnd, group.iButtons, 4, false);
}

// The first checked button in array order gives the flag, and no checked button gives 0. The
// "nothing" bit is combined with that flag rather than replacing it, so the choice beneath it
// survives a store and a reload.
int StoreGroup(HWND hwnd, const MASK_GROUP& group) {
    int iMask = 0;
    for (int i = 0; i < 4; ++i)
        if (IsChecked(hwnd, group.iButtons[i])) {
            iMask = group.iFlags[i];
            break;
        }
    if (IsChecked(hwnd, group.iNothing)) iMask ^= DISPLAY_NOTHING;
    return iMask;
}

void LoadGeneral(HWND hwnd, _DOCKLET_STATE* lpDocklet) {
    SetDlgItemTextW(hwnd, kLabelEdit, lpDocklet->szTitle);
    LoadGroup(hwnd, kDockletInfo, lpDocklet->iDockletData);
    LoadGroup(hwnd, kDockletLabel, lpDocklet->iLabelData);
    Check(hwnd, kStripTitle, (lpDocklet->iStripData & DISPLAY_STRIP_TITLE) != 0);
    Check(hwnd, kStripLink, (lpDocklet->iStripData & DISPLAY_STRIP_LINK) != 0);
    Check(hwnd, kStripNothing, (lpDocklet->iStripData & DISPLAY_NOTHING) != 0);
    // Setting a check from code sends no BN_CLICKED, so GeneralCommand does not run and the
    // buttons must be disabled here.
    if (lpDocklet->iStripData & DISPLAY_NOTHING) {
        const int ids[] = {kStripTitle, kStripLink};
        EnableAll(hwnd, ids, 2, false);
    }
    Check(hwnd, kSavePos, lpDocklet->bSavePos != 0);
    Check(hwnd, kNotifyNewStrips, lpDocklet->bNotifyNewStrips != 0);
}

void StoreGeneral(HWND hwnd, _DOCKLET_STATE* lpDocklet) {
    // The count includes the terminating null, so at most 499 characters are kept, and szTitle
    // must have room for 500.
    GetDlgItemTextW(hwnd, kLabelEdit, lpDocklet->szTitle, 500);
    lpDocklet->iDockletData = StoreGroup(hwnd, kDockletInfo);
    lpDocklet->iLabelData = StoreGroup(hwnd, kDockletLabel);
    int iStrip = 0;
    if (IsChecked(hwnd, kStripTitle)) iStrip ^= DISPLAY_STRIP_TITLE;
    if (IsChecked(hwnd, kStripLink)) iStrip ^= DISPLAY_STRIP_LINK;
    if (IsChecked(hwnd, kStripNothing)) iStrip ^= DISPLAY_NOTHING;
    lpDocklet->iStripData = iStrip;
    lpDocklet->bSavePos = IsChecked(hwnd, kSavePos) ? 1 : 0;
    lpDocklet->bNotifyNewStrips = IsChecked(hwnd, kNotifyNewStrips) ? 1 : 0;
}

// Changes which controls are enabled and nothing else: the docklet state waits for StoreGeneral.
// Disabling a button leaves its check alone, so clearing the "nothing" box brings the earlier
// choice back.
void GeneralCommand(HWND hwnd, _DOCKLET_STATE*, WORD wId, WORD wCode) {
    if (wCode != BN_CLICKED) return;
    if (wId == kDockletInfo.iNothing) EnableAll(hwnd, kDockletInfo.iButtons, 4, !IsChecked(hwnd, wId));
    if (wId == kDockletLabel.iNothing) EnableAll(hwnd, kDockletLabel.iButtons, 4, !IsChecked(hwnd, wId));
    if (wId == kStripNothing) {
        const int ids[] = {kStripTitle, kStripLink};
        EnableAll(hwnd, ids, 2, !IsChecked(hwnd, wId));
    }
}

}  // namespace

INT_PTR GeneralPageProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // One constant table can serve every window of this page, since it holds no per-window data:
    // HandleConfigPage finds that through the window's own property.
    static const CONFIG_PAGE page{LoadGeneral, StoreGeneral, GeneralCommand};
    return HandleConfigPage(page, hwnd, uMsg, wParam, lParam);
}

}  // namespace zandelle
