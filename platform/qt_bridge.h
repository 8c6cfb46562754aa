// For the dock program and the layer only: how the layer's records map onto
// Qt objects. The docklet's folders never include this header.
#pragma once

#include <QImage>

#include "platform/gdiplus.h"
#include "platform/wintypes.h"

class QWidget;

namespace platform {

// The pixels of an image (32-bit ARGB, premultiplied or straight).
ZP_EXPORT const QImage* ImageOf(GpImage* image);
// A new image owning a copy of these pixels; release with GdipDisposeImage.
ZP_EXPORT GpImage* ImageFromQImage(const QImage& pixels);

// Lets a window of the layer be shown by a widget the caller keeps (owned =
// false) or hands over (owned = true: deleted with the window).
ZP_EXPORT bool AttachWidget(HWND hwnd, QWidget* widget, bool owned);
ZP_EXPORT QWidget* WidgetOf(HWND hwnd);

}  // namespace platform
