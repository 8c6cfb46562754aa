#include "presentation/docklet_display.h"

#include "core/host_interface.h"
#include "core/profiles.h"
#include "presentation/text_render.h"

namespace zandelle {

std::u16string DisplayText(_DOCKLET_STATE* lpData, int iMask) {
    if (iMask & DISPLAY_NOTHING) return u"";
    if (lpData->bRetrievingFeed) return TEXT_RETRIEVING_FEED;
    if (lpData->bRetrievingStrip) return TEXT_RETRIEVING_STRIP;
    if (iMask & DISPLAY_DOCKLET_TITLE) return std::u16string(WideView(lpData->szTitle));

    if (iMask & DISPLAY_PROFILE_TITLE) {
        // This may run on the update worker's thread while the user
        // interface changes the current profile: read it under the lock.
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        if (const _PROFILE_DATA* lpProfile = CurrentProfile(lpData))
            return std::u16string(WideView(lpProfile->szProfileTitle));
        return std::u16string(WideView(lpData->szTitle));
    }
    _COMIC_DATA strip;
    if (!CopyCurrentStrip(lpData, &strip)) return TEXT_STRIPS_NOT_AVAILABLE;
    if (iMask & DISPLAY_STRIP_TITLE) return std::u16string(WideView(strip.szComicTitle));
    if (iMask & DISPLAY_STRIP_LINK) return std::u16string(WideView(strip.szComicLink));
    return u"";
}

void DrawNewStripBadge(GpGraphics* pGraphics) {
    // A dot in a white ring, clear of the text box below it.
    GpPath* pPath = nullptr;
    GdipCreatePath(FillModeAlternate, &pPath);
    GpSolidFill* pRing = nullptr;
    GpSolidFill* pDot = nullptr;
    GdipCreateSolidFill(NEW_STRIP_RING_COLOR, &pRing);
    GdipCreateSolidFill(NEW_STRIP_BADGE_COLOR, &pDot);
    const int x = NEW_STRIP_BADGE_CENTER_X, y = NEW_STRIP_BADGE_CENTER_Y, r = NEW_STRIP_BADGE_RADIUS;
    GdipAddPathArcI(pPath, x - r - 4, y - r - 4, 2 * (r + 4), 2 * (r + 4), 0, 360);
    GdipFillPath(pGraphics, AsBrush(pRing), pPath);
    GdipResetPath(pPath);
    GdipAddPathArcI(pPath, x - r, y - r, 2 * r, 2 * r, 0, 360);
    GdipFillPath(pGraphics, AsBrush(pDot), pPath);
    GdipDeleteBrush(AsBrush(pDot));
    GdipDeleteBrush(AsBrush(pRing));
    GdipDeletePath(pPath);
}

GpBitmap* BuildOverlayImage(_DOCKLET_STATE* lpData) {
    GpBitmap* pBitmap = nullptr;
    if (GdipCreateBitmapFromScan0(256, 256, 0, PixelFormat32bppARGB, nullptr, &pBitmap) != Ok) return nullptr;
    GpGraphics* pGraphics = nullptr;
    if (GdipGetImageGraphicsContext(AsImage(pBitmap), &pGraphics) == Ok) {
        GdipSetInterpolationMode(pGraphics, InterpolationModeHighQuality);
        GdipSetSmoothingMode(pGraphics, SmoothingModeAntiAlias);
        if (!(lpData->iDockletData & DISPLAY_NOTHING)) {
            WCHAR szText[2048];
            lstrcpynW(szText, DisplayText(lpData, lpData->iDockletData).c_str(), 2048);
            // At twice the style's size; smaller, or cut, where it does not fit the box.
            // An instance that is stopping (the dock quits while its first update
            // starts, say) shows nothing any more: the fitting gives up.
            DrawFittedText(pGraphics, szText, lpData->dockletStyle, 2.0f * lpData->dockletStyle.iFontSize, 2.0f, 10,
                           170, 237, 75, &lpData->bStopRequested);
        }
        if (NewestStripUnseen(lpData)) DrawNewStripBadge(pGraphics);
        GdipDeleteGraphics(pGraphics);
    }
    return pBitmap;
}

void RefreshDockletDisplay(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr) return;
    // The settings sheet's OK changes the styles and texts read here.
    const std::unique_lock<std::mutex> lock = LockInstanceDisplay(lpData);
    // The dock takes UTF-8, cut to 500 bytes on a character boundary.
    char szLabel[501];
    StringCchPrintfA(szLabel, 501, "%S", DisplayText(lpData, lpData->iLabelData).c_str());
    DockletSetLabel(lpData->hwndDocklet, szLabel);
    GpBitmap* pOverlay = BuildOverlayImage(lpData);
    DockletSetImageOverlay(lpData->hwndDocklet, AsImage(pOverlay), TRUE);
    // The badge's state on the docklet's window too, for whoever asks
    // without reading pixels (the dock's script).
    if (NewestStripUnseen(lpData)) SetPropW(lpData->hwndDocklet, NEW_STRIP_PROPERTY, reinterpret_cast<HANDLE>(1));
    else RemovePropW(lpData->hwndDocklet, NEW_STRIP_PROPERTY);
}

HBITMAP LoadMenuIconBitmap(LPCWSTR szPath) {
    GpImage* pLoaded = DockletLoadGDIPlusImage(NarrowPath(szPath).sz);
    if (pLoaded == nullptr) return nullptr;

    const ARGB menuColor = ColorRefToArgb(GetSysColor(COLOR_MENU), 255);
    UINT w = 0, h = 0;
    GdipGetImageWidth(pLoaded, &w);
    GdipGetImageHeight(pLoaded, &h);
    HBITMAP hbmp = nullptr;
    GpBitmap* pFlat = nullptr;
    if (GdipCreateBitmapFromScan0(static_cast<int>(w), static_cast<int>(h), 0, PixelFormat32bppARGB, nullptr,
                                  &pFlat) == Ok) {
        GpGraphics* pGraphics = nullptr;
        if (GdipGetImageGraphicsContext(AsImage(pFlat), &pGraphics) == Ok) {
            GpSolidFill* pBrush = nullptr;
            GdipCreateSolidFill(menuColor, &pBrush);
            GdipFillRectangleI(pGraphics, AsBrush(pBrush), 0, 0, static_cast<int>(w), static_cast<int>(h));
            GdipDrawImageRectI(pGraphics, pLoaded, 0, 0, static_cast<int>(w), static_cast<int>(h));
            GdipDeleteBrush(AsBrush(pBrush));
            GdipDeleteGraphics(pGraphics);
        }
        GpImage* pThumb = nullptr;
        if (GdipGetImageThumbnail(AsImage(pFlat), 16, 16, &pThumb, nullptr, nullptr) == Ok) {
            GdipCreateHBITMAPFromBitmap(AsBitmap(pThumb), &hbmp, menuColor);
            GdipDisposeImage(pThumb);
        }
        GdipDisposeImage(AsImage(pFlat));
    }
    GdipDisposeImage(pLoaded);
    return hbmp;
}

}  // namespace zandelle
