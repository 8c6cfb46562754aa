// The calling thread's last error code and the system texts for it.
#pragma once

#include "platform/wintypes.h"

namespace platform {

// Each thread has its own last error, as on Windows: a worker's failure never
// shows up in the user-interface thread's report.
ZP_EXPORT DWORD GetLastError();
ZP_EXPORT void SetLastError(DWORD code);

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD LANG_NEUTRAL = 0x00;
constexpr DWORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD MAKELANGID(DWORD primary, DWORD sub) { return (sub << 10) | primary; }

// FormatMessageW for system texts (FORMAT_MESSAGE_FROM_SYSTEM). The layer
// knows the text of every code it sets itself and of the common errno-based
// codes; any other code gives "Unknown error <code>.". The language is
// ignored: texts are English. With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer
// is really an LPWSTR* that receives a buffer to release with LocalFree;
// otherwise the text is copied into lpBuffer (nSize characters) and a text
// that does not fit fails with ERROR_INSUFFICIENT_BUFFER. Returns the length
// of the text, 0 on failure. Unlike Windows the texts carry no trailing line
// break, so a message built from them stays one line.
ZP_EXPORT DWORD FormatMessageW(DWORD dwFlags, const void* lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                               LPWSTR lpBuffer, DWORD nSize, void* arguments);
ZP_EXPORT void* LocalFree(void* mem);

// Maps an errno value from a failed POSIX call to the nearest Windows code.
ZP_EXPORT DWORD ErrorFromErrno(int err);

}  // namespace platform
