// A dock that keeps what the docklet hands it, for the drawing tests.
#include "tests/presentation/fake_dock.h"

#include "platform/gdiplus.h"
#include "platform/text.h"

// The one record that the functions below write to and the tests read; nothing here resets it
// between tests.
FakeDock gFakeDock;

extern "C" {

// Default visibility and C linkage export the plain symbol name. A null label is recorded as an
// empty one.
__attribute__((visibility("default"))) void DockletSetLabel(platform::HWND, const char* szLabel) {
    gFakeDock.labels.push_back(szLabel ? szLabel : "");
}

__attribute__((visibility("default"))) void DockletSetImageOverlay(platform::HWND, platform::GpImage* image,
                                                                   platform::BOOL bDelete) {
    // Frees the previous copy, then clones the new image before the caller's may be disposed of.
    // The kept overlay therefore outlives a call with bDelete set.
    if (gFakeDock.overlay != nullptr) platform::GdipDisposeImage(gFakeDock.overlay);
    gFakeDock.overlay = nullptr;
    if (image != nullptr) platform::GdipCloneImage(image, &gFakeDock.overlay);
    if (bDelete && image != nullptr) platform::GdipDisposeImage(image);
    ++gFakeDock.overlays;
}

__attribute__((visibility("default"))) platform::GpImage* DockletLoadGDIPlusImage(const char* szImage) {
    platform::GpImage* image = nullptr;
    platform::GdipLoadImageFromFile(platform::Utf8ToUtf16(szImage ? szImage : "").c_str(), &image);
    return image;
}

__attribute__((visibility("default"))) void DockletGetRelativeFolder(platform::HWND, char* szFolder) {
    // The size of 261 includes the terminating zero.
    platform::lstrcpynA(szFolder, "./docklets/zandelle/", 261);
}

}  // extern "C"
