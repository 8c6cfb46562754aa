// File search, as far as the docklet looks for files and folders.
#pragma once

#include "platform/wintypes.h"

namespace platform {

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    std::uint64_t nFileSizeHigh;  // the whole size, on this platform
    WCHAR cFileName[260];
};

enum FINDEX_INFO_LEVELS { FindExInfoStandard = 0 };
enum FINDEX_SEARCH_OPS { FindExSearchNameMatch = 0 };

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// A name without wildcards: the file or folder of that name, if it exists.
// Not found: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (or
// ERROR_PATH_NOT_FOUND when a folder on the way is missing).
ZP_EXPORT HANDLE FindFirstFileExW(LPCWSTR lpFileName, FINDEX_INFO_LEVELS level, WIN32_FIND_DATAW* data,
                                  FINDEX_SEARCH_OPS op, void* filter, DWORD flags);
ZP_EXPORT BOOL FindClose(HANDLE hFindFile);

}  // namespace platform
