#include "presentation/text_render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zandelle {

namespace {

constexpr WCHAR ELLIPSIS = u'\u2026';

// The white space lines break after, as the layer breaks them: the no-break
// spaces (U+00A0, U+2007, U+202F) are part of their words.
bool IsWordSpace(WCHAR c) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x1680 || c == 0x205F || c == 0x3000)
        return true;
    return c >= 0x2000 && c <= 0x200A && c != 0x2007;
}

// Chinese and Japanese are written without spaces: each of their
// characters counts as a word, as lines break between them.
bool IsWordOfItsOwn(WCHAR c) {
    return (c >= 0x2E80 && c <= 0x9FFF && !(c >= 0x3130 && c <= 0x318F)) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

struct WORD_SPAN {
    size_t iStart, iLength;
};

std::vector<WORD_SPAN> SplitWords(const std::u16string& text) {
    std::vector<WORD_SPAN> words;
    for (size_t i = 0; i < text.size();) {
        if (IsWordSpace(text[i])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (!IsWordOfItsOwn(text[i]))
            while (end < text.size() && !IsWordSpace(text[end]) && !IsWordOfItsOwn(text[end])) ++end;
        words.push_back({i, end - i});
        i = end;
    }
    return words;
}

// A font of the style at one size, and the formats the fitting measures
// with: centred lines wholly inside the box, or one line, nothing trimmed.
struct TEXT_MEASURE {
    GpGraphics* pGraphics = nullptr;
    GpFont* pFont = nullptr;
    GpStringFormat* pLines = nullptr;
    GpStringFormat* pOneLine = nullptr;

    TEXT_MEASURE(GpGraphics* g, GpFontFamily* pFamily, float fEmSize) : pGraphics(g) {
        GdipCreateFont(pFamily, fEmSize, FontStyleBold, UnitPixel, &pFont);
        GdipCreateStringFormat(StringFormatFlagsLineLimit, 0, &pLines);
        GdipSetStringFormatAlign(pLines, StringAlignmentCenter);
        GdipSetStringFormatLineAlign(pLines, StringAlignmentCenter);
        GdipSetStringFormatTrimming(pLines, StringTrimmingNone);
        GdipCreateStringFormat(StringFormatFlagsNoWrap, 0, &pOneLine);
        GdipSetStringFormatTrimming(pOneLine, StringTrimmingNone);
    }
    ~TEXT_MEASURE() {
        GdipDeleteStringFormat(pOneLine);
        GdipDeleteStringFormat(pLines);
        GdipDeleteFont(pFont);
    }
    TEXT_MEASURE(const TEXT_MEASURE&) = delete;
    TEXT_MEASURE& operator=(const TEXT_MEASURE&) = delete;

    // The units of the text laid out wholly inside the box, -1 on failure.
    int Fitted(const std::u16string& text, const Rect& box, GpStringFormat* pFormat) const {
        const RectF layout{static_cast<float>(box.X), static_cast<float>(box.Y), static_cast<float>(box.Width),
                           static_cast<float>(box.Height)};
        int iFitted = -1;
        if (GdipMeasureString(pGraphics, text.c_str(), static_cast<int>(text.size()), pFont, &layout, pFormat,
                              nullptr, &iFitted, nullptr) != Ok)
            return -1;
        return iFitted;
    }

    float OneLineWidth(const char16_t* p, size_t n) const {
        const RectF unbounded{0, 0, 0, 0};
        RectF bounds{0, 0, 0, 0};
        GdipMeasureString(pGraphics, p, static_cast<int>(n), pFont, &unbounded, pOneLine, &bounds, nullptr, nullptr);
        return bounds.Width;
    }

    // The whole text inside the box, and no word broken to get it there.
    bool Fits(const std::u16string& text, const Rect& box) const {
        if (Fitted(text, box, pLines) != static_cast<int>(text.size())) return false;
        for (const WORD_SPAN& w : SplitWords(text))
            if (OneLineWidth(text.c_str() + w.iStart, w.iLength) > static_cast<float>(box.Width)) return false;
        return true;
    }

    // The text cut to the box at this size: each word wider than the box
    // on its own cut at a character, then the text after its last word
    // that fits, each cut marked with an ellipsis.
    std::u16string Cut(const std::u16string& text, const Rect& box) const {
        std::u16string shortened;
        size_t iDone = 0;
        for (const WORD_SPAN& w : SplitWords(text)) {
            shortened.append(text, iDone, w.iStart - iDone);
            iDone = w.iStart + w.iLength;
            if (OneLineWidth(text.c_str() + w.iStart, w.iLength) <= static_cast<float>(box.Width)) {
                shortened.append(text, w.iStart, w.iLength);
                continue;
            }
            // A word wider than the whole box even at the smallest size (a
            // long link): the one place left to cut it is inside, at a
            // character boundary, with an ellipsis to show it was cut.
            GpStringFormat* pCut = nullptr;
            GdipCreateStringFormat(StringFormatFlagsNoWrap, 0, &pCut);
            GdipSetStringFormatTrimming(pCut, StringTrimmingEllipsisCharacter);
            const int iKept = Fitted(text.substr(w.iStart, w.iLength), Rect{0, 0, box.Width, 0}, pCut);
            GdipDeleteStringFormat(pCut);
            shortened.append(text, w.iStart, static_cast<size_t>(std::max(iKept, 0)));
            shortened += ELLIPSIS;
        }
        shortened.append(text, iDone, std::u16string::npos);
        if (Fits(shortened, box)) return shortened;

        // The layer's word trimming first; where it had to cut a word (not
        // even the line's first word fits beside the ellipsis), the last
        // whole word before that point that leaves room for one.
        GpStringFormat* pTrim = nullptr;
        GdipCreateStringFormat(StringFormatFlagsLineLimit, 0, &pTrim);
        GdipSetStringFormatAlign(pTrim, StringAlignmentCenter);
        GdipSetStringFormatLineAlign(pTrim, StringAlignmentCenter);
        GdipSetStringFormatTrimming(pTrim, StringTrimmingEllipsisWord);
        const int iShown = Fitted(shortened, box, pTrim);
        GdipDeleteStringFormat(pTrim);
        if (iShown <= 0) return u"";
        std::u16string layerCut = WithEllipsis(shortened.substr(0, static_cast<size_t>(iShown)));
        if (IsWordEnd(shortened, static_cast<size_t>(iShown)) && Fits(layerCut, box)) return layerCut;
        for (size_t iEnd = static_cast<size_t>(iShown); iEnd-- > 1;) {
            if (!IsWordEnd(shortened, iEnd)) continue;
            std::u16string candidate = WithEllipsis(shortened.substr(0, iEnd));
            if (Fits(candidate, box)) return candidate;
        }
        return layerCut;
    }

    static bool IsWordEnd(const std::u16string& text, size_t i) {
        if (i == 0 || i >= text.size()) return i != 0;
        const WCHAR before = text[i - 1], after = text[i];
        if (IsWordSpace(before)) return false;
        return IsWordSpace(after) || IsWordOfItsOwn(before) || IsWordOfItsOwn(after);
    }

    static std::u16string WithEllipsis(std::u16string text) {
        while (!text.empty() && IsWordSpace(text.back())) text.pop_back();
        if (text.empty() || text.back() != ELLIPSIS) text += ELLIPSIS;
        return text;
    }
};

// The room beside a text in its box, in whole pixels of the image.
int SideRoom(float fPixelsPerPoint) { return static_cast<int>(std::lround(TEXT_SIDE_ROOM * fPixelsPerPoint)); }

}  // namespace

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

    // The box is where the text stays: a glyph's overhang, or a text the
    // caller did not fit, is cut at its edges.
    GraphicsState state = 0;
    GdipSaveGraphics(pGraphics, &state);
    GdipSetClipRectI(pGraphics, x, y, iWidth, iHeight, CombineModeIntersect);
    DrawTextBackground(pGraphics, AsBrush(pBackgroundBrush), x, y, iWidth, iHeight,
                       ColorRefToArgb(style.crFontColor, style.byFontAlpha), style.bRoundedCorners ? 5 : 1,
                       style.bBackgroundFrame);
    GdipFillPath(pGraphics, AsBrush(pTextBrush), pPath);
    GdipRestoreGraphics(pGraphics, state);

    GdipDeleteStringFormat(pFormat);
    GdipDeletePath(pPath);
    GdipDeleteBrush(AsBrush(pTextBrush));
    GdipDeleteBrush(AsBrush(pBackgroundBrush));
    GdipDeleteFontFamily(pFamily);
}

