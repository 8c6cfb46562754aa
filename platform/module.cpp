/*
 * Answers module queries about the running program through dlopen, dlsym and /proc/self/exe. The
 * handle from GetModuleHandleW is a dlopen handle, which GetProcAddress gives straight to dlsym,
 * while GetModuleFileNameW accepts only a null module. Failures return null or 0 and set the last
 * error.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/error.h"
#include "platform/text.h"

namespace platform {

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    if (lpModuleName != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // dlopen(nullptr) names the program and never fails; one handle is kept
    // for the process, so repeated lookups do not pile up references.
    static void* const self = dlopen(nullptr, RTLD_LAZY);
    return static_cast<HMODULE>(self);
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
    if (hModule == nullptr || lpProcName == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = dlsym(static_cast<void*>(hModule), lpProcName);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    if (hModule != nullptr || lpFilename == nullptr || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char path[PATH_MAX + 1];
    // readlink writes no terminator, so the view below takes its length from n.
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::u16string wide = Utf8ToUtf16(std::string_view(path, static_cast<std::size_t>(n)));
    lstrcpynW(lpFilename, wide.c_str(), static_cast<int>(nSize));
    DWORD copied = static_cast<DWORD>(lstrlenW(lpFilename));
    // Lengths are in UTF-16 units. A 20-unit path with nSize 10 copies 9, and 9 < 20 reports the
    // cut.
    SetLastError(copied < wide.size() ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
    return copied;
}

}  // namespace platform
