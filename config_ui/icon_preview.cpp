// The icon previews of the profile editors and the Icons and Images page,
// and the Browse and Reset buttons next to them.
#include <algorithm>

#include "config_ui/profile_editors.h"
#include "core/host_interface.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "presentation/text_render.h"

namespace zandelle {

namespace {

// A w x h picture filled with the background colour, `source` drawn over it
// at (0, 0, w, h). Null when no bitmap can be had.
GpBitmap* FlatCopy(GpImage* source, int w, int h, ARGB background) {
    GpBitmap* pFlat = nullptr;
    // Stride 0 and null pixel data make GDI+ allocate the memory itself, so the picture depends on
    // no buffer of ours.
    if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &pFlat) != Ok) return nullptr;
    GpGraphics* pGraphics = nullptr;
    if (GdipGetImageGraphicsContext(AsImage(pFlat), &pGraphics) == Ok) {
        GpSolidFill* pBrush = nullptr;
        GdipCreateSolidFill(background, &pBrush);
        // The fill has to come before the drawing: where the source is transparent, this colour
        // shows through.
        GdipFillRectangleI(pGraphics, AsBrush(pBrush), 0, 0, w, h);
        GdipDrawImageRectI(pGraphics, source, 0, 0, w, h);
        GdipDeleteBrush(AsBrush(pBrush));
        GdipDeleteGraphics(pGraphics);
    }
    return pFlat;
}

}  // namespace

void PreviewIcon(HWND hDlg, int iControl, LPCWSTR szPath, int iSize) {
    // The loaded image belongs to this function from here on, so each later way out has to dispose
    // of it.
    GpImage* pLoaded = DockletLoadGDIPlusImage(NarrowPath(szPath).sz);
    if (pLoaded == nullptr) return;
    const ARGB background = ColorRefToArgb(GetSysColor(COLOR_MENU), 255);
    UINT w = 0, h = 0;
    GdipGetImageWidth(pLoaded, &w);
    GdipGetImageHeight(pLoaded, &h);
    // The sizes start at 0, so a failed size query ends here as well. An iSize of 0 would
    // otherwise be a divisor below.
    if (w == 0 || h == 0 || iSize <= 0) {
        GdipDisposeImage(pLoaded);
        return;
    }
    // The longer side becomes iSize; smaller images are enlarged.
    const double s = std::max(static_cast<double>(w) / iSize, static_cast<double>(h) / iSize);
    // A 192 x 96 image with iSize 96 gives s = 2 and a 96 x 48 preview; 10 x 5 with iSize 20 gives
    // s = 0.5 and 20 x 10. A very flat 1000 x 5 with iSize 20 gives s = 50 and a height of 0.1,
    // which is cut to 0 and then raised to 1, as no bitmap can have a side of 0.
    const int iWidth = std::max(1, static_cast<int>(w / s));
    const int iHeight = std::max(1, static_cast<int>(h / s));

    GpImage* pResult = nullptr;
    // A large image is shrunk by the one drawing. Up to and including 256 x 256 it is laid over
    // the background at its own size first, and the thumbnail call does the scaling.
    if (w > 256 || h > 256) {
        pResult = AsImage(FlatCopy(pLoaded, iWidth, iHeight, background));
    } else if (GpBitmap* pComposed = FlatCopy(pLoaded, static_cast<int>(w), static_cast<int>(h), background)) {
        GdipGetImageThumbnail(AsImage(pComposed), static_cast<UINT>(iWidth), static_cast<UINT>(iHeight), &pResult,
                              nullptr, nullptr);
        GdipDisposeImage(AsImage(pComposed));
    }
    HBITMAP hbmp = nullptr;
    // The HBITMAP is a copy with a life of its own, so pResult can go while the control still
    // shows the picture.
    if (pResult != nullptr) GdipCreateHBITMAPFromBitmap(AsBitmap(pResult), &hbmp, background);
    if (hbmp != nullptr) {
        // The picture hands back the bitmap it showed before, which is ours.
        auto hbmpOld = reinterpret_cast<HBITMAP>(
            SendDlgItemMessageW(hDlg, iControl, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hbmp)));
        // Deleted only now that the control has taken the new bitmap; before that it would still
        // be drawing from this one.
        if (hbmpOld != nullptr) DeleteObject(hbmpOld);
    }
    if (pResult != nullptr) GdipDisposeImage(pResult);
    GdipDisposeImage(pLoaded);
}

