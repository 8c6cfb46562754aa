/*
 * Passes the docklet's requests on to the dock by finding each function by name among the running
 * program's exports. Each wrapper pairs an export name with its PFN type and calls through the
 * pointer only when the lookup succeeds. No pointer is kept between calls, so the wrappers need no
 * set-up and no particular order.
 */
#include "core/host_interface.h"

#include "abi/dock_abi.h"

namespace zandelle {

namespace {
// Looked up anew on every call, as the dock may be any program.
template <typename Fn>
Fn HostFunction(const char* name) {
    // A null name gives the module of the program that started the process, not this library. The
    // handle adds no reference, so nothing has to be released.
    HMODULE self = GetModuleHandleW(nullptr);
    // The cast is unchecked, so Fn must match the export's real signature; change a name and its
    // PFN type together.
    return reinterpret_cast<Fn>(GetProcAddress(self, name));
}
}  // namespace

void DockletSetLabel(HWND hwndDocklet, const char* szLabel) {
    if (auto fn = HostFunction<PFN_DockletSetLabel>("DockletSetLabel")) fn(hwndDocklet, szLabel);
}

void DockletSetImageOverlay(HWND hwndDocklet, GpImage* lpImageOverlay, BOOL bAutomaticallyDeleteImage) {
    if (auto fn = HostFunction<PFN_DockletSetImageOverlay>("DockletSetImageOverlay"))
        fn(hwndDocklet, lpImageOverlay, bAutomaticallyDeleteImage);
    else if (bAutomaticallyDeleteImage && lpImageOverlay != nullptr)
        GdipDisposeImage(lpImageOverlay);
}

void DockletSetImageFile(HWND hwndDocklet, const char* szImage) {
    if (auto fn = HostFunction<PFN_DockletSetImageFile>("DockletSetImageFile")) fn(hwndDocklet, szImage);
}

BOOL DockletBrowseForImage(HWND hwndParent, char* szImage, const char* szAlternativeRelativeRoot) {
    if (auto fn = HostFunction<PFN_DockletBrowseForImage>("DockletBrowseForImage"))
        return fn(hwndParent, szImage, szAlternativeRelativeRoot);
    // szImage is left untouched here, and the caller cannot tell this from a FALSE returned by the
    // host.
    return FALSE;
}

GpImage* DockletLoadGDIPlusImage(const char* szImage) {
    if (auto fn = HostFunction<PFN_DockletLoadGDIPlusImage>("DockletLoadGDIPlusImage")) return fn(szImage);
    return nullptr;
}

void DockletLockMouseEffect(HWND hwndDocklet, BOOL bLock) {
    if (auto fn = HostFunction<PFN_DockletLockMouseEffect>("DockletLockMouseEffect")) fn(hwndDocklet, bLock);
}

void DockletGetRootFolder(HWND hwndDocklet, char* szFolder) {
    if (auto fn = HostFunction<PFN_DockletGetRootFolder>("DockletGetRootFolder")) fn(hwndDocklet, szFolder);
}

// Without the host function szFolder is never written, so a caller must initialise it first, as
// NameExportedFiles does with a zeroed buffer.
void DockletGetRelativeFolder(HWND hwndDocklet, char* szFolder) {
    if (auto fn = HostFunction<PFN_DockletGetRelativeFolder>("DockletGetRelativeFolder")) fn(hwndDocklet, szFolder);
}

void DockletSetToolTip(HWND hwndDocklet, const char* szText) {
    if (auto fn = HostFunction<PFN_DockletSetToolTip>("DockletSetToolTip")) fn(hwndDocklet, szText);
}

}  // namespace zandelle
