#pragma once
// A slice of one of the byte pool's backing arrays, and the owner that hands
// it back. The raw ByteChunk is a plain value: whoever holds it must return it
// exactly once (codec internals do this by hand). Everyone else holds an
// OwnedChunk, which returns its slice when dropped and cannot be copied.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

class BytesAllocator;

class ByteChunk {
public:
    ByteChunk() = default;

    std::byte* bytes = nullptr;  // base of the backing array
    std::int32_t offset = 0;     // first byte of the slice in `bytes`
    std::int32_t length = 0;     // bytes in the slice

    std::int32_t End() const { return offset + length; }
    std::byte* Data() const { return bytes + offset; }
    std::span<std::byte> Span() const { return {Data(), static_cast<std::size_t>(length)}; }
    bool Empty() const { return length == 0; }

    // Hands the chunk back to the process-wide pool and clears this value.
    void Dispose();

};
// Kept at two words so a chunk travels in registers: returned by Get without
// a round trip through memory.
static_assert(sizeof(ByteChunk) <= 16);

// Move-only owner of a pooled chunk; returns it to its pool when dropped.
class OwnedChunk {
public:
    OwnedChunk() = default;
    OwnedChunk(ByteChunk chunk, BytesAllocator& pool) : chunk_(chunk), pool_(&pool) {}
    OwnedChunk(OwnedChunk&& other) noexcept
        : chunk_(std::exchange(other.chunk_, {})), pool_(std::exchange(other.pool_, nullptr)) {}
    OwnedChunk& operator=(OwnedChunk&& other) noexcept {
        if (this != &other) {
            Reset();
            chunk_ = std::exchange(other.chunk_, {});
            pool_ = std::exchange(other.pool_, nullptr);
        }
        return *this;
    }
    OwnedChunk(const OwnedChunk&) = delete;
    OwnedChunk& operator=(const OwnedChunk&) = delete;
    ~OwnedChunk() { Reset(); }

    const ByteChunk& Chunk() const { return chunk_; }
    std::byte* Data() const { return chunk_.Data(); }
    std::int32_t Length() const { return chunk_.length; }
    std::span<std::byte> Span() const { return chunk_.Span(); }
    explicit operator bool() const { return pool_ != nullptr; }
    BytesAllocator* Pool() const { return pool_; }

    // Returns the chunk to its pool now (no-op when empty).
    void Reset();
    // Gives up ownership; the caller must return the chunk itself.
    ByteChunk Release() {
        pool_ = nullptr;
        return std::exchange(chunk_, {});
    }

private:
    ByteChunk chunk_;
    BytesAllocator* pool_ = nullptr;
};