BOOL FitStyledText(GpGraphics* pGraphics, LPCWSTR szText, const _TEXT_STYLE& style, float fEmSize,
                   float fPixelsPerPoint, const Rect& box, FITTED_TEXT* lpFitted, const std::atomic<bool>* pbGiveUp) {
    lpFitted->fEmSize = fEmSize;
    lstrcpynW(lpFitted->szText, szText, 2048);
    auto givenUp = [pbGiveUp] { return pbGiveUp != nullptr && pbGiveUp->load(); };
    const std::u16string text(WideView(lpFitted->szText));
    if (text.empty() || box.Width <= 0 || box.Height <= 0 || !(fEmSize > 0)) return TRUE;
    if (givenUp()) return FALSE;
    GpFontFamily* pFamily = nullptr;
    if (GdipCreateFontFamilyFromName(style.szFontName, nullptr, &pFamily) != Ok) return TRUE;
    // Measured in the box less its sides' room; drawn centred in the box.
    const int iRoom = SideRoom(fPixelsPerPoint);
    const Rect room = box.Width > 2 * iRoom ? Rect{box.X + iRoom, box.Y, box.Width - 2 * iRoom, box.Height} : box;

    // From the chosen size down in half points; the smallest is 7 points,
    // or the chosen size where that is smaller still.
    const float fSmallest = std::min(fEmSize, MIN_TEXT_POINTS * fPixelsPerPoint);
    const float fStep = TEXT_STEP_POINTS * fPixelsPerPoint;
    bool bFitted = false;
    for (int iStep = 0; !bFitted; ++iStep) {
        // Each size is a font of its own to load and measure.
        if (givenUp()) {
            GdipDeleteFontFamily(pFamily);
            lpFitted->fEmSize = fEmSize;
            lstrcpynW(lpFitted->szText, szText, 2048);
            return FALSE;
        }
        const float fSize = std::max(fEmSize - static_cast<float>(iStep) * fStep, fSmallest);
        const TEXT_MEASURE measure(pGraphics, pFamily, fSize);
        lpFitted->fEmSize = fSize;
        if (measure.Fits(text, room)) {
            bFitted = true;
        } else if (fSize <= fSmallest) {
            lstrcpynW(lpFitted->szText, measure.Cut(text, room).c_str(), 2048);
            bFitted = true;
        }
    }
    GdipDeleteFontFamily(pFamily);
    return TRUE;
}

