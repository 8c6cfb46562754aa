/*
 * Exercises a growable array of record pointers whose slots come from a replaceable realloc hook.
 * The records are made-up addresses, so the tests compare pointer values and look at count,
 * capacity and block address instead of record contents. The cases follow a list from its starting
 * 128 slots through growth, removal, resizing, reset, sharing and a block given up and taken
 * again. The last case swaps the hook for one that fails and checks that a throwing call leaves
 * the list as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "core/dyn_array.h"

using namespace zandelle;

namespace {

struct Rec {
    int v;
};
using List = AeDynArray<Rec>;

// Builds a distinct fake address, such as 16 for P(1) and 2064 for P(129). Nothing may dereference
// it.
Rec* P(std::uintptr_t n) { return reinterpret_cast<Rec*>(n * 16); }

// On a new list this leaves P(i + 1) at index i, which the checks below count on to see which
// entries moved.
void Fill(List& list, unsigned n) {
    for (unsigned i = 0; i < n; ++i) list.Append(P(i + 1));
}

// Makes the next allocations fail, for as long as the guard lives.
struct FailingAllocations {
    FailingAllocations() { g_pfnAeDynArrayRealloc = [](void*, std::size_t) -> void* { return nullptr; }; }
    ~FailingAllocations() { g_pfnAeDynArrayRealloc = std::realloc; }
};

}  // namespace

TEST(AeDynArray, GrowsByDoublingWhenFull) {
    List list;
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.capacity, 128u);
    for (unsigned i = 0; i < 128; ++i) EXPECT_EQ(list.Append(P(i + 1)), i + 1);
    EXPECT_EQ(list.capacity, 128u);
    EXPECT_EQ(list.Append(P(129)), 129u);
    EXPECT_EQ(list.capacity, 256u);
    for (unsigned i = 0; i < 129; ++i) ASSERT_EQ(list.Item(i), P(i + 1));
}

TEST(AeDynArray, RemoveAt) {
    List list;
    Fill(list, 4);
    // P(2) goes and the later entries close the gap in order.
    list.RemoveAt(1);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Item(0), P(1));
    EXPECT_EQ(list.Item(1), P(3));
    EXPECT_EQ(list.Item(2), P(4));
    list.RemoveAt(2);  // the last one
    EXPECT_EQ(list.Count(), 2u);
    list.RemoveAt(7);  // past the end of a longer list: nothing moves
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Item(1), P(3));
}

TEST(AeDynArray, RemovingTheOnlyEntryResetsWhateverTheIndex) {
    List list;
    Fill(list, 200);  // capacity 256
    list.Resize(1);   // 1 is under half of 256: the block shrinks to 1 slot
    EXPECT_EQ(list.capacity, 1u);
    list.RemoveAt(55);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.capacity, 128u);
}

TEST(AeDynArray, ResizeKeepsOrShrinksTheBlock) {
    struct Row {
        const char* what;
        unsigned fill;
        unsigned to;
        unsigned capacity;
    } rows[] = {
        {"half of 128 keeps the block", 100, 64, 128},
        {"under half shrinks to exactly n", 100, 63, 63},
        {"growing past the block takes exactly n", 10, 200, 200},
        {"within the block keeps it", 10, 100, 128},
        {"zero resets", 100, 0, 128},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        List list;
        Fill(list, row.fill);
        list.Resize(row.to);
        EXPECT_EQ(list.Count(), row.to);
        EXPECT_EQ(list.capacity, row.capacity);
        // Compares only the entries that existed before and still fit, so slots added by growing,
        // such as 10 to 199 in the row from 10 to 200, go unread.
        for (unsigned i = 0; i < std::min(row.fill, row.to); ++i) ASSERT_EQ(list.Item(i), P(i + 1));
    }
}

TEST(AeDynArray, ResetAfterGrowthReturnsTo128) {
    List list;
    Fill(list, 300);
    list.Reset();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.capacity, 128u);
}

TEST(AeDynArray, AssignSharesTheRecords) {
    List a, b;
    Fill(a, 3);
    b.Assign(a);
    ASSERT_EQ(b.Count(), 3u);
    EXPECT_EQ(b.Item(2), a.Item(2));
    // Assigning a list to itself must not empty it before the copy.
    b.Assign(b);
    EXPECT_EQ(b.Count(), 3u);
    List empty;
    Fill(b, 300);
    b.Assign(empty);
    EXPECT_EQ(b.Count(), 0u);
    EXPECT_EQ(b.capacity, 128u);
}

TEST(AeDynArray, FreedBlockCanBeUsedAgain) {
    List list;
    Fill(list, 5);
    list.FreeBlock();
    EXPECT_EQ(list.data, nullptr);
    list.Reset();
    EXPECT_EQ(list.Append(P(1)), 1u);
}

TEST(AeDynArray, FailedAllocationThrowsAndChangesNothing) {
    List list;
    Fill(list, 128);
    Rec** block = list.data;
    {
        FailingAllocations failing;
        try {
            list.Append(P(999));
            FAIL() << "no exception";
        } catch (List::exception e) {
            EXPECT_EQ(static_cast<int>(e), 0);
        }
        EXPECT_EQ(list.Count(), 128u);
        EXPECT_EQ(list.capacity, 128u);
        EXPECT_EQ(list.data, block);
        EXPECT_THROW(list.Resize(20), List::exception);  // shrinking under half needs a new block
        EXPECT_EQ(list.Count(), 128u);
        // Even an empty list allocates its 128 slots on construction, so the constructor can throw
        // too.
        EXPECT_THROW(List(), List::exception);
    }
    EXPECT_EQ(list.Item(127), P(128));
}
