/*
 * Tests a pool that cuts chunks out of larger byte arrays and takes them back. GetChunk carves
 * from the front of the smallest free slice that fits, or makes a new array rounded up to a
 * multiple of 1024. ReturnChunk merges the slice with free neighbours in the same array, and may
 * release a wholly free array when free space exceeds the high-water mark. The tests compare the
 * free slices with worked values and call CheckInvariants, which returns an empty string when the
 * bookkeeping is consistent. The later ones add random sequences and several threads.
 */
#include "shell/jobs/BytesAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using Slice = BytesAllocator::FreeSlice;

// Compares two sets of slices regardless of order, so the tests do not depend on how the pool
// arranges its free slices. Both lists arrive by value and are sorted as copies by array, offset
// and length.
bool SameSlices(std::vector<Slice> a, std::vector<Slice> b) {
    auto key = [](const Slice& s) { return std::tuple(s.array, s.offset, s.length); };
    auto less = [&](const Slice& x, const Slice& y) { return key(x) < key(y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    // The form of std::equal with four iterators also returns false when the lists differ in
    // length.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const Slice& x, const Slice& y) { return key(x) == key(y); });
}

// A length is rounded up to the next multiple of 1024 and the unused tail becomes a free slice.
// For 5000 bytes the array has 5120, which leaves 120 free from offset 5000; an exact 1024 leaves
// no slice at all.
TEST(BytesAllocatorTest, NewArraysAreRoundedToGranules) {
    struct Case {
        std::int64_t len;
        std::int32_t arraySize;
        std::vector<Slice> freeAfter;
    };
    const Case cases[] = {
        {1, 1024, {{0, 1, 1023}}},
        {1024, 1024, {}},
        {1025, 2048, {{0, 1025, 1023}}},
        {5000, 5120, {{0, 5000, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        // A new pool for each case makes the chunk start at offset 0 of array 0.
        BytesAllocator pool;
        ByteChunk chunk = pool.GetChunk(c.len);
        EXPECT_EQ(chunk.offset, 0);
        EXPECT_EQ(chunk.length, c.len);
        EXPECT_EQ(pool.ArraySizes(), std::vector<std::int32_t>{c.arraySize});
        EXPECT_EQ(pool.AllocatedBytes(), c.arraySize);
        EXPECT_TRUE(SameSlices(pool.FreeSlices(), c.freeAfter));
        pool.ReturnChunk(chunk);
        // The returned chunk joins the free tail, so one slice covers the whole array again.
        EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 0, c.arraySize}}));
        EXPECT_EQ(pool.CheckInvariants(), "");
    }
}

TEST(BytesAllocatorTest, BestFitAcrossArraysTakesTheFrontOfTheSmallestFittingSlice) {
    BytesAllocator pool;
    ByteChunk a = pool.GetChunk(924);  // array 0, leaves 100 free
    ByteChunk b = pool.GetChunk(724);  // 100 is too small: array 1, leaves 300 free
    ASSERT_NE(pool.ArrayOf(a), pool.ArrayOf(b));
    ASSERT_TRUE(SameSlices(pool.FreeSlices(), {{0, 924, 100}, {1, 724, 300}}));

    // The 100 bytes free in array 0 are too few, so the chunk comes from the front of the 300 in
    // array 1. The rest starts at 724 + 150 = 874.
    ByteChunk c = pool.GetChunk(150);
    EXPECT_EQ(pool.ArrayOf(c), 1u);
    EXPECT_EQ(c.offset, 724);
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 924, 100}, {1, 874, 150}}));

    // Both slices fit now, 100 in array 0 and 150 in array 1. The smaller one wins and, being used
    // up exactly, disappears from the free list.
    ByteChunk d = pool.GetChunk(100);
    EXPECT_EQ(pool.ArrayOf(d), 0u);
    EXPECT_EQ(d.offset, 924);
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{1, 874, 150}}));
    EXPECT_EQ(pool.AllocatedBytes(), 2048);
    for (ByteChunk* x : {&a, &b, &c, &d}) pool.ReturnChunk(*x);
    EXPECT_EQ(pool.CheckInvariants(), "");
}

