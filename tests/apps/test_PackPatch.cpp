// `cellars-pack patch`: the zip of new and changed files between two
// packages, its announcement in the version response, and the real client
// applying it.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DownloadServer.h"
#include "PackComponents.h"
#include "Packer.h"
#include "PatchBuilder.h"
#include "Player.h"
#include "PlayerOptions.h"
#include "engine/core/ComponentRegistry.h"
#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/update/MD5Helper.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Name -> bytes of every entry of a zip file.
std::map<std::string, std::string> ZipEntries(const fs::path& file) {
    // A file that cannot be opened gives an empty map, so a comparison with expected content fails
    // instead of crashing. The map sorts by name, so the order of entries in the zip plays no
    // part.
    std::map<std::string, std::string> out;
    int code = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &code);
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        // The name belongs to libzip and goes with the archive, so it is copied into the key
        // before zip_close.
        out[st.name] = bytes;
    }
    zip_close(z);
    return out;
}

// Folds a digest to lower case, the form the tests expect PatchBuilder to report, whatever case
// MD5Helper returns. The cast to unsigned char matters because tolower is undefined for negative
// values.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Holds two small package trees that cover the four fates of a file: same.txt is equal in both,
// changed.txt differs, gone.txt is dropped and sub/added.lua is new. GoogleTest builds a new
// fixture for each test, so a test may edit the trees freely.
class PackPatch : public ::testing::Test {
protected:
    PackPatch() {
        // The version file differs between the trees as well, so it counts as a changed file and
        // travels in the patch. Its number, read without the newline, gives the 1 and the 2 of
        // 1to2.zip.
        work.Write("old/data/res/version.txt", "1\n");
        work.Write("old/data/same.txt", "same");
        work.Write("old/data/changed.txt", "before");
        work.Write("old/data/gone.txt", "gone");
        work.Write("new/data/res/version.txt", "2\n");
        work.Write("new/data/same.txt", "same");
        work.Write("new/data/changed.txt", "after, and longer");
        work.Write("new/data/sub/added.lua", "-- added");
    }
    // Leaves from, to, versions and force at their defaults, so the two version.txt files decide
    // the versions and no response is updated unless a test asks for it.
    PatchOptions Options() const {
        PatchOptions o;
        o.oldPackage = work / "old";
        o.newPackage = work / "new";
        o.outDir = work / "patches";
        return o;
    }
    testkit::TempDir work{"pack-patch"};
};

TEST_F(PackPatch, ZipsNewAndChangedFilesAndAnnouncesThemInTheVersionResponse) {
    // The response already holds an outdated 1to2.zip entry, an unrelated one and a note inside
    // current, so the test can tell merging from rewriting.
    work.Write("versions.json", R"({"apk_version": "30", "host": "http://h/", "current": {"resversion": 1, "note": "kept"},
        "resources": [{"file": "0to1.zip", "md5": "aa", "size": "1"}, {"file": "1to2.zip", "md5": "stale", "size": "9"}]})");
    PatchOptions o = Options();
    o.versions = work / "versions.json";
    const PatchBuilder::Result r = PatchBuilder(o).Build();
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    EXPECT_EQ(r.file, "1to2.zip");
    EXPECT_EQ(r.zipPath, work / "patches/1to2.zip");
    // Entry names are relative to the data folder, so new/data/sub/added.lua becomes
    // sub/added.lua. Comparing the whole map also shows that the unchanged same.txt was left out.
    const std::map<std::string, std::string> expected{
        {"changed.txt", "after, and longer"}, {"res/version.txt", "2\n"}, {"sub/added.lua", "-- added"}};
    EXPECT_EQ(ZipEntries(r.zipPath), expected);
    // The zip has no entry that could remove a file, so gone.txt is reported as a warning and the
    // build still succeeds.
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("gone.txt"), std::string::npos);

    EXPECT_EQ(r.md5, Lower(MD5Helper::ComputeFileMD5(r.zipPath)));
    EXPECT_EQ(r.size, fs::file_size(r.zipPath));
    // The size is announced as a string, like those already in the response. A JSON number does
    // not equal a string, so leaving out to_string would fail the comparison.
    const json entry = {{"file", "1to2.zip"}, {"md5", r.md5}, {"size", std::to_string(r.size)}};
    EXPECT_EQ(r.fragment, json({{"current", {{"resversion", 2}}}, {"resources", json::array({entry})}}));

    // Same-named entry replaced, the others and every other member kept.
    const json response = json::parse(testkit::ReadFile(work / "versions.json"));
    EXPECT_EQ(response["apk_version"], "30");
    EXPECT_EQ(response["host"], "http://h/");
    EXPECT_EQ(response["current"], json({{"resversion", 2}, {"note", "kept"}}));
    // Two entries, not three: the outdated 1to2.zip entry gave way to the new one in its place at
    // index 1.
    ASSERT_EQ(response["resources"].size(), 2u);
    EXPECT_EQ(response["resources"][0]["file"], "0to1.zip");
    EXPECT_EQ(response["resources"][1], entry);

    // The same packages give the same bytes, so a rebuilt patch keeps its MD5.
    EXPECT_EQ(PatchBuilder(o).Build().md5, r.md5);
}

