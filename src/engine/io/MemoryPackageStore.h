#pragma once
// A package store held in memory: relative path -> bytes. Serves tests and
// packages assembled at run time, and keeps callers honest about not
// expecting a folder behind a PackageStore.
#include <map>
#include <memory>

#include "engine/io/PackageStore.h"

namespace engine {

class MemoryPackageStore final : public PackageStore {
public:
    // Adds or replaces a file; `path` must be a valid relative path.
    // Returns false (logged) when it is not.
    bool Add(std::string_view path, std::vector<std::uint8_t> bytes);
    bool Add(std::string_view path, std::string_view text);

    bool Exists(std::string_view path) const override;
    std::uint64_t Size(std::string_view path) const override;
    std::optional<std::vector<std::uint8_t>> Read(std::string_view path) const override;
    std::unique_ptr<PackageStream> Open(std::string_view path) const override;
    std::string Describe() const override;

private:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
    const Bytes* Find(std::string_view path) const;

    // Shared so an open stream stays valid when the file is replaced.
    std::map<std::string, Bytes, std::less<>> files_;
};

}  // namespace engine