TEST(BytesAllocatorTest, ReturningACThenBMergesIntoOneSlice) {
    BytesAllocator pool;
    ByteChunk a = pool.GetChunk(100);
    ByteChunk b = pool.GetChunk(100);
    ByteChunk c = pool.GetChunk(100);
    ByteChunk keep = pool.GetChunk(724);  // fills the array, so only A, B, C can merge
    ASSERT_EQ(pool.ArraySizes().size(), 1u);
    ASSERT_EQ(b.offset, a.End());
    ASSERT_EQ(c.offset, b.End());

    pool.ReturnChunk(a);
    // A and C do not touch, as B's bytes 100 to 199 are still in use between them, so they stay
    // two slices.
    pool.ReturnChunk(c);
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 0, 100}, {0, 200, 100}}));
    // B borders a free slice on both sides, so this return has to join three pieces into one.
    pool.ReturnChunk(b);
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 0, 300}}));
    EXPECT_EQ(pool.CheckInvariants(), "");
    pool.ReturnChunk(keep);
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 0, 1024}}));
}

TEST(BytesAllocatorTest, SlicesOfDifferentArraysNeverMerge) {
    BytesAllocator pool;
    ByteChunk a = pool.GetChunk(1500);  // array 0 [0,1500), free [1500,2048)
    ByteChunk b = pool.GetChunk(1500);  // array 1 [0,1500), free [1500,2048)
    ByteChunk r1 = pool.GetChunk(548);
    ByteChunk r2 = pool.GetChunk(548);
    ASSERT_TRUE(pool.FreeSlices().empty());
    // Both arrays have 548 bytes free, so either may serve the first request. The test looks up
    // which chunk lies in which array and does not assume an order.
    ByteChunk& restOfA = pool.ArrayOf(r1) == pool.ArrayOf(a) ? r1 : r2;
    ByteChunk& restOfB = &restOfA == &r1 ? r2 : r1;

    pool.ReturnChunk(restOfA);  // array 0 [1500,2048) free
    const std::uint32_t arrayB = pool.ArrayOf(b);
    pool.ReturnChunk(b);  // ends where array 0's free slice starts, in another array
    // Judged by offsets alone, [0,1500) and [1500,2048) would look adjacent. Joining them would
    // describe memory that spans two separate arrays.
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{pool.ArrayOf(a), 1500, 548}, {arrayB, 0, 1500}}));
    EXPECT_EQ(pool.CheckInvariants(), "");
    pool.ReturnChunk(a);
    pool.ReturnChunk(restOfB);
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 0, 2048}, {1, 0, 2048}}));
}

// An array with more free slices than a return compares at once: the rest
// wait in a list, and returns must still find them as neighbours.
TEST(BytesAllocatorTest, CrowdedArrayMergesWithEveryFreeNeighbour) {
    BytesAllocator pool;
    std::vector<ByteChunk> chunks;
    for (int i = 0; i < 16; ++i) chunks.push_back(pool.GetChunk(64));  // fills one 1024-byte array
    ASSERT_EQ(pool.ArraySizes().size(), 1u);
    // Freeing every second chunk leaves a used one between any two free ones, so nothing can merge
    // yet.
    for (std::size_t i = 0; i < chunks.size(); i += 2) pool.ReturnChunk(chunks[i]);  // 8 free, none adjacent
    EXPECT_EQ(pool.FreeSlices().size(), 8u);
    ASSERT_EQ(pool.CheckInvariants(), "");

    // Each of these has both neighbours free; the last ones sit in the list.
    for (std::size_t i : {13u, 1u, 7u, 15u, 3u, 11u, 5u, 9u}) {
        SCOPED_TRACE(i);
        pool.ReturnChunk(chunks[i]);
        // Checking after each return shows the first merge that goes wrong, before later merges
        // can hide it.
        ASSERT_EQ(pool.CheckInvariants(), "");
    }
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 0, 1024}}));
}

TEST(BytesAllocatorTest, EveryArrayIsFoundAgainAsTheirNumberGrows) {
    BytesAllocator pool;
    std::vector<ByteChunk> whole;
    // A 1024-byte request fills its array, so each chunk forces a new one.
    for (int i = 0; i < 300; ++i) whole.push_back(pool.GetChunk(1024));
    std::vector<std::uint32_t> seen;
    for (const ByteChunk& c : whole) seen.push_back(pool.ArrayOf(c));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "two chunks report one array";
    // 300 distinct indexes with 299 as the largest must be exactly 0 to 299.
    EXPECT_EQ(seen.back(), 299u);
    for (ByteChunk& c : whole) pool.ReturnChunk(c);
    EXPECT_EQ(pool.FreeSlices().size(), 300u);
    EXPECT_EQ(pool.CheckInvariants(), "");
    // An address that belongs to none of the arrays must give the "no array" value and not the
    // nearest index.
    ByteChunk outside;
    std::byte byte{};
    outside.bytes = &byte;
    outside.length = 1;
    EXPECT_EQ(pool.ArrayOf(outside), BytesAllocator::kNoArray);
}

