/*
 * Checks that a file is either replaced whole or left as it was. Each test writes in a fresh
 * temporary folder and then looks at the content, the permissions, the logged error, or the number
 * of entries, which would show a leftover temporary.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/io/AtomicFile.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;

// Counts direct entries only, not those in subfolders. A default-made iterator is the end of the
// listing.
int EntryCount(const fs::path& dir) {
    return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, WritesAndReplacesLeavingNoTemporaryBehind) {
    testkit::TempDir dir;
    auto file = dir / "version.txt";
    ASSERT_TRUE(engine::AtomicFile::Write(file, std::string_view("3")));
    EXPECT_EQ(ReadFile(file), "3");
    ASSERT_TRUE(engine::AtomicFile::Write(file, std::string_view("12")));
    EXPECT_EQ(ReadFile(file), "12");
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(AtomicFile, KeepsThePermissionsOfTheReplacedFile) {
    testkit::TempDir dir;
    auto file = dir.Write("f", "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(engine::AtomicFile::Write(file, std::string_view("new")));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The new content arrives in a different file that is renamed over the old one, so the mode
    // has to be carried across. The mask drops the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFile, FailureLeavesTheOldFileAndLogsTheReason) {
    testkit::TempDir dir;
    // The target is a non-empty folder: the rename must fail after the data
    // was written, so the temporary has to be cleaned up.
    dir.Write("target/keep", "old");
    testkit::LogCapture log;
    EXPECT_FALSE(engine::AtomicFile::Write(dir / "target", std::string_view("new")));
    EXPECT_EQ(ReadFile(dir / "target/keep"), "old");
    EXPECT_EQ(EntryCount(dir.Path()), 1);
    // Exactly one error, and it must name the target path.
    EXPECT_EQ(log.Count(engine::LogType::Error, (dir / "target").string()), 1);

    std::string error;
    std::uint8_t byte = 1;
    // This overload hands the reason back in error. The parent folder does not exist, so the write
    // already fails at the temporary file, which the message has to mention.
    EXPECT_FALSE(engine::AtomicFile::Write(dir / "missing/f", std::span(&byte, 1), error));
    EXPECT_NE(error.find("temporary"), std::string::npos) << error;
}

}  // namespace
