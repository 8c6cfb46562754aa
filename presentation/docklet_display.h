// What the dock icon shows besides its image: the label and the overlay
// with the docklet's info text, and the small menu bitmap.
#pragma once

#include <string>

#include "core/docklet_state.h"

namespace zandelle {

constexpr const char16_t* TEXT_RETRIEVING_FEED = u"Retrieving comic strip RSS Feed...";
constexpr const char16_t* TEXT_RETRIEVING_STRIP = u"Retrieving comic strip...";
constexpr const char16_t* TEXT_STRIPS_NOT_AVAILABLE = u"Strips not available";

// The text a display mask selects (label: iLabelData; overlay: iDockletData).
// Reads the lists under the instance's lock.
std::u16string DisplayText(_DOCKLET_STATE* lpData, int iMask);

// Sets the dock label and hands the dock a new overlay. Any thread.
void RefreshDockletDisplay(_DOCKLET_STATE* lpData);

// The new-strip badge: a dot at the overlay's top right while the current
// profile's newest strip has not been shown (NewestStripUnseen), in the
// overlay's 256 x 256 pixels; and the property the docklet's window has
// meanwhile.
constexpr int NEW_STRIP_BADGE_CENTER_X = 222;
constexpr int NEW_STRIP_BADGE_CENTER_Y = 34;
constexpr int NEW_STRIP_BADGE_RADIUS = 22;
constexpr ARGB NEW_STRIP_BADGE_COLOR = 0xFFE0452B;
constexpr ARGB NEW_STRIP_RING_COLOR = 0xFFFFFFFF;
constexpr const char16_t* NEW_STRIP_PROPERTY = u"ZandelleNewStrip";
void DrawNewStripBadge(GpGraphics* pGraphics);

// A new 256 x 256 image with the info text drawn on it, and the badge.
GpBitmap* BuildOverlayImage(_DOCKLET_STATE* lpData);

// The 16 x 16 menu bitmap of an image file over the menu colour, or null.
HBITMAP LoadMenuIconBitmap(LPCWSTR szPath);

}  // namespace zandelle
