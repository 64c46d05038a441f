/*
 * Keeps each file as a shared, immutable byte vector under its normalized path. Adding and looking
 * up normalize alike, so "a//b" finds what was stored as "a/b". Streams share the vector instead
 * of copying it.
 */
#include "engine/io/MemoryPackageStore.h"

#include <algorithm>

namespace engine {
namespace {

class MemoryStream final : public PackageStream {
public:
    explicit MemoryStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
        : bytes_(std::move(bytes)) {}

    std::size_t Read(std::span<std::uint8_t> into) override {
        // position_ never passes the size, so the subtraction can't wrap. Reading 10 bytes through
        // a 4-byte span returns 4, 4, 2, then 0.
        std::size_t n = std::min(into.size(), bytes_->size() - position_);
        std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(position_), n, into.begin());
        position_ += n;
        return n;
    }
    std::uint64_t Size() const override { return bytes_->size(); }
    std::uint64_t Position() const override { return position_; }
    bool Failed() const override { return false; }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::size_t position_ = 0;
};

}  // namespace

bool MemoryPackageStore::Add(std::string_view path, std::vector<std::uint8_t> bytes) {
    auto normal = NormalizePath(path);
    if (!normal) return false;
    // Replacing swaps the pointer and leaves the old vector alone, so streams already open go on
    // reading the old content.
    files_[*normal] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return true;
}

bool MemoryPackageStore::Add(std::string_view path, std::string_view text) {
    return Add(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The result points into the map, so it is for immediate use; callers copy what they keep.
const MemoryPackageStore::Bytes* MemoryPackageStore::Find(std::string_view path) const {
    auto normal = NormalizePath(path);
    if (!normal) return nullptr;
    auto it = files_.find(*normal);
    return it == files_.end() ? nullptr : &it->second;
}

bool MemoryPackageStore::Exists(std::string_view path) const { return Find(path) != nullptr; }

std::uint64_t MemoryPackageStore::Size(std::string_view path) const {
    auto* bytes = Find(path);
    return bytes ? (*bytes)->size() : 0;
}

std::optional<std::vector<std::uint8_t>> MemoryPackageStore::Read(std::string_view path) const {
    auto* bytes = Find(path);
    if (!bytes) return std::nullopt;
    // Copies the bytes, so the caller may change the result freely.
    return **bytes;
}

std::unique_ptr<PackageStream> MemoryPackageStore::Open(std::string_view path) const {
    auto* bytes = Find(path);
    if (!bytes) return nullptr;
    return std::make_unique<MemoryStream>(*bytes);
}

std::string MemoryPackageStore::Describe() const {
    return "memory (" + std::to_string(files_.size()) + " files)";
}

}  // namespace engine
