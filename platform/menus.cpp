/*
 * Keeps a popup menu as a plain list of items and builds a Qt menu from it only when it is to be
 * shown. Items are appended, may get a bitmap by id, and are read when the menu is tracked.
 * Tracking first saves a picture if one was requested, then gets the choice from a registered
 * responder or, without one, from the user. The snapshot path is the only state shared between
 * menus, and a mutex guards it.
 */
#include "platform/menus.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include <mutex>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"

namespace platform {

struct HMENU__ {
    struct Item {
        UINT flags;
        UINT_PTR id;
        std::u16string text;
        // Only the handle is kept: destroying the menu does not free the bitmap.
        HBITMAP checkedBitmap = nullptr;
    };
    std::vector<Item> items;
};

HMENU CreatePopupMenu() { return new HMENU__; }

BOOL DestroyMenu(HMENU hMenu) {
    if (hMenu == nullptr) return FALSE;
    delete hMenu;
    return TRUE;
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    if (hMenu == nullptr) return FALSE;
    hMenu->items.push_back({uFlags, uIDNewItem, (uFlags & MF_SEPARATOR) ? u"" : std::u16string(WideView(lpNewItem))});
    return TRUE;
}

BOOL SetMenuItemBitmaps(HMENU hMenu, UINT uPosition, UINT, HBITMAP, HBITMAP hBitmapChecked) {
    if (hMenu == nullptr) return FALSE;
    // uPosition is compared with item ids, not positions; with duplicate ids only the first item
    // gets the bitmap.
    for (auto& item : hMenu->items)
        if (item.id == uPosition && !(item.flags & MF_SEPARATOR)) {
            item.checkedBitmap = hBitmapChecked;
            return TRUE;
        }
    return FALSE;
}

BOOL GetCursorPos(POINT* lpPoint) {
    if (lpPoint == nullptr) return FALSE;
    const QPoint at = QCursor::pos();
    *lpPoint = POINT{at.x(), at.y()};
    return TRUE;
}

namespace {

std::mutex gSnapshotMutex;
std::string gSnapshotPath;

// The menu as a person sees it.
void FillMenu(QMenu& menu, const HMENU__& source) {
    for (const auto& item : source.items) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdU16String(item.text));
        action->setData(QVariant::fromValue<qulonglong>(item.id));
        action->setEnabled(!(item.flags & (MF_DISABLED | MF_GRAYED)));
        // A bitmap is shown even without MF_CHECKED, and takes the place of the tick.
        if (item.checkedBitmap != nullptr) {
            if (const QImage* pixels = PixelsOfBitmapHandle(item.checkedBitmap))
                action->setIcon(QIcon(QPixmap::fromImage(*pixels)));
        } else if (item.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

// Swapping empties the stored path under the lock, so one request yields a picture of one menu
// only.
std::string TakeSnapshotPath() {
    std::lock_guard<std::mutex> lock(gSnapshotMutex);
    std::string path;
    path.swap(gSnapshotPath);
    return path;
}

}  // namespace

void SetPopupMenuSnapshot(const std::string& pngPath) {
    std::lock_guard<std::mutex> lock(gSnapshotMutex);
    gSnapshotPath = pngPath;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND, const RECT*) {
    if (hMenu == nullptr) return FALSE;
    UINT chosen = 0;
    const std::string snapshot = TakeSnapshotPath();
    if (!snapshot.empty()) {
        QMenu shown;
        FillMenu(shown, *hMenu);
        // This menu is never shown, so it has to be styled and sized before it is grabbed.
        shown.ensurePolished();
        shown.adjustSize();
        shown.grab().save(QString::fromStdString(snapshot), "PNG");
    }
    if (const PopupMenuResponder* responder = detail::CurrentPopupMenuResponder()) {
        std::vector<PopupMenuEntry> entries;
        for (const auto& item : hMenu->items)
            entries.push_back({static_cast<UINT>(item.id), item.flags, item.text, item.checkedBitmap != nullptr, 0});
        chosen = (*responder)(entries);
    } else {
        QMenu menu;
        FillMenu(menu, *hMenu);
        // exec blocks until the menu closes and gives null when it is dismissed, which leaves
        // chosen at 0.
        if (QAction* picked = menu.exec(QPoint(x, y))) chosen = static_cast<UINT>(picked->data().toULongLong());
    }
    // Picking id 7 returns 7 with TPM_RETURNCMD and TRUE without it; id 0 reads the same as a
    // dismissal.
    return (uFlags & TPM_RETURNCMD) ? static_cast<BOOL>(chosen) : (chosen != 0 ? TRUE : FALSE);
}

}  // namespace platform