void DrawFittedText(GpGraphics* pGraphics, LPCWSTR szText, const _TEXT_STYLE& style, float fEmSize,
                    float fPixelsPerPoint, int x, int y, int iWidth, int iHeight, const std::atomic<bool>* pbGiveUp) {
    // Some 4 KB: kept off the stack of the strip window's thread.
    auto lpFitted = std::make_unique<FITTED_TEXT>();
    if (!FitStyledText(pGraphics, szText, style, fEmSize, fPixelsPerPoint, Rect{x, y, iWidth, iHeight},
                       lpFitted.get(), pbGiveUp))
        return;
    DrawStyledText(pGraphics, lpFitted->szText, style, lpFitted->fEmSize, x, y, iWidth, iHeight);
}

int CaptionMinimumWidth(GpGraphics* pGraphics, LPCWSTR szText, const _TEXT_STYLE& style, float fEmSize,
                        float fPixelsPerPoint) {
    if (szText == nullptr || szText[0] == 0 || !(fEmSize > 0)) return 0;
    GpFontFamily* pFamily = nullptr;
    if (GdipCreateFontFamilyFromName(style.szFontName, nullptr, &pFamily) != Ok) return 0;
    float fWidth = 0;
    {
        const TEXT_MEASURE measure(pGraphics, pFamily, fEmSize);
        const std::u16string text(WideView(szText));
        fWidth = measure.OneLineWidth(text.c_str(), text.size());
    }
    GdipDeleteFontFamily(pFamily);
    fWidth = std::min(fWidth, static_cast<float>(CAPTION_MAX_MINIMUM_WIDTH) * fPixelsPerPoint);
    return static_cast<int>(std::ceil(fWidth)) + 2 * SideRoom(fPixelsPerPoint);
}

}  // namespace zandelle
