#include "shell/jobs/BytesAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <new>
#include <functional>
#include <stdexcept>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CELLARS_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define CELLARS_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define CELLARS_POISON(p, n) ((void)(p), (void)(n))
#define CELLARS_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// A free slice: index node (treap by length, then address) and free-list link.
struct BytesAllocator::Node {
    Node* left = nullptr;
    Node* right = nullptr;
    Node* prev = nullptr;
    Node* next = nullptr;
    std::uint32_t priority = 0;
    std::uint32_t array = 0;
    std::int32_t offset = 0;
    std::int32_t length = 0;
    std::int32_t place = -1;  // slot in its array's `near`, -1 in `more`
    std::int32_t End() const { return offset + length; }
};

// A backing array's bytes. Large ones are mapped from the kernel, so that
// giving one back returns its pages at once.
struct BytesAllocator::ArrayMemory {
    static constexpr std::size_t kMapFrom = std::size_t{256} << 10;
    std::byte* bytes = nullptr;
    std::size_t size = 0;

    ArrayMemory() = default;
    explicit ArrayMemory(std::size_t n) : size(n) {
        if (n >= kMapFrom) {
            void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            bytes = static_cast<std::byte*>(p);
        } else {
            bytes = static_cast<std::byte*>(::operator new(n));
        }
    }
    ArrayMemory(ArrayMemory&& other) noexcept
        : bytes(std::exchange(other.bytes, nullptr)), size(std::exchange(other.size, 0)) {}
    ArrayMemory& operator=(ArrayMemory&& other) noexcept {
        if (this != &other) {
            Free();
            bytes = std::exchange(other.bytes, nullptr);
            size = std::exchange(other.size, 0);
        }
        return *this;
    }
    ~ArrayMemory() { Free(); }

    void Free() noexcept {
        if (bytes == nullptr) return;
        // Free slices are poisoned; a later mapping may reuse these addresses.
        CELLARS_UNPOISON(bytes, size);
        if (size >= kMapFrom) ::munmap(bytes, size);
        else ::operator delete(bytes);
        bytes = nullptr;
        size = 0;
    }
};

// An array's free slices, in no particular order: the first few sit in
// `near`, so a return finds its neighbours by comparing them all at once
// rather than by chasing list links; any more are in the `more` list
// (linked through prev/next). Unused `near` slots hold the pool's `noSlice_`,
// which matches no offset.
struct alignas(64) BytesAllocator::Array {
    static constexpr int kNear = 2;
    ArrayMemory data;
    std::int32_t size = 0;  // 0: given back, the index is free for a later array
    std::uint32_t nearUsed = 0;  // bit k: near[k] holds a free slice
    Node* near[kNear] = {};
    Node* more = nullptr;
};

// One list per exact length below kLimit, linked through left (previous) and
// right (next); bits[w] bit b marks a non-empty list 64*w+b, summary bit w a
// non-zero bits[w].
struct BytesAllocator::SmallBins {
    static constexpr std::int32_t kLimit = 4096;
    static constexpr std::size_t kWords = kLimit / 64;
    static_assert(kWords <= 64);
    Node* head[kLimit] = {};
    std::uint64_t bits[kWords + 1] = {};  // the last word stays 0: "nothing above"
    std::uint64_t summary = 0;

    Node* sink = nullptr;  // takes the link writes a list end has no node for

