// The framed strip picture and the frame skin it is built from.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// Band thickness when a side has none or two of its three elements.
constexpr int DEFAULT_BAND = 35;
constexpr int CAPTION_BAND = 15;

// Default file of skin element 0..7 (left-top, right-top, left-bottom,
// right-bottom corner, top, bottom, left, right border); null otherwise.
LPCWSTR SkinElementFileName(int iIndex);

// The eight element paths set to the standard files of the current skin
// folder, as full paths.
void ResetSkinPaths(_DOCKLET_STATE* lpData);

// Frees the images, then loads the eight elements as private 32-bit copies
// and finds the not-found image, which the strip download decodes the first
// time a strip has no picture. 1 when the eight loaded and the not-found
// image is there; each missing file is reported with its path.
int LoadSkin(_DOCKLET_STATE* lpData);

// Deletes every image of the instance and sets it to null.
void FreeInstanceImages(_DOCKLET_STATE* lpData);

// A new, transparent canvas for the framed picture or a frame of its fade,
// premultiplied as the layered window takes it. Null when it cannot be had.
GpBitmap* NewCanvas(int iWidth, int iHeight);

// A graphics for drawing on the canvas: high-quality scaling, anti-aliased
// edges, pixels copied rather than blended (what is drawn replaces what was
// there), and the area from (0, 0) of the size cleared to transparent. Null
// when the canvas takes no graphics.
GpGraphics* BeginCanvas(GpBitmap* pCanvas, int iWidth, int iHeight);

// Where the parts of a framed picture lie, in its pixels (the screen's
// device pixels): the bands, the strip as drawn, the whole canvas; and how
// many of them make one of the window's own (logical) pixels.
struct STRIP_LAYOUT {
    float fRatio;
    int T, B, L, R;
    int PW, PH;
    int IW, PX;  // the inside of the frame, wider than the picture for its captions; the picture's left
    int CW, CH;
};

// The layout of a strip of iStripWidth x iStripHeight pixels (0 x 0 for
// none) at the device pixel ratio fRatio: the skin and the bands at the
// ratio, the strip at its own pixels; where the whole would be larger than
// sizeMax (device pixels; 0 on a side: no bound there), the strip scaled
// down, its aspect kept, so the whole fits, the frame at its size.
STRIP_LAYOUT LayoutStripPicture(_DOCKLET_STATE* lpData, int iStripWidth, int iStripHeight, SIZE sizeMax,
                                float fRatio);

// A new picture: the strip image in its frame as LayoutStripPicture places
// it (scaled down with high quality where it must shrink), with the
// captions iStripData asks for, drawn at the ratio (in logical units, sharp
// in device pixels). Its resolution is 96 x fRatio dots per inch. The strip
// image itself is left as it is, at its own size. Null for a null instance.
GpBitmap* ComposeStripPicture(_DOCKLET_STATE* lpData, SIZE sizeMax = SIZE{0, 0}, float fRatio = 1.0f);

}  // namespace zandelle
