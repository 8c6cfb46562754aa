// Files and folders as far as the docklet uses them: the user's local
// application data and pictures folders, creating and removing folders, a
// file's attributes, writing a file from start to end, reading one, renaming
// one over another, deleting one, and file search.
#pragma once

#include "platform/wintypes.h"

namespace platform {

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    std::uint64_t nFileSizeHigh;  // the whole size, on this platform
    WCHAR cFileName[260];
};

enum FINDEX_INFO_LEVELS { FindExInfoStandard = 0 };
enum FINDEX_SEARCH_OPS { FindExSearchNameMatch = 0 };

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_DIRECTORY = 267;

constexpr int MAX_PATH = 260;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// The folder csidl names, into pszPath (MAX_PATH characters with the
// terminator). CSIDL_MYPICTURES is the user's pictures folder, as the
// desktop names it (`xdg-user-dir PICTURES`, started without a shell; its
// answer counts when it is an absolute path of a folder that exists), else
// the home folder; CSIDL_FLAG_CREATE changes nothing for it. The other one
// known is CSIDL_LOCAL_APPDATA: the place for a user's
// files that may be lost, that is $XDG_CACHE_HOME when it is an absolute
// path, else $HOME/.cache; a HOME that is unset or not absolute gives way to
// the home the password database holds for the user, never to a folder that
// every user shares. With CSIDL_FLAG_CREATE a missing folder is created, for
// the user alone (0700); the folders above it must exist. hwnd, hToken and
// dwFlags are ignored. S_OK; E_INVALIDARG for another folder or a null
// pszPath; E_FAIL when the path does not fit MAX_PATH, no home can be found
// (ERROR_PATH_NOT_FOUND) or the folder could not be created (GetLastError
// tells why).
ZP_EXPORT HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

// Creates the folder, for the user alone (0700); lpSecurityAttributes is
// ignored. FALSE with ERROR_ALREADY_EXISTS when the name is taken (by a
// folder or anything else), ERROR_PATH_NOT_FOUND when a folder on the way
// is missing, ERROR_ACCESS_DENIED when the folder above may not be written.
ZP_EXPORT BOOL CreateDirectoryW(LPCWSTR lpPathName, void* lpSecurityAttributes);

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for
// anything else. A symbolic link has FILE_ATTRIBUTE_REPARSE_POINT, as
// Windows gives its links: with FILE_ATTRIBUTE_DIRECTORY when it names a
// folder, alone when it names a file or nothing (a link to nothing is found,
// as Windows finds the link itself). So a check for FILE_ATTRIBUTE_DIRECTORY
// still accepts a link to a folder; a caller that must have the folder
// itself also checks that FILE_ATTRIBUTE_REPARSE_POINT is clear.
// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND
// when there is nothing by that name.
ZP_EXPORT DWORD GetFileAttributesW(LPCWSTR lpFileName);

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_SHARE_READ = 0x1;

// A file to read or to write from its start.
//
// GENERIC_WRITE with CREATE_ALWAYS makes a new, empty file under the name (for everyone the
// umask lets have it, as fopen does). Whatever held the name before (a file,
// a symbolic link, a pipe) is removed first and the file is created
// exclusively, never through a link, so nothing planted under the name can
// send the bytes elsewhere or hold the call up. A device (/dev/null,
// /dev/full) is written in place. The folder must be a real folder, not a
// symbolic link (the folders above it may be), owned by the user or by root:
// in anyone else's the entries are theirs to plant. The share mode, security
// attributes, flags and template are ignored. Writes are buffered, so a
// failure to store them may only show when the file is closed.
// INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND when the folder is missing,
// ERROR_ACCESS_DENIED for a folder of that name, a folder that may not be
// written, or one that is a link or someone else's.
//
// GENERIC_READ with OPEN_EXISTING opens a plain file that exists, to read
// from its start. A symbolic link at the name is refused, not followed
// (Windows would follow it; nothing the docklet reads needs that, and a link
// planted under a name of ours could show it anyone's file), and so is
// anything but a plain file (a folder, a pipe, whose opening would wait for
// a writer, a device): ERROR_ACCESS_DENIED, also for a file the user may not
// read. ERROR_FILE_NOT_FOUND when there is no such file, ERROR_PATH_NOT_FOUND
// when its folder is missing. The folders on the way may be links.
//
// Any other access or disposition: INVALID_HANDLE_VALUE with
// ERROR_INVALID_PARAMETER.
ZP_EXPORT HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void* lpSecurityAttributes,
                             DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Appends the bytes; *lpNumberOfBytesWritten (when given) receives how many
