/*
 * Drives LuaUnzipHelper against archives built on the spot with libzip and checks what lands on
 * disk, what the callbacks report and what is refused. Archives are written to a temporary root
 * and unpacked into its `release` subfolder, so an entry that climbs one level lands where a test
 * can look for it. The callbacks append to two fixture vectors that grow until a test clears them.
 * The second fixture puts a folder of files and an MD5 list under the same root and turns a thrown
 * UnzipError into its text.
 */
#include "shell/update/LuaUnzipHelper.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "shell/update/MD5Helper.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { File, Folder, Symlink };

struct ZipEntry {
    std::string name;
    std::string content;
    Kind kind = Kind::File;
};

class UnzipTest : public ::testing::Test {
protected:
    testkit::TempDir temp{"unzip-test"};
    // Members are initialised in declaration order, so `temp` has to stay above the paths derived
    // from it.
    const fs::path root_ = temp.Path();
    // Not created here: tests rely on the helper to make the folder itself.
    const fs::path release_ = root_ / "release";

    // Writes an archive with libzip, entries in the given order.
    fs::path MakeZip(const std::vector<ZipEntry>& entries, const std::string& fileName = "a.zip") {
        const fs::path path = root_ / fileName;
        if (entries.empty()) {  // libzip writes no file for an empty archive: only the end record
            // 4 signature bytes and 18 zero bytes make the 22-byte end record, whose zero counts
            // mean no entries.
            Write(path, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
            return path;
        }
        int error = 0;
        // ZIP_TRUNCATE lets a test call this repeatedly with the same file name without keeping
        // entries from the previous archive.
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(archive, nullptr);
        for (const auto& e : entries) {
            zip_int64_t index = -1;
            if (e.kind == Kind::Folder) {
                index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            } else {
                // libzip keeps a pointer to the content and reads it during zip_close, so
                // `entries` must stay alive and unchanged until then. The final 0 leaves ownership
                // with the caller.
                zip_source_t* src = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
                index = zip_file_add(archive, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            }
            EXPECT_GE(index, 0) << e.name << ": " << zip_strerror(archive);
            // A symlink is stored as a file whose content is the target. The Unix mode in the
            // upper 16 bits of the attributes marks it as a link: 0120777 octal is 0xA1FF, giving
            // 0xA1FF0000.
            if (e.kind == Kind::Symlink)
                zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
        // The archive is written by this call, so the path is of no use to a reader before it.
        EXPECT_EQ(zip_close(archive), 0);
        return path;
    }

    static std::string Read(const fs::path& path) { return testkit::ReadFile(path); }

    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk when the
        // function returns.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Unpacks from a file stream, recording the callback and the events.
    void UnzipFile(const fs::path& zip) {
        std::ifstream in(zip, std::ios::binary);
        // The callback's name is a view, so it is copied into a string that can outlive the call.
        LuaUnzipHelper::StartUnzipJobSync(
            in, release_, [this](float p) { progress_.push_back(p); },
            [this](std::string_view name, float v) { events_.emplace_back(std::string(name), v); });
    }

    std::vector<float> progress_;
    std::vector<std::pair<std::string, float>> events_;
};

TEST_F(UnzipTest, UnpacksEntriesInFoldersWithUtf8NamesAndReportsEveryEntry) {
    // The odd 17 bytes make the last chunk a partial one.
    const std::string big(3 * LuaUnzipHelper::kCopyBufferSize + 17, 'x');  // several copy chunks
    UnzipFile(MakeZip({
        {"top.txt", "top"},
        {"assets/", "", Kind::Folder},
        {"assets/deep/données/ключ.lua", "return 1"},
        {"assets/big.bin", big},
    }));

    EXPECT_EQ(Read(release_ / "top.txt"), "top");
    EXPECT_EQ(Read(release_ / "assets/deep/données/ключ.lua"), "return 1");
    EXPECT_EQ(Read(release_ / "assets/big.bin"), big);
    // Four entries give steps of 1/4, and the folder counts as one of them. These fractions are
    // exact in a float, so plain equality works.
    EXPECT_EQ(progress_, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    const std::vector<std::pair<std::string, float>> expected = {
        {"UNZIP_PROGRESS", 0.25f}, {"UNZIP_PROGRESS", 0.5f}, {"UNZIP_PROGRESS", 0.75f}, {"UNZIP_PROGRESS", 1.0f}};
    EXPECT_EQ(events_, expected);
}

TEST_F(UnzipTest, EmptyArchiveCreatesOnlyTheReleaseFolder) {
    UnzipFile(MakeZip({}));
    EXPECT_TRUE(fs::is_directory(release_));
    EXPECT_TRUE(fs::is_empty(release_));
    EXPECT_TRUE(progress_.empty());
    EXPECT_TRUE(events_.empty());
}

TEST_F(UnzipTest, ReplacesAnExistingFileAndKeepsOthers) {
    // The old content is far longer than the new 3 bytes, so a file overwritten without being
    // truncated would show a leftover tail.
    Write(release_ / "cfg/a.json", std::string(1000, 'o'));
    Write(release_ / "keep.txt", "kept");
    const auto zip = MakeZip({{"cfg/a.json", "new"}});
    const std::string bytes = Read(zip);
    LuaUnzipHelper::UnzipBuffer({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, release_);
    EXPECT_EQ(Read(release_ / "cfg/a.json"), "new");
    EXPECT_EQ(Read(release_ / "keep.txt"), "kept");
}

TEST_F(UnzipTest, AcceptsAStreamAlreadyReadToItsEnd) {
    const auto zip = MakeZip({{"x.txt", "x"}});
    std::ifstream in(zip, std::ios::binary);
    EXPECT_EQ(MD5Helper::ComputeMD5(in).size(), 32u);  // leaves the stream at its end
    // Passes only if the helper clears the stream's end state and goes back to the start before
    // reading.
    LuaUnzipHelper::StartUnzipJobSync(in, release_);
    EXPECT_EQ(Read(release_ / "x.txt"), "x");
}

TEST_F(UnzipTest, ParentStepsThatStayInsideAreFollowed) {
    // Resolves step by step: into `a`, back up, into `b`, stay, then `c.txt`, which gives
    // `b/c.txt`.
    UnzipFile(MakeZip({{"a/../b/./c.txt", "c"}}));
    EXPECT_EQ(Read(release_ / "b/c.txt"), "c");
}

TEST_F(UnzipTest, RefusesEntriesThatWouldLandOutsideTheReleaseFolder) {
    const std::vector<ZipEntry> cases = {
        {"../evil.txt", "evil"},
        {"ok/../../evil.txt", "evil"},
        {"..\\evil.txt", "evil"},
        {(root_ / "evil.txt").string(), "evil"},  // absolute name
        {"../evil/", "", Kind::Folder},
        {"link", "/etc/passwd", Kind::Symlink},
    };
    for (const auto& entry : cases) {
        // Otherwise a `first.txt` left by the previous case could satisfy the check at the end of
        // the loop.
        fs::remove_all(release_);
        // A harmless entry first: it is written, then the bad one fails the unzip.
        const auto zip = MakeZip({{"first.txt", "1"}, entry});
        events_.clear();
        try {
            UnzipFile(zip);
            ADD_FAILURE() << "entry accepted: " << entry.name;
        } catch (const UnzipError& e) {
            // The message has to quote the entry name exactly as stored, backslashes included.
            EXPECT_NE(std::string(e.what()).find(entry.name), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(root_ / "evil.txt")) << entry.name;
        EXPECT_FALSE(fs::exists(root_ / "evil")) << entry.name;
        std::error_code ec;
        // symlink_status looks at the link itself. A plain exists() follows it and would report a
        // dangling link as absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(release_ / "link", ec))) << entry.name;
        EXPECT_EQ(Read(release_ / "first.txt"), "1") << "files before a failure stay";
        // One event, for the harmless entry: the refused one must fail before it is reported.
        EXPECT_EQ(events_.size(), 1u) << entry.name;
    }
}

TEST_F(UnzipTest, DamagedArchivesFail) {
    std::string noise(5000, '\0');  // incompressible, so byte 100 lies inside a.txt's data
    unsigned state = 12345;
    // A linear congruential generator with a fixed seed, so the bytes are the same on each run.
    // Unsigned arithmetic wraps modulo 2^32, and the top byte is taken because the low bits repeat
    // with short periods.
    for (auto& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    const auto good = Read(MakeZip({{"a.txt", noise}, {"b.txt", noise}}));
    std::string flipped = good;
    // XOR with a non-zero mask changes the byte whatever its value was. The zip local header is 30
    // bytes plus the 5-character name, so offset 100 is well past it.
    flipped[100] = static_cast<char>(flipped[100] ^ 0x55);  // inside a.txt's compressed data
    // The truncated case loses the central directory and end record, which sit at the tail of a
    // zip. The flipped case keeps both, so the damage shows only when the data is unpacked.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"not a zip", "this is not an archive at all, just text"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"corrupted data", flipped},
    };
    for (const auto& [label, bytes] : cases) {
        std::istringstream in(bytes);
        // Stream and memory input must fail alike, and with UnzipError rather than another
        // exception type.
        EXPECT_THROW(LuaUnzipHelper::StartUnzipJobSync(in, release_), UnzipError) << label;
        EXPECT_THROW(LuaUnzipHelper::UnzipBuffer(
                         {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, release_),
                     UnzipError)
            << label;
    }
}

TEST_F(UnzipTest, LogRemainFilesCreatesTheFolderAndLogsButKeepsItsFiles) {
    testkit::LogCapture log;
    LuaUnzipHelper::LogRemainFiles(release_);
    EXPECT_TRUE(fs::is_directory(release_));
    EXPECT_TRUE(log.Entries().empty());

    Write(release_ / "old.zip", "z");
    Write(release_ / "folder/inner.txt", "not directly inside");
    LuaUnzipHelper::LogRemainFiles(release_);
    EXPECT_TRUE(fs::exists(release_ / "old.zip"));
    // One entry for three items on disk: neither `folder` nor the file inside it is logged. ASSERT
    // stops here because the next check indexes the first entry.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              release_.string() + " Delete Remain File: " + (release_ / "old.zip").string());
}

// --- configuration check ---------------------------------------------------

class ConfigCheckTest : public UnzipTest {
protected:
    void SetUp() override {
        Write(config_ / "a.json", "alpha");
        Write(config_ / "sub/b.json", "beta");
        Write(config_ / "c.json", "gamma");
    }
    static std::string Md5Of(const std::string& text) {
        return MD5Helper::ComputeMD5({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
    static std::string Lower(std::string s) {
        // tolower is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char.
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // Names and digests go into the JSON unescaped, so they must not contain quotes or
    // backslashes. A size above 1 means an item already follows the bracket, so a comma is due.
    void WriteList(const std::vector<std::pair<std::string, std::string>>& items) {
        std::string json = "[";
        for (const auto& [name, md5] : items)
            json += (json.size() > 1 ? "," : "") + std::string("{\"name\":\"") + name + "\",\"md5\":\"" + md5 + "\"}";
        Write(config_ / "MD5", json + "]");
    }
    // Returns an empty string for a pass and the error text for an UnzipError; another exception
    // type escapes and fails the test. Events add up over repeated calls.
    std::string Check() {
        try {
            LuaUnzipHelper::CheckConfigMD5(
                config_, [this](std::string_view name, float v) { events_.emplace_back(std::string(name), v); });
            return "";
        } catch (const UnzipError& e) {
            return e.what();
        }
    }
    const fs::path config_ = root_ / "config";
};

TEST_F(ConfigCheckTest, PassesWithEitherLetterCaseAndReportsEachFile) {
    // `c.json` exists but is not listed, and the check still passes: progress runs over the 2
    // listed items, giving 1/2 and 2/2.
    WriteList({{"a.json", Md5Of("alpha")}, {"sub/b.json", Lower(Md5Of("beta"))}});
    EXPECT_EQ(Check(), "");
    const std::vector<std::pair<std::string, float>> expected = {{"CHECK_CONFIGMD5_PROGRESS", 0.5f},
                                                                 {"CHECK_CONFIGMD5_PROGRESS", 1.0f}};
    EXPECT_EQ(events_, expected);
}

TEST_F(ConfigCheckTest, MissingFileStopsTheCheck) {
    WriteList({{"a.json", Md5Of("alpha")}, {"gone.json", Md5Of("x")}, {"c.json", Md5Of("gamma")}});
    EXPECT_EQ(Check(), "config data lost " + (config_ / "gone.json").string());
    // `a.json` is reported as 1 of 3, then the missing file ends the run, so the valid `c.json`
    // behind it is not reached.
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_FLOAT_EQ(events_[0].second, 1.0f / 3.0f);
}

TEST_F(ConfigCheckTest, AlteredFileNamesTheComputedAndListedDigests) {
    const std::string listed = Md5Of("not gamma");
    WriteList({{"c.json", listed}});
    // The computed digest is printed in lower case, the listed one as it stands in the list, and
    // no space follows the file name.
    EXPECT_EQ(Check(), "config data Md5 error c.json" + Lower(Md5Of("gamma")) + " " + listed);
    EXPECT_TRUE(events_.empty());
}

TEST_F(ConfigCheckTest, NamesOutsideTheFolderOrNotFilesAreRefused) {
    // The content matches the digest listed below, so only the check of the name can refuse this
    // file.
    Write(root_ / "outside.json", "alpha");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../outside.json", "names no file inside"},
        {"/dev/zero", "names no file inside"},  // would be read for ever
        {"", "names no file inside"},
        {"sub", (config_ / "sub").string() + " is not a file"},
    };
    for (const auto& [name, fault] : cases) {
        WriteList({{"a.json", Md5Of("alpha")}, {name, Md5Of("alpha")}});
        // The second Check() belongs to the failure message and runs only if the expectation
        // fails.
        EXPECT_NE(Check().find(fault), std::string::npos) << name << ": " << Check();
    }
    // Steps that stay inside are followed, as in archives.
    WriteList({{"sub/../a.json", Md5Of("alpha")}});
    EXPECT_EQ(Check(), "");
}

TEST_F(ConfigCheckTest, UnreadableListsFailNamingTheList) {
    const std::vector<std::pair<std::string, std::string>> lists = {
        {"missing", ""}, {"not json", "[{"}, {"not an array", "{}"}, {"bad entry", "[{\"name\":1}]"}};
    for (const auto& [label, text] : lists) {
        // Clears the list of the previous round. On the first round there is none, and fs::remove
        // then just returns false.
        fs::remove(config_ / "MD5");
        if (label != "missing") Write(config_ / "MD5", text);
        EXPECT_NE(Check().find((config_ / "MD5").string()), std::string::npos) << label;
    }
}

}  // namespace