    // Links are written through a selected address instead of behind a test
    // of whether a neighbour exists: that test mispredicts on random traffic.
    void Push(Node* node) {
        const auto len = static_cast<std::size_t>(node->length);
        Node* first = head[len];
        node->left = nullptr;
        node->right = first;
        *(first != nullptr ? &first->left : &sink) = node;
        head[len] = node;
        bits[len / 64] |= std::uint64_t{1} << (len % 64);
        summary |= std::uint64_t{1} << (len / 64);
    }
    void Unlink(Node* node) {
        const auto len = static_cast<std::size_t>(node->length);
        Node* before = node->left;
        Node* after = node->right;
        *(before != nullptr ? &before->right : &head[len]) = after;
        *(after != nullptr ? &after->left : &sink) = before;
        node->left = node->right = nullptr;
        // Which bits clear is data-dependent and mispredicts, so compute it.
        const std::uint64_t emptied = (before == nullptr) & (after == nullptr);  // not head[len]: its line may be cold
        std::uint64_t& word = bits[len / 64];
        word &= ~(emptied << (len % 64));
        summary &= ~(std::uint64_t{word == 0} << (len / 64));
    }
    // A slice of the smallest listed length >= len, or null. Whether the
    // answer lies in len's own word is data-dependent, so both candidates
    // are computed and one is selected rather than branched to.
    Node* LowerBound(std::int32_t len) const {
        const auto at = static_cast<std::size_t>(len);
        const std::size_t word = at / 64;
        const std::uint64_t here = bits[word] & (~std::uint64_t{0} << (at % 64));
        const std::size_t later = static_cast<std::size_t>(std::countr_zero(summary & (~std::uint64_t{1} << word)));
        // later is 64 when nothing lies above; the masks keep the compiler
        // from turning the selection back into a branch.
        const std::uint64_t keep = std::uint64_t{0} - std::uint64_t{here != 0};
        const std::size_t w = (word & keep) | (later & ~keep);
        const std::uint64_t m = (here & keep) | (bits[later] & ~keep);
        if (m == 0) return nullptr;
        return head[w * 64 + static_cast<std::size_t>(std::countr_zero(m))];
    }
};

struct BytesAllocator::NodeBlock {
    static constexpr std::size_t kNodes = 256;
    Node nodes[kNodes];
};

namespace {

// Calls f on every free slice of an array.
template <class A, class F>
void ForEachFree(const A& array, F&& f) {
    for (int k = 0; k < A::kNear; ++k) {
        if ((array.nearUsed >> k) & 1) f(array.near[k]);
    }
    for (const auto* n = array.more; n != nullptr; n = n->next) f(n);
}

// Backing arrays come from new[], so the low four address bits carry nothing.
std::size_t SlotHash(const std::byte* data) {
    return static_cast<std::size_t>(((reinterpret_cast<std::uintptr_t>(data) >> 4) * 0x9E3779B97F4A7C15ull) >> 32);
}

// Treap priorities: a fixed mix of a running record number, so the tree
// shape is random-like yet the same on every run.
std::uint32_t MixPriority(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(x ^ (x >> 31));
}

template <class N>
bool KeyLess(const N* a, const N* b) {
    if (a->length != b->length) return a->length < b->length;
    return std::less<const N*>{}(a, b);
}

// Splits `t` into keys below `key` (into *l) and the rest (into *r).
template <class N>
void Split(N* t, const N* key, N** l, N** r) {
    while (t != nullptr) {
        if (KeyLess(t, key)) {
            *l = t;
            l = &t->right;
            t = t->right;
        } else {
            *r = t;
            r = &t->left;
            t = t->left;
        }
    }
    *l = nullptr;
    *r = nullptr;
}

// Joins two treaps where every key of `a` is below every key of `b`.
template <class N>
N* Merge(N* a, N* b) {
    N* result = nullptr;
    N** link = &result;
    while (a != nullptr && b != nullptr) {
        if (a->priority > b->priority) {
            *link = a;
            link = &a->right;
            a = a->right;
        } else {
            *link = b;
            link = &b->left;
            b = b->left;
        }
    }
    *link = a != nullptr ? a : b;
    return result;
}

#if CELLARS_BYTES_CHECKED
std::uint64_t SliceKey(std::uint32_t array, std::int32_t offset) {
    return (std::uint64_t{array} << 32) | static_cast<std::uint32_t>(offset);
}
#endif

// Error paths kept out of line so the hot paths stay small.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowRefused(std::int64_t len, std::int64_t cap) {
    throw std::length_error("BytesAllocator: refused a chunk of " + std::to_string(len) +
                            " bytes (allowed 0.." + std::to_string(cap) + ")");
}

[[noreturn, gnu::cold, gnu::noinline]] void ThrowMisfit(const ByteChunk& chunk, std::int32_t arraySize) {
    throw std::logic_error("BytesAllocator: returned slice " + std::to_string(chunk.offset) + "+" +
                           std::to_string(chunk.length) + " does not fit its array of " +
                           std::to_string(arraySize) + " bytes");
}

[[noreturn, gnu::cold, gnu::noinline]] void ThrowUnknown() {
    throw std::invalid_argument("Return Unknown ByteChunk!!!");
}

