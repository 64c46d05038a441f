#pragma once
// The bundle file format (".unity3d"), read side. Layout, all integers
// little-endian (see docs/formats.md):
//   header  magic "CLRBNDL\x1a", u32 version, u32 flags, u32 asset count,
//           u32 dependency count, u64 table size, u64 data size,
//           u32 table CRC-32, u32 data CRC-32, u32 header CRC-32
//   table   per asset: u16 name length, name (UTF-8), u8 type, u64 offset
//           (from the start of the data block), u64 size;
//           per dependency: u16 length, bundle name
//   data    the payloads, back to back
// Parse checks every length, offset and checksum, so a truncated or damaged
// file is refused as a whole instead of yielding a half-read asset.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetType.h"

namespace engine {

struct BundleEntry {
    std::string name;
    AssetType type = AssetType::Text;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

class BundleFile {
public:
    static constexpr std::array<std::uint8_t, 8> kMagic = {'C', 'L', 'R', 'B', 'N', 'D', 'L', 0x1a};
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 8 + 4 * 4 + 8 * 2 + 4 * 3;

    // Checks and indexes a whole file. Throws std::invalid_argument with the
    // reason ("truncated: 120 of 4096 bytes", "data checksum mismatch").
    static std::shared_ptr<const BundleFile> Parse(std::vector<std::uint8_t> bytes);
    // Size of the whole file the header announces; throws std::invalid_argument
    // when `header` is not a sound header (used to size reads up front).
    static std::uint64_t AnnouncedSize(std::span<const std::uint8_t> header);

    const std::vector<BundleEntry>& Entries() const { return entries_; }
    const std::vector<std::string>& Dependencies() const { return dependencies_; }
    // First entry whose name matches (see AssetBundle::LoadAsset), or null.
    const BundleEntry* Find(std::string_view name, AssetType type) const;
    std::span<const std::uint8_t> Payload(const BundleEntry& entry) const;
    std::size_t ByteSize() const { return bytes_.size(); }

private:
    BundleFile() = default;
    std::vector<std::uint8_t> bytes_;
    std::size_t dataStart_ = 0;
    std::vector<BundleEntry> entries_;
    std::vector<std::string> dependencies_;
};

}  // namespace engine
