// For the dock program and the layer only: how the layer's records map onto
// Qt objects. The docklet's folders never include this header.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/gdiplus.h"
#include "platform/wintypes.h"

class QWidget;

namespace platform {

// The pixels of an image (32-bit ARGB, premultiplied or straight).
ZP_EXPORT const QImage* ImageOf(GpImage* image);
// A new image owning a copy of these pixels; release with GdipDisposeImage.
// Pixels in another format are converted to straight 32-bit ARGB.
ZP_EXPORT GpImage* ImageFromQImage(const QImage& pixels);
// Pictures decoded by the reader their first bytes name (PNG, JPEG, GIF,
// BMP, WebP, TIFF, ICO, CUR), so that Qt loads no other image plugin;
// bytes of another format, or that reader's failure, go to Qt's own
// detection, so whatever QImage::fromData or QImage(path) reads is read.
ZP_EXPORT QImage DecodeImage(QByteArrayView bytes);
ZP_EXPORT QImage DecodeImageFile(const QString& path);
// The opaque pixels of a device bitmap (for menus and the dock), or null.
ZP_EXPORT const QImage* PixelsOfBitmapHandle(HBITMAP hbm);

// Lets a window of the layer be shown by a widget the caller keeps (owned =
// false) or hands over (owned = true: deleted with the window).
ZP_EXPORT bool AttachWidget(HWND hwnd, QWidget* widget, bool owned);
ZP_EXPORT QWidget* WidgetOf(HWND hwnd);

// What a layered window shows: its last picture, in device pixels (with
// the device pixel ratio of the window's screen), and its opacity; false
// when it is no layered window or has been given no picture yet. A DIB
// section's pixels, which change with the next drawing, come as a copy.
ZP_EXPORT bool LayeredWindowPicture(HWND hwnd, QImage* picture, int* opacity);
// The address of the pixels the window shows (not a copy's): for telling
// whether a window shows a given bitmap's own pixels. Null as above.
ZP_EXPORT const void* LayeredWindowPixels(HWND hwnd);

// The plain text of the window's tooltip (platform/tooltips.h), as the
// tool was given it; empty when it has none.
ZP_EXPORT QString ToolTipOf(HWND window);

// Where a top-level window's client area really begins on the screen, as
// the X server has it (Qt's own idea can lag behind a window manager's
// placement); Qt's geometry without X.
ZP_EXPORT QPoint ClientPositionOnScreen(const QWidget* window);
// Asks the desktop to leave the window off task bars and pagers
// (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER); nothing without X. Call it
// before the window is shown, or at any time after.
ZP_EXPORT void KeepOffTaskBars(QWidget* window);

namespace detail {
// EnumScalableFontFamilies over given names: Qt's scalable public families
// as Qt lists them, the family names installed font files declare
// (case-folded; none when fontconfig cannot say), and which names have a
// stand-in.
ZP_EXPORT QStringList ListFontFamilies(const QStringList& installed, const std::optional<QSet<QString>>& declared,
                                       const std::function<bool(const QString&)>& hasStandIn);
}  // namespace detail

// The records behind the GDI+ handles that more than one of the layer's
// files reads. The dock program has no business with them beyond ImageOf.

// The pixels of a DIB section (CreateDIBSection), shared by the section,
// the bitmaps made over them and the layered windows showing them; the
// mutex is held while a graphics draws on them and while a window paints
// them.
struct DibPixels {
    std::mutex mutex;
    QImage pixels;  // Format_ARGB32_Premultiplied
};
// The DIB section's pixels, or null for another device bitmap.
std::shared_ptr<DibPixels> DibOfBitmapHandle(HBITMAP hbm);

struct GpImage {
    // Format_ARGB32 or Format_ARGB32_Premultiplied, never anything else.
    QImage pixels;
    // The copy handed out by GdipBitmapLockBits until it is unlocked.
    QImage lockedCopy;
    bool locked = false;
    // A QImage takes one painter at a time, so one graphics at most; it is
    // ended when the image goes first, so no painter outlives its pixels.
    GpGraphics* graphics = nullptr;
    // A bitmap over a DIB section's pixels: pixels is a view of them, which
    // is drawn into in place and never shared out (a lock copies).
    std::shared_ptr<DibPixels> dib;
    float dpiX = 96, dpiY = 96;
    // A small straight-alpha image's premultiplied copy, for drawing it
    // scaled (Qt scales premultiplied pixels far faster), and the cache key
    // of the pixels it was made from.
    QImage premultiplied;
    qint64 premultipliedFrom = 0;
};
struct GpBitmap : GpImage {};

struct GpGraphics {
    GpImage* target = nullptr;  // null once the image was disposed
    // Over a DIB section: its pixels are held while the graphics is open.
    std::shared_ptr<DibPixels> dib;
    std::unique_lock<std::mutex> dibLock;
    QPainter painter;
    // The painter's saves made by GdipSaveGraphics, which hands out their count.
    UINT savedStates = 0;
};

struct GpPath {
    QPainterPath outline;
    // The next arc opens a figure instead of joining the last point: true
    // for a new or reset path, after a closed figure and after text.
    bool figureClosed = true;
};

}  // namespace platform