#if CELLARS_BYTES_CHECKED
[[noreturn, gnu::cold, gnu::noinline]] void ThrowNotHandedOut(const ByteChunk& chunk) {
    throw std::logic_error("BytesAllocator: slice " + std::to_string(chunk.offset) + "+" +
                           std::to_string(chunk.length) + " returned twice or never handed out");
}
#endif

}  // namespace

void ByteChunk::Dispose() { BytesAllocator::Shared().ReturnChunk(*this); }

void OwnedChunk::Reset() {
    if (pool_ != nullptr) {
        pool_->ReturnChunk(chunk_);
        pool_ = nullptr;
    }
    chunk_ = {};
}

BytesAllocator::BytesAllocator(std::int64_t maxChunkLength)
    : bins_(std::make_unique<SmallBins>()), noSlice_(std::make_unique<Node>()), maxChunkLength_(maxChunkLength) {
    noSlice_->offset = kNoOffset;
}

BytesAllocator::~BytesAllocator() = default;

BytesAllocator& BytesAllocator::Shared() {
    // Deliberately never destroyed: chunks may come back from destructors
    // that run after static destruction has begun.
    static BytesAllocator& shared = *std::make_unique<BytesAllocator>().release();
    return shared;
}

// The short-slice paths are what steady traffic runs, so they are inlined
// into Get and Return; the treap paths stay out of line.
inline BytesAllocator::Node* BytesAllocator::FindBestFitChunk(std::int32_t len) const {
    if (len < SmallBins::kLimit) [[likely]] {
        if (Node* small = bins_->LowerBound(len)) [[likely]] return small;
    }
    return TreapLowerBound(len);  // for a short len: the shortest long slice
}

inline void BytesAllocator::IndexInsert(Node* node) {
    if (node->length < SmallBins::kLimit) [[likely]] bins_->Push(node);
    else TreapInsert(node);
}

inline void BytesAllocator::IndexErase(Node* node) {
    if (node->length < SmallBins::kLimit) [[likely]] bins_->Unlink(node);
    else TreapErase(node);
}

// No free slice fits: a new backing array, whose front is the result.
ByteChunk BytesAllocator::GetFromNewArray(std::int32_t want) {
    const std::int64_t rounded =
        (std::int64_t{want} + AllocateMultiplier - 1) / AllocateMultiplier * AllocateMultiplier;
    const auto size = static_cast<std::int32_t>(std::min<std::int64_t>(rounded, INT32_MAX));
    const bool reuse = !releasedIndexes_.empty();
    if (!reuse && arrays_.size() >= kNoArray) throw std::length_error("BytesAllocator: too many arrays");
    Array fresh;
    fresh.data = ArrayMemory(static_cast<std::size_t>(size));
    fresh.size = size;
    std::fill(std::begin(fresh.near), std::end(fresh.near), noSlice_.get());
    const auto index = reuse ? releasedIndexes_.back() : static_cast<std::uint32_t>(arrays_.size());
    // All reserved up front, so nothing below can throw (and a release,
    // which runs inside Return, never allocates).
    if (arrays_.size() == arrays_.capacity()) arrays_.reserve(arrays_.size() * 2 + 8);
    releasedIndexes_.reserve(arrays_.capacity());
    ReserveArraySlots(arrays_.size() + 1);
#if CELLARS_BYTES_CHECKED
    handedOut_.emplace(SliceKey(index, 0), want);
#endif
    if (reuse) {
        arrays_[index] = std::move(fresh);
        releasedIndexes_.pop_back();
    } else {
        arrays_.push_back(std::move(fresh));
    }
    Array& array = arrays_[index];
    AddArraySlot(array.data.bytes, index);
    allocBytes_.fetch_add(size, std::memory_order_relaxed);
    heldBytes_.fetch_add(size, std::memory_order_relaxed);
    headroom_ -= size - want;
    if (size > want) {
        Node* rest = TakeSpare();
        rest->array = index;
        rest->offset = want;
        rest->length = size - want;
        ListAppend(array, rest);
        IndexInsert(rest);
        CELLARS_POISON(array.data.bytes + want, static_cast<std::size_t>(size - want));
    }
    ByteChunk result;
    result.bytes = array.data.bytes;
    result.length = want;
    return result;
}