// were taken. FALSE when not all of them were (ERROR_DISK_FULL when the
// disk is), ERROR_INVALID_HANDLE for a handle CreateFileW did not give or
// one already closed, ERROR_ACCESS_DENIED for a file opened to read.
// lpOverlapped must be null.
ZP_EXPORT BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
                         DWORD* lpNumberOfBytesWritten, void* lpOverlapped);
// Reads the next bytes of a file opened with GENERIC_READ, as many as asked
// unless the file ends first; *lpNumberOfBytesRead (when given) receives how
// many came, 0 at the end of the file, which is still TRUE. FALSE with
// ERROR_INVALID_HANDLE for a handle CreateFileW did not give or one already
// closed, ERROR_ACCESS_DENIED for a file opened to write, or the system's
// reason when the read fails. lpOverlapped must be null.
ZP_EXPORT BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
                        void* lpOverlapped);

union LARGE_INTEGER {
    std::int64_t QuadPart;
};
// The size of an open file in bytes, as it is now (for a file being written,
// what it holds so far, buffered bytes included). FALSE with
// ERROR_INVALID_HANDLE for a handle that is no open file.
ZP_EXPORT BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize);
// Closes a file CreateFileW opened, storing what is still buffered; FALSE
// when that fails (the file may then be short) or for a handle that is no
// open file. This layer's own: its CloseHandle (threads.h) closes threads,
// and a file handle is closed here, as a search's is by FindClose.
ZP_EXPORT BOOL CloseFile(HANDLE hFile);

// Deletes the file (a symbolic link itself, not what it points to). FALSE
// with ERROR_FILE_NOT_FOUND when there is none (its folder included),
// ERROR_PATH_NOT_FOUND when a name on the way is no folder,
// ERROR_ACCESS_DENIED for a folder or a file the user may not delete.
ZP_EXPORT BOOL DeleteFileW(LPCWSTR lpFileName);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;

// Renames the file (or folder, or link: the link itself moves) to the new
// name, at once: a reader finds the old file or the new one, never neither.
// With MOVEFILE_REPLACE_EXISTING a file or link already under the new name is
// replaced (a link itself, never written through); without it that is
// ERROR_ALREADY_EXISTS. A folder under the new name is never replaced
// (ERROR_ACCESS_DENIED). The new name's folder must be a real folder of the
// user's own or root's, as CreateFileW's is. FALSE with ERROR_FILE_NOT_FOUND
// when there is nothing under the old name, ERROR_PATH_NOT_FOUND when a
// folder on either way is missing, ERROR_NOT_SAME_DEVICE across file systems
// (nothing is copied), ERROR_INVALID_PARAMETER for another flag.
ZP_EXPORT BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);

// Removes the folder when it is empty. FALSE with ERROR_DIR_NOT_EMPTY when it
// holds anything, ERROR_FILE_NOT_FOUND when there is none (ERROR_PATH_NOT_FOUND
// when a name on the way is no folder), ERROR_DIRECTORY for a file or a
// symbolic link (a link, even to a folder, is DeleteFileW's to remove here),
// ERROR_ACCESS_DENIED when the folder above may not be written.
ZP_EXPORT BOOL RemoveDirectoryW(LPCWSTR lpPathName);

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
