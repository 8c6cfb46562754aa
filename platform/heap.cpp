#include "platform/heap.h"

#include <malloc.h>

#include "platform/error.h"

// A sanitizer's allocator stands in for glibc's; glibc's trim then works on
// arenas nobody allocates from, and its per-thread accounting of them trips
// its own assertion at a thread's end.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZANDELLE_GLIBC_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZANDELLE_GLIBC_MALLOC 0
#endif
#endif
#ifndef ZANDELLE_GLIBC_MALLOC
#define ZANDELLE_GLIBC_MALLOC 1
#endif

namespace platform {

namespace {
// Any address that is nobody else's handle.
char gProcessHeap;
}  // namespace

HANDLE GetProcessHeap() { return reinterpret_cast<HANDLE>(&gProcessHeap); }

std::size_t HeapCompact(HANDLE hHeap, DWORD) {
    if (hHeap != GetProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Every arena's free memory, the threads' as well as the main one's.
#if ZANDELLE_GLIBC_MALLOC
    malloc_trim(0);
#endif
    SetLastError(ERROR_SUCCESS);
    return 0;
}

}  // namespace platform
