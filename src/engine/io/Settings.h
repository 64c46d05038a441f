#pragma once
// Product settings: a flat key -> string / number / bool store read from the
// package's "settings.json", with overrides from the command line.
//
// Keys can be marked secret (in code with MarkSecret, or in the file with a
// top-level "secretKeys" array of names). A secret value never appears in a
// log line or in Redacted(); only code that asks for it by key sees it.
//
//   { "downloadHost": "https://example.invalid", "retries": 5,
//     "translationSalt": "...", "secretKeys": ["translationSalt"] }
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class PackageStore;

class Settings {
public:
    static constexpr std::string_view FileName = "settings.json";
    // The reserved top-level member listing secret keys.
    static constexpr std::string_view SecretKeysMember = "secretKeys";

    using Value = std::variant<bool, std::int64_t, double, std::string>;

    // Each Load merges into what is there (later sources win). False, with one
    // log line naming the source and the reason, when it cannot be read or is
    // not a JSON object; nothing is merged then.
    bool LoadFile(const std::filesystem::path& file);
    bool LoadFrom(const PackageStore& store, std::string_view path = FileName);
    bool LoadJson(std::string_view text, std::string_view sourceName);

    // Overrides (for example from the command line); a string is converted by
    // the typed getters when read.
    void Set(std::string_view key, Value value);
    void Set(std::string_view key, const char* value) { Set(key, Value(std::string(value))); }
    // "key=value" as given after --set; false (logged) when there is no '=' or no key.
    bool SetFromArgument(std::string_view argument);

    bool Has(std::string_view key) const;
    std::vector<std::string> Keys() const;

    // Typed getters: the fallback when the key is missing or its value does not
    // convert (the latter is logged, without the value when it is secret).
    // Strings convert to numbers and bools ("true"/"false"/"1"/"0"); numbers
    // and bools convert to their text.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    std::int64_t GetInt(std::string_view key, std::int64_t fallback = 0) const;
    double GetNumber(std::string_view key, double fallback = 0.0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;

    void MarkSecret(std::string_view key);
    bool IsSecret(std::string_view key) const;

    // The value as it may be shown: "<secret>" for secret keys.
    std::string DisplayValue(std::string_view key) const;
    // Every entry as "key = value" lines in key order, secrets masked.
    std::string Redacted() const;

    static constexpr std::string_view Mask = "<secret>";

private:
    const Value* Find(std::string_view key) const;
    void WarnConversion(std::string_view key, std::string_view wanted) const;

    std::map<std::string, Value, std::less<>> values_;
    std::set<std::string, std::less<>> secrets_;
};

}  // namespace engine
