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

// A folder search: when the last component of lpFileName holds a wildcard
// ('*' any run of characters, '?' exactly one), the entries of the folder
// before it whose names match, compared case-insensitively as on Windows.
// A pattern ending in ".*" also matches names without a dot, so "*.*"
// matches every name, as "*" does. The separator is '/'; '\\' counts as one
// too. Entries come in the order the file system lists them, "." and ".."
// included; a folder, or a symbolic link to one, is FILE_ATTRIBUTE_DIRECTORY
// (size 0), anything else FILE_ATTRIBUTE_NORMAL. Names that do not fit
// cFileName, or that are not valid UTF-8 (they could not be opened again by
// the name reported), are left out. The listing is taken whole here, so a
// folder changing during the search changes nothing.
// Without a wildcard this is FindFirstFileExW. No matching entry:
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND; a missing folder:
// ERROR_PATH_NOT_FOUND.
ZP_EXPORT HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* data);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last one
// (at once for a search without wildcard), ERROR_INVALID_HANDLE for a handle
// no search gave or one already closed.
ZP_EXPORT BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* data);
// Ends a search of either kind.
ZP_EXPORT BOOL FindClose(HANDLE hFindFile);

}  // namespace platform