TEST_F(PackPatch, FaultsNameTheProblemAndWriteNothing) {
    // Each case spoils one thing. The unchanged package case also sets from and to, since both
    // sides would otherwise read version 1 and fail the version check before any files were
    // compared.
    const struct {
        const char* what;
        std::function<void(PatchOptions&, const testkit::TempDir&)> setUp;
        const char* fault;
    } cases[] = {
        {"versions not increasing", [](PatchOptions& o, auto&) { o.from = 2, o.to = 2; }, "must be greater than the old one (2)"},
        {"not a package", [](PatchOptions& o, auto& w) { o.oldPackage = w / "nowhere"; }, "no such folder"},
        {"nothing changed", [](PatchOptions& o, auto&) { o.newPackage = o.oldPackage, o.from = 1, o.to = 2; },
         "is new or changed against"},
        {"no version file", [](PatchOptions&, auto& w) { fs::remove(w / "new/data/res/version.txt"); },
         "version.txt: missing; give the version with --from/--to"},
        {"bad version file", [](PatchOptions&, auto& w) { w.Write("old/data/res/version.txt", "v1"); },
         "expected a patch version (decimal digits), got \"v1\""},
        {"response not JSON", [](PatchOptions& o, auto& w) { o.versions = w.Write("versions.json", "<html>"); },
         "versions.json: not a JSON object; nothing written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case works on its own copy of the trees, as some setups delete or damage a version
        // file.
        testkit::TempDir fresh{"pack-patch-fault"};
        for (const auto& entry : fs::recursive_directory_iterator(work.Path()))
            if (entry.is_regular_file())
                fresh.Write(entry.path().lexically_relative(work.Path()).string(), testkit::ReadFile(entry.path()));
        PatchOptions o = Options();
        // Must come before setUp, which may replace these folders; afterwards it would undo the
        // "not a package" case.
        o.oldPackage = fresh / "old", o.newPackage = fresh / "new", o.outDir = fresh / "patches";
        c.setUp(o, fresh);
        const PatchBuilder::Result r = PatchBuilder(o).Build();
        EXPECT_FALSE(r.ok);
        ASSERT_FALSE(r.errors.empty());
        EXPECT_NE(r.errors[0].find(c.fault), std::string::npos) << r.errors[0];
        // Even the output folder must not appear, so a faulty build has to be found out before
        // anything is created.
        EXPECT_FALSE(fs::exists(fresh / "patches"));
        if (!o.versions.empty()) {
            EXPECT_EQ(testkit::ReadFile(o.versions), "<html>");
        }
    }
}

// Clients that reached version 2 never fetch 1to2.zip again: a rebuild with
// other content under the same versions is refused, not silently published.
TEST_F(PackPatch, ARebuiltPatchWithOtherContentUnderAPublishedVersionIsRefused) {
    const PatchBuilder::Result first = PatchBuilder(Options()).Build();
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(PatchBuilder(Options()).Build().ok);  // the same content again: the same bytes

    // The version files still say 1 and 2, so the rebuilt patch has the same name as the first.
    work.Write("new/data/changed.txt", "after, changed again");
    const PatchBuilder::Result refused = PatchBuilder(Options()).Build();
    EXPECT_FALSE(refused.ok);
    ASSERT_FALSE(refused.errors.empty());
    EXPECT_NE(refused.errors[0].find("1to2.zip: already exists with other content (MD5 " + first.md5 +
                                     ", now "),
              std::string::npos)
        << refused.errors[0];
    // The suggested version is one above the new package's 2.
    EXPECT_NE(refused.errors[0].find("publish the change as a new version (--to 3), or --force"), std::string::npos);
    EXPECT_EQ(Lower(MD5Helper::ComputeFileMD5(first.zipPath)), first.md5);  // untouched
    EXPECT_FALSE(fs::exists(work / "patches/1to2.zip.partial"));

    PatchOptions forced = Options();
    forced.force = true;
    const PatchBuilder::Result replaced = PatchBuilder(forced).Build();
    ASSERT_TRUE(replaced.ok);
    EXPECT_NE(replaced.md5, first.md5);
    EXPECT_EQ(ZipEntries(replaced.zipPath).at("changed.txt"), "after, changed again");
}

TEST_F(PackPatch, CommandLineExitStatusAndOutput) {
    // Status 2 means a bad command line, 1 a failed build and 0 success. The folders a, b and c
    // need not exist, because the arguments are faulted first.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* text;  // in the output (stdout and stderr)
    } cases[] = {
        {{"old", "new"}, 2, "patch needs OLD, NEW and OUT"},
        {{"a", "b", "c", "--colour"}, 2, "unknown flag --colour"},
        {{"a", "b", "c", "--from", "one"}, 2, "--from expects a patch version"},
        {{"a", "b", "c", "--to"}, 2, "--to needs a value"},
        {{"--help"}, 0, "usage: cellars-pack patch OLD NEW OUT"},
        {{(work / "old").string(), (work / "new").string(), (work / "patches").string(), "--quiet"}, 0,
         "\"resversion\": 2"},
        {{(work / "old").string(), (work / "old").string(), (work / "patches").string(), "--to", "3"}, 1,
         "error: no file of"},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        const int status = PatchBuilder::RunCommand(c.args, out, err);
        const std::string all = out.str() + err.str();
        EXPECT_EQ(status, c.status) << all;
        EXPECT_NE(all.find(c.text), std::string::npos) << all;
    }
}

