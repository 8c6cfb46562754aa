// The process heap, as far as the docklet asks anything of it.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

namespace platform {

// The one heap of the process (the C library's allocator); never null.
ZP_EXPORT HANDLE GetProcessHeap();

// Hands the free memory of the process's heap back to the system, as a
// program does after a large piece of work it will not repeat soon; the
// size of the largest free block is not known here and 0 is returned, with
// no error. Any other handle: 0 and ERROR_INVALID_HANDLE.
ZP_EXPORT std::size_t HeapCompact(HANDLE hHeap, DWORD dwFlags);

}  // namespace platform
