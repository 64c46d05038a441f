/*
 * Looks up texts by id in a small JSON table written into the package folder, covering the stored
 * language, the fallback to English and a missing table.
 */
#include "shell/update/LanguageModel.h"

#include <gtest/gtest.h>

#include "engine/io/Environment.h"
#include "shell/app/Facade.h"
#include "testkit/EngineFixture.h"

namespace {

class LanguageModelTest : public testkit::EngineFixture {
protected:
    LanguageModelTest() : env(engine::Environment::ForDesktop(packageDir.Path(), dataDir.Path())), scope(*env) {
        // The table starts with a UTF-8 byte order mark, which the loader has to skip. Two entries
        // lack languages on purpose, for the fallback rows.
        packageDir.Write("data/res/internal/language/language.txt",
                         "\xEF\xBB\xBF{\"720047\":{\"En\":\"Checking\",\"Zh\":\"检查\",\"Jpn\":\"確認\"},"
                         "\"720048\":{\"En\":\"Failed {0}\"},\"1\":{\"Zh\":\"only zh\"}}");
    }
    std::unique_ptr<engine::Environment> env;
    engine::Environment::Scope scope;
};

TEST_F(LanguageModelTest, LookupUsesTheStoredLanguageThenEnglish) {
    struct Case {
        int selectLan;  // -1: unset
        const char* id;
        std::string expected;
    };
    // With 10 stored, 720048 has no Jpn text and falls back to English. Id 1 has neither the
    // chosen language nor English and gives an empty text, as does an unknown id.
    const Case cases[] = {
        {-1, "720047", "Checking"}, {5, "720047", "检查"},   {10, "720047", "確認"}, {10, "720048", "Failed {0}"},
        {1, "999999", ""},          {1, "1", ""},             {42, "720047", "Checking"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.selectLan) + " " + c.id);
        // Preferences persist between rows, so the unset case has to come first.
        if (c.selectLan >= 0) env->Prefs().SetInt("select_lan", c.selectLan);
        LanguageModel model;
        EXPECT_EQ(model.GetTextByID(c.id), c.expected);
    }
}

TEST_F(LanguageModelTest, ShortNamesAndDefaults) {
    using L = LanguageModel::Language;
    EXPECT_EQ(LanguageModel::GetLanShortName(L::None), "En");
    EXPECT_EQ(LanguageModel::GetLanShortName(L::ZHTW), "Zhtw");
    EXPECT_EQ(LanguageModel::GetLanShortName(L::JPN), "Jpn");
    EXPECT_EQ(LanguageModel::GetLanShortName(static_cast<L>(77)), "En");
    EXPECT_EQ(LanguageModel::GetLocalDefaultLan(), L::EN);
    LanguageModel model;
    EXPECT_EQ(model.curLan, L::EN);
}

TEST_F(LanguageModelTest, MissingTableGivesEmptyTexts) {
    // Removed before the model is built, so no table can be loaded.
    std::filesystem::remove(packageDir.Path() / "data/res/internal/language/language.txt");
    LanguageModel model;
    EXPECT_EQ(model.GetTextByID(720047), "");
    EXPECT_EQ(log.Count(engine::LogType::Error, "is missing"), 1);
}

}  // namespace
