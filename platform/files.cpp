#include "platform/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "platform/text.h"

namespace platform {

namespace {
// Searches hold nothing open; the handle only has to be told apart from
// INVALID_HANDLE_VALUE and closed once.
HANDLE const kSearchHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x5EA2C4));
}  // namespace

HANDLE FindFirstFileExW(LPCWSTR lpFileName, FINDEX_INFO_LEVELS, WIN32_FIND_DATAW* data, FINDEX_SEARCH_OPS, void*,
                        DWORD) {
    if (lpFileName == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = Utf16ToUtf8(WideView(lpFileName));
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    data->nFileSizeHigh = static_cast<std::uint64_t>(st.st_size);
    const std::size_t slash = path.rfind('/');
    lstrcpynW(data->cFileName, Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1)).c_str(), 260);
    SetLastError(ERROR_SUCCESS);
    return kSearchHandle;
}

BOOL FindClose(HANDLE hFindFile) {
    if (hFindFile == INVALID_HANDLE_VALUE || hFindFile == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

}  // namespace platform
