/*
 * Turns the calling thread's last error code into a message box that names the failed function;
 * the out-of-memory entry sets that code itself and then takes the same path.
 */
#include "core/docklet_state.h"
#include "core/entry_guard.h"

namespace zandelle {

void ReportLastError(LPCWSTR szFunction) {
    // Read before anything else, because the calls below may set the thread's last error
    // themselves.
    const DWORD dwError = GetLastError();
    LPWSTR lpSystemText = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<LPWSTR>(&lpSystemText), 0, nullptr);
    WCHAR szMessage[2048];
    StringCchPrintfW(szMessage, 2048, u"%s failed with error %d: %s", szFunction, static_cast<int>(dwError),
                     lpSystemText != nullptr ? lpSystemText : u"");
    MessageBoxW(nullptr, szMessage, u"Zandelle Docklet", MB_OK);
    LocalFree(lpSystemText);
}

void ReportOutOfMemory(LPCWSTR szEntryPoint) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    ReportLastError(szEntryPoint);
}

}  // namespace zandelle
