#include "presentation/strip_composition.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/settings_store.h"
#include "presentation/docklet_display.h"
#include "presentation/text_render.h"
#include "retrieval/image_copy.h"

namespace zandelle {

namespace {

struct SKIN_ELEMENT {
    LPCWSTR szFileName;
    WCHAR (_DOCKLET_STATE::*szPath)[PATH_BUFFER];
    GpBitmap* _DOCKLET_STATE::*pImage;
};

// In the order of the Icons and Images page.
const SKIN_ELEMENT kElements[8] = {
    {u"ltcorner.png", &_DOCKLET_STATE::szLeftTopCorner, &_DOCKLET_STATE::pLeftTopCorner},
    {u"rtcorner.png", &_DOCKLET_STATE::szRightTopCorner, &_DOCKLET_STATE::pRightTopCorner},
    {u"lbcorner.png", &_DOCKLET_STATE::szLeftBottomCorner, &_DOCKLET_STATE::pLeftBottomCorner},
    {u"rbcorner.png", &_DOCKLET_STATE::szRightBottomCorner, &_DOCKLET_STATE::pRightBottomCorner},
    {u"tborder.png", &_DOCKLET_STATE::szTopBorder, &_DOCKLET_STATE::pTopBorder},
    {u"bborder.png", &_DOCKLET_STATE::szBottomBorder, &_DOCKLET_STATE::pBottomBorder},
    {u"lborder.png", &_DOCKLET_STATE::szLeftBorder, &_DOCKLET_STATE::pLeftBorder},
    {u"rborder.png", &_DOCKLET_STATE::szRightBorder, &_DOCKLET_STATE::pRightBorder},
};

void SkinFolderName(_DOCKLET_STATE* lpData, WCHAR (&szFolder)[PATH_BUFFER]) {
    StringCchPrintfW(szFolder, PATH_BUFFER, u"%s/%s", lpData->szImagesFolder, lpData->szSkinFolder);
}

// Resolves the path and says whether the file is there; otherwise reports
// the path.
bool FindElement(_DOCKLET_STATE* lpData, WCHAR (&szPath)[PATH_BUFFER], LPCWSTR szDefault, LPCWSTR szFolder) {
    ResolveImagePath(szPath, PATH_BUFFER, szDefault, szFolder, lpData->hwndDocklet);
    WIN32_FIND_DATAW found;
    HANDLE hFind = FindFirstFileExW(szPath, FindExInfoStandard, &found, FindExSearchNameMatch, nullptr, 0);
    if (hFind == INVALID_HANDLE_VALUE) {
        ReportLastError(szPath);
        return false;
    }
    FindClose(hFind);
    return true;
}

// Resolves the path, and loads a private 32-bit copy of the file when it is
// there; otherwise reports the path. Returns whether it loaded.
bool LoadElement(_DOCKLET_STATE* lpData, WCHAR (&szPath)[PATH_BUFFER], LPCWSTR szDefault, LPCWSTR szFolder,
                 GpBitmap** ppImage) {
    *ppImage = FindElement(lpData, szPath, szDefault, szFolder) ? LoadPrivateBitmapFile(szPath) : nullptr;
    return *ppImage != nullptr;
}

void Free(GpBitmap*& pImage) {
    if (pImage != nullptr) GdipDisposeImage(AsImage(pImage));
    pImage = nullptr;
}

int Width(GpBitmap* p) {
    UINT w = 0;
    if (p != nullptr) GdipGetImageWidth(AsImage(p), &w);
    return static_cast<int>(w);
}

int Height(GpBitmap* p) {
    UINT h = 0;
    if (p != nullptr) GdipGetImageHeight(AsImage(p), &h);
    return static_cast<int>(h);
}

void DrawElement(GpGraphics* g, GpBitmap* p, float x, float y, float w, float h) {
    if (p != nullptr) GdipDrawImageRect(g, AsImage(p), x, y, w, h);
}

// The captions iStripData asks for.
struct CAPTIONS {
    bool bTitle = false, bLink = false;
    std::u16string szTitle, szLink;
};

CAPTIONS ReadCaptions(_DOCKLET_STATE& s) {
    CAPTIONS c;
    if (s.iStripData & DISPLAY_NOTHING) return c;
    c.bTitle = (s.iStripData & DISPLAY_STRIP_TITLE) != 0;
    c.bLink = (s.iStripData & DISPLAY_STRIP_LINK) != 0;
    // Read under the lock the update worker takes.
    std::lock_guard<std::mutex> lock(s.stripsLock);
    const int i = s.iCurrentStrip;
    const bool have = s.strips.Count() != 0 && i >= 0 && i < static_cast<int>(s.strips.Count());
    c.szTitle = have ? std::u16string(WideView(s.strips.Item(i)->szComicTitle)) : TEXT_STRIPS_NOT_AVAILABLE;
    c.szLink = have ? std::u16string(WideView(s.strips.Item(i)->szComicLink)) : TEXT_STRIPS_NOT_AVAILABLE;
    // The texts are at most 2047 characters, as their boxes take them.
    if (c.szTitle.size() > 2047) c.szTitle.resize(2047);
    if (c.szLink.size() > 2047) c.szLink.resize(2047);
    return c;
}

// The width inside the frame: the picture's, or, for a picture narrower
// than its captions need (CaptionMinimumWidth: a short caption whole at
// its size, a long one 160 pixels, where it is shrunk or cut), theirs.
int InsideWidth(const CAPTIONS& c, const _TEXT_STYLE& style, int iPictureWidth) {
    if (!c.bTitle && !c.bLink) return iPictureWidth;
    if (iPictureWidth >= CAPTION_MAX_MINIMUM_WIDTH + 2 * TEXT_SIDE_ROOM) return iPictureWidth;
    // Measuring needs a graphics; a pixel's bitmap lends one.
    GpBitmap* pScratch = nullptr;
    if (GdipCreateBitmapFromScan0(1, 1, 0, PixelFormat32bppARGB, nullptr, &pScratch) != Ok) return iPictureWidth;
    int iWidth = iPictureWidth;
    GpGraphics* g = nullptr;
    if (GdipGetImageGraphicsContext(AsImage(pScratch), &g) == Ok) {
        const float fEm = static_cast<float>(style.iFontSize);
        if (c.bTitle) iWidth = std::max(iWidth, CaptionMinimumWidth(g, c.szTitle.c_str(), style, fEm, 1.0f));
        if (c.bLink) iWidth = std::max(iWidth, CaptionMinimumWidth(g, c.szLink.c_str(), style, fEm, 1.0f));
        GdipDeleteGraphics(g);
    }
    GdipDisposeImage(AsImage(pScratch));
    return iWidth;
}

// Each caption fitted to its band: smaller or cut where it does not fit.
void DrawCaptions(GpGraphics* g, const CAPTIONS& c, const _TEXT_STYLE& style, const Rect& title, const Rect& link) {
    const float fEm = static_cast<float>(style.iFontSize);
    if (c.bTitle) DrawFittedText(g, c.szTitle.c_str(), style, fEm, 1.0f, title.X, title.Y, title.Width, title.Height);
    if (c.bLink) DrawFittedText(g, c.szLink.c_str(), style, fEm, 1.0f, link.X, link.Y, link.Width, link.Height);
}

// The strip into (x, y, w, h): pixel for pixel at its own size; scaled
// down, from a copy made by averaging what each pixel covers (sharper than
// interpolating between a few, far apart when the strip shrinks a lot).
void DrawStripImage(GpGraphics* g, GpBitmap* pStrip, int x, int y, int w, int h) {
    if (w == Width(pStrip) && h == Height(pStrip)) {
        GdipDrawImageRectI(g, AsImage(pStrip), x, y, w, h);
        return;
    }
    GpImage* pScaled = nullptr;
    if (GdipGetImageThumbnail(AsImage(pStrip), static_cast<UINT>(w), static_cast<UINT>(h), &pScaled, nullptr,
                              nullptr) == Ok) {
        GdipDrawImageRectI(g, pScaled, x, y, w, h);
        GdipDisposeImage(pScaled);
    } else {
        GdipDrawImageRectI(g, AsImage(pStrip), x, y, w, h);
    }
}

}  // namespace

GpBitmap* NewCanvas(int iWidth, int iHeight) {
    GpBitmap* pCanvas = nullptr;
    if (GdipCreateBitmapFromScan0(iWidth, iHeight, 0, PixelFormat32bppPARGB, nullptr, &pCanvas) != Ok) return nullptr;
    return pCanvas;
}

GpGraphics* BeginCanvas(GpBitmap* pCanvas, int iWidth, int iHeight) {
    GpGraphics* g = nullptr;
    if (GdipGetImageGraphicsContext(AsImage(pCanvas), &g) != Ok) return nullptr;
    GdipSetInterpolationMode(g, InterpolationModeHighQuality);
    GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    GdipSetCompositingMode(g, CompositingModeSourceCopy);
    GpSolidFill* pClear = nullptr;
    GdipCreateSolidFill(0x00000000, &pClear);
    GdipFillRectangleI(g, AsBrush(pClear), 0, 0, iWidth, iHeight);
    GdipDeleteBrush(AsBrush(pClear));
    return g;
}

LPCWSTR SkinElementFileName(int iIndex) { return iIndex >= 0 && iIndex < 8 ? kElements[iIndex].szFileName : nullptr; }

void ResetSkinPaths(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr) return;
    WCHAR szFolder[PATH_BUFFER];
    SkinFolderName(lpData, szFolder);
    for (int i : {1, 0, 3, 2, 4, 5, 6, 7}) {
        WCHAR(&szPath)[PATH_BUFFER] = lpData->*kElements[i].szPath;
        lstrcpynW(szPath, kElements[i].szFileName, PATH_BUFFER);
        ResolveImagePath(szPath, PATH_BUFFER, kElements[i].szFileName, szFolder, lpData->hwndDocklet);
    }
}

