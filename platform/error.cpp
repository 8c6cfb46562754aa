/*
 * Keeps one Windows-style error code per thread and turns codes into English text. A caller maps a
 * failed POSIX call's errno with ErrorFromErrno and stores the result with SetLastError.
 * FormatMessageW takes the code as an argument, looks it up through SystemText and returns the
 * text as UTF-16. It overwrites the stored code when it fails, so read that code with GetLastError
 * first.
 */
#include "platform/error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace platform {

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;

// Returns a string literal, which must not be freed, or nullptr for a code without a text, which
// makes FormatMessageW build its numbered fallback.
const char* SystemText(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.";
    case ERROR_INVALID_WINDOW_HANDLE: return "Invalid window handle.";
    case ERROR_CANNOT_FIND_WND_CLASS: return "Cannot find window class.";
    case ERROR_CLASS_ALREADY_EXISTS: return "Class already exists.";
    case ERROR_CLASS_DOES_NOT_EXIST: return "Class does not exist.";
    case ERROR_CLASS_HAS_WINDOWS: return "Class still has open windows.";
    case ERROR_TIMEOUT: return "This operation returned because the timeout period expired.";
    default: return nullptr;
    }
}
}  // namespace

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }

// Only translates and leaves the thread's last error alone. An errno not listed, such as EIO,
// becomes ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    default: return ERROR_INVALID_PARAMETER;
    }
}

DWORD FormatMessageW(DWORD dwFlags, const void*, DWORD dwMessageId, DWORD, LPWSTR lpBuffer, DWORD nSize, void*) {
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || lpBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    // The fallback prints the code as signed, so 0xFFFFFFFF reads "Unknown error -1."
    if (const char* known = SystemText(dwMessageId))
        text = known;
    else
        text = "Unknown error " + std::to_string(static_cast<int>(dwMessageId)) + ".";
    std::u16string wide = Utf8ToUtf16(text);

    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // Must come from malloc, because LocalFree releases it with free. nSize plays no part in
        // this mode.
        auto* out = static_cast<WCHAR*>(std::malloc((wide.size() + 1) * sizeof(WCHAR)));
        if (out == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        *reinterpret_cast<LPWSTR*>(lpBuffer) = out;
        return static_cast<DWORD>(wide.size());
    }
    // nSize has to cover the terminator, which the returned length leaves out: "Access is denied."
    // needs 18 and returns 17. On failure the buffer stays untouched.
    if (wide.size() + 1 > nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpBuffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(wide.size());
}

// Null is accepted, since free ignores it.
void* LocalFree(void* mem) {
    std::free(mem);
    return nullptr;
}

}  // namespace platform
