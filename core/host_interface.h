// The dock's nine host functions, reached through wrappers that look the
// function up in the running program on every call. A host that lacks one
// makes the call a no-op (or FALSE, or null), and the docklet carries on.
#pragma once

#include "abi/dock_abi.h"
#include "core/platform_api.h"

namespace zandelle {

void DockletSetLabel(HWND hwndDocklet, const char* szLabel);
// With bAutomaticallyDeleteImage the dock owns the image; when the dock has
// no such function the wrapper disposes of it, since nobody else will.
void DockletSetImageOverlay(HWND hwndDocklet, GpImage* lpImageOverlay, BOOL bAutomaticallyDeleteImage);
void DockletSetImageFile(HWND hwndDocklet, const char* szImage);
BOOL DockletBrowseForImage(HWND hwndParent, char* szImage, const char* szAlternativeRelativeRoot);
GpImage* DockletLoadGDIPlusImage(const char* szImage);
void DockletLockMouseEffect(HWND hwndDocklet, BOOL bLock);
void DockletGetRootFolder(HWND hwndDocklet, char* szFolder);
void DockletGetRelativeFolder(HWND hwndDocklet, char* szFolder);
// The icon's tooltip (UTF-8; null or empty: none). Optional in a dock.
void DockletSetToolTip(HWND hwndDocklet, const char* szText);

}  // namespace zandelle
