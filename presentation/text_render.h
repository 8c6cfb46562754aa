// Styled text over a translucent, optionally framed and rounded box: every
// text the docklet paints itself goes through DrawStyledText.
#pragma once

#include <atomic>

#include "core/docklet_state.h"

namespace zandelle {

// COLORREF (0x00BBGGRR) and an opacity to ARGB (0xAARRGGBB).
ARGB ColorRefToArgb(COLORREF cr, BYTE byAlpha);

// The text's outline filled over its background box, which is the whole
// layout rectangle; nothing is drawn outside it. The caller owns the
// graphics object and has set its quality and compositing modes.
void DrawStyledText(GpGraphics* pGraphics, LPCWSTR szText, const _TEXT_STYLE& style, float fEmSize, int x, int y,
                    int iWidth, int iHeight);

// Text is drawn at its chosen size when it fits its box, else smaller in
// steps of half a point down to 7 points, then cut with an ellipsis.
constexpr float MIN_TEXT_POINTS = 7.0f;
constexpr float TEXT_STEP_POINTS = 0.5f;
// Text keeps this far (in pixels at one pixel a point) from its box's left
// and right edges, clear of the box's frame line.
constexpr int TEXT_SIDE_ROOM = 2;
// A caption never asks for more than this much width of a narrow picture's
// frame (in pixels at one pixel a point).
constexpr int CAPTION_MAX_MINIMUM_WIDTH = 160;

// What fits: the size to draw at and the text as drawn (the whole text, or
// cut with an ellipsis).
struct FITTED_TEXT {
    float fEmSize;
    WCHAR szText[2048];
};

// The size and text that keep szText inside the box (TEXT_SIDE_ROOM from
// its sides), drawn as DrawStyledText draws it (bold, centred, lines broken
// between words):
// fEmSize when the whole text fits with no word wider than the box; else
// the first that does of the sizes half a point apart below it, down to
// 7 points; else, at 7 points, the text cut after its last word that fits,
// with an ellipsis. fPixelsPerPoint tells the image's pixels per point of
// the style (the icon's text is drawn at twice its size: 2). A size chosen
// below 7 points is never enlarged. An unknown font, an empty text or box
// leave the text as it is. A raised pbGiveUp (the instance is stopping:
// nobody will see the text) ends the search between sizes: FALSE then, and
// the text is as it was; TRUE otherwise.
BOOL FitStyledText(GpGraphics* pGraphics, LPCWSTR szText, const _TEXT_STYLE& style, float fEmSize,
                   float fPixelsPerPoint, const Rect& box, FITTED_TEXT* lpFitted,
                   const std::atomic<bool>* pbGiveUp = nullptr);

// FitStyledText, then DrawStyledText with what it gives; nothing is drawn
// when the fitting gave up.
void DrawFittedText(GpGraphics* pGraphics, LPCWSTR szText, const _TEXT_STYLE& style, float fEmSize,
                    float fPixelsPerPoint, int x, int y, int iWidth, int iHeight,
                    const std::atomic<bool>* pbGiveUp = nullptr);

// The width a caption's box needs beside a narrow picture: the text on one
// line at fEmSize, at most CAPTION_MAX_MINIMUM_WIDTH pixels a point, and
// TEXT_SIDE_ROOM on both sides. 0 for an unknown font or an empty text.
int CaptionMinimumWidth(GpGraphics* pGraphics, LPCWSTR szText, const _TEXT_STYLE& style, float fEmSize,
                        float fPixelsPerPoint);

// Fills the rounded box and, when framed, outlines it with the pen colour.
void DrawTextBackground(GpGraphics* pGraphics, GpBrush* pBackground, int x, int y, int iWidth, int iHeight,
                        ARGB penColor, int iRadius, BOOL bFramed);

// Resets the path to one closed rounded rectangle of arc diameter d.
void AddRoundedRectangle(GpPath* pPath, int x, int y, int iWidth, int iHeight, int d);

}  // namespace zandelle
