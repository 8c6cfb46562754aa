// A private 32-bit copy of an image, for the download's strip picture and
// the skin's elements alike. It lives here rather than in presentation/ so
// the download may call it: retrieval/ calls only the platform layer and
// core's records, while presentation/ may call retrieval/.
#pragma once

#include "core/platform_api.h"

namespace zandelle {

// A new 32-bit ARGB bitmap of the source's size with the source drawn on
// it, so the copy outlives the decoded file and never shares its pixels.
// How it is drawn onto the new, transparent bitmap is the caller's choice:
// CompositingModeSourceCopy keeps every pixel as it is; SourceOver blends,
// which loses the colour of fully and nearly transparent pixels. Null when
// the bitmap cannot be made (an image of no size); a bitmap that takes no
// graphics stays blank.
inline GpBitmap* CopyToPrivateBitmap(GpImage* pSource, CompositingMode iCompositing) {
    UINT w = 0, h = 0;
    GdipGetImageWidth(pSource, &w);
    GdipGetImageHeight(pSource, &h);
    GpBitmap* pCopy = nullptr;
    if (GdipCreateBitmapFromScan0(static_cast<int>(w), static_cast<int>(h), 0, PixelFormat32bppARGB, nullptr,
                                  &pCopy) != Ok)
        return nullptr;
    GpGraphics* pGraphics = nullptr;
    if (GdipGetImageGraphicsContext(AsImage(pCopy), &pGraphics) == Ok) {
        GdipSetInterpolationMode(pGraphics, InterpolationModeHighQuality);
        GdipSetSmoothingMode(pGraphics, SmoothingModeNone);
        GdipSetCompositingMode(pGraphics, iCompositing);
        GdipDrawImageRectI(pGraphics, pSource, 0, 0, static_cast<int>(w), static_cast<int>(h));
        GdipDeleteGraphics(pGraphics);
    }
    return pCopy;
}

// The skin's way of loading a picture file: decoded, then blended onto a
// private copy (the pictures drawn from the skin are pinned to that). Null
// when the file does not decode.
inline GpBitmap* LoadPrivateBitmapFile(LPCWSTR szPath) {
    GpBitmap* pLoaded = nullptr;
    if (GdipCreateBitmapFromFile(szPath, &pLoaded) != Ok) return nullptr;
    GpBitmap* pCopy = CopyToPrivateBitmap(AsImage(pLoaded), CompositingModeSourceOver);
    GdipDisposeImage(AsImage(pLoaded));
    return pCopy;
}

}  // namespace zandelle