TEST(BytesAllocatorTest, AWhollyFreeArrayGoesBackOnlyWhileFreeSpaceIsAboveTheHighWaterMark) {
    BytesAllocator pool;
    pool.SetHighWaterBytes(2048);
    ByteChunk a = pool.GetChunk(1024);  // array 0, full
    ByteChunk b = pool.GetChunk(2048);  // array 1, full
    ByteChunk c = pool.GetChunk(100);   // array 2
    ByteChunk d = pool.GetChunk(100);   // array 2, behind c
    ASSERT_EQ(pool.ArraySizes(), (std::vector<std::int32_t>{1024, 2048, 1024}));
    EXPECT_EQ(pool.HeldBytes(), 4096);

    // Array 2 has 1024 - 200 = 824 bytes free at this point, so the total becomes 1848 against a
    // mark of 2048.
    pool.ReturnChunk(a);  // free 1024 + 824: at or below the mark, kept
    EXPECT_EQ(pool.HeldBytes(), 4096);
    pool.ReturnChunk(c);  // free above the mark, but array 2 still holds d
    EXPECT_EQ(pool.FreeBytes(), 1024 + 924);
    pool.ReturnChunk(b);  // free 3996 > 2048 and array 1 is wholly free: given back
    // The released array keeps its place with size 0, so the indexes of the other arrays do not
    // shift.
    EXPECT_EQ(pool.ArraySizes(), (std::vector<std::int32_t>{1024, 0, 1024}));
    EXPECT_EQ(pool.HeldBytes(), 2048);
    EXPECT_EQ(pool.FreeBytes(), 1948);
    EXPECT_EQ(pool.AllocatedBytes(), 4096) << "AllocBytesNum counts every array ever made";
    ASSERT_EQ(pool.CheckInvariants(), "");

    pool.ReturnChunk(d);  // free 2048: not above the mark, array 2 kept
    EXPECT_EQ(pool.HeldBytes(), 2048);
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 0, 1024}, {2, 0, 1024}}));

    // 3000 rounds up to 3072, and neither free array of 1024 can hold it.
    ByteChunk e = pool.GetChunk(3000);  // no fit: a new array takes the free index
    EXPECT_EQ(pool.ArrayOf(e), 1u);
    EXPECT_EQ(pool.ArraySizes(), (std::vector<std::int32_t>{1024, 3072, 1024}));
    EXPECT_EQ(pool.AllocatedBytes(), 4096 + 3072);
    std::memset(e.Data(), 7, 3000);
    pool.ReturnChunk(e);  // free 5120 > 2048: goes back at once
    EXPECT_EQ(pool.HeldBytes(), 2048);
    EXPECT_EQ(pool.CheckInvariants(), "");

    // Arrays kept under a higher mark go when a lower one is set, down to it.
    ByteChunk f = pool.GetChunk(1024);  // array 0 or 2 in use, the other wholly free
    // Lowering the mark releases arrays right away, without waiting for the next return. The array
    // that holds f is in use and has to stay.
    pool.SetHighWaterBytes(0);
    EXPECT_EQ(pool.HeldBytes(), 1024);
    pool.ReturnChunk(f);
    EXPECT_EQ(pool.HeldBytes(), 0);
    EXPECT_EQ(pool.CheckInvariants(), "");
}

