// Module lookup: how the docklet finds the dock's host functions in the
// running program; and the layer's own modules loaded on demand.
#pragma once

#include "platform/wintypes.h"

namespace platform {

using FARPROC = void (*)();

// With a null name: the running program itself (its exported symbols and
// those of the libraries it was linked with). Named modules are not looked
// up; they give null and ERROR_MOD_NOT_FOUND.
ZP_EXPORT HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

// The exported symbol of that name, or null with ERROR_PROC_NOT_FOUND.
ZP_EXPORT FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);

// With a null module: the full path of the running program (this platform's
// /proc/self/exe). Copies at most nSize - 1 characters; a longer path is cut,
// terminated, and ERROR_INSUFFICIENT_BUFFER is set, as on Windows. Returns the
// characters copied, 0 on failure. Named modules are not offered.
ZP_EXPORT DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// Unloads the layer's modules that nothing uses any more: the parser module
// (libzandelle_parsers.so, with libxml2 and Boost.Regex: xml.h, html.h,
// regex.h), which their first call loads, goes when no document or
// expression it made is alive and no call is inside it; otherwise it stays.
// The next call loads it again. A module that could not be loaded is tried
// again after this. Any thread.
ZP_EXPORT void CoFreeUnusedLibraries();

}  // namespace platform
