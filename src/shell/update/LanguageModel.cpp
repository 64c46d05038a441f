/*
 * Loads the text table and the stored language once, in the constructor, and answers lookups from
 * memory afterwards. A lookup by id finds the entry's object, then tries the current language's
 * short name and after it the English one. Failures to load or find a text are not raised to the
 * caller; they end in an empty string.
 */
#include "shell/update/LanguageModel.h"

#include "engine/core/Log.h"
#include "engine/io/Environment.h"
#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/resources/LoadManager.h"
#include "shell/resources/ResourceManager.h"

LanguageModel::LanguageModel() {
    int stored = 0;
    if (engine::Environment::HasCurrent()) stored = engine::Environment::Current().Prefs().GetInt(kLanguagePreference, 0);
    // Zero means that no language was chosen. Other numbers are cast unchecked; one outside the
    // enum gets "En" from GetLanShortName.
    curLan = stored == 0 ? Language::EN : static_cast<Language>(stored);

    std::string text;
    if (auto* resources = Facade::GetManager<ResourceManager>(ManagerName::Resource))
        text = resources->LoadText(kTablePath, LoadSource::Auto, TextEncoding::UTF8);
    else
        text = LoadManager::LoadText(kTablePath, LoadSource::Auto, TextEncoding::UTF8);
    // A missing or broken table leaves every lookup empty rather than stopping the screen.
    languageJson = nlohmann::json::parse(text, nullptr, false);
    // With exceptions turned off, a failed parse gives a discarded value, which is not an object
    // either, so this test also catches empty and malformed text.
    if (!languageJson.is_object()) {
        engine::Log::Error(std::string("text table ") + kTablePath +
                           (text.empty() ? " is missing" : " is not a JSON object") + "; texts will be empty");
        languageJson = nlohmann::json::object();
    }
}

LanguageModel& LanguageModel::Instance() {
    static LanguageModel instance;  // made with the first status line of the run
    return instance;
}

std::string LanguageModel::GetLanShortName(Language lan) {
    switch (lan) {
        case Language::ZHTW: return "Zhtw";
        case Language::DE: return "De";
        case Language::Fr: return "Fr";
        case Language::ZH: return "Zh";
        case Language::Ko: return "Ko";
        case Language::Ru: return "Ru";
        case Language::Es: return "Es";
        case Language::Vi: return "Vi";
        case Language::JPN: return "Jpn";
        default: return "En";
    }
}

std::string LanguageModel::GetTextByID(std::string_view id) const {
    const auto entry = languageJson.find(std::string(id));
    if (entry == languageJson.end() || !entry->is_object()) return {};
    // An entry with only "En" answers a German lookup with the English text; a value that is not a
    // string is passed over like a missing one.
    for (const std::string& name : {GetLanShortName(curLan), std::string("En")}) {
        const auto text = entry->find(name);
        if (text != entry->end() && text->is_string()) return text->get<std::string>();
    }
    return {};
}
