#pragma once
// Files inside the installed package, addressed relative to the package's
// asset root ("data/..."). The package may be an archive, so nothing here
// assumes a folder: every call goes through the environment's read-only
// package store (open, size, read by relative path).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class AndroidAssets {
public:
    AndroidAssets() = delete;

    // True when the asset opens.
    static bool FileExists(std::string_view path);
    // The asset's size in bytes; 0 when it does not open.
    static std::int64_t GetFileSize(std::string_view path);
    // The asset's complete bytes; nothing when it does not open or reading fails.
    static std::optional<std::vector<std::uint8_t>> ReadAllBytes(std::string_view path);
};