// Flattened: the lock and the list and index steps must stay inlined here,
// whatever the inliner's budget for this unit says (a call costs ns here).
[[gnu::flatten]] ByteChunk BytesAllocator::GetChunk(std::int64_t len) {
    const std::int64_t cap = MaxChunkLength();
    if (len < 0 || len > cap) {
        ThrowRefused(len, cap);
    }
    if (len == 0) return {};
    const auto want = static_cast<std::int32_t>(len);

    std::lock_guard lock(mutex_);
    // Enough spare records that the return of every chunk out there, this
    // one included, and the rest slice of a new array need no allocation.
    if (spareCount_ < inUse_ + 2) ReserveSpares(inUse_ + 2);

    ByteChunk result;
    result.length = want;
    if (Node* fit = FindBestFitChunk(want)) {
        Array& array = arrays_[fit->array];
        result.bytes = array.data.bytes;
        result.offset = fit->offset;
#if CELLARS_BYTES_CHECKED
        handedOut_.emplace(SliceKey(fit->array, fit->offset), want);
#endif
        IndexErase(fit);
        if (fit->length > want) {
            // The rest stays in its array's list, which keeps no order.
            fit->offset += want;
            fit->length -= want;
            IndexInsert(fit);
        } else {
            ListRemove(array, fit);
            GiveSpare(fit);
        }
        headroom_ += want;
    } else {
        result = GetFromNewArray(want);
    }
    ++inUse_;
    CELLARS_UNPOISON(result.Data(), static_cast<std::size_t>(want));
    return result;
}

// The array's only free slice when that covers all of it, else null.
inline BytesAllocator::Node* BytesAllocator::WholeFreeSlice(const Array& array) const {
    const std::uint32_t used = array.nearUsed;
    if (array.size == 0 || used == 0 || (used & (used - 1)) != 0 || array.more != nullptr) return nullptr;  // not one slice
    Node* only = array.near[std::countr_zero(array.nearUsed)];
    return only->length == array.size ? only : nullptr;
}

[[gnu::flatten]] void BytesAllocator::ReturnChunk(ByteChunk& chunk) {
    if (chunk.bytes == nullptr && chunk.length == 0) return;  // the empty chunk of Get(0)

    std::uint32_t emptied = kNoArray;
    {
        std::lock_guard lock(mutex_);
        const std::uint32_t index = FindArray(chunk.bytes);
        if (index == kNoArray) {
            ThrowUnknown();
        }
        Array& array = arrays_[index];
        // 0 <= offset <= size and 0 < length <= size - offset, as two unsigned tests.
        const auto offset = static_cast<std::uint32_t>(chunk.offset);
        const auto size = static_cast<std::uint32_t>(array.size);
        if ((offset > size) | (static_cast<std::uint32_t>(chunk.length) - 1 >= size - offset)) {
            ThrowMisfit(chunk, array.size);
        }
#if CELLARS_BYTES_CHECKED
        const auto handed = handedOut_.find(SliceKey(index, chunk.offset));
        if (handed == handedOut_.end() || handed->second != chunk.length) {
            ThrowNotHandedOut(chunk);
        }
        handedOut_.erase(handed);
#endif

        Node* before = nullptr;
        Node* after = nullptr;
        // Selected, not branched to: which slice is a neighbour is random.
        const std::int32_t from = chunk.offset;
        const std::int32_t to = chunk.End();
        for (Node* n : array.near) {
            before = n->End() == from ? n : before;
            after = n->offset == to ? n : after;
        }
        for (Node* n = array.more; n != nullptr; n = n->next) {
            before = n->End() == from ? n : before;
            after = n->offset == to ? n : after;
        }

        CELLARS_POISON(chunk.Data(), static_cast<std::size_t>(chunk.length));
        if (before != nullptr) {
            IndexErase(before);
            before->length += chunk.length;
            if (after != nullptr) {
                IndexErase(after);
                ListRemove(array, after);
                before->length += after->length;
                GiveSpare(after);
            }
            IndexInsert(before);
        } else if (after != nullptr) {
            IndexErase(after);
            after->offset = chunk.offset;
            after->length += chunk.length;
            IndexInsert(after);
        } else {
            Node* node = TakeSpare();  // reserved by Get, never allocates
            node->array = index;
            node->offset = chunk.offset;
            node->length = chunk.length;
            ListAppend(array, node);
            IndexInsert(node);
        }
        --inUse_;
        headroom_ -= chunk.length;
        chunk = {};
        // The array is given back off this path, outside this lock.
        if (headroom_ < 0) [[unlikely]] {
            if (WholeFreeSlice(array) != nullptr) emptied = index;
        }
    }
    if (emptied != kNoArray) [[unlikely]] GiveBackIfWhollyFree(emptied);
}

