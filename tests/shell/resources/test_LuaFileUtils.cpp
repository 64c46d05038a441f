#include <gtest/gtest.h>

#include "ResourceFixture.h"
#include "shell/script/LuaFileUtils.h"

namespace {

std::string Text(const std::optional<LuaFileUtils::Bytes>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

class LuaFileUtilsTest : public restest::ResourceFixture {
protected:
    LuaFileUtilsTest() {
        loader.AddSearchPath(LuaFileUtils::FolderToPattern(Folder()));
        loader.AddSearchPath(LuaFileUtils::FolderToPattern(Folder() + "\\Bind"));
    }
    static std::string Folder() { return sizeof(void*) == 4 ? "Lua" : "Lua64"; }
    static std::string Lower() { return sizeof(void*) == 4 ? "lua" : "lua64"; }
    LuaFileUtils loader;
};

TEST_F(LuaFileUtilsTest, MakesItselfTheInstanceAndPicksTheFolderByPointerSize) {
    EXPECT_EQ(LuaFileUtils::Instance(), &loader);
    EXPECT_EQ(loader.is64Platform, sizeof(void*) != 4);
    {
        LuaFileUtils other;
        EXPECT_EQ(LuaFileUtils::Instance(), &other);
    }
    EXPECT_EQ(LuaFileUtils::Instance(), nullptr);
    EXPECT_EQ(LuaFileUtils::GetOSDir(), "Android");
}

TEST_F(LuaFileUtilsTest, SearchPatternsKeepOrderAndNoDuplicates) {
    EXPECT_EQ(LuaFileUtils::FolderToPattern("Lua64"), "Lua64/?.lua");
    EXPECT_EQ(LuaFileUtils::FolderToPattern("a\\b/"), "a/b/?.lua");
    EXPECT_EQ(loader.searchPaths,
              (std::vector<std::string>{Folder() + "/?.lua", Folder() + "/Bind/?.lua"}));
    EXPECT_FALSE(loader.AddSearchPath(Folder() + "/?.lua"));
    EXPECT_EQ(loader.searchPaths.size(), 2u);
    EXPECT_TRUE(loader.AddSearchPath("First/?.lua", true));
    EXPECT_EQ(loader.searchPaths.front(), "First/?.lua");
    EXPECT_TRUE(loader.RemoveSearchPath("First/?.lua"));
    EXPECT_FALSE(loader.RemoveSearchPath("First/?.lua"));
}

TEST_F(LuaFileUtilsTest, FindFileWalksPatternsInOrderThroughBothPlaces) {
    Package(Lower() + "/bind/event.lua", "sub-folder event");
    Package(Lower() + "/bind/only.lua", "sub-folder only");
    Package(Lower() + "/event.lua", "main event");
    Downloaded(Lower() + "/bind/downloaded.lua", "downloaded through the load manager");

    struct Case {
        const char* name;
        std::optional<std::string> found;
    } cases[] = {
        {"Event", Folder() + "/Event.lua"},
        {"event.lua", Folder() + "/event.lua"},
        {"Only", Folder() + "/Bind/Only.lua"},
        {"downloaded", Folder() + "/Bind/downloaded.lua"},
        {"missing", std::nullopt},
        {"", std::string()},
        {"/abs/Path", "/abs/Path.lua"},
        {"/abs/Path.lua", "/abs/Path.lua"},
    };
    for (const Case& c : cases) EXPECT_EQ(loader.FindFile(c.name), c.found) << c.name;
    EXPECT_EQ(Text(loader.ReadFile("Only")), "sub-folder only");
    EXPECT_EQ(Text(loader.ReadFile("")), "<none>");
    EXPECT_EQ(Text(loader.ReadFile("missing")), "<none>");
}

TEST_F(LuaFileUtilsTest, DownloadedLowerCaseCopyWins) {
    Package(Lower() + "/main.lua", "packaged main, newer");
    EXPECT_EQ(Text(loader.ReadFile("Main.lua")), "packaged main, newer");
    // The downloaded tree stores names in lower case; the lookup lower-cases the request.
    Downloaded(Lower() + "/main.lua", "downloaded main");
    EXPECT_EQ(Text(loader.ReadFile("Main.lua")), "downloaded main");
    EXPECT_EQ(Text(loader.ReadDownLoadFile("MAIN")), "downloaded main");
    EXPECT_EQ(Text(loader.ReadDownLoadFile("Other")), "<none>");
    std::string rooted = (dataDir / "data/").generic_string() + Lower() + "/main";
    EXPECT_EQ(Text(loader.ReadDownLoadFile(rooted)), "downloaded main");
}

TEST_F(LuaFileUtilsTest, FindFileErrorListsEveryPlace) {
    EXPECT_EQ(loader.FindFileError("Game/Missing.lua"),
              "\n\tno file '" + Folder() + "/Game/Missing.lua'\n\tno file '" + Folder() + "/Bind/Game/Missing.lua'");
    EXPECT_EQ(loader.FindFileError("/rooted/x.lua"), "/rooted/x.lua");
}

}  // namespace