// Arrays given back leave holes in the address table; the arrays behind
// them in a probe run must still be found, and indexes are reused.
TEST(BytesAllocatorTest, ArraysGivenBackLeaveEveryOtherArrayFindable) {
    BytesAllocator pool;
    pool.SetHighWaterBytes(0);
    std::vector<ByteChunk> whole;
    for (int i = 0; i < 300; ++i) whole.push_back(pool.GetChunk(1024));
    // With a mark of 0 any free byte is above it, so each of these arrays is released as soon as
    // its only chunk returns.
    for (std::size_t i = 1; i < whole.size(); i += 2) pool.ReturnChunk(whole[i]);
    EXPECT_EQ(pool.HeldBytes(), 150 * 1024);
    ASSERT_EQ(pool.CheckInvariants(), "");  // checks that every held array is found by its address
    // Arrays are numbered in the order they were made, and releasing the odd ones must not
    // renumber the even ones.
    for (std::size_t i = 0; i < whole.size(); i += 2) EXPECT_EQ(pool.ArrayOf(whole[i]), i);
    std::vector<ByteChunk> again;
    for (int i = 0; i < 150; ++i) again.push_back(pool.GetChunk(1024));
    EXPECT_EQ(pool.ArraySizes().size(), 300u) << "freed indexes are taken before new ones";
    for (std::size_t i = 0; i < whole.size(); i += 2) pool.ReturnChunk(whole[i]);
    for (ByteChunk& c : again) pool.ReturnChunk(c);
    EXPECT_EQ(pool.HeldBytes(), 0);
    EXPECT_EQ(pool.FreeBytes(), 0);
    EXPECT_EQ(pool.CheckInvariants(), "");
}

TEST(BytesAllocatorTest, ForeignOrMangledChunksAreRefusedAndLeaveThePoolUnchanged) {
    BytesAllocator pool;
    ByteChunk mine = pool.GetChunk(10);
    const auto before = pool.FreeSlices();
    std::vector<std::byte> outside(64);

    ByteChunk foreign;
    foreign.bytes = outside.data();
    foreign.length = 10;
    // A plain try block is used because the exact message is checked as well as the type.
    try {
        pool.ReturnChunk(foreign);
        ADD_FAILURE() << "a foreign chunk was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Return Unknown ByteChunk!!!");
    }

    // Offset and length are valid for this pool here, so the refusal must come from the address of
    // the bytes.
    ByteChunk otherBytes = mine;
    otherBytes.bytes = outside.data();
    EXPECT_THROW(pool.ReturnChunk(otherBytes), std::invalid_argument);

    BytesAllocator otherPool;
    ByteChunk fromOther = otherPool.GetChunk(10);
    EXPECT_THROW(pool.ReturnChunk(fromOther), std::invalid_argument);
    otherPool.ReturnChunk(fromOther);

    // The array is the right one, but offset 0 plus 5000 runs past its 1024 bytes.
    ByteChunk pastEnd = mine;
    pastEnd.length = 5000;
    EXPECT_THROW(pool.ReturnChunk(pastEnd), std::logic_error);

    // Unchanged free slices show that each refusal came before any bookkeeping was touched, so the
    // real chunk can still be returned.
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), before));
    pool.ReturnChunk(mine);
    EXPECT_EQ(pool.CheckInvariants(), "");
}

#if CELLARS_BYTES_CHECKED
TEST(BytesAllocatorTest, CheckedBuildsCatchDoubleAndFabricatedReturns) {
    BytesAllocator pool;
    ByteChunk a = pool.GetChunk(100);
    ByteChunk keep = pool.GetChunk(200);
    // Taken before the return, so it still describes the slice as it was handed out.
    ByteChunk copy = a;
    pool.ReturnChunk(a);
    const auto afterFirst = pool.FreeSlices();
    EXPECT_THROW(pool.ReturnChunk(copy), std::logic_error);  // same slice again

    // The chunk keep covers bytes 100 to 299, so this piece is 150 to 169. It lies inside the
    // array and overlaps no free slice, so comparing it with the free slices alone would not
    // expose it.
    ByteChunk inner = keep;  // a piece of a chunk that is still in use
    inner.offset += 50;
    inner.length = 20;
    EXPECT_THROW(pool.ReturnChunk(inner), std::logic_error);
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), afterFirst));
    pool.ReturnChunk(keep);
    EXPECT_EQ(pool.CheckInvariants(), "");
}
#endif

TEST(BytesAllocatorTest, RefusesNegativeAndOversizedLengths) {
    BytesAllocator pool(4096);
    // The limit itself is allowed and one byte more is not. The value 1 << 40 shows that the
    // length is checked at 64 bits: cut to 32 bits it would become 0 and pass as an empty request.
    for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{4097}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(pool.GetChunk(bad), std::length_error);
    }
    // Refused requests must not have made an array.
    EXPECT_EQ(pool.AllocatedBytes(), 0);
    ByteChunk ok = pool.GetChunk(4096);
    EXPECT_EQ(ok.length, 4096);
    pool.ReturnChunk(ok);

    ByteChunk empty = pool.GetChunk(0);
    EXPECT_TRUE(empty.Empty());
    pool.ReturnChunk(empty);  // nothing to give back
    EXPECT_EQ(pool.AllocatedBytes(), 4096);
    EXPECT_EQ(BytesAllocator::kDefaultMaxChunkLength, 64 << 20);
}