void FreeInstanceImages(_DOCKLET_STATE* lpData) {
    Free(lpData->pStripImage);
    Free(lpData->pLeftTopCorner);
    Free(lpData->pRightTopCorner);
    Free(lpData->pLeftBottomCorner);
    Free(lpData->pRightBottomCorner);
    Free(lpData->pTopBorder);
    Free(lpData->pBottomBorder);
    Free(lpData->pLeftBorder);
    Free(lpData->pRightBorder);
    Free(lpData->pNotFound);
    Free(lpData->pStripComposite);
}

int LoadSkin(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr) return 0;
    FreeInstanceImages(lpData);
    int result = 1;
    WCHAR szFolder[PATH_BUFFER];
    SkinFolderName(lpData, szFolder);
    for (const SKIN_ELEMENT& e : kElements)
        if (!LoadElement(lpData, lpData->*e.szPath, e.szFileName, szFolder, &(lpData->*e.pImage))) result = 0;
    // The not-found picture is decoded when a strip first needs it (most
    // runs never do); a missing file is told now, with the skin's.
    if (!FindElement(lpData, lpData->szNotFound, u"notfound.png", lpData->szImagesFolder)) result = 0;
    return result;
}

STRIP_LAYOUT LayoutStripPicture(_DOCKLET_STATE* lpData, int iStripWidth, int iStripHeight, SIZE sizeMax,
                                float fRatio) {
    STRIP_LAYOUT layout{};
    if (lpData == nullptr) return layout;
    _DOCKLET_STATE& s = *lpData;
    layout.fRatio = fRatio > 0 ? fRatio : 1.0f;
    const float r = layout.fRatio;
    // The skin at the ratio: each element's size in device pixels, the
    // bands by the rule over those.
    auto w = [r](GpBitmap* p) { return static_cast<int>(std::lround(Width(p) * r)); };
    auto h = [r](GpBitmap* p) { return static_cast<int>(std::lround(Height(p) * r)); };
    auto band = [r](GpBitmap* a, GpBitmap* b, GpBitmap* c, const auto& measure) {
        GpBitmap* all[3] = {a, b, c};
        int loaded = 0, largest = 0, only = 0;
        for (GpBitmap* p : all) {
            if (p == nullptr) continue;
            ++loaded;
            only = measure(p);
            largest = std::max(largest, only);
        }
        if (loaded == 3) return largest;
        if (loaded == 1) return only;
        return static_cast<int>(std::lround(DEFAULT_BAND * r));
    };
    layout.T = band(s.pLeftTopCorner, s.pRightTopCorner, s.pTopBorder, h);
    layout.B = band(s.pLeftBottomCorner, s.pRightBottomCorner, s.pBottomBorder, h);
    layout.L = band(s.pLeftTopCorner, s.pLeftBottomCorner, s.pLeftBorder, w);
    layout.R = band(s.pRightTopCorner, s.pRightBottomCorner, s.pRightBorder, w);
    // The strip at its own pixels, or scaled down, aspect kept, to what the
    // frame leaves of the largest picture; never below one pixel a side.
    layout.PW = std::max(iStripWidth, 0);
    layout.PH = std::max(iStripHeight, 0);
    if (layout.PW > 0 && layout.PH > 0) {
        double scale = 1.0;
        if (sizeMax.cx > 0)
            scale = std::min(scale, static_cast<double>(sizeMax.cx - layout.L - layout.R) / layout.PW);
        if (sizeMax.cy > 0)
            scale = std::min(scale, static_cast<double>(sizeMax.cy - layout.T - layout.B) / layout.PH);
        if (scale < 1.0) {
            layout.PW = std::max(1, static_cast<int>(layout.PW * scale));
            layout.PH = std::max(1, static_cast<int>(layout.PH * scale));
        }
    }
    // The inside of the frame holds the picture, centred where captions
    // wider than it widen the frame (their minimum is in the window's own
    // units, at the ratio in the picture's pixels).
    layout.IW = layout.PW;
    if (layout.PW > 0) {
        const int iLogical = static_cast<int>(std::lround(layout.PW / r));
        const int iInside = InsideWidth(ReadCaptions(s), s.stripStyle, iLogical);
        if (iInside > iLogical) layout.IW = std::max(layout.PW, static_cast<int>(std::lround(iInside * r)));
        // Never past the bound the strip was fitted to.
        if (sizeMax.cx > 0) layout.IW = std::min(layout.IW, std::max(layout.PW, sizeMax.cx - layout.L - layout.R));
    }
    layout.PX = layout.L + (layout.IW - layout.PW) / 2;
    layout.CW = layout.L + layout.IW + layout.R;
    layout.CH = layout.T + layout.PH + layout.B;
    return layout;
}

