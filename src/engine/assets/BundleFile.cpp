/*
 * Checks a whole bundle held in memory and indexes its entries, so that lookups and payload reads
 * need no further parsing. Parse validates the header first, then the total size and both
 * checksums, and only then walks the table with TableReader. Find returns a pointer into the entry
 * list, and Payload turns such an entry into a view of the stored bytes; both results last only as
 * long as the BundleFile. AnnouncedSize shares the header checks but needs only the header.
 */
#include "engine/assets/BundleFile.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "engine/assets/AssetNames.h"
#include "engine/assets/LittleEndian.h"

namespace engine {
namespace {

std::uint32_t Crc(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

struct Header {
    std::uint32_t version, flags, assetCount, dependencyCount;
    std::uint64_t tableSize, dataSize;
    std::uint32_t tableCrc, dataCrc;
};

// The order matters: the length check makes the fixed offsets below readable, and the checksum is
// verified before any field is used.
Header ReadHeader(std::span<const std::uint8_t> b) {
    if (b.size() < BundleFile::kHeaderSize)
        throw std::invalid_argument("truncated: " + std::to_string(b.size()) + " bytes, shorter than the header");
    if (!std::equal(BundleFile::kMagic.begin(), BundleFile::kMagic.end(), b.begin()))
        throw std::invalid_argument("not a bundle file (bad magic)");
    // The header checksum is the last field: with a 52-byte header it covers bytes 0 to 47 and
    // sits at 48.
    constexpr std::size_t crcAt = BundleFile::kHeaderSize - 4;
    if (Crc(b.first(crcAt)) != LittleEndian::Load<std::uint32_t>(b.subspan(crcAt)))
        throw std::invalid_argument("header checksum mismatch");
    Header h{};
    h.version = LittleEndian::Load<std::uint32_t>(b.subspan(8));
    h.flags = LittleEndian::Load<std::uint32_t>(b.subspan(12));
    h.assetCount = LittleEndian::Load<std::uint32_t>(b.subspan(16));
    h.dependencyCount = LittleEndian::Load<std::uint32_t>(b.subspan(20));
    h.tableSize = LittleEndian::Load<std::uint64_t>(b.subspan(24));
    h.dataSize = LittleEndian::Load<std::uint64_t>(b.subspan(32));
    h.tableCrc = LittleEndian::Load<std::uint32_t>(b.subspan(40));
    h.dataCrc = LittleEndian::Load<std::uint32_t>(b.subspan(44));
    if (h.version != BundleFile::kVersion)
        throw std::invalid_argument("unsupported bundle version " + std::to_string(h.version));
    // Sizes beyond any real file would overflow the sums below.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 48;
    if (h.tableSize > kLimit || h.dataSize > kLimit) throw std::invalid_argument("header sizes out of range");
    return h;
}

// Reads the table with every length checked against what is left.
class TableReader {
public:
    explicit TableReader(std::span<const std::uint8_t> table) : t_(table) {}
    template <class T>
    T Number() {
        Need(sizeof(T));
        T v = LittleEndian::Load<T>(t_.subspan(at_));
        at_ += sizeof(T);
        return v;
    }
    std::string String() {
        auto n = Number<std::uint16_t>();
        Need(n);
        std::string s(reinterpret_cast<const char*>(t_.data() + at_), n);
        at_ += n;
        return s;
    }
    bool AtEnd() const { return at_ == t_.size(); }

private:
    void Need(std::size_t n) const {
        // at_ moves only after this check has passed, so it never exceeds the table size and the
        // subtraction can't wrap.
        if (t_.size() - at_ < n) throw std::invalid_argument("asset table ends early");
    }
    std::span<const std::uint8_t> t_;
    std::size_t at_ = 0;
};

}  // namespace

std::uint64_t BundleFile::AnnouncedSize(std::span<const std::uint8_t> header) {
    Header h = ReadHeader(header);
    return kHeaderSize + h.tableSize + h.dataSize;
}

std::shared_ptr<const BundleFile> BundleFile::Parse(std::vector<std::uint8_t> bytes) {
    std::span<const std::uint8_t> b(bytes);
    Header h = ReadHeader(b);
    std::uint64_t expected = kHeaderSize + h.tableSize + h.dataSize;
    if (b.size() < expected)
        throw std::invalid_argument("truncated: " + std::to_string(b.size()) + " of " + std::to_string(expected) +
                                    " bytes");
    if (b.size() > expected)
        throw std::invalid_argument(std::to_string(b.size() - expected) + " unexpected bytes after the data");
    auto table = b.subspan(kHeaderSize, h.tableSize);
    auto data = b.subspan(kHeaderSize + h.tableSize, h.dataSize);
    if (Crc(table) != h.tableCrc) throw std::invalid_argument("asset table checksum mismatch");
    if (Crc(data) != h.dataCrc) throw std::invalid_argument("data checksum mismatch");

    std::shared_ptr<BundleFile> file(new BundleFile());  // private constructor; owned at once
    TableReader r(table);
    // The count isn't used to reserve memory; one that is too large runs into the reader's end
    // check.
    for (std::uint32_t i = 0; i < h.assetCount; ++i) {
        BundleEntry e;
        e.name = r.String();
        auto type = r.Number<std::uint8_t>();
        // Rejects 0, since Any is only a request, and relies on Font being the highest value: a
        // kind added after it needs this bound raised.
        if (type == 0 || type > static_cast<std::uint8_t>(AssetType::Font))
            throw std::invalid_argument("asset \"" + e.name + "\" has unknown type " + std::to_string(type));
        e.type = static_cast<AssetType>(type);
        e.offset = r.Number<std::uint64_t>();
        e.size = r.Number<std::uint64_t>();
        // Two comparisons avoid the sum of offset and size, which could wrap: with 100 data bytes,
        // offset 90 allows a size of up to 10.
        if (e.offset > h.dataSize || e.size > h.dataSize - e.offset)
            throw std::invalid_argument("asset \"" + e.name + "\" lies outside the data block");
        file->entries_.push_back(std::move(e));
    }
    for (std::uint32_t i = 0; i < h.dependencyCount; ++i) file->dependencies_.push_back(r.String());
    // Leftover bytes mean that the header's counts and the table disagree.
    if (!r.AtEnd()) throw std::invalid_argument("unexpected bytes after the asset table");
    file->dataStart_ = kHeaderSize + h.tableSize;
    file->bytes_ = std::move(bytes);
    return file;
}

const BundleEntry* BundleFile::Find(std::string_view name, AssetType type) const {
    // An exact name wins over a shorter form of another entry's name.
    for (auto& e : entries_)
        if (AssetTypeMatches(type, e.type) && AssetNames::EqualsIgnoreCase(e.name, name)) return &e;
    // With entries "ui/icon.png" and "icon", asking for "icon" gives the second, although the
    // first would match by its stem.
    for (auto& e : entries_)
        if (AssetTypeMatches(type, e.type) && AssetNames::Matches(e.name, name)) return &e;
    return nullptr;
}

// Takes an entry of this same file; Parse has already checked its range, so it isn't checked again
// here. With a 40-byte table, offset 10 starts at byte 52 + 40 + 10 = 102.
std::span<const std::uint8_t> BundleFile::Payload(const BundleEntry& entry) const {
    return std::span<const std::uint8_t>(bytes_).subspan(dataStart_ + entry.offset, entry.size);
}

}  // namespace engine