void BytesAllocator::GiveBackIfWhollyFree(std::uint32_t index) {
    ArrayMemory released;  // freed after the lock is let go
    std::lock_guard lock(mutex_);
    // Looked at afresh: other threads may have used the array meanwhile.
    if (headroom_ >= 0) return;
    if (Node* whole = WholeFreeSlice(arrays_[index])) ReleaseArray(index, whole, released);
}


std::uint32_t BytesAllocator::FindArray(const std::byte* data) const {
    if (slots_.empty()) return kNoArray;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = SlotHash(data) & mask;; at = (at + 1) & mask) {
        const ArraySlot& slot = slots_[at];
        if (slot.data == data) return slot.index;
        if (slot.data == nullptr) return kNoArray;
    }
}

// The array's only free slice is `whole`: it leaves the index and the table,
// and its bytes move to `out` for the caller to free outside the lock.
void BytesAllocator::ReleaseArray(std::uint32_t index, Node* whole, ArrayMemory& out) noexcept {
    Array& array = arrays_[index];
    IndexErase(whole);
    ListRemove(array, whole);
    GiveSpare(whole);
    RemoveArraySlot(array.data.bytes);
    headroom_ += array.size;
    heldBytes_.fetch_sub(array.size, std::memory_order_relaxed);
    out = std::move(array.data);
    array.size = 0;
    releasedIndexes_.push_back(index);  // capacity reserved when the array was made
}

void BytesAllocator::SetHighWaterBytes(std::int64_t bytes) {
    std::vector<ArrayMemory> released;  // freed after the lock is let go
    std::lock_guard lock(mutex_);
    headroom_ += bytes - highWater_;
    highWater_ = bytes;
    // Arrays kept under an earlier, higher mark would otherwise stay until
    // they are next used and emptied.
    for (std::uint32_t i = 0; i < arrays_.size() && headroom_ < 0; ++i) {
        Node* whole = WholeFreeSlice(arrays_[i]);
        if (whole == nullptr) continue;
        released.emplace_back();
        ReleaseArray(i, whole, released.back());
    }
}

std::int64_t BytesAllocator::FreeBytes() const {
    std::lock_guard lock(mutex_);
    return highWater_ - headroom_;
}

std::int64_t BytesAllocator::HighWaterBytes() const {
    std::lock_guard lock(mutex_);
    return highWater_;
}

void BytesAllocator::ReserveArraySlots(std::size_t arrays) {
    if (arrays * 4 <= slots_.size()) return;  // a quarter full: a lookup rarely probes twice
    std::vector<ArraySlot> old = std::exchange(slots_, std::vector<ArraySlot>(std::max<std::size_t>(64, slots_.size() * 2)));
    for (const ArraySlot& slot : old) {
        if (slot.data != nullptr) AddArraySlot(slot.data, slot.index);
    }
}

void BytesAllocator::AddArraySlot(const std::byte* data, std::uint32_t index) noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = SlotHash(data) & mask;
    while (slots_[at].data != nullptr) at = (at + 1) & mask;
    slots_[at] = {data, index};
}

// Linear probing without tombstones: the entries after the hole that may
// sit there (their home is not between the hole and them) move back into it.
void BytesAllocator::RemoveArraySlot(const std::byte* data) noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = SlotHash(data) & mask;
    while (slots_[hole].data != data) hole = (hole + 1) & mask;
    slots_[hole] = {};
    for (std::size_t at = (hole + 1) & mask; slots_[at].data != nullptr; at = (at + 1) & mask) {
        const std::size_t home = SlotHash(slots_[at].data) & mask;
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            slots_[hole] = slots_[at];
            slots_[at] = {};
            hole = at;
        }
    }
}

std::uint32_t BytesAllocator::ArrayOf(const ByteChunk& chunk) const {
    std::lock_guard lock(mutex_);
    return FindArray(chunk.bytes);
}

BytesAllocator::Node* BytesAllocator::TreapLowerBound(std::int32_t len) const {
    Node* best = nullptr;
    for (Node* t = root_; t != nullptr;) {
        if (t->length >= len) {
            best = t;
            t = t->left;
        } else {
            t = t->right;
        }
    }
    return best;
}