TEST(BytesAllocatorTest, OwnedChunkReturnsOnceWhenDroppedAndFollowsMoves) {
    BytesAllocator pool;
    {
        OwnedChunk first = pool.GetOwned(300);
        OwnedChunk moved = std::move(first);
        EXPECT_FALSE(first);
        ASSERT_TRUE(moved);
        OwnedChunk target = pool.GetOwned(100);
        // Assigning over a chunk that is still owned must first give the old one back, otherwise
        // those 100 bytes would stay marked as used.
        target = std::move(moved);  // the 100-byte chunk goes back here
        EXPECT_EQ(target.Length(), 300);
        EXPECT_EQ(pool.CheckInvariants(), "");
    }
    // One free slice over the whole array means that the 300 bytes came back too, and that the
    // emptied owners returned nothing a second time.
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 0, 1024}}));

    OwnedChunk held = pool.GetOwned(50);
    // Release passes the duty to return the chunk to the caller. The owner is empty afterwards, so
    // its destructor gives nothing back.
    ByteChunk raw = held.Release();
    EXPECT_FALSE(held);
    EXPECT_FALSE(SameSlices(pool.FreeSlices(), {{0, 0, 1024}}));
    pool.ReturnChunk(raw);
    EXPECT_TRUE(SameSlices(pool.FreeSlices(), {{0, 0, 1024}}));
}

TEST(BytesAllocatorTest, SharedPoolDisposeGivesTheChunkBack) {
    ByteChunk chunk = BytesAllocator::Get(77);
    // Other tests may have used this process-wide pool already, so the total is compared with
    // itself and only its lower bound is fixed.
    const std::int64_t allocated = BytesAllocator::AllocBytesNum();
    EXPECT_GE(allocated, 1024);
    chunk.Dispose();
    EXPECT_TRUE(chunk.Empty());
    EXPECT_EQ(BytesAllocator::Shared().CheckInvariants(), "");
    ByteChunk again = BytesAllocator::Get(77);  // served from what came back
    EXPECT_EQ(BytesAllocator::AllocBytesNum(), allocated);
    again.Dispose();
}

