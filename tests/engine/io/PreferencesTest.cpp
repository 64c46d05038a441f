/*
 * Drives a JSON-backed key-value store against real temporary directories. Several cases write
 * through one Preferences object, let it be destroyed and read through a second one on the same
 * directory, so the compared values have passed through prefs.json and not just memory. Others
 * plant an unusable file or remove the directory before a save, then count the captured log
 * entries. A LogCapture has to exist before the load or save it is meant to observe.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/io/Preferences.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

using engine::Preferences;
using testkit::LogCapture;
using testkit::ReadFile;
using testkit::TempDir;

TEST(Preferences, ValuesSurviveARestart) {
    TempDir dir;
    {
        Preferences prefs(dir.Path());
        prefs.SetInt("G_LOGIN", 1);
        prefs.SetFloat("volume", 0.1f);
        prefs.SetString("select_lan", "de");
        prefs.SetString("unicode", "Grüße ✓");
        ASSERT_TRUE(prefs.Save());
        // A successful save clears the pending flag, so the destructor at the end of this block
        // has no change left to write.
        EXPECT_FALSE(prefs.HasUnsavedChanges());
    }
    Preferences prefs(dir.Path());
    EXPECT_EQ(prefs.GetInt("G_LOGIN"), 1);
    EXPECT_EQ(prefs.GetFloat("volume"), 0.1f);
    EXPECT_EQ(prefs.GetString("select_lan"), "de");
    EXPECT_EQ(prefs.GetString("unicode"), "Grüße ✓");
    // Stored as plain JSON with the float's short form, so it can be read by eye.
    auto doc = nlohmann::json::parse(ReadFile(dir / "prefs.json"));
    // Widened to double, 0.1f would print as 0.10000000149011612, so this proves the short form is
    // what gets stored.
    EXPECT_EQ(doc["volume"].dump(), "0.1");
    EXPECT_EQ(doc["G_LOGIN"].dump(), "1");
}

TEST(Preferences, GettersAnswerTheFallbackForMissingOrOtherTypes) {
    TempDir dir;
    Preferences prefs(dir.Path());
    prefs.SetString("s", "12");
    prefs.SetInt("i", 7);
    EXPECT_EQ(prefs.GetInt("missing", 5), 5);
    // Getters match the stored type and do not convert: the text "12" gives the fallback -1, and
    // the int 7 read as a float gives 2.5.
    EXPECT_EQ(prefs.GetInt("s", -1), -1);
    EXPECT_EQ(prefs.GetFloat("i", 2.5f), 2.5f);
    EXPECT_EQ(prefs.GetString("i", "none"), "none");
    prefs.SetFloat("i", 1.5f);  // a setter replaces the old type
    EXPECT_EQ(prefs.GetInt("i", -1), -1);
    EXPECT_EQ(prefs.GetFloat("i"), 1.5f);
}

TEST(Preferences, DeletionsArePersisted) {
    TempDir dir;
    {
        Preferences prefs(dir.Path());
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.SetInt("c", 3);
        prefs.Save();
        prefs.DeleteKey("a");
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_TRUE(prefs.HasKey("b"));
        prefs.Save();
    }
    {
        Preferences prefs(dir.Path());
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_EQ(prefs.GetInt("c"), 3);
        // b and c are in the file from the first block, so clearing memory alone is not enough;
        // the save must drop them there too.
        prefs.DeleteAll();
        prefs.Save();
    }
    Preferences prefs(dir.Path());
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_FALSE(prefs.HasKey("c"));
}

TEST(Preferences, UnsavedChangesAreWrittenOnDestruction) {
    TempDir dir;
    { Preferences(dir.Path()).SetString("NotificationList", "[1,2]"); }
    // The temporary above died at the end of its statement without a Save call, so this value can
    // only come from its destructor.
    EXPECT_EQ(Preferences(dir.Path()).GetString("NotificationList"), "[1,2]");
}

TEST(Preferences, CorruptFileIsLoggedAndReadAsEmpty) {
    struct Case {
        const char* name;
        const char* content;
    } cases[] = {
        {"truncated", "{\"a\": 1, \"b\""},
        {"not json", "garbage"},
        {"empty", ""},
        {"array", "[1, 2]"},
    };
    for (auto& c : cases) {
        TempDir dir;
        auto file = dir.Write("prefs.json", c.content);
        // Opened before the constructor because the load, and with it the error, happens in there.
        LogCapture log;
        Preferences prefs(dir.Path());
        EXPECT_FALSE(prefs.HasKey("a")) << c.name;
        EXPECT_EQ(log.Count(engine::LogType::Error, file.string()), 1) << c.name;
        EXPECT_EQ(log.Count(engine::LogType::Error, "corrupt"), 1) << c.name;
        prefs.SetInt("a", 2);  // and the store is usable afterwards
        EXPECT_TRUE(prefs.Save()) << c.name;
    }
}

TEST(Preferences, EntriesOfUnsupportedTypesAreSkippedOthersKept) {
    TempDir dir;
    dir.Write("prefs.json", R"({"ok": 3, "big": 99999999999, "list": [1], "nothing": null})");
    LogCapture log;
    Preferences prefs(dir.Path());
    EXPECT_EQ(prefs.GetInt("ok"), 3);
    // 99999999999 is above the 32-bit maximum of 2147483647 and is skipped, not truncated. With
    // the list and the null that makes three skipped entries and three warnings.
    EXPECT_FALSE(prefs.HasKey("big"));
    EXPECT_FALSE(prefs.HasKey("list"));
    EXPECT_FALSE(prefs.HasKey("nothing"));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 3);
}

TEST(Preferences, FailedSaveKeepsChangesPending) {
    TempDir dir;
    auto folder = dir / "data";
    std::filesystem::create_directories(folder);
    Preferences prefs(folder);
    prefs.SetInt("a", 1);
    // The store is already constructed, so only the write can fail here; the value stays in
    // memory.
    std::filesystem::remove_all(folder);
    LogCapture log;
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(prefs.HasUnsavedChanges());
    EXPECT_EQ(log.Count(engine::LogType::Error, "prefs.json"), 1);
    std::filesystem::create_directories(folder);
    // No setter runs between the two saves, so the 1 read back below comes from the change kept
    // after the failure.
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(Preferences(folder).GetInt("a"), 1);
}

}  // namespace
