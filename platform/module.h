// Module lookup: how the docklet finds the dock's host functions in the
// running program.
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

}  // namespace platform
