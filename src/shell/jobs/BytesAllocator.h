#pragma once
// The byte pool behind every network buffer. Slices are carved out of backing
// arrays sized in 1024-byte granules, found by best fit over all free slices,
// and merged with their free neighbours in the same array when they come back.
// Arrays are kept for reuse, so steady traffic of recurring sizes allocates
// nothing; only when the pool's free space is above its high-water mark does
// an array whose last slice comes back go back to the system, so a flood
// that once made the pool large does not leave it large.
//
// Every free slice is a node record that is at once its array's free-list
// link and a node of the length index, so Get and Return never allocate. The
// index keeps slices shorter than 4096 bytes in one list per exact length
// with a two-level bitmap over the non-empty lists (best fit in constant
// time), and longer slices in a treap ordered by length, then by record
// address. Records come from blocks that are kept for reuse; Get makes sure a
// record is spare for every chunk it hands out, so Return cannot run out.
//
// A chunk is two words (base, offset, length); Return finds its array
// through a small table keyed by the base address, and its neighbours among
// the array's first few free slices by comparing them all at once, without
// walking a list. The short-slice paths are written so that which neighbour
// exists or which bitmap word answers is selected, not branched on: on real
// traffic those tests are random and a mispredicted branch costs more than
// the work itself.
//
// One lock guards the whole pool and is held only inside Get and Return. It
// is a spin lock: the sections are a few dozen instructions (an allocation
// only when a new array or record block is needed) and run no user code, so
// one atomic exchange to enter beats a sleeping mutex.
//
// Arrays of 256 KiB and more are mapped straight from the kernel, so that
// giving one back really returns its pages: the C++ heap would keep a freed
// block of that size resident for its own later use.
//
// Checked builds (debug or sanitizer) also remember every slice handed out
// and fail loudly on a double return or a return of a slice never handed
// out; under AddressSanitizer free slices are poisoned, so a use after
// return is reported where it happens.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/jobs/ByteChunk.h"
#include "shell/jobs/SpinLock.h"

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define CELLARS_BYTES_CHECKED 1
#else
#define CELLARS_BYTES_CHECKED 0
#endif

class BytesAllocator {
public:
    static constexpr std::int32_t AllocateMultiplier = 1024;
    static constexpr std::int64_t kDefaultMaxChunkLength = std::int64_t{64} << 20;
    // Free space the pool keeps for reuse before it gives arrays back.
    static constexpr std::int64_t kDefaultHighWaterBytes = std::int64_t{16} << 20;

    explicit BytesAllocator(std::int64_t maxChunkLength = kDefaultMaxChunkLength);
    ~BytesAllocator();
    BytesAllocator(const BytesAllocator&) = delete;
    BytesAllocator& operator=(const BytesAllocator&) = delete;

    // The process-wide pool. It lives until the process ends, so a chunk can
    // be returned from any destructor, however late.
    static BytesAllocator& Shared();
    static ByteChunk Get(std::int64_t len) { return Shared().GetChunk(len); }
    static void Return(ByteChunk& chunk) { Shared().ReturnChunk(chunk); }
    // Sum of the sizes of all backing arrays ever made; never decreases (so
    // it also counts arrays given back since; HeldBytes is what is held now).
    static std::int64_t AllocBytesNum() { return Shared().AllocatedBytes(); }

    // A chunk of exactly `len` bytes (not cleared). Throws std::length_error
    // for a negative length or one above MaxChunkLength(), std::bad_alloc when
    // no backing array can be made. Get(0) gives an empty chunk that needs no
    // return.
    ByteChunk GetChunk(std::int64_t len);
    OwnedChunk GetOwned(std::int64_t len) { return OwnedChunk(GetChunk(len), *this); }

    // Takes the chunk back and clears it. Throws std::invalid_argument
    // ("Return Unknown ByteChunk!!!") for a chunk of an array this pool did
    // not make, std::logic_error for a slice that does not fit its array or
    // (checked builds) was not handed out; the pool is then unchanged.
    void ReturnChunk(ByteChunk& chunk);

