/*
 * Tests Heap in both its forms, ordered by the elements' own comparison or by a comparator type,
 * mostly by popping everything and comparing with a sorted vector or a multiset. Random input
 * comes from fixed seeds, so a failing run can be repeated. Other tests cover removal from the
 * middle, capacity after clearing, empty heaps and the release of popped objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "shell/jobs/Heap.h"

using Framework::Heap;
using Framework::MaxHeapComparator;
using Framework::MinHeapComparator;

namespace {

// Empties the heap it is given, so a test calls it last. It also checks that each pop lowers the
// size by exactly one.
template <class H>
std::vector<int> Drain(H& heap) {
    std::vector<int> out;
    while (!heap.IsEmpty()) {
        int before = heap.size();
        out.push_back(heap.pop());
        EXPECT_EQ(heap.size(), before - 1);
    }
    return out;
}

// Both ends are included: range 5 allows the 11 values from -5 to 5, so 20 draws must contain
// duplicates.
std::vector<int> RandomValues(unsigned seed, int n, int range) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-range, range);
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int& x : v) x = dist(rng);
    return v;
}

}  // namespace

TEST(Heap, ComparatorHeapsPopInOrderPastTheInitialSlots) {
    // 20 values with duplicates: more than the 16 slots the heap starts with.
    auto values = RandomValues(1, 20, 5);
    Heap<int, MinHeapComparator> minHeap;
    Heap<int, MaxHeapComparator> maxHeap;
    for (int v : values) {
        minHeap.Push(v);
        maxHeap.Push(v);
    }
    EXPECT_EQ(minHeap.Capacity(), 32);
    auto ascending = values;
    std::sort(ascending.begin(), ascending.end());
    auto descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(minHeap.peak(), ascending.front());
    EXPECT_EQ(Drain(minHeap), ascending);
    EXPECT_EQ(Drain(maxHeap), descending);
}

TEST(Heap, MatchesSortedReferenceOnRandomInput) {
    for (unsigned seed = 0; seed < 20; ++seed) {
        auto values = RandomValues(seed, 500, 100);
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());

        Heap<int> natural(4);
        Heap<int, MinHeapComparator> minHeap;
        for (int v : values) {
            natural.Push(v);
            minHeap.Push(v);
        }
        EXPECT_EQ(Drain(natural), sorted) << "seed " << seed;
        EXPECT_EQ(Drain(minHeap), sorted) << "seed " << seed;
    }
}

TEST(Heap, InterleavedPushPopMatchesMultiset) {
    std::mt19937 rng(7);
    Heap<int, MaxHeapComparator> heap;
    // std::greater puts the largest value at begin(), which is what a max heap has to pop next.
    std::multiset<int, std::greater<>> reference;
    for (int step = 0; step < 5000; ++step) {
        // An empty reference forces a push; otherwise about two steps in three push, so the heap
        // tends to grow while pops are mixed in.
        if (reference.empty() || rng() % 3 != 0) {
            int v = static_cast<int>(rng() % 200);
            heap.Push(v);
            reference.insert(v);
        } else {
            ASSERT_EQ(heap.pop(), *reference.begin());
            reference.erase(reference.begin());
        }
        ASSERT_EQ(heap.size(), static_cast<int>(reference.size()));
    }
}

TEST(Heap, RemovingInnerSlotsKeepsHeapOrder) {
    // The element moved into an inner slot can belong above it: removing 11
    // puts 4 under 10, which must sift up, not only down.
    Heap<int> heap(8);
    // Pushed in this order no element has to move, so 11 sits in slot 3 with 10 as its parent in
    // slot 1. Removing it brings the last element, 4, into that slot.
    for (int v : {1, 10, 2, 11, 12, 3, 4}) heap.Push(v);
    heap.Remove(11);
    EXPECT_EQ(Drain(heap), (std::vector<int>{1, 2, 3, 4, 10, 12}));

    for (unsigned seed = 0; seed < 20; ++seed) {
        std::mt19937 rng(seed);
        auto values = RandomValues(seed, 200, 50);
        Heap<int> h(16);
        std::multiset<int> reference(values.begin(), values.end());
        for (int v : values) h.Push(v);
        for (int i = 0; i < 100; ++i) {
            // 100 removals from 200 elements never empty the heap, so the modulus stays above
            // zero.
            int index = static_cast<int>(rng() % static_cast<unsigned>(h.size()));
            int value = h[index];
            h.RemoveAt(index);
            // Erasing through the iterator removes one copy; erasing by value would drop all
            // duplicates, while RemoveAt took only one.
            reference.erase(reference.find(value));
        }
        EXPECT_EQ(Drain(h), std::vector<int>(reference.begin(), reference.end())) << "seed " << seed;
    }
}

TEST(Heap, RemoveAndRemoveAtIgnoreWhatIsNotThere) {
    Heap<int> heap(4);
    for (int v : {5, 3, 8}) heap.Push(v);
    heap.Remove(42);
    heap.RemoveAt(-1);
    heap.RemoveAt(3);
    EXPECT_EQ(heap.size(), 3);
    EXPECT_THROW((void)heap[3], std::out_of_range);
}

TEST(Heap, ClearFreshArrayForNaturalHeapKeptArrayForComparatorHeap) {
    Heap<int> natural(2);
    Heap<int, MinHeapComparator> cmp;
    for (int i = 0; i < 40; ++i) {
        natural.Push(i);
        cmp.Push(i);
    }
    natural.Clear();
    cmp.Clear();
    EXPECT_TRUE(natural.IsEmpty());
    EXPECT_TRUE(cmp.IsEmpty());
    // The natural heap returns to its starting 2 slots. The other grew from 16 to 32 to 64 for 40
    // elements and keeps them.
    EXPECT_EQ(natural.Capacity(), 2);
    EXPECT_EQ(cmp.Capacity(), 64);
}

TEST(Heap, EmptyHeapAndZeroCapacity) {
    Heap<int> heap(0);
    EXPECT_THROW(heap.pop(), std::out_of_range);
    EXPECT_THROW((void)heap.peak(), std::out_of_range);
    heap.Push(3);  // grows from no slots at all
    EXPECT_EQ(heap.pop(), 3);
}

TEST(Heap, PoppedObjectsAreNotKeptAlive) {
    // Orders by the number pointed to, but equality compares the pointers themselves.
    struct ByValue {
        std::shared_ptr<int> p;
        bool operator<(const ByValue& o) const { return *p < *o.p; }
        bool operator==(const ByValue& o) const { return p == o.p; }
    };
    Heap<ByValue> heap(4);
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    heap.Push({a});
    heap.Push({b});
    (void)heap.pop();
    (void)heap.pop();
    // The heap is still alive here, so a count of 1 shows that its vacated slots hold no copy of
    // the pointer.
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(b.use_count(), 1);
}
