/*
 * Checks how desktop folders are turned into absolute paths, that the data folder is created while
 * the package folder must already exist, and that a failure names the folder at fault.
 */
#include <gtest/gtest.h>

#include "engine/io/Paths.h"
#include "testkit/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(Paths, ForDesktopMakesAbsolutePathsAndCreatesTheDataFolder) {
    testkit::TempDir dir;
    fs::create_directories(dir / "package");
    // The working folder belongs to the whole process, so it is put back on both ways out, before
    // any check can fail and before the temporary folder is removed.
    fs::path cwd = fs::current_path();
    fs::current_path(dir.Path());
    engine::Paths paths;
    try {
        // Relative on purpose, so the result depends on the working folder. The trailing slash
        // must vanish, and all three levels of the data folder have to be created.
        paths = engine::Paths::ForDesktop("package/", "save/deep/data");
    } catch (...) {
        fs::current_path(cwd);
        throw;
    }
    fs::current_path(cwd);

    EXPECT_EQ(paths.PackageDataPath(), dir / "package");
    EXPECT_EQ(paths.ApplicationDataPath(), dir / "package");
    EXPECT_EQ(paths.PersistentDataPath(), dir / "save/deep/data");
    EXPECT_TRUE(fs::is_directory(paths.PersistentDataPath()));
    // Joining with '/' must not double the separator.
    EXPECT_EQ(paths.PackageDataPath().generic_string() + "/data", (dir / "package/data").generic_string());
}

TEST(Paths, ForDesktopNamesTheFolderItCannotUse) {
    testkit::TempDir dir;
    dir.Write("file", "x");
    try {
        // The package folder is only read from, so a missing one is an error and is not created.
        engine::Paths::ForDesktop(dir / "nope", dir / "data");
        FAIL() << "missing package folder accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "nope").string()), std::string::npos) << e.what();
    }
    try {
        // A plain file already has that name, so the data folder cannot be made there.
        engine::Paths::ForDesktop(dir.Path(), dir / "file");
        FAIL() << "a file accepted as the data folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "file").string()), std::string::npos) << e.what();
    }
}

}  // namespace