    std::int64_t AllocatedBytes() const { return allocBytes_.load(std::memory_order_relaxed); }
    // Sizes of the arrays held now, and how much of them is free.
    std::int64_t HeldBytes() const { return heldBytes_.load(std::memory_order_relaxed); }
    [[gnu::cold]] std::int64_t FreeBytes() const;
    // When a return leaves more than this free and the returned slice's array
    // is then wholly free, that array goes back to the system. Setting the
    // mark also gives back wholly free arrays while more than it is free.
    // Once every chunk is back, at most this much stays held.
    [[gnu::cold]] std::int64_t HighWaterBytes() const;
    [[gnu::cold]] void SetHighWaterBytes(std::int64_t bytes);
    std::int64_t MaxChunkLength() const { return maxChunkLength_.load(std::memory_order_relaxed); }
    void SetMaxChunkLength(std::int64_t maxLength) { maxChunkLength_.store(maxLength, std::memory_order_relaxed); }

    // Inspection, for tests and diagnostics.
    struct FreeSlice {
        std::uint32_t array;
        std::int32_t offset;
        std::int32_t length;
    };
    std::vector<FreeSlice> FreeSlices() const;
    // One entry per array index; 0 for an index whose array was given back
    // (a later array may take the index again).
    std::vector<std::int32_t> ArraySizes() const;
    static constexpr std::uint32_t kNoArray = UINT32_MAX;
    // Index of the backing array a chunk lies in, kNoArray for a chunk this
    // pool did not make.
    std::uint32_t ArrayOf(const ByteChunk& chunk) const;
    // Empty when every invariant holds, else what is broken.
    std::string CheckInvariants() const;

private:
    struct Node;
    struct ArrayMemory;
    struct Array;
    struct NodeBlock;
    struct SmallBins;

    // Where a backing array sits in the table below.
    struct ArraySlot {
        const std::byte* data = nullptr;
        std::uint32_t index = kNoArray;
    };

    Node* FindBestFitChunk(std::int32_t len) const;
    [[gnu::noinline]] ByteChunk GetFromNewArray(std::int32_t want);
    std::uint32_t FindArray(const std::byte* data) const;
    void ReserveArraySlots(std::size_t arrays);
    void AddArraySlot(const std::byte* data, std::uint32_t index) noexcept;
    void RemoveArraySlot(const std::byte* data) noexcept;
    [[gnu::noinline, gnu::cold]] void ReleaseArray(std::uint32_t index, Node* whole, ArrayMemory& out) noexcept;
    [[gnu::noinline, gnu::cold]] void GiveBackIfWhollyFree(std::uint32_t index);
    Node* WholeFreeSlice(const Array& array) const;
    void IndexInsert(Node* node);
    void IndexErase(Node* node);
    [[gnu::noinline]] Node* TreapLowerBound(std::int32_t len) const;
    [[gnu::noinline]] void TreapInsert(Node* node);
    [[gnu::noinline]] void TreapErase(Node* node);
    void ListAppend(Array& array, Node* node);
    void ListRemove(Array& array, Node* node);
    Node* TakeSpare();
    void GiveSpare(Node* node);
    [[gnu::noinline]] void ReserveSpares(std::size_t count);

    mutable SpinLock mutex_;
    std::vector<Array> arrays_;
    std::vector<std::uint32_t> releasedIndexes_;  // of arrays given back, for reuse; capacity kept >= arrays_'
    // Open-addressed table from a backing array's address to its index, so a
    // chunk needs to carry nothing but its slice. Kept at most a quarter full.
    std::vector<ArraySlot> slots_;
    std::unique_ptr<SmallBins> bins_;  // slices shorter than kSmallLimit
    Node* root_ = nullptr;             // treap of the longer ones
    // Fills unused near slots of every array; its offset matches no slice
    // edge, so neighbour tests need no null check.
    static constexpr std::int32_t kNoOffset = -2;
    std::unique_ptr<Node> noSlice_;
    Node* spare_ = nullptr;
    std::size_t spareCount_ = 0;
    std::size_t inUse_ = 0;
    // Free bytes below the high-water mark (negative: above it), kept beside
    // the other counters Get and Return touch, so the test costs no extra line.
    std::int64_t headroom_ = kDefaultHighWaterBytes;
    std::int64_t highWater_ = kDefaultHighWaterBytes;
    std::vector<std::unique_ptr<NodeBlock>> blocks_;
    std::atomic<std::int64_t> allocBytes_{0};
    std::atomic<std::int64_t> heldBytes_{0};
    std::atomic<std::int64_t> maxChunkLength_;
#if CELLARS_BYTES_CHECKED
    std::unordered_map<std::uint64_t, std::int32_t> handedOut_;  // (array, offset) -> length
#endif
};
