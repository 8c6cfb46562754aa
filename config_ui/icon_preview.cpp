// The icon previews of the profile editors and the Icons and Images page,
// and the Browse and Reset buttons next to them.
#include <algorithm>

#include "config_ui/profile_editors.h"
#include "core/host_interface.h"
#include "core/settings_store.h"
#include "presentation/text_render.h"

namespace zandelle {

namespace {

// A w x h picture filled with the background colour, `source` drawn over it
// at (0, 0, w, h). Null when no bitmap can be had.
GpBitmap* FlatCopy(GpImage* source, int w, int h, ARGB background) {
    GpBitmap* pFlat = nullptr;
    if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &pFlat) != Ok) return nullptr;
    GpGraphics* pGraphics = nullptr;
    if (GdipGetImageGraphicsContext(AsImage(pFlat), &pGraphics) == Ok) {
        GpSolidFill* pBrush = nullptr;
        GdipCreateSolidFill(background, &pBrush);
        GdipFillRectangleI(pGraphics, AsBrush(pBrush), 0, 0, w, h);
        GdipDrawImageRectI(pGraphics, source, 0, 0, w, h);
        GdipDeleteBrush(AsBrush(pBrush));
        GdipDeleteGraphics(pGraphics);
    }
    return pFlat;
}

}  // namespace

void PreviewIcon(HWND hDlg, int iControl, LPCWSTR szPath, int iSize) {
    char szNarrow[270];
    StringCchPrintfA(szNarrow, 270, "%S", szPath);
    GpImage* pLoaded = DockletLoadGDIPlusImage(szNarrow);
    if (pLoaded == nullptr) return;
    const ARGB background = ColorRefToArgb(GetSysColor(COLOR_MENU), 255);
    UINT w = 0, h = 0;
    GdipGetImageWidth(pLoaded, &w);
    GdipGetImageHeight(pLoaded, &h);
    if (w == 0 || h == 0 || iSize <= 0) {
        GdipDisposeImage(pLoaded);
        return;
    }
    // The longer side becomes iSize; smaller images are enlarged.
    const double s = std::max(static_cast<double>(w) / iSize, static_cast<double>(h) / iSize);
    const int iWidth = std::max(1, static_cast<int>(w / s));
    const int iHeight = std::max(1, static_cast<int>(h / s));

    GpImage* pResult = nullptr;
    if (w > 256 || h > 256) {
        pResult = AsImage(FlatCopy(pLoaded, iWidth, iHeight, background));
    } else if (GpBitmap* pComposed = FlatCopy(pLoaded, static_cast<int>(w), static_cast<int>(h), background)) {
        GdipGetImageThumbnail(AsImage(pComposed), static_cast<UINT>(iWidth), static_cast<UINT>(iHeight), &pResult,
                              nullptr, nullptr);
        GdipDisposeImage(AsImage(pComposed));
    }
    HBITMAP hbmp = nullptr;
    if (pResult != nullptr) GdipCreateHBITMAPFromBitmap(AsBitmap(pResult), &hbmp, background);
    if (hbmp != nullptr) {
        // The picture hands back the bitmap it showed before, which is ours.
        auto hbmpOld = reinterpret_cast<HBITMAP>(
            SendDlgItemMessageW(hDlg, iControl, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hbmp)));
        if (hbmpOld != nullptr) DeleteObject(hbmpOld);
    }
    if (pResult != nullptr) GdipDisposeImage(pResult);
    GdipDisposeImage(pLoaded);
}

void ReleasePreview(HWND hDlg, int iControl) {
    auto hbmpOld = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(hDlg, iControl, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (hbmpOld != nullptr) DeleteObject(hbmpOld);
}

BOOL BrowseIcon(HWND hDlg, HWND hwndDocklet, WCHAR* szField, LPCWSTR szDefault, LPCWSTR szImagesFolder, int iEdit,
                int iPicture, int iSize) {
    char szRelative[DOCK_FOLDER_BUFFER + 1] = {};
    DockletGetRelativeFolder(hwndDocklet, szRelative);
    szRelative[DOCK_FOLDER_BUFFER] = 0;
    char szFolder[270];
    StringCchPrintfA(szFolder, 270, "%s%S/", szRelative, szImagesFolder);
    char szPath[270];
    StringCchPrintfA(szPath, 270, "%S", szField);
    if (!DockletBrowseForImage(hDlg, szPath, szFolder)) return FALSE;
    StringCchPrintfW(szField, 270, u"%S", szPath);
    ResolveImagePath(szField, 270, szDefault, szImagesFolder, hwndDocklet);
    SetDlgItemTextW(hDlg, iEdit, szField);
    PreviewIcon(hDlg, iPicture, szField, iSize);
    return TRUE;
}

void ResetIcon(HWND hDlg, HWND hwndDocklet, WCHAR* szField, LPCWSTR szDefault, LPCWSTR szImagesFolder, int iEdit,
               int iPicture, int iSize) {
    StringCchCopyW(szField, 270, szDefault);
    ResolveImagePath(szField, 270, szDefault, szImagesFolder, hwndDocklet);
    SetDlgItemTextW(hDlg, iEdit, szField);
    PreviewIcon(hDlg, iPicture, szField, iSize);
}

}  // namespace zandelle
