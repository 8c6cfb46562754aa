#include "platform/module.h"

#include <dlfcn.h>

#include "platform/error.h"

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

}  // namespace platform
