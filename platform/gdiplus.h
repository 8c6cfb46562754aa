// The image side of the layer in the shape of the GDI+ flat interface: the
// start-up the docklet pairs with its shutdown, and images loaded from files.
// The drawing operations join this header as the docklet needs them.
#pragma once

#include "platform/wintypes.h"

namespace platform {

enum GpStatus : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    Win32Error = 7,
    FileNotFound = 10,
    UnknownImageFormat = 13,
    GdiplusNotInitialized = 18,
    UnsupportedGdiplusVersion = 17,
};

struct GdiplusStartupInput {
    unsigned GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// Start-up needs the Qt application object of a graphical program (the
// images are Qt images); without one it fails with GdiplusNotInitialized.
// Each successful start-up hands out a token to pass to one shutdown.
ZP_EXPORT GpStatus GdiplusStartup(UINT_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
ZP_EXPORT void GdiplusShutdown(UINT_PTR token);
// How many start-ups are not yet shut down.
ZP_EXPORT int GdiplusActiveTokens();
// For failure tests: the next start-ups fail with this status (Ok = none).
ZP_EXPORT void SetGdiplusStartupFailure(GpStatus status);

struct GpImage;   // an image: decoded pixels in 32-bit ARGB
struct GpBitmap;  // a bitmap is an image, as in GDI+

ZP_EXPORT GpStatus GdipLoadImageFromFile(LPCWSTR filename, GpImage** image);
ZP_EXPORT GpStatus GdipDisposeImage(GpImage* image);
ZP_EXPORT GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
ZP_EXPORT GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
ZP_EXPORT GpStatus GdipCreateBitmapFromScan0(int width, int height, GpBitmap** bitmap);  // fully transparent

inline GpImage* AsImage(GpBitmap* b) { return reinterpret_cast<GpImage*>(b); }

}  // namespace platform