void BytesAllocator::TreapInsert(Node* node) {
    Node** link = &root_;
    while (*link != nullptr && (*link)->priority >= node->priority) {
        link = KeyLess(node, *link) ? &(*link)->left : &(*link)->right;
    }
    Split(*link, node, &node->left, &node->right);
    *link = node;
}

void BytesAllocator::TreapErase(Node* node) {
    Node** link = &root_;
    while (*link != node) link = KeyLess(node, *link) ? &(*link)->left : &(*link)->right;
    *link = Merge(node->left, node->right);
    node->left = node->right = nullptr;
}

void BytesAllocator::ListAppend(Array& array, Node* node) {
    const std::uint32_t freeSlots = ~array.nearUsed & ((1u << Array::kNear) - 1);
    if (freeSlots != 0) [[likely]] {
        const int k = std::countr_zero(freeSlots);
        array.near[k] = node;
        array.nearUsed |= 1u << k;
        node->place = k;
        return;
    }
    node->place = -1;
    node->prev = nullptr;
    node->next = array.more;
    if (array.more != nullptr) array.more->prev = node;
    array.more = node;
}

void BytesAllocator::ListRemove(Array& array, Node* node) {
    if (node->place < 0) {
        if (node->prev != nullptr) node->prev->next = node->next;
        else array.more = node->next;
        if (node->next != nullptr) node->next->prev = node->prev;
        node->prev = node->next = nullptr;
        return;
    }
    const int k = node->place;
    node->place = -1;
    if (Node* moved = array.more) [[unlikely]] {
        // Keep the near slots full while slices wait in the slower list.
        array.more = moved->next;
        if (moved->next != nullptr) moved->next->prev = nullptr;
        moved->prev = moved->next = nullptr;
        moved->place = k;
        array.near[k] = moved;
        return;
    }
    array.near[k] = noSlice_.get();
    array.nearUsed &= ~(1u << k);
}

BytesAllocator::Node* BytesAllocator::TakeSpare() {
    Node* node = spare_;
    spare_ = node->next;
    --spareCount_;
    node->next = nullptr;
    return node;
}

void BytesAllocator::GiveSpare(Node* node) {
    node->left = node->right = node->prev = nullptr;
    node->next = spare_;
    spare_ = node;
    ++spareCount_;
}

void BytesAllocator::ReserveSpares(std::size_t count) {
    while (spareCount_ < count) {
        auto block = std::make_unique<NodeBlock>();
        const std::uint64_t base = blocks_.size() * NodeBlock::kNodes;
        blocks_.push_back(std::move(block));
        NodeBlock& added = *blocks_.back();
        for (std::size_t i = 0; i < NodeBlock::kNodes; ++i) {
            added.nodes[i].priority = MixPriority(base + i);
            GiveSpare(&added.nodes[i]);
        }
    }
}

std::vector<BytesAllocator::FreeSlice> BytesAllocator::FreeSlices() const {
    std::lock_guard lock(mutex_);
    std::vector<FreeSlice> out;
    for (std::uint32_t i = 0; i < arrays_.size(); ++i) {
        ForEachFree(arrays_[i], [&](const Node* n) { out.push_back({i, n->offset, n->length}); });
    }
    return out;
}

std::vector<std::int32_t> BytesAllocator::ArraySizes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::int32_t> out;
    for (const Array& a : arrays_) out.push_back(a.size);
    return out;
}