GpBitmap* ComposeStripPicture(_DOCKLET_STATE* lpData, SIZE sizeMax, float fRatio) {
    if (lpData == nullptr) return nullptr;
    _DOCKLET_STATE& s = *lpData;
    const STRIP_LAYOUT layout = LayoutStripPicture(lpData, Width(s.pStripImage), Height(s.pStripImage), sizeMax,
                                                   fRatio);
    const float r = layout.fRatio;
    const int T = layout.T, L = layout.L, PW = layout.PW, PH = layout.PH, CW = layout.CW, CH = layout.CH;
    const int IW = layout.IW, PX = layout.PX;

    GpBitmap* pCanvas = NewCanvas(CW, CH);
    if (pCanvas == nullptr) return nullptr;
    // What the picture's pixels are worth on the screen: the window shows
    // it at its resolution over 96 of them to one of its own.
    GdipBitmapSetResolution(pCanvas, 96.0f * r, 96.0f * r);
    // New, so transparent already: nothing to clear.
    GpGraphics* g = BeginCanvas(pCanvas, 0, 0);
    if (g == nullptr) return pCanvas;

    auto w = [r](GpBitmap* p) { return static_cast<float>(std::lround(Width(p) * r)); };
    auto h = [r](GpBitmap* p) { return static_cast<float>(std::lround(Height(p) * r)); };
    const float fL = static_cast<float>(L), fT = static_cast<float>(T), fIW = static_cast<float>(IW),
                fPH = static_cast<float>(PH), fCW = static_cast<float>(CW), fCH = static_cast<float>(CH);
    if (!s.bAbsoluteDimensions) {
        DrawElement(g, s.pLeftBorder, fL - w(s.pLeftBorder), 0, w(s.pLeftBorder), fCH);
        DrawElement(g, s.pRightBorder, fL + fIW, 0, w(s.pRightBorder), fCH);
        DrawElement(g, s.pTopBorder, 0, fT - h(s.pTopBorder), fCW, h(s.pTopBorder));
        DrawElement(g, s.pBottomBorder, 0, fT + fPH, fCW, h(s.pBottomBorder));
        DrawElement(g, s.pLeftTopCorner, fL - w(s.pLeftTopCorner), fT - h(s.pLeftTopCorner), w(s.pLeftTopCorner),
                    h(s.pLeftTopCorner));
        DrawElement(g, s.pLeftBottomCorner, fL - w(s.pLeftBottomCorner), fT + fPH, w(s.pLeftBottomCorner),
                    h(s.pLeftBottomCorner));
        DrawElement(g, s.pRightTopCorner, fL + fIW, fT - h(s.pRightTopCorner), w(s.pRightTopCorner),
                    h(s.pRightTopCorner));
        DrawElement(g, s.pRightBottomCorner, fL + fIW, fT + fPH, w(s.pRightBottomCorner), h(s.pRightBottomCorner));
    } else {
        // The corners sit two of the skin's pixels towards the picture.
        const float d = std::round(2 * r);
        DrawElement(g, s.pLeftBorder, fL - w(s.pLeftBorder), fT, w(s.pLeftBorder), fPH);
        DrawElement(g, s.pRightBorder, fL + fIW, fT, w(s.pRightBorder), fPH);
        DrawElement(g, s.pTopBorder, fL, fT - h(s.pTopBorder), fIW, h(s.pTopBorder));
        DrawElement(g, s.pBottomBorder, fL, fT + fPH, fIW, h(s.pBottomBorder));
        DrawElement(g, s.pLeftTopCorner, fL - w(s.pLeftTopCorner) + d, fT - h(s.pLeftTopCorner) + d,
                    w(s.pLeftTopCorner), h(s.pLeftTopCorner));
        DrawElement(g, s.pLeftBottomCorner, fL - w(s.pLeftBottomCorner) + d, fT + fPH - d, w(s.pLeftBottomCorner),
                    h(s.pLeftBottomCorner));
        DrawElement(g, s.pRightTopCorner, fL + fIW - d, fT - h(s.pRightTopCorner) + d, w(s.pRightTopCorner),
                    h(s.pRightTopCorner));
        DrawElement(g, s.pRightBottomCorner, fL + fIW - d, fT + fPH - d, w(s.pRightBottomCorner),
                    h(s.pRightBottomCorner));
    }

    Rect title{0, 0, 0, 0}, link{0, 0, 0, 0};
    if (s.pStripImage != nullptr) {
        DrawStripImage(g, s.pStripImage, PX, T, PW, PH);
        // The captions are laid out in the window's own units, which the
        // world transform below turns into the picture's pixels.
        const int iL = static_cast<int>(std::lround(L / r)), iT = static_cast<int>(std::lround(T / r));
        const int iIW = static_cast<int>(IW / r), iPH = static_cast<int>(std::lround((T + PH) / r)) - iT;
        title = Rect{iL, iT - CAPTION_BAND, iIW, CAPTION_BAND};
        link = Rect{iL, iT + iPH, iIW, CAPTION_BAND};
    }
    GdipSetCompositingMode(g, CompositingModeSourceOver);
    // Text, boxes and their frames drawn at the ratio: sharp, at their size.
    GdipScaleWorldTransform(g, r, r, MatrixOrderPrepend);

    // Each caption fitted to its band: smaller or cut where it does not fit.
    if (s.pStripImage != nullptr) DrawCaptions(g, ReadCaptions(s), s.stripStyle, title, link);
    GdipDeleteGraphics(g);
    return pCanvas;
}

}  // namespace zandelle
