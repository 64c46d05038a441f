#pragma once
#include <filesystem>
#include <string>

namespace testkit {

// A fresh folder under the system temp folder, removed with its contents.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "cellars-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }
    // Writes a file (creating folders) and returns its path.
    std::filesystem::path Write(const std::string& rel, const std::string& contents) const;

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);

}  // namespace testkit
