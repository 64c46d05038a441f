#include "shell/jobs/BytesAllocator.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>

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
    std::int32_t End() const { return offset + length; }
};

struct BytesAllocator::Array {
    std::unique_ptr<std::byte[]> data;
    std::int32_t size = 0;
    Node* head = nullptr;  // this array's free slices, in no particular order
    Node* tail = nullptr;
};

// One list per exact length below kLimit, linked through left (previous) and
// right (next); bits[w] bit b marks a non-empty list 64*w+b, summary bit w a
// non-zero bits[w].
struct BytesAllocator::SmallBins {
    static constexpr std::int32_t kLimit = 4096;
    static constexpr std::size_t kWords = kLimit / 64;
    static_assert(kWords <= 64);
    Node* head[kLimit] = {};
    std::uint64_t bits[kWords] = {};
    std::uint64_t summary = 0;

    void Push(Node* node) {
        const auto len = static_cast<std::size_t>(node->length);
        node->left = nullptr;
        node->right = head[len];
        if (head[len] != nullptr) head[len]->left = node;
        head[len] = node;
        bits[len / 64] |= std::uint64_t{1} << (len % 64);
        summary |= std::uint64_t{1} << (len / 64);
    }
    void Unlink(Node* node) {
        const auto len = static_cast<std::size_t>(node->length);
        if (node->left != nullptr) node->left->right = node->right;
        else head[len] = node->right;
        if (node->right != nullptr) node->right->left = node->left;
        node->left = node->right = nullptr;
        if (head[len] == nullptr) {
            bits[len / 64] &= ~(std::uint64_t{1} << (len % 64));
            if (bits[len / 64] == 0) summary &= ~(std::uint64_t{1} << (len / 64));
        }
    }
    // A slice of the smallest listed length >= len, or null.
    Node* LowerBound(std::int32_t len) const {
        const auto at = static_cast<std::size_t>(len);
        std::size_t word = at / 64;
        std::uint64_t m = bits[word] & (~std::uint64_t{0} << (at % 64));
        if (m == 0) {
            const std::uint64_t later = word + 1 < 64 ? summary & (~std::uint64_t{0} << (word + 1)) : 0;
            if (later == 0) return nullptr;
            word = static_cast<std::size_t>(std::countr_zero(later));
            m = bits[word];
        }
        return head[word * 64 + static_cast<std::size_t>(std::countr_zero(m))];
    }
};

struct BytesAllocator::NodeBlock {
    static constexpr std::size_t kNodes = 256;
    Node nodes[kNodes];
};

namespace {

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
    : bins_(std::make_unique<SmallBins>()), maxChunkLength_(maxChunkLength) {}

BytesAllocator::~BytesAllocator() = default;

BytesAllocator& BytesAllocator::Shared() {
    // Deliberately never destroyed: chunks may come back from destructors
    // that run after static destruction has begun.
    static BytesAllocator& shared = *std::make_unique<BytesAllocator>().release();
    return shared;
}

ByteChunk BytesAllocator::GetChunk(std::int64_t len) {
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
        result.bytes = array.data.get();
        result.offset = fit->offset;
        result.arrayIndex_ = fit->array;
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
    } else {
        const std::int64_t rounded =
            (len + AllocateMultiplier - 1) / AllocateMultiplier * AllocateMultiplier;
        const auto size = static_cast<std::int32_t>(std::min<std::int64_t>(rounded, INT32_MAX));
        if (arrays_.size() >= ByteChunk::kNoArray) throw std::length_error("BytesAllocator: too many arrays");
        Array fresh;
        fresh.data = std::make_unique_for_overwrite<std::byte[]>(static_cast<std::size_t>(size));
        fresh.size = size;
        const auto index = static_cast<std::uint32_t>(arrays_.size());
        if (arrays_.size() == arrays_.capacity()) arrays_.reserve(arrays_.size() * 2 + 8);  // the push below cannot throw
#if CELLARS_BYTES_CHECKED
        handedOut_.emplace(SliceKey(index, 0), want);
#endif
        arrays_.push_back(std::move(fresh));
        Array& array = arrays_.back();
        allocBytes_.fetch_add(size, std::memory_order_relaxed);
        result.bytes = array.data.get();
        result.offset = 0;
        result.arrayIndex_ = index;
        if (size > want) {
            Node* rest = TakeSpare();
            rest->array = index;
            rest->offset = want;
            rest->length = size - want;
            ListAppend(array, rest);
            IndexInsert(rest);
            CELLARS_POISON(array.data.get() + want, static_cast<std::size_t>(size - want));
        }
    }
    ++inUse_;
    CELLARS_UNPOISON(result.Data(), static_cast<std::size_t>(want));
    return result;
}

