/*
 * Ties a scratch folder on disk to an object's lifetime, and writes and reads files in binary mode
 * so bytes come back unchanged.
 */
#include "testkit/TempDir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace testkit {

TempDir::TempDir(const std::string& prefix) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
        std::error_code ec;
        // False for a name that already exists, so a clash draws another number instead of sharing
        // that folder.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("could not create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports filesystem errors without throwing, which in a destructor
    // would end the program.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& rel, const std::string& contents) const {
    auto p = path_ / rel;
    // ofstream creates no folders: for "a/b.txt", "a" must exist first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << contents;
    return p;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace testkit
