/*
 * Turns the folders given at start-up into absolute, normalised paths and checks that they can be
 * used before a Paths object is built from them.
 */
#include "engine/io/Paths.h"

#include <stdexcept>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {

fs::path Absolute(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    // Purely textual, so symbolic links are not resolved: "/a/./b/../c/" becomes "/a/c/" here and
    // "/a/c" after the next step. A bare root such as "/" keeps its slash.
    abs = abs.lexically_normal();
    // "a/b/" normalises to "a/b/" with an empty last element; drop it so
    // joining "{0}/{1}" never doubles the slash.
    if (!abs.has_filename() && abs.has_parent_path() && abs != abs.root_path()) abs = abs.parent_path();
    return abs;
}

}  // namespace

Paths::Paths(fs::path packageData, fs::path persistentData, fs::path applicationData)
    : packageData_(std::move(packageData)),
      persistentData_(std::move(persistentData)),
      applicationData_(std::move(applicationData)) {}

Paths Paths::ForDesktop(const fs::path& packageDir, const fs::path& dataDir) {
    fs::path package = Absolute(packageDir);
    fs::path data = Absolute(dataDir);
    std::error_code ec;
    // The package folder is tested first, so a bad one throws before any data folder is created.
    if (!fs::is_directory(package, ec))
        throw std::runtime_error("package folder " + package.string() + " does not exist");
    fs::create_directories(data, ec);
    if (ec || !fs::is_directory(data))
        throw std::runtime_error("cannot create the data folder " + data.string() +
                                 (ec ? ": " + ec.message() : std::string(": not a folder")));
    return Paths(package, data, package);
}

}  // namespace engine