// Random gets and returns; after every step the pool's own invariants hold,
// free and used slices tile every array, no two live chunks share a byte, and
// AllocBytesNum only grows.
void RunRandomSequence(std::int64_t highWater) {
    BytesAllocator pool;
    pool.SetHighWaterBytes(highWater);
    // A fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> sizeKind(0, 9);
    // Each live chunk is filled with its mark, so a write through an overlapping chunk shows up
    // when this one is returned.
    struct Live {
        ByteChunk chunk;
        std::byte mark;
    };
    std::vector<Live> live;
    std::int64_t lastAllocated = 0;
    std::uint8_t nextMark = 1;

    for (int step = 0; step < 3000; ++step) {
        // An empty list forces a get and 200 live chunks force a return. In between, gets are
        // slightly favoured at 55 in 100, so the pool tends to fill up.
        const bool get = live.empty() || (live.size() < 200 && rng() % 100 < 55);
        if (get) {
            // Six in ten requests are 1 to 200 bytes, three are 38 to 4037. The last tenth is
            // mostly 1000 to 9999 bytes, with one in eight at 256000 or more to reach the large
            // arrays.
            const int kind = sizeKind(rng);
            const std::int64_t len = kind < 6   ? 1 + rng() % 200
                                     : kind < 9 ? 38 + rng() % 4000
                                     : rng() % 8 != 0 ? 1000 + rng() % 9000
                                                      : 256000 + rng() % 100000;
            // The mark wraps after 255, so two live chunks can carry the same one. The tiling
            // check below does not depend on marks.
            Live l{pool.GetChunk(len), std::byte{nextMark++}};
            ASSERT_EQ(l.chunk.length, len);
            std::memset(l.chunk.Data(), static_cast<int>(l.mark), static_cast<std::size_t>(len));
            live.push_back(l);
        } else {
            const std::size_t pick = rng() % live.size();
            Live l = live[pick];
            // Moving the last entry into the gap avoids shifting the vector; the order of live
            // chunks does not matter.
            live[pick] = live.back();
            live.pop_back();
            for (std::byte b : l.chunk.Span()) ASSERT_EQ(b, l.mark) << "a live chunk was overwritten";
            pool.ReturnChunk(l.chunk);
        }

        ASSERT_EQ(pool.CheckInvariants(), "") << "step " << step;
        ASSERT_GE(pool.AllocatedBytes(), lastAllocated);
        lastAllocated = pool.AllocatedBytes();

        const auto sizes = pool.ArraySizes();
        // Collects the free and used ranges of each array. Once sorted they must follow each other
        // without gap or overlap: with [0,100) used and [100,1024) free, at goes from 0 to 100 to
        // 1024, the array's size. A released array has size 0 and no ranges, so it passes with at
        // still 0.
        std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> spans(sizes.size());
        for (const Slice& s : pool.FreeSlices()) spans[s.array].emplace_back(s.offset, s.offset + s.length);
        for (const Live& l : live) spans[pool.ArrayOf(l.chunk)].emplace_back(l.chunk.offset, l.chunk.End());
        for (std::size_t a = 0; a < sizes.size(); ++a) {
            std::sort(spans[a].begin(), spans[a].end());
            std::int32_t at = 0;
            for (auto [from, to] : spans[a]) {
                ASSERT_EQ(from, at) << "array " << a << " not tiled at step " << step;
                at = to;
            }
            ASSERT_EQ(at, sizes[a]) << "array " << a << " not tiled at step " << step;
        }
    }
    for (Live& l : live) pool.ReturnChunk(l.chunk);
    // With everything returned, each array must have merged back into a single slice of its full
    // length.
    for (const Slice& s : pool.FreeSlices()) EXPECT_EQ(s.length, pool.ArraySizes()[s.array]);
    EXPECT_EQ(pool.FreeBytes(), pool.HeldBytes());
    // The bounds apply to the low mark only, since the default one need not make any array leave.
    // All arrays are wholly free by now, so the pool can always release down to the mark.
    if (highWater < BytesAllocator::kDefaultHighWaterBytes) {
        EXPECT_LE(pool.HeldBytes(), highWater) << "more than the mark stays held once everything is back";
        EXPECT_LT(pool.HeldBytes(), pool.AllocatedBytes());
    }
    EXPECT_EQ(pool.CheckInvariants(), "");
}

// With the default mark nothing goes back; with a low one arrays (mapped
// large ones too) keep leaving and coming back.
TEST(BytesAllocatorTest, RandomisedSequenceKeepsEveryInvariant) {
    for (const std::int64_t highWater : {BytesAllocator::kDefaultHighWaterBytes, std::int64_t{8192}}) {
        SCOPED_TRACE(highWater);
        RunRandomSequence(highWater);
    }
}

TEST(BytesAllocatorTest, ConcurrentGetAndReturnFromSeveralThreads) {
    BytesAllocator pool;
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            // What a thread still holds when its loop ends goes back as this vector is destroyed,
            // before the join returns.
            std::vector<OwnedChunk> held;
            for (int i = 0; i < 2000; ++i) {
                // At most 16 chunks are held per thread, so memory keeps passing between threads
                // instead of piling up in one.
                if (held.size() < 16 && rng() % 2 == 0) {
                    held.push_back(pool.GetOwned(38 + rng() % 2000));
                    std::memset(held.back().Data(), t, static_cast<std::size_t>(held.back().Length()));
                } else if (!held.empty()) {
                    const auto victim = held.begin() + static_cast<std::ptrdiff_t>(rng() % held.size());
                    // Each thread writes only its own number, so a different byte means that
                    // another thread was given the same memory.
                    for (std::byte b : victim->Span()) ASSERT_EQ(b, std::byte(t)) << "two threads share a slice";
                    // Erasing moves the later owners down by move assignment. The victim's chunk
                    // goes back once and the others keep theirs.
                    held.erase(victim);
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    // Checked only after the joins, when no thread can still be changing the pool.
    EXPECT_EQ(pool.CheckInvariants(), "");
    for (const Slice& s : pool.FreeSlices()) EXPECT_EQ(s.length, pool.ArraySizes()[s.array]);
}

}  // namespace