void ReleasePreview(HWND hDlg, int iControl) {
    // Setting a null image empties the control and returns the last bitmap, so a second call finds
    // nothing to delete.
    auto hbmpOld = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(hDlg, iControl, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (hbmpOld != nullptr) DeleteObject(hbmpOld);
}

namespace {

// Where each icon's controls are, in all three dialogs, and how large its
// preview is drawn.
struct ICON_SLOT {
    // A pointer to member, so one table serves the docklet's icons and a profile's alike.
    WCHAR* _ICON_FIELDS::*pField;
    LPCWSTR szDefault;
    int iPicture, iEdit, iBrowse, iReset, iSize;
};
// Showing, storing, releasing and the button handling all walk this table, so a row here is what
// ties an icon's controls to its field.
constexpr ICON_SLOT kIconSlots[] = {
    {&_ICON_FIELDS::szBackgroundImage, DEFAULT_BACKGROUND_IMAGE, 1022, 1004, 1031, 1034, 96},
    {&_ICON_FIELDS::szIconMenu, DEFAULT_ICON_MENU, 1027, 1006, 1033, 1039, 20},
};

BOOL BrowseIcon(HWND hDlg, HWND hwndDocklet, WCHAR* szField, const ICON_SLOT& slot, LPCWSTR szImagesFolder) {
    // The spare byte and the zero set after the call keep the string terminated even if the dock
    // fills the whole buffer.
    char szRelative[DOCK_FOLDER_BUFFER + 1] = {};
    DockletGetRelativeFolder(hwndDocklet, szRelative);
    szRelative[DOCK_FOLDER_BUFFER] = 0;
    char szFolder[PATH_BUFFER];
    // %S takes a wide string in a narrow format and a narrow one in a wide format; it does the
    // conversion here and on the way back.
    StringCchPrintfA(szFolder, PATH_BUFFER, "%s%S/", szRelative, szImagesFolder);
    char szPath[PATH_BUFFER];
    StringCchPrintfA(szPath, PATH_BUFFER, "%S", szField);
    if (!DockletBrowseForImage(hDlg, szPath, szFolder)) return FALSE;
    StringCchPrintfW(szField, PATH_BUFFER, u"%S", szPath);
    // Resolved before the edit is set, because StoreIconFields later copies the edit's text back
    // over the field.
    ResolveImagePath(szField, PATH_BUFFER, slot.szDefault, szImagesFolder, hwndDocklet);
    SetDlgItemTextW(hDlg, slot.iEdit, szField);
    PreviewIcon(hDlg, slot.iPicture, szField, slot.iSize);
    return TRUE;
}

void ResetIcon(HWND hDlg, HWND hwndDocklet, WCHAR* szField, const ICON_SLOT& slot, LPCWSTR szImagesFolder) {
    StringCchCopyW(szField, PATH_BUFFER, slot.szDefault);
    ResolveImagePath(szField, PATH_BUFFER, slot.szDefault, szImagesFolder, hwndDocklet);
    SetDlgItemTextW(hDlg, slot.iEdit, szField);
    PreviewIcon(hDlg, slot.iPicture, szField, slot.iSize);
}

}  // namespace

void ShowIconFields(HWND hDlg, const _ICON_FIELDS& fields) {
    for (const ICON_SLOT& slot : kIconSlots) PreviewIcon(hDlg, slot.iPicture, fields.*slot.pField, slot.iSize);
    for (const ICON_SLOT& slot : kIconSlots) SetDlgItemTextW(hDlg, slot.iEdit, fields.*slot.pField);
}

void StoreIconFields(HWND hDlg, const _ICON_FIELDS& fields) {
    // The record is const but the buffers it points to are not, so this writes straight into the
    // profile or docklet.
    for (const ICON_SLOT& slot : kIconSlots) GetDlgItemTextW(hDlg, slot.iEdit, fields.*slot.pField, PATH_BUFFER);
}

void ReleaseIconPreviews(HWND hDlg) {
    for (const ICON_SLOT& slot : kIconSlots) ReleasePreview(hDlg, slot.iPicture);
}

BOOL IconFieldCommand(HWND hDlg, WORD wId, WORD wCode, HWND hwndDocklet, LPCWSTR szImagesFolder,
                      const _ICON_FIELDS& fields) {
    for (const ICON_SLOT& slot : kIconSlots) {
        if (wId != slot.iBrowse && wId != slot.iReset) continue;
        // Other notifications of these buttons count as handled, so the caller does not look at
        // them further.
        if (wCode != BN_CLICKED) return TRUE;
        if (wId == slot.iBrowse) BrowseIcon(hDlg, hwndDocklet, fields.*slot.pField, slot, szImagesFolder);
        else ResetIcon(hDlg, hwndDocklet, fields.*slot.pField, slot, szImagesFolder);
        return TRUE;
    }
    return FALSE;
}

}  // namespace zandelle