void BytesAllocator::ReturnChunk(ByteChunk& chunk) {
    if (chunk.bytes == nullptr && chunk.length == 0) return;  // the empty chunk of Get(0)

    std::lock_guard lock(mutex_);
    const std::uint32_t index = chunk.arrayIndex_;
    if (index >= arrays_.size() || arrays_[index].data.get() != chunk.bytes) {
        ThrowUnknown();
    }
    Array& array = arrays_[index];
    if (chunk.offset < 0 || chunk.length <= 0 || chunk.length > array.size - chunk.offset) {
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
    for (Node* n = array.head; n != nullptr && (before == nullptr || after == nullptr); n = n->next) {
        if (n->End() == chunk.offset) before = n;
        else if (n->offset == chunk.End()) after = n;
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
    chunk = {};
}

BytesAllocator::Node* BytesAllocator::FindBestFitChunk(std::int32_t len) const {
    if (len < SmallBins::kLimit) {
        if (Node* small = bins_->LowerBound(len)) return small;
        Node* least = root_;  // every long slice fits; take the shortest
        while (least != nullptr && least->left != nullptr) least = least->left;
        return least;
    }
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

void BytesAllocator::IndexInsert(Node* node) {
    if (node->length < SmallBins::kLimit) {
        bins_->Push(node);
        return;
    }
    Node** link = &root_;
    while (*link != nullptr && (*link)->priority >= node->priority) {
        link = KeyLess(node, *link) ? &(*link)->left : &(*link)->right;
    }
    Split(*link, node, &node->left, &node->right);
    *link = node;
}

void BytesAllocator::IndexErase(Node* node) {
    if (node->length < SmallBins::kLimit) {
        bins_->Unlink(node);
        return;
    }
    Node** link = &root_;
    while (*link != node) link = KeyLess(node, *link) ? &(*link)->left : &(*link)->right;
    *link = Merge(node->left, node->right);
    node->left = node->right = nullptr;
}

void BytesAllocator::ListAppend(Array& array, Node* node) {
    node->next = nullptr;
    node->prev = array.tail;
    if (array.tail != nullptr) array.tail->next = node;
    else array.head = node;
    array.tail = node;
}

void BytesAllocator::ListRemove(Array& array, Node* node) {
    if (node->prev != nullptr) node->prev->next = node->next;
    else array.head = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    else array.tail = node->prev;
    node->prev = node->next = nullptr;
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
        for (const Node* n = arrays_[i].head; n != nullptr; n = n->next) out.push_back({i, n->offset, n->length});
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
    for (std::uint32_t i = 0; i < arrays_.size(); ++i) {
        const Array& a = arrays_[i];
        total += a.size;
        std::vector<std::pair<std::int32_t, std::int32_t>> spans;
        const Node* prev = nullptr;
        for (const Node* n = a.head; n != nullptr; prev = n, n = n->next) {
            ++listed;
            if (n->prev != prev) fail("array " + std::to_string(i) + ": broken list links");
            if (n->array != i) fail("array " + std::to_string(i) + ": slice filed under another array");
            if (n->offset < 0 || n->length <= 0 || n->End() > a.size) fail("array " + std::to_string(i) + ": slice out of bounds");
            // Every listed slice must be reachable in the index by its key.
            const Node* t = nullptr;
            if (n->length < SmallBins::kLimit) {
                t = bins_->head[static_cast<std::size_t>(n->length)];
                while (t != nullptr && t != n) t = t->right;
            } else {
                t = root_;
                while (t != nullptr && t != n) t = KeyLess(n, t) ? t->left : t->right;
            }
            if (t == nullptr) fail("array " + std::to_string(i) + ": free slice missing from the index");
            spans.emplace_back(n->offset, n->End());
        }
        if (a.tail != prev) fail("array " + std::to_string(i) + ": tail does not end the list");
        std::sort(spans.begin(), spans.end());
        for (std::size_t k = 1; k < spans.size(); ++k) {
            if (spans[k].first < spans[k - 1].second) fail("array " + std::to_string(i) + ": free slices overlap");
            if (spans[k].first == spans[k - 1].second) fail("array " + std::to_string(i) + ": adjacent free slices not merged");
        }
    }
    if (listed != indexed) fail("index holds " + std::to_string(indexed) + " slices, lists " + std::to_string(listed));
    if (total != allocBytes_.load()) fail("AllocBytesNum differs from the sum of array sizes");
    return problem;
}