// Two content versions packed, the patch between them served by the dev
// download server, and the player bringing an installation of version 1 up
// to version 2 with it.
TEST(PackPatchApplied, ClientUnpacksThePatchIntoItsDataFolder) {
    testkit::LogCapture log;
    testkit::TempDir work{"pack-patch-applied"};
    work.Write("versions.json", R"({"apk_version": "30", "current": {"resversion": 1}, "resources": []})");
    DownloadServerOptions so;
    so.root = work / "patches";
    so.versionsFile = work / "versions.json";
    so.log = [](std::string_view) {};
    fs::create_directories(so.root);
    DownloadServer server(so);
    // The server runs before anything is packed, because its address is written into the package's
    // configurl.txt. The patch command later writes into the folder it serves.
    server.Start();
    const std::string base = "http://" + server.Address() + "/updatyen/zs/";
    work.Write("v1/raw/res/internal/configurl.txt", R"({"downLoadServerUrl": ")" + base + R"("})");
    work.Write("v1/raw/Lua64/Main.lua", "-- version 1");
    work.Write("v1/raw/res/kept.txt", "kept");
    work.Write("v1/scenes/login.unity", R"({"objects": [{"name": "LoginRoot"}]})");
    work.Write("v2/raw/res/version.txt", "2");
    work.Write("v2/raw/Lua64/Main.lua", "-- version 2");
    work.Write("v2/raw/Lua64/News.lua", "-- new in version 2");
    engine::ComponentRegistry registry;
    PackComponents::Register(registry);
    const fs::path kBase = fs::path(CELLARS_SOURCE_DIR) / "content/base";
    ASSERT_TRUE(Packer({kBase, work / "v1"}, work / "p1", registry).Build().ok);
    // The later folder wins where paths meet, so Main.lua comes from v2 while kept.txt is the same
    // in both packages.
    ASSERT_TRUE(Packer({kBase, work / "v1", work / "v2"}, work / "p2", registry).Build().ok);

    std::ostringstream out, err;
    ASSERT_EQ(PatchBuilder::RunCommand({(work / "p1").string(), (work / "p2").string(), (work / "patches").string(),
                                        "--versions", (work / "versions.json").string(), "--host",
                                        "http://" + server.Address() + "/", "--quiet"},
                                       out, err),
              0)
        << err.str();

    Player player(PlayerOptions::Parse(
        {"--package", (work / "p1").string(), "--data", (work / "data").string(), "--seconds", "20"}));
    ASSERT_TRUE(player.Start());
    // Runs until the update is over and ProcInit is current, or until the 20 seconds are used up.
    // The manager and its state are null in the first frames, hence the checks.
    while (player.Step()) {
        GameManager* gm = AppFacade::gameManager();
        if (gm && gm->CurrentState() && gm->CurrentStateName() == "ProcInit") break;
    }
    GameManager* gm = AppFacade::gameManager();
    ASSERT_TRUE(gm && gm->CurrentState() && gm->CurrentStateName() == "ProcInit") << err.str();
    EXPECT_EQ(server.PatchRequests(), 1u);
    EXPECT_EQ(testkit::ReadFile(work / "data/data/lua64/main.lua"), "-- version 2");
    EXPECT_EQ(testkit::ReadFile(work / "data/data/lua64/news.lua"), "-- new in version 2");
    EXPECT_FALSE(fs::exists(work / "data/data/res/kept.txt"));  // unchanged: still read from the package
    EXPECT_EQ(testkit::ReadFile(work / "data/data/res/version.txt"), "2");
    EXPECT_FALSE(fs::exists(work / "data/1to2.zip2"));  // the package file goes once applied
    player.Quit();
}

}  // namespace
