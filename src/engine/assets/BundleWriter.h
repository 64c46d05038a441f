#pragma once
// The bundle file format, write side (the packer and tests use it).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetType.h"

namespace engine {

class BundleWriter {
public:
    // Asset names must be unique in a bundle (compared ignoring case) and at
    // most 65535 bytes; throws std::invalid_argument otherwise.
    void AddAsset(std::string name, AssetType type, std::vector<std::uint8_t> payload);
    void AddAsset(std::string name, AssetType type, std::string_view payload);
    void AddDependency(std::string bundleName);

    std::size_t AssetCount() const { return assets_.size(); }
    // The whole file.
    std::vector<std::uint8_t> Serialize() const;
    // Writes the file atomically (temporary file, then rename); throws
    // std::runtime_error naming the file on failure.
    void WriteTo(const std::filesystem::path& file) const;

private:
    struct Pending {
        std::string name;
        AssetType type;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Pending> assets_;
    std::vector<std::string> dependencies_;
};

}  // namespace engine
