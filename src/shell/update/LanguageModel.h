#pragma once
// The shell's own small text table, so the loading screen can show its texts
// before any script runs: "Res/Internal/Language/Language.txt", a JSON object
// from text id to { short language name: text }. Lookups use the language
// stored in "select_lan" (read once, when the instance is made) and fall
// back to English. One instance for the run (LanguageModel::Instance()).
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class LanguageModel {
public:
    enum class Language : std::int32_t { None = 0, EN = 1, ZHTW = 2, DE = 3, Fr = 4, ZH = 5, Ko = 6, Ru = 7, Es = 8, Vi = 9, JPN = 10 };

    static constexpr const char* kTablePath = "Res/Internal/Language/Language.txt";
    static constexpr const char* kLanguagePreference = "select_lan";

    // Reads the preference and loads the table.
    LanguageModel();
    // Made on first use, kept for the run.
    static LanguageModel& Instance();

    static std::string GetLanShortName(Language lan);
    static Language GetLocalDefaultLan() { return Language::EN; }
    // "" for an id not in the table, or an entry with neither the language nor "En".
    std::string GetTextByID(std::string_view id) const;
    std::string GetTextByID(int id) const { return GetTextByID(std::to_string(id)); }

    Language curLan = Language::EN;
    nlohmann::json languageJson;
};
