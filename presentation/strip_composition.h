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

// Frees the images, then loads the eight elements and the not-found image as
// private 32-bit copies. 1 when all nine loaded; each missing file is
// reported with its path.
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

// A new picture: the strip image at its size in its frame, with the
// captions iStripData asks for. Null for a null instance.
GpBitmap* ComposeStripPicture(_DOCKLET_STATE* lpData);

}  // namespace zandelle
