#pragma once
// Applies one downloaded patch package so that the next start sees either
// the old content tree and version file or the new ones, never a mix.
//
// The package is unpacked into a staging folder beside the content tree,
// "<writable>/patch-apply/staged", under a journal
// ("<writable>/patch-apply/journal.json") written before the first entry.
// Once every entry is unpacked (the archive reader checks each entry's CRC)
// and every target is known to be free for a file, the staged files are
// flushed to disk, the journal is switched to "committing", and each staged
// file is renamed into the content tree, the version file last. Then the
// package file goes, and the staging folder with its journal.
//
// A start that finds the folder left behind by a kill:
//   journal "unpacking" (or none readable): the staged files are dropped;
//     the tree and the version file were never touched, and the kept package
//     is verified and unpacked again by the next patch step;
//   journal "committing": the remaining renames are finished (each one is
//     atomic and a moved file is no longer staged, so this can be repeated).
//
// Everything here is plain file work: it runs on a worker (the apply job)
// or at boot before any manager exists. Failures of Begin and Commit throw
// UnzipError naming the path and the system's reason.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class PatchTransaction {
public:
    static constexpr std::string_view kFolderName = "patch-apply";
    static constexpr std::string_view kJournalName = "journal.json";
    static constexpr std::string_view kStagedName = "staged";

    // `root`: the writable data folder, which holds the package file and the
    // staging folder; `content`: the tree the package lands in ("<root>/data").
    // `packageFile`: the package's plain file name in `root`.
    PatchTransaction(std::filesystem::path root, std::filesystem::path content, std::string packageFile);
    // The same on the application's writable data folder.
    static PatchTransaction ForDataFolder(std::string packageFile);

    // Finishes a commit cut short (Recover; throws when it cannot) and drops
    // an unpack cut short, then writes the journal ("unpacking", naming the
    // package and `version`) and an empty staging folder.
    void Begin(int version);
    std::filesystem::path StagedPath() const { return folder_ / kStagedName; }

    // Checks every target, flushes, marks the journal "committing", moves the
    // staged files into the content tree (the version file last), then
    // deletes the package file and the staging folder. A target that cannot
    // take a file (a folder there, or a file where a folder must be) fails
    // before anything is moved, and the staged files are dropped.
    void Commit();
    // Drops the staging folder (the content tree was not touched); logs when
    // it cannot.
    void Discard() const;

    // At start: drops an interrupted unpack or finishes an interrupted
    // commit. False, with one error line naming the path and the reason,
    // when a commit cannot be finished: the tree may then be mixed.
    static bool Recover(const std::filesystem::path& root, const std::filesystem::path& content);
    static bool Recover();

    // The version file, relative to the content tree: moved last.
    static std::string VersionFilePath();

private:
    void WriteJournal(std::string_view state) const;
    // `files`: relative to `staged`, the version file last.
    static void MoveStaged(const std::filesystem::path& staged, const std::filesystem::path& content,
                           const std::vector<std::filesystem::path>& files);
    static void Finish(const std::filesystem::path& root, const std::filesystem::path& folder,
                       const std::string& packageFile);

    std::filesystem::path root_;
    std::filesystem::path content_;
    std::filesystem::path folder_;
    std::string packageFile_;
    int version_ = 0;
};