std::string BytesAllocator::CheckInvariants() const {
    std::lock_guard lock(mutex_);
    std::string problem;
    auto fail = [&problem](std::string what) {
        if (problem.empty()) problem = std::move(what);
    };

    // The treap: ordered by key, heap-ordered by priority, long slices only.
    std::size_t indexed = 0;
    std::vector<const Node*> stack;
    if (root_ != nullptr) stack.push_back(root_);
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        ++indexed;
        if (n->length < SmallBins::kLimit) fail("index: short slice in the treap");
        for (const Node* child : {n->left, n->right}) {
            if (child == nullptr) continue;
            if (child->priority > n->priority) fail("index: heap order broken");
            stack.push_back(child);
        }
        if (n->left != nullptr && !KeyLess(n->left, n)) fail("index: left child not smaller");
        if (n->right != nullptr && !KeyLess(n, n->right)) fail("index: right child not larger");
    }
    // The short lists: right lengths, consistent links and bitmaps.
    for (std::int32_t len = 0; len < SmallBins::kLimit; ++len) {
        const auto at = static_cast<std::size_t>(len);
        const bool bit = (bins_->bits[at / 64] >> (at % 64)) & 1;
        if (bit != (bins_->head[at] != nullptr)) fail("index: bitmap wrong for length " + std::to_string(len));
        const Node* prev = nullptr;
        for (const Node* n = bins_->head[at]; n != nullptr; prev = n, n = n->right) {
            ++indexed;
            if (n->length != len) fail("index: slice filed under the wrong length");
            if (n->left != prev) fail("index: broken list links");
        }
    }
    for (std::size_t w = 0; w < SmallBins::kWords; ++w) {
        if (((bins_->summary >> w) & 1) != (bins_->bits[w] != 0)) fail("index: summary bitmap wrong");
    }

    std::size_t listed = 0;
    std::int64_t total = 0;
    std::int64_t freeTotal = 0;
    std::size_t released = 0;
    for (std::uint32_t i = 0; i < arrays_.size(); ++i) {
        const Array& a = arrays_[i];
        total += a.size;
        if (a.size == 0) {
            ++released;
            if (a.data.bytes != nullptr || a.nearUsed != 0 || a.more != nullptr) {
                fail("array " + std::to_string(i) + ": given back but still holds bytes or slices");
            }
            if (std::find(releasedIndexes_.begin(), releasedIndexes_.end(), i) == releasedIndexes_.end()) {
                fail("array " + std::to_string(i) + ": given back but its index is not free");
            }
            continue;
        }
        if (FindArray(a.data.bytes) != i) fail("array " + std::to_string(i) + ": not found by its address");
        std::vector<std::pair<std::int32_t, std::int32_t>> spans;
        const std::string where = "array " + std::to_string(i) + ": ";
        for (int k = 0; k < Array::kNear; ++k) {
            const bool used = (a.nearUsed >> k) & 1;
            if (used == (a.near[k] == noSlice_.get())) fail(where + "near slots and their bits disagree");
            if (used && a.near[k]->place != k) fail(where + "slice does not know its near slot");
            if (!used && a.more != nullptr) fail(where + "a near slot is free while slices wait in the list");
        }
        const Node* prev = nullptr;
        for (const Node* n = a.more; n != nullptr; prev = n, n = n->next) {
            if (n->prev != prev) fail(where + "broken list links");
            if (n->place != -1) fail(where + "listed slice claims a near slot");
        }
        ForEachFree(a, [&](const Node* n) {
            ++listed;
            if (n->array != i) fail(where + "slice filed under another array");
            if (n->offset < 0 || n->length <= 0 || n->End() > a.size) fail(where + "slice out of bounds");
            // Every listed slice must be reachable in the index by its key.
            const Node* t = nullptr;
            if (n->length < SmallBins::kLimit) {
                t = bins_->head[static_cast<std::size_t>(n->length)];
                while (t != nullptr && t != n) t = t->right;
            } else {
                t = root_;
                while (t != nullptr && t != n) t = KeyLess(n, t) ? t->left : t->right;
            }
            if (t == nullptr) fail(where + "free slice missing from the index");
            spans.emplace_back(n->offset, n->End());
            freeTotal += n->length;
        });
        std::sort(spans.begin(), spans.end());
        for (std::size_t k = 1; k < spans.size(); ++k) {
            if (spans[k].first < spans[k - 1].second) fail("array " + std::to_string(i) + ": free slices overlap");
            if (spans[k].first == spans[k - 1].second) fail("array " + std::to_string(i) + ": adjacent free slices not merged");
        }
    }
    if (listed != indexed) fail("index holds " + std::to_string(indexed) + " slices, lists " + std::to_string(listed));
    if (total != heldBytes_.load()) fail("held bytes differ from the sum of array sizes");
    if (allocBytes_.load() < total) fail("AllocBytesNum is below the bytes held");
    if (freeTotal != highWater_ - headroom_) fail("free bytes differ from the sum of free slices");
    if (released != releasedIndexes_.size()) fail("free array indexes do not match the arrays given back");
    std::size_t slotted = 0;
    for (const ArraySlot& slot : slots_) slotted += slot.data != nullptr;
    if (slotted != arrays_.size() - released) fail("the address table holds " + std::to_string(slotted) + " arrays");
    if (noSlice_->offset != kNoOffset || noSlice_->length != 0) fail("the empty-slot marker was changed");
    return problem;
}
