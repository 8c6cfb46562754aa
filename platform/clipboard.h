// The clipboard, filled as a Windows program fills it: open it, empty it,
// hand it each format's data in memory from GlobalAlloc (which it then
// owns), close it. The desktop's clipboard takes the data when it closes.
//
// Formats: CF_UNICODETEXT (UTF-16 with its terminator) is text. A format
// registered under a media type's name ("image/png", "text/html") is data
// of that type, its bytes as given; one of an image type ("image/...") is
// offered as a picture besides, decoded from those bytes only when a
// program pastes it. Other formats are taken and left out.
// Any thread (the clipboard's own calls are carried to the UI thread).
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

namespace platform {

using HGLOBAL = HANDLE;

constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

// Memory for the clipboard: null with ERROR_NOT_ENOUGH_MEMORY when it
// cannot be had. Lock it to reach the bytes; GlobalFree returns null.
ZP_EXPORT HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes);
ZP_EXPORT void* GlobalLock(HGLOBAL hMem);
ZP_EXPORT BOOL GlobalUnlock(HGLOBAL hMem);
ZP_EXPORT std::size_t GlobalSize(HGLOBAL hMem);
ZP_EXPORT HGLOBAL GlobalFree(HGLOBAL hMem);

constexpr UINT CF_UNICODETEXT = 13;

// The number of a named format (0xC000 and up), the same for the same name
// (compared without regard to case); 0 for an empty name.
ZP_EXPORT UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);

// FALSE with ERROR_ACCESS_DENIED while it is open already.
ZP_EXPORT BOOL OpenClipboard(HWND hWndNewOwner);
// What the clipboard held is replaced by what is set until it closes.
ZP_EXPORT BOOL EmptyClipboard();
// Takes hMem over (the caller frees it no more) and returns it; null when
// the clipboard is not open or was not emptied.
ZP_EXPORT HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// Hands what was set to the desktop; FALSE when it was not open.
ZP_EXPORT BOOL CloseClipboard();

}  // namespace platform
