// Popup menus, on Qt menus.
#pragma once

#include "platform/wintypes.h"

namespace platform {

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_RETURNCMD = 0x0100;

ZP_EXPORT HMENU CreatePopupMenu();
ZP_EXPORT BOOL DestroyMenu(HMENU hMenu);
ZP_EXPORT BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
// The entry's check-mark bitmaps; the menu shows the checked one as the
// entry's icon. The bitmaps stay the caller's.
ZP_EXPORT BOOL SetMenuItemBitmaps(HMENU hMenu, UINT uPosition, UINT uFlags, HBITMAP hBitmapUnchecked,
                                  HBITMAP hBitmapChecked);
// Shows the menu at the point (or hands it to the automation's responder)
// and, with TPM_RETURNCMD, returns the chosen command, 0 when dismissed.
// UI thread.
ZP_EXPORT BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
ZP_EXPORT BOOL GetCursorPos(POINT* lpPoint);

}  // namespace platform
