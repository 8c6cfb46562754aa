// Styled text over a translucent, optionally framed and rounded box: every
// text the docklet paints itself goes through DrawStyledText.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// COLORREF (0x00BBGGRR) and an opacity to ARGB (0xAARRGGBB).
ARGB ColorRefToArgb(COLORREF cr, BYTE byAlpha);

// The text's outline filled over its background box, which is the whole
// layout rectangle. The caller owns the graphics object and has set its
// quality and compositing modes.
void DrawStyledText(GpGraphics* pGraphics, LPCWSTR szText, const _TEXT_STYLE& style, float fEmSize, int x, int y,
                    int iWidth, int iHeight);

// Fills the rounded box and, when framed, outlines it with the pen colour.
void DrawTextBackground(GpGraphics* pGraphics, GpBrush* pBackground, int x, int y, int iWidth, int iHeight,
                        ARGB penColor, int iRadius, BOOL bFramed);

// Resets the path to one closed rounded rectangle of arc diameter d.
void AddRoundedRectangle(GpPath* pPath, int x, int y, int iWidth, int iHeight, int d);

}  // namespace zandelle
