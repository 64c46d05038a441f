#pragma once
// The package store of the desktop player: a folder given on the command line.
#include <filesystem>

#include "engine/io/PackageStore.h"

namespace engine {

class FolderPackageStore final : public PackageStore {
public:
    explicit FolderPackageStore(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root_; }

    bool Exists(std::string_view path) const override;
    std::uint64_t Size(std::string_view path) const override;
    std::optional<std::vector<std::uint8_t>> Read(std::string_view path) const override;
    std::unique_ptr<PackageStream> Open(std::string_view path) const override;
    std::string Describe() const override;

private:
    // Full path of a valid relative path, or nothing (already logged).
    std::optional<std::filesystem::path> Resolve(std::string_view path) const;

    std::filesystem::path root_;
};

}  // namespace engine
