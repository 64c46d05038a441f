#include <gtest/gtest.h>

#include <filesystem>

#include "ResourceFixture.h"
#include "engine/io/MemoryPackageStore.h"
#include "shell/resources/LoadTaskR.h"

namespace {

using restest::ResourceFixture;
using Bytes = LoadManager::Bytes;

class LoadManagerTest : public ResourceFixture {};

TEST_F(LoadManagerTest, AutoPrefersDownloadedDataAndFallsBackOnEmptySize) {
    struct Case {
        const char* name;
        const char* downloaded;  // null: no downloaded copy
        const char* packaged;    // null: not in the package
        bool exists;
        std::int64_t size;
        const char* text;
    } cases[] = {
        {"both.txt", "new", "old-package", true, 3, "new"},
        {"data-only.txt", "downloaded", nullptr, true, 10, "downloaded"},
        {"package-only.txt", nullptr, "packaged", true, 8, "packaged"},
        // An empty download does not hide the packaged size, but it is still what is read.
        {"empty-download.txt", "", "packaged", true, 8, ""},
        {"nowhere.txt", nullptr, nullptr, false, 0, ""},
    };
    for (const Case& c : cases) {
        if (c.downloaded) Downloaded(c.name, c.downloaded);
        if (c.packaged) Package(c.name, c.packaged);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadManager::FileExists(c.name, LoadSource::Auto), c.exists);
        EXPECT_EQ(LoadManager::GetFileSize(c.name, LoadSource::Auto), c.size);
        EXPECT_EQ(LoadManager::LoadText(c.name), c.text);
        EXPECT_EQ(LoadManager::FileExists(c.name, LoadSource::Data), c.downloaded != nullptr);
        EXPECT_EQ(LoadManager::FileExists(c.name, LoadSource::Package), c.packaged != nullptr);
    }
    EXPECT_FALSE(LoadManager::LoadData("nowhere.txt", LoadSource::Auto).has_value());
    EXPECT_EQ(LoadManager::LoadText("package-only.txt", LoadSource::Data, std::nullopt), "");
}

TEST_F(LoadManagerTest, PathsAreLookedUpInLowerCaseInBothPlaces) {
    Package("res/internal/language/language.txt", "packaged table");
    EXPECT_EQ(LoadManager::LoadText("Res/Internal/Language/Language.txt"), "packaged table");
    EXPECT_EQ(LoadManager::LoadText("Res\\Internal\\Language\\Language.txt"), "packaged table");
    Downloaded("res/internal/language/language.txt", "downloaded table");
    EXPECT_EQ(LoadManager::LoadText("Res/Internal/Language/Language.txt"), "downloaded table");
    // A file stored with capitals is not found: both places hold lower-case trees.
    Package("Upper.txt", "x");
    EXPECT_FALSE(LoadManager::FileExists("Upper.txt", LoadSource::Package));
}

TEST_F(LoadManagerTest, AFolderIsNoFileOutsideDevelopmentModeOnly) {
    std::filesystem::create_directories(dataDir / "data/somefolder");
    EXPECT_FALSE(LoadManager::FileExists("somefolder", LoadSource::Data));
    EXPECT_EQ(LoadManager::GetFileSize("somefolder", LoadSource::Data), 0);
    EXPECT_FALSE(LoadManager::LoadData("somefolder", LoadSource::Data).has_value());

    LoadManager::loadFromEditor = true;
    EXPECT_TRUE(LoadManager::FileExists("somefolder", LoadSource::Auto));
    // No standardisation in development mode; Auto is the writable folder and
    // Package the package folder, both read as plain files.
    Downloaded("Mixed/Case.txt", "authoring");
    Package("packaged.txt", "p");
    EXPECT_EQ(LoadManager::LoadText("Mixed/Case.txt"), "authoring");
    EXPECT_EQ(LoadManager::LoadText("packaged.txt"), "");
    EXPECT_TRUE(LoadManager::FileExists("packaged.txt", LoadSource::Package));
    EXPECT_EQ(LoadManager::GetFileSize("packaged.txt", LoadSource::Package), 1);
    EXPECT_EQ(LoadManager::LoadText("packaged.txt", LoadSource::Package, std::nullopt), "p");
    EXPECT_FALSE(LoadManager::FileExists("Mixed/Case.txt", LoadSource::Package));
}

TEST_F(LoadManagerTest, ByteOrderMarkIsRemovedOnlyWhenComplete) {
    struct Case {
        Bytes in;
        Bytes out;
    } cases[] = {
        {{0xEF, 0xBB, 0xBF, 'a', 'b'}, {'a', 'b'}},
        {{0xEF, 0xBB, 0xBF}, {}},
        {{0xEF, 0xBB}, {0xEF, 0xBB}},
        {{'a'}, {'a'}},
        {{}, {}},
        {{0xEF, 0xBB, 0xBE, 'a'}, {0xEF, 0xBB, 0xBE, 'a'}},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadManager::RemoveBOM(c.in), c.out);

    Package("bom.txt", "\xEF\xBB\xBFhello");
    EXPECT_EQ(LoadManager::LoadText("bom.txt"), "hello");
    Package("latin.txt", "caf\xE9");
    EXPECT_EQ(LoadManager::LoadText("latin.txt", LoadSource::Package, TextEncoding::Latin1), "caf\xC3\xA9");
    EXPECT_EQ(LoadManager::LoadText("latin.txt", LoadSource::Package, TextEncoding::ASCII), "caf?");
}

