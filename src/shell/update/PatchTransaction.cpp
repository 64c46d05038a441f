#include "shell/update/PatchTransaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/AtomicFile.h"
#include "shell/resources/LoadManager.h"
#include "shell/update/LuaUnzipHelper.h"
#include "shell/update/VersionManager.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnpacking = "unpacking";
constexpr std::string_view kCommitting = "committing";

[[noreturn]] void Fail(const std::string& what, const std::error_code& ec) {
    throw UnzipError(what + ": " + ec.message());
}

// A name the journal may carry for the package: one file directly in the root.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// One syncfs for the whole file system: cheaper than an fsync per staged
// file, and what makes "committing" never reach the disk before the data.
void SyncFileSystemOf(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

// Staged files relative to `staged`, the version file last.
std::vector<fs::path> StagedFiles(const fs::path& staged) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(staged, ec), end; !ec && it != end; it.increment(ec)) {
        const auto status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) throw UnzipError("staged " + it->path().string() + " is not a regular file");
        files.push_back(it->path().lexically_relative(staged));
    }
    if (ec && ec != std::errc::no_such_file_or_directory) Fail("cannot list " + staged.string(), ec);
    const fs::path version = PatchTransaction::VersionFilePath();
    std::stable_partition(files.begin(), files.end(), [&](const fs::path& p) { return p != version; });
    return files;
}

// Refuses a target that cannot take a file: a folder in its place, or a
// file (a link to a file included) where one of its folders must be. Folders
// already found good are in `checked`, so each is looked at once.
void CheckTarget(const fs::path& content, const fs::path& rel, std::set<fs::path>& checked) {
    std::error_code ec;
    const fs::path target = content / rel;
    if (fs::is_directory(fs::symlink_status(target, ec)))
        throw UnzipError("cannot put " + rel.generic_string() + " in place: " + target.string() + " is a folder");
    for (fs::path folder = rel.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (!checked.insert(folder).second) break;  // it and its own folders were looked at
        const fs::path at = content / folder;
        const auto status = fs::status(at, ec);
        if (fs::exists(status) && !fs::is_directory(status))
            throw UnzipError("cannot put " + rel.generic_string() + " in place: " + at.string() +
                             " is a file where a folder must be");
    }
}

}  // namespace

PatchTransaction::PatchTransaction(fs::path root, fs::path content, std::string packageFile)
    : root_(std::move(root)), content_(std::move(content)), folder_(root_ / kFolderName),
      packageFile_(std::move(packageFile)) {}

PatchTransaction PatchTransaction::ForDataFolder(std::string packageFile) {
    return PatchTransaction(LoadManager::Application_persistentDataPath(), LoadManager::dataPath(),
                            std::move(packageFile));
}

std::string PatchTransaction::VersionFilePath() { return VersionManager::GetVersionTextPath(); }

void PatchTransaction::WriteJournal(std::string_view state) const {
    const nlohmann::json journal{{"package", packageFile_}, {"version", version_}, {"state", state}};
    const std::string text = journal.dump() + "\n";
    std::string error;
    const fs::path path = folder_ / kJournalName;
    if (!engine::AtomicFile::Write(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                   error))
        throw UnzipError("cannot write " + path.string() + ": " + error);
}

void PatchTransaction::Begin(int version) {
    version_ = version;
    // A commit cut short must be finished, not dropped with the new staging.
    if (!Recover(root_, content_)) throw UnzipError("an earlier patch apply in " + folder_.string() + " cannot be finished");
    std::error_code ec;
    fs::remove_all(folder_, ec);
    if (ec) Fail("cannot remove " + folder_.string(), ec);
    fs::create_directories(folder_, ec);
    if (ec) Fail("cannot create folder " + folder_.string(), ec);
    WriteJournal(kUnpacking);  // before the first entry
    fs::create_directories(StagedPath(), ec);
    if (ec) Fail("cannot create folder " + StagedPath().string(), ec);
}

void PatchTransaction::Discard() const {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    // Harmless when it stays: the next Begin or start removes it.
    if (ec) engine::Log::Error("cannot remove " + folder_.string() + ": " + ec.message());
}

void PatchTransaction::Commit() {
    const fs::path staged = StagedPath();
    std::vector<fs::path> files;
    try {
        files = StagedFiles(staged);
        std::set<fs::path> checked;
        for (const auto& rel : files) CheckTarget(content_, rel, checked);
    } catch (const UnzipError&) {
        Discard();
        throw;
    }
    SyncFileSystemOf(staged);
    WriteJournal(kCommitting);
    MoveStaged(staged, content_, files);
    Finish(root_, folder_, packageFile_);
}

void PatchTransaction::MoveStaged(const fs::path& staged, const fs::path& content, const std::vector<fs::path>& files) {
    fs::path made;  // the folder made last: files come grouped by folder
    for (const auto& rel : files) {
        const fs::path from = staged / rel, to = content / rel;
        if (to.parent_path() != made) {
            std::error_code ec;
            fs::create_directories(to.parent_path(), ec);
            if (ec) Fail("cannot create folder " + to.parent_path().string(), ec);
            made = to.parent_path();
        }
        if (::rename(from.c_str(), to.c_str()) != 0)
            throw UnzipError("cannot move " + from.string() + " to " + to.string() + ": " + std::strerror(errno));
    }
    SyncFileSystemOf(content);
}

void PatchTransaction::Finish(const fs::path& root, const fs::path& folder, const std::string& packageFile) {
    std::error_code ec;
    // The package first: a kill before the folder goes finds "committing",
    // moves nothing and comes here again.
    if (IsPlainFileName(packageFile)) {
        fs::remove(root / packageFile, ec);
        if (ec) engine::Log::Error("cannot delete the applied package " + (root / packageFile).string() + ": " + ec.message());
    }
    fs::remove_all(folder, ec);
    if (ec) engine::Log::Error("cannot remove " + folder.string() + ": " + ec.message());
}

bool PatchTransaction::Recover(const fs::path& root, const fs::path& content) {
    const fs::path folder = root / kFolderName;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec))) return true;

    std::string state, package;
    {
        std::ifstream in(folder / kJournalName, std::ios::binary);
        const auto journal = nlohmann::json::parse(in, nullptr, false);
        if (journal.is_object()) {
            state = journal.value("state", std::string());
            package = journal.value("package", std::string());
        }
    }
    if (state != kCommitting) {
        engine::Log::Warning("dropping the interrupted unpack of " + (package.empty() ? "a patch" : package) +
                             " in " + folder.string() + "; the data folder was not touched");
        fs::remove_all(folder, ec);
        if (ec) engine::Log::Error("cannot remove " + folder.string() + ": " + ec.message());
        return true;
    }
    engine::Log::Warning("finishing the interrupted apply of " + package + " from " + folder.string());
    try {
        MoveStaged(folder / kStagedName, content, StagedFiles(folder / kStagedName));
    } catch (const UnzipError& e) {
        engine::Log::Error(std::string("cannot finish applying ") + package + ": " + e.what());
        return false;
    }
    Finish(root, folder, package);
    return true;
}

bool PatchTransaction::Recover() {
    return Recover(LoadManager::Application_persistentDataPath(), LoadManager::dataPath());
}
