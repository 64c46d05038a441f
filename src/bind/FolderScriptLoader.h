#pragma once
// A loader over folders on disk: each search pattern has "?" where the name
// goes and is resolved below the root folder.
#include <filesystem>
#include <string>
#include <vector>

#include "bind/ScriptLoader.h"

namespace bindings {

class FolderScriptLoader final : public ScriptLoader {
public:
    explicit FolderScriptLoader(std::filesystem::path root);

    std::optional<ScriptFile> Read(std::string_view fileName) override;
    std::string NotFoundMessage(std::string_view fileName) const override;
    std::optional<std::string> ReadData(std::string_view path) override;
    bool AddSearchPath(const std::string& pattern, bool front) override;
    bool RemoveSearchPath(const std::string& pattern);
    const std::vector<std::string>& SearchPaths() const { return patterns_; }

private:
    static std::string Stem(std::string_view fileName);
    std::filesystem::path root_;
    std::vector<std::string> patterns_;
};

}  // namespace bindings
