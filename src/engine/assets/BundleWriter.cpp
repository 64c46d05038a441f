/*
 * Collects assets and dependency names in memory and lays them out as one bundle file. The Add
 * methods refuse bad names and types as they arrive, so Serialize doesn't check them again.
 * Serialize builds the table and the data side by side, then puts the header in front of them;
 * WriteTo hands the result to AtomicFile. The field order must stay the same as the one BundleFile
 * reads.
 */
#include "engine/assets/BundleWriter.h"

#include <zlib.h>

#include <stdexcept>

#include "engine/assets/AssetNames.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/LittleEndian.h"
#include "engine/io/AtomicFile.h"

namespace engine {
namespace {
void AppendString(std::vector<std::uint8_t>& out, const std::string& s) {
    LittleEndian::Append(out, static_cast<std::uint16_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}
std::uint32_t Crc(const std::vector<std::uint8_t>& b) {
    return static_cast<std::uint32_t>(crc32_z(0, b.data(), b.size()));
}
// The stored length is 16 bits wide, so the cast in AppendString would cut the length of a longer
// name to a wrong value.
void CheckName(const std::string& name, const char* what) {
    if (name.empty()) throw std::invalid_argument(std::string(what) + " name is empty");
    if (name.size() > 0xffff) throw std::invalid_argument(std::string(what) + " name longer than 65535 bytes");
}
}  // namespace

void BundleWriter::AddAsset(std::string name, AssetType type, std::vector<std::uint8_t> payload) {
    CheckName(name, "asset");
    // Any can't be stored: BundleFile::Parse refuses type 0.
    if (type == AssetType::Any) throw std::invalid_argument("asset \"" + name + "\" needs a concrete type");
    // Compares full names only, so "a/icon" and "b/icon" may both be added.
    for (auto& a : assets_)
        if (AssetNames::EqualsIgnoreCase(a.name, name))
            throw std::invalid_argument("asset \"" + name + "\" is already in the bundle");
    assets_.push_back({std::move(name), type, std::move(payload)});
}

void BundleWriter::AddAsset(std::string name, AssetType type, std::string_view payload) {
    AddAsset(std::move(name), type, std::vector<std::uint8_t>(payload.begin(), payload.end()));
}

void BundleWriter::AddDependency(std::string bundleName) {
    CheckName(bundleName, "dependency");
    dependencies_.push_back(std::move(bundleName));
}

std::vector<std::uint8_t> BundleWriter::Serialize() const {
    std::vector<std::uint8_t> table, data;
    for (auto& a : assets_) {
        AppendString(table, a.name);
        table.push_back(static_cast<std::uint8_t>(a.type));
        // The data size before the payload is appended is its offset: payloads of 10 and 5 bytes
        // get offsets 0 and 10.
        LittleEndian::Append(table, static_cast<std::uint64_t>(data.size()));
        LittleEndian::Append(table, static_cast<std::uint64_t>(a.payload.size()));
        data.insert(data.end(), a.payload.begin(), a.payload.end());
    }
    for (auto& d : dependencies_) AppendString(table, d);

    std::vector<std::uint8_t> out(BundleFile::kMagic.begin(), BundleFile::kMagic.end());
    LittleEndian::Append(out, BundleFile::kVersion);
    LittleEndian::Append(out, std::uint32_t{0});
    LittleEndian::Append(out, static_cast<std::uint32_t>(assets_.size()));
    LittleEndian::Append(out, static_cast<std::uint32_t>(dependencies_.size()));
    LittleEndian::Append(out, static_cast<std::uint64_t>(table.size()));
    LittleEndian::Append(out, static_cast<std::uint64_t>(data.size()));
    LittleEndian::Append(out, Crc(table));
    LittleEndian::Append(out, Crc(data));
    // Must come after the other header fields: Crc(out) is computed over the 48 bytes present
    // before its own 4 are appended.
    LittleEndian::Append(out, Crc(out));
    out.reserve(out.size() + table.size() + data.size());
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void BundleWriter::WriteTo(const std::filesystem::path& file) const {
    auto bytes = Serialize();
    std::string error;
    if (!AtomicFile::Write(file, bytes, error))
        throw std::runtime_error("cannot write bundle " + file.string() + ": " + error);
}

}  // namespace engine
