/*
 * Checks the path rules for package files, then runs one set of tests against a folder store and a
 * memory store holding the same files. Path tests call NormalizePath directly, while the contract
 * tests go through the PackageStore interface, so they cannot depend on which store is behind it.
 * A missing file is a quiet, normal answer, but a path that is refused must be logged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "engine/io/FolderPackageStore.h"
#include "engine/io/MemoryPackageStore.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

using engine::PackageStore;
using testkit::LogCapture;
using testkit::TempDir;

TEST(PackageStorePath, NormalizesValidRelativePaths) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"data/a.txt", "data/a.txt"},
        {"data//a.txt", "data/a.txt"},
        {"./data/./a.txt", "data/a.txt"},
        {"data/a.txt/", "data/a.txt"},
        {"a..b/c", "a..b/c"},  // dots inside a name are fine
        {"data/x:y", "data/x:y"},
    };
    LogCapture log;
    for (auto& c : cases) {
        auto got = PackageStore::NormalizePath(c.in);
        ASSERT_TRUE(got) << c.in;
        EXPECT_EQ(*got, c.out) << c.in;
    }
    // Tidying up a valid path is not an error, so nothing may be logged.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST(PackageStorePath, RefusesPathsThatLeaveTheRoot) {
    // "data/.." is refused although it would not leave the root. The explicit length 3 keeps the
    // zero byte inside the string, which a plain literal would cut off. The empty string and "./"
    // name no file.
    const std::string cases[] = {"../secret", "data/../../secret", "data/..", "/etc/passwd", "C:/x",
                                 "data\\..\\x", std::string("a\0b", 3), "", "./", "//"};
    for (auto& path : cases) {
        // A new capture for each path, so that each one has to log exactly once by itself.
        LogCapture log;
        EXPECT_FALSE(PackageStore::NormalizePath(path)) << path;
        EXPECT_EQ(log.Count(engine::LogType::Error, "refused path"), 1) << path;
    }
}

// The same contract for every store, so code written against a folder keeps
// working on an archive-backed or in-memory store.
class StoreContract : public ::testing::TestWithParam<const char*> {
protected:
    // Fills whichever store the parameter names with the same three files, so the tests can expect
    // equal answers from both.
    void SetUp() override {
        // 3000 bytes do not fit the 1024-byte buffer of the stream test, so that one has to read
        // several times.
        for (int i = 0; i < 3000; ++i) big_.push_back(static_cast<char>('a' + i % 26));
        if (std::string(GetParam()) == "folder") {
            dir_.Write("package/data/a.txt", "hello");
            dir_.Write("package/data/big.bin", big_);
            dir_.Write("package/data/empty.txt", "");
            // Lies beside the package root, so "../outside.txt" names a real file and a missing
            // check would show as a successful read.
            dir_.Write("outside.txt", "secret");
            std::filesystem::create_directories(dir_ / "package/data/folder");
            store_ = std::make_unique<engine::FolderPackageStore>(dir_ / "package");
        } else {
            auto mem = std::make_unique<engine::MemoryPackageStore>();
            mem->Add("data/a.txt", "hello");
            mem->Add("data/big.bin", big_);
            mem->Add("data/empty.txt", "");
            store_ = std::move(mem);
        }
    }

    // Declared before store_, so it is destroyed after it and the folder outlasts the store that
    // reads from it.
    TempDir dir_;
    std::string big_;
    std::unique_ptr<PackageStore> store_;
};

TEST_P(StoreContract, AnswersExistsSizeAndRead) {
    EXPECT_TRUE(store_->Exists("data/a.txt"));
    EXPECT_TRUE(store_->Exists("data//a.txt"));
    EXPECT_FALSE(store_->Exists("data/missing.txt"));
    // A folder is not a file. The folder store has a real directory here, while the memory store
    // has no such entry, and both must say no.
    EXPECT_FALSE(store_->Exists("data/folder"));
    EXPECT_FALSE(store_->Exists("data"));
    EXPECT_EQ(store_->Size("data/big.bin"), big_.size());
    EXPECT_EQ(store_->Size("data/missing.txt"), 0u);

    auto bytes = store_->Read("data/a.txt");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello");
    auto empty = store_->Read("data/empty.txt");
    // An empty file gives a value holding no bytes, which callers must be able to tell from the
    // missing value of an absent file.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_P(StoreContract, MissingFileIsNotFoundWithoutLogging) {
    LogCapture log;
    EXPECT_FALSE(store_->Read("data/missing.txt"));
    EXPECT_EQ(store_->Open("data/missing.txt"), nullptr);
    EXPECT_EQ(store_->Open("data/folder"), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_P(StoreContract, StreamReadsTheWholeFileInPieces) {
    auto stream = store_->Open("data/big.bin");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Size(), big_.size());
    std::string got;
    std::uint8_t buf[1024];
    while (std::size_t n = stream->Read(buf)) got.append(reinterpret_cast<char*>(buf), n);
    EXPECT_EQ(got, big_);
    EXPECT_EQ(stream->Position(), big_.size());
    EXPECT_FALSE(stream->Failed());
    // Reading again at the end keeps returning 0, the value that ended the loop above.
    EXPECT_EQ(stream->Read(buf), 0u);
}

TEST_P(StoreContract, EscapingPathIsRefusedAndLogged) {
    LogCapture log;
    EXPECT_FALSE(store_->Exists("../outside.txt"));
    EXPECT_EQ(store_->Size("../outside.txt"), 0u);
    EXPECT_FALSE(store_->Read("data/../../outside.txt"));
    EXPECT_EQ(store_->Open("/etc/hostname"), nullptr);
    // One entry for each of the four calls above, so Exists and Size log a refused path just as
    // Read and Open do.
    EXPECT_EQ(log.Count(engine::LogType::Error, "refused path"), 4);
}

// Runs each contract test once per name. SetUp compares against "folder" and takes the memory
// branch for anything else, so a new store needs its own branch there too.
INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values("folder", "memory"));

TEST(MemoryPackageStore, OpenStreamSurvivesReplacingTheFile) {
    engine::MemoryPackageStore store;
    store.Add("a", "first");
    auto stream = store.Open("a");
    store.Add("a", "second!");
    std::uint8_t buf[16];
    std::size_t n = stream->Read(buf);
    // The open stream goes on reading the content it was opened on. Its bytes must therefore stay
    // alive after the store's entry has been replaced.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "first");
}

}  // namespace
