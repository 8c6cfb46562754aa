#include "presentation/text_render.h"

#include <algorithm>

namespace zandelle {

ARGB ColorRefToArgb(COLORREF cr, BYTE byAlpha) {
    const ARGB red = cr & 0xFF;
    const ARGB green = (cr >> 8) & 0xFF;
    const ARGB blue = (cr >> 16) & 0xFF;
    return (static_cast<ARGB>(byAlpha) << 24) | (red << 16) | (green << 8) | blue;
}

void AddRoundedRectangle(GpPath* pPath, int x, int y, int iWidth, int iHeight, int d) {
    d = std::min({d, iWidth, iHeight});
    GdipResetPath(pPath);
    GdipAddPathArcI(pPath, x, y, d, d, 180, 90);
    GdipAddPathArcI(pPath, x + iWidth - d - 1, y, d, d, 270, 90);
    GdipAddPathArcI(pPath, x + iWidth - d - 1, y + iHeight - d - 1, d, d, 0, 90);
    GdipAddPathArcI(pPath, x, y + iHeight - d - 1, d, d, 90, 90);
    GdipClosePathFigure(pPath);
}

void DrawTextBackground(GpGraphics* pGraphics, GpBrush* pBackground, int x, int y, int iWidth, int iHeight,
                        ARGB penColor, int iRadius, BOOL bFramed) {
    GdipSetPageUnit(pGraphics, UnitPixel);
    GpPen* pPen = nullptr;
    GdipCreatePen1(penColor, 1.0f, UnitWorld, &pPen);
    GdipSetPenMode(pPen, PenAlignmentCenter);
    GpPath* pPath = nullptr;
    GdipCreatePath(FillModeAlternate, &pPath);
    AddRoundedRectangle(pPath, x, y, iWidth, iHeight, 2 * iRadius);
    GdipFillPath(pGraphics, pBackground, pPath);
    if (bFramed) GdipDrawPath(pGraphics, pPen, pPath);
    GdipSetPageUnit(pGraphics, UnitWorld);
    GdipDeletePath(pPath);
    GdipDeletePen(pPen);
}

void DrawStyledText(GpGraphics* pGraphics, LPCWSTR szText, const _TEXT_STYLE& style, float fEmSize, int x, int y,
                    int iWidth, int iHeight) {
    // Each call makes and deletes its own objects; a failing one is passed
    // over and the rest still runs (an unknown font leaves the box alone).
    GpFontFamily* pFamily = nullptr;
    GdipCreateFontFamilyFromName(style.szFontName, nullptr, &pFamily);
    GpSolidFill* pTextBrush = nullptr;
    GpSolidFill* pBackgroundBrush = nullptr;
    GdipCreateSolidFill(ColorRefToArgb(style.crFontColor, style.byFontAlpha), &pTextBrush);
    GdipCreateSolidFill(ColorRefToArgb(style.crBackgroundColor, style.byBackgroundAlpha), &pBackgroundBrush);
    GpPath* pPath = nullptr;
    GdipCreatePath(FillModeAlternate, &pPath);
    GpStringFormat* pFormat = nullptr;
    GdipCreateStringFormat(0, 0, &pFormat);
    GdipSetStringFormatAlign(pFormat, StringAlignmentCenter);
    GdipSetStringFormatLineAlign(pFormat, StringAlignmentCenter);

    const Rect layout{x, y, iWidth, iHeight};
    GdipAddPathStringI(pPath, szText, -1, pFamily, FontStyleBold, fEmSize, &layout, pFormat);

    DrawTextBackground(pGraphics, AsBrush(pBackgroundBrush), x, y, iWidth, iHeight,
                       ColorRefToArgb(style.crFontColor, style.byFontAlpha), style.bRoundedCorners ? 5 : 1,
                       style.bBackgroundFrame);
    GdipFillPath(pGraphics, AsBrush(pTextBrush), pPath);

    GdipDeleteStringFormat(pFormat);
    GdipDeletePath(pPath);
    GdipDeleteBrush(AsBrush(pTextBrush));
    GdipDeleteBrush(AsBrush(pBackgroundBrush));
    GdipDeleteFontFamily(pFamily);
}

}  // namespace zandelle
