/*
 * Checks a settings table that is filled from JSON text, a file, a package store, direct Set calls
 * or key=value arguments, and read through typed getters that convert where they can. Later values
 * replace earlier ones, and a source that cannot be parsed changes nothing. Values marked secret
 * stay readable through the getters but are masked for display and kept out of log messages. The
 * last test covers Environment, which carries a Settings object and becomes current through nested
 * scopes.
 */
#include <gtest/gtest.h>

#include "engine/io/Environment.h"
#include "engine/io/MemoryPackageStore.h"
#include "engine/io/Settings.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

using engine::LogType;
using engine::Settings;
using testkit::LogCapture;

constexpr const char* kSettings = R"({
  "downloadHost": "https://updates.example.invalid",
  "crashPort": 20080,
  "retryInterval": 2.5,
  "useTls": true,
  "translationSalt": "pepper-123",
  "nested": {"a": 1},
  "secretKeys": ["translationSalt"]
})";

TEST(Settings, TypedGettersConvertAndFallBack) {
    Settings s;
    ASSERT_TRUE(s.LoadJson(kSettings, "settings.json"));
    s.Set("fromCli", "42");
    s.Set("flag", "false");
    s.Set("word", "abc");
    s.Set("whole", 3.0);

    EXPECT_EQ(s.GetString("downloadHost"), "https://updates.example.invalid");
    EXPECT_EQ(s.GetInt("crashPort"), 20080);
    EXPECT_EQ(s.GetString("crashPort"), "20080");
    EXPECT_DOUBLE_EQ(s.GetNumber("retryInterval"), 2.5);
    EXPECT_DOUBLE_EQ(s.GetNumber("crashPort"), 20080.0);
    EXPECT_TRUE(s.GetBool("useTls"));
    EXPECT_EQ(s.GetString("useTls"), "true");
    EXPECT_EQ(s.GetInt("fromCli"), 42);
    // The fallback is true, so a false answer can only come from converting the text "false".
    EXPECT_FALSE(s.GetBool("flag", true));
    // 3.0 has no fraction and converts to 3; the 2.5 of retryInterval does not and gives the
    // fallback 7 further down.
    EXPECT_EQ(s.GetInt("whole"), 3);
    EXPECT_EQ(s.GetString("missing", "dflt"), "dflt");
    // Objects and arrays do not become settings. The secretKeys list instead marks the keys it
    // names as secret.
    EXPECT_FALSE(s.Has("nested"));
    EXPECT_FALSE(s.Has("secretKeys"));

    // Capturing starts only now, so the count covers the failed conversions: "word" is asked for
    // as int, bool and number, which makes three warnings.
    LogCapture log;
    EXPECT_EQ(s.GetInt("word", 7), 7);
    EXPECT_EQ(s.GetInt("retryInterval", 7), 7);
    EXPECT_TRUE(s.GetBool("word", true));
    EXPECT_DOUBLE_EQ(s.GetNumber("word", 1.5), 1.5);
    EXPECT_EQ(log.Count(LogType::Warning, "\"word\""), 3);
}

TEST(Settings, OverridesWinOverTheFile) {
    Settings s;
    s.LoadJson(kSettings, "settings.json");
    EXPECT_TRUE(s.SetFromArgument("crashPort=9000"));
    // Only the first equals sign splits, so the value keeps its own "a=b" at the end.
    EXPECT_TRUE(s.SetFromArgument("downloadHost=http://127.0.0.1:8080/a=b"));
    EXPECT_EQ(s.GetInt("crashPort"), 9000);
    EXPECT_EQ(s.GetString("downloadHost"), "http://127.0.0.1:8080/a=b");
    LogCapture log;
    EXPECT_FALSE(s.SetFromArgument("novalue"));
    // An empty key is refused just like an argument without an equals sign, and each logs one
    // error.
    EXPECT_FALSE(s.SetFromArgument("=x"));
    EXPECT_EQ(log.Count(LogType::Error), 2);
}

TEST(Settings, SecretValuesNeverReachTheLogOrTheDisplay) {
    // Opened before loading so that messages logged during the load are searched for secrets as
    // well.
    LogCapture log;
    Settings s;
    s.LoadJson(kSettings, "settings.json");
    s.Set("attributionKey", "ak-999");
    s.MarkSecret("attributionKey");
    s.GetInt("translationSalt");  // a failed conversion logs the key, not the value
    s.GetBool("attributionKey");
    std::string shown = s.Redacted();

    EXPECT_TRUE(s.IsSecret("translationSalt"));
    EXPECT_EQ(s.GetString("translationSalt"), "pepper-123");
    EXPECT_EQ(s.DisplayValue("attributionKey"), Settings::Mask);
    // The mask is shown without quotes, while an ordinary string value is shown in quotes.
    EXPECT_NE(shown.find("translationSalt = <secret>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("downloadHost = \"https://updates.example.invalid\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("pepper"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ak-999"), std::string::npos) << shown;
    EXPECT_EQ(log.Count(LogType::Warning, "translationSalt"), 1);
    for (auto& e : log.Entries()) {
        EXPECT_EQ(e.message.find("pepper"), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find("ak-999"), std::string::npos) << e.message;
    }
}

TEST(Settings, BadSourcesAreNamedAndMergeNothing) {
    testkit::TempDir dir;
    auto broken = dir.Write("settings.json", "{\"a\": ");
    Settings s;
    // The broken file below starts with the same key, so a partial merge would disturb this value.
    s.Set("a", "kept");
    LogCapture log;
    EXPECT_FALSE(s.LoadFile(broken));
    EXPECT_FALSE(s.LoadFile(dir / "missing.json"));
    // Valid JSON, but the top level must be an object.
    EXPECT_FALSE(s.LoadJson("[1]", "inline"));
    EXPECT_EQ(log.Count(LogType::Error, broken.string()), 1);
    EXPECT_EQ(log.Count(LogType::Error, "missing.json"), 1);
    EXPECT_EQ(log.Count(LogType::Error, "inline"), 1);
    EXPECT_EQ(s.GetString("a"), "kept");
}

TEST(Settings, LoadsFromThePackageStore) {
    engine::MemoryPackageStore store;
    store.Add("settings.json", R"({"packageId": "com.example.game"})");
    Settings s;
    ASSERT_TRUE(s.LoadFrom(store));
    EXPECT_EQ(s.GetString("packageId"), "com.example.game");
}

}  // namespace

TEST(EnvironmentTest, DesktopEnvironmentReadsPackageSettingsAndNestsScopes) {
    testkit::TempDir package{"env-package"};
    testkit::TempDir data{"env-data"};
    package.Write("settings.json", R"({"packageId": "com.example.game"})");
    auto outer = engine::Environment::ForDesktop(package.Path(), data.Path());
    auto inner = engine::Environment::ForDesktop(package.Path(), data.Path() / "other");
    // Creating environments makes neither of them current; only a Scope does that.
    EXPECT_FALSE(engine::Environment::HasCurrent());
    {
        engine::Environment::Scope a(*outer);
        EXPECT_EQ(engine::Environment::Current().GetSettings().GetString("packageId"), "com.example.game");
        {
            engine::Environment::Scope b(*inner);
            // Compares addresses, since both environments read the same package and their settings
            // could not tell them apart.
            EXPECT_EQ(&engine::Environment::Current(), inner.get());
        }
        EXPECT_EQ(&engine::Environment::Current(), outer.get());
    }
    // With the last scope closed, Current throws and does not return a leftover environment.
    EXPECT_THROW(engine::Environment::Current(), std::logic_error);
}
