// AeDynArray: the docklet's growable array of record pointers (the profile
// list and the strip list). It holds pointers only and never deletes the
// records they point to: the list's owner does.
#pragma once

#include <cstdlib>
#include <cstring>
#include <limits>

namespace zandelle {

// The block allocator, replaceable so tests can make an allocation fail.
using AeDynArrayRealloc = void* (*)(void*, std::size_t);
inline AeDynArrayRealloc g_pfnAeDynArrayRealloc = std::realloc;

template <typename T>
class AeDynArray {
public:
    // The one exception the docklet throws itself: a block could not be had.
    enum exception { allocationFailed = 0 };

    static constexpr unsigned kInitialCapacity = 128;

    T** data = nullptr;
    unsigned count = 0;
    unsigned capacity = 0;

    AeDynArray() {
        data = Allocate(nullptr, kInitialCapacity);
        capacity = kInitialCapacity;
    }
    ~AeDynArray() { FreeBlock(); }
    AeDynArray(const AeDynArray&) = delete;
    AeDynArray& operator=(const AeDynArray&) = delete;

    // Returns the new count. When the block must grow and cannot, the array
    // is left exactly as it was before the call.
    unsigned Append(T* item) {
        if (data == nullptr) {  // after FreeBlock
            data = Allocate(nullptr, kInitialCapacity);
            capacity = kInitialCapacity;
        }
        if (count + 1 > capacity) {
            if (capacity > std::numeric_limits<unsigned>::max() / 2) throw allocationFailed;
            data = Allocate(data, capacity * 2);
            capacity *= 2;
        }
        data[count] = item;
        ++count;
        return count;
    }

    // No bounds check: callers keep the index below Count().
    T*& Item(unsigned index) { return data[index]; }
    T* Item(unsigned index) const { return data[index]; }
    unsigned Count() const { return count; }

    void Reset() {
        count = 0;
        if (data != nullptr && capacity == kInitialCapacity) return;
        void* block = g_pfnAeDynArrayRealloc(data, sizeof(T*) * kInitialCapacity);
        if (block == nullptr) {
            // Shrinking that fails keeps the larger block, which serves as
            // well; only a list without a block of 128 has nothing to use.
            if (data != nullptr && capacity > kInitialCapacity) return;
            throw allocationFailed;
        }
        data = static_cast<T**>(block);
        capacity = kInitialCapacity;
    }

    // Removing the only entry resets the list whatever the index. An index
    // at or past the end of a longer list changes nothing (it would move a
    // negative number of slots).
    void RemoveAt(unsigned index) {
        if (count == 1) {
            Reset();
            return;
        }
        if (index >= count) return;
        std::memmove(data + index, data + index + 1, sizeof(T*) * (count - index - 1));
        --count;
    }

    // New slots are not initialised: the caller fills every slot up to n.
    // A block that cannot be had leaves the array as it was.
    void Resize(unsigned n) {
        if (n == 0) {
            Reset();
            return;
        }
        if (data == nullptr || capacity < n || n < capacity / 2) {
            data = Allocate(data, n);
            capacity = n;
        }
        count = n;
    }

    // The records are shared with the other array, not copied.
    void Assign(const AeDynArray& other) {
        if (&other == this) return;
        Resize(other.count);
        if (other.count != 0) std::memcpy(data, other.data, sizeof(T*) * other.count);
    }

    void FreeBlock() {
        std::free(data);
        data = nullptr;
    }

private:
    // Reallocates the block to n slots; on failure the old block stays.
    static T** Allocate(T** block, unsigned n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T*)) throw allocationFailed;
        void* grown = g_pfnAeDynArrayRealloc(block, sizeof(T*) * n);
        if (grown == nullptr) throw allocationFailed;
        return static_cast<T**>(grown);
    }
};

}  // namespace zandelle
