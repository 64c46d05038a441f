#pragma once
// The folders the engine reads from and writes to, fixed at start-up.
#include <filesystem>

namespace engine {

class Paths {
public:
    Paths() = default;
    Paths(std::filesystem::path packageData, std::filesystem::path persistentData,
          std::filesystem::path applicationData);

    // Desktop layout: the package folder is the read-only package data and the
    // application data path; `dataDir` is the writable data folder, created
    // when missing. Both are made absolute. Throws std::runtime_error naming
    // the folder when the package folder is missing or `dataDir` cannot be made.
    static Paths ForDesktop(const std::filesystem::path& packageDir,
                            const std::filesystem::path& dataDir);

    // Read-only package data folder.
    const std::filesystem::path& PackageDataPath() const { return packageData_; }
    // Writable data folder, kept across runs.
    const std::filesystem::path& PersistentDataPath() const { return persistentData_; }
    // Where the application itself lives (on a device: the installed package file).
    const std::filesystem::path& ApplicationDataPath() const { return applicationData_; }

    bool operator==(const Paths&) const = default;

private:
    std::filesystem::path packageData_;
    std::filesystem::path persistentData_;
    std::filesystem::path applicationData_;
};

}  // namespace engine