TEST(LoadManagerPaths, StandardizeAndCompare) {
    EXPECT_EQ(LoadManager::StandardizePath("Res\\Internal/Prefab.PREFAB"), "res/internal/prefab.prefab");
    struct Case {
        std::optional<std::string_view> a, b;
        bool equal;
    } cases[] = {
        {"Res\\UI\\Login.prefab", "res/ui/login.prefab", true},
        {"same", "same", true},
        {"a/b", "a\\B", true},
        {"abc", "abcd", false},
        {"abc", "abd", false},
        {std::nullopt, "abc", false},
        {"abc", std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadManager::PathEquals(c.a, c.b), c.equal)
            << (c.a ? *c.a : "<none>") << " vs " << (c.b ? *c.b : "<none>");
}

TEST_F(LoadManagerTest, DerivedPathsFollowTheEnvironment) {
    std::string data = std::filesystem::absolute(dataDir.Path()).lexically_normal().generic_string();
    std::string package = std::filesystem::absolute(packageDir.Path()).lexically_normal().generic_string();
    EXPECT_EQ(LoadManager::dataPath(), data + "/data");
    EXPECT_EQ(LoadManager::dataUrl(), "file:///" + data + "/data");
    EXPECT_EQ(LoadManager::packagePath(), package + "/data");
    EXPECT_EQ(LoadManager::packageUrl(), package + "/data");
    EXPECT_EQ(LoadManager::configPath(), data + "/data/" + (sizeof(void*) == 4 ? "lua" : "lua64") + "/model/luavo");
    EXPECT_EQ(LoadManager::GetFullPath("a/b.txt", LoadSource::Data), data + "/data/a/b.txt");
    EXPECT_EQ(LoadManager::GetFullPath("a/b.txt", LoadSource::Package), package + "/data/a/b.txt");
    EXPECT_EQ(LoadManager::GetFullPath("A/b.txt", LoadSource::Auto), "A/b.txt");

    // A new environment (another device, another test) is picked up.
    testkit::TempDir otherData{"cellars-other"};
    auto other = engine::Environment::ForDesktop(packageDir.Path(), otherData.Path());
    engine::Environment::Scope inner(*other);
    EXPECT_EQ(LoadManager::dataPath(),
              std::filesystem::absolute(otherData.Path()).lexically_normal().generic_string() + "/data");
}

TEST(LoadManagerStore, PackageNeedsNoFolder) {
    testkit::TempDir data{"cellars-data"};
    auto store = std::make_unique<engine::MemoryPackageStore>();
    store->Add("data/res/a.txt", std::string_view("\xEF\xBB\xBFin memory"));
    engine::Environment env(engine::Paths("/nonexistent/package", data.Path(), "/nonexistent/package"),
                            std::move(store));
    engine::Environment::Scope scope(env);
    EXPECT_TRUE(LoadManager::FileExists("Res/A.txt", LoadSource::Auto));
    EXPECT_EQ(LoadManager::GetFileSize("Res/A.txt", LoadSource::Package), 12);
    EXPECT_EQ(LoadManager::LoadText("Res/A.txt"), "in memory");
    auto buffer = LoadManager::LoadLuaByteBuffer("res/a.txt", LoadSource::Package);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Size(), 12u);
    EXPECT_FALSE(LoadManager::LoadLuaByteBuffer("missing.txt", LoadSource::Auto));
}

TEST_F(LoadManagerTest, PackagePathsCannotLeaveThePackage) {
    packageDir.Write("secret.txt", "outside data");
    EXPECT_FALSE(LoadManager::FileExists("../secret.txt", LoadSource::Package));
    EXPECT_FALSE(LoadManager::LoadData("..\\secret.txt", LoadSource::Auto).has_value());
}

struct FakeTask : LoadTask {
    bool done = false;
    float progress() const override { return done ? 1.0f : 0.5f; }
    std::string error() const override { return {}; }
    bool isDone() const override { return done; }
};

TEST(LoadTaskRTest, IdsFollowTheStartUpHandleAndHandlesShareTasks) {
    EXPECT_EQ(LoadTaskR::m_Current.taskID, 0);
    auto task = std::make_shared<FakeTask>();
    task->path = "a.unity3d";
    LoadTaskR first(task);
    LoadTaskR second(task);
    EXPECT_GE(first.taskID, 1);
    EXPECT_EQ(second.taskID, first.taskID + 1);
    EXPECT_TRUE(first.IsRunning());
    EXPECT_EQ(first.path(), "a.unity3d");
    task->done = true;
    EXPECT_FALSE(second.IsRunning());
    EXPECT_TRUE(first.isDone());

    LoadTaskR::SetCurrent(task);
    auto current = LoadTaskR::current();
    EXPECT_EQ(current->task, task);
    EXPECT_EQ(current->taskID, second.taskID + 1);

    first.Unload();
    EXPECT_EQ(first.task, nullptr);
    EXPECT_FALSE(first.IsRunning());
    EXPECT_EQ(first.path(), "");
    LoadTaskR::SetCurrent(nullptr);
}

TEST(LoadTaskRTest, PathEqualsNeedsTheSameSource) {
    FakeTask task;
    task.path = "UI/Login.unity3d";
    task.source = LoadSource::Auto;
    EXPECT_TRUE(task.PathEquals("ui\\login.unity3d", LoadSource::Auto));
    EXPECT_FALSE(task.PathEquals("ui/login.unity3d", LoadSource::Data));
}

}  // namespace
