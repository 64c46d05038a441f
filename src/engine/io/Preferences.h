#pragma once
// Stored preferences: small int, float and string values kept across runs in
// "prefs.json" in the writable data folder. Main thread only.
//
// The file is replaced atomically on Save, so a crash leaves the previous
// version. A corrupt file is logged and read as empty. Unsaved changes are
// written when the object goes away, so quitting loses nothing.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Preferences {
public:
    static constexpr std::string_view FileName = "prefs.json";

    // Loads `<dataFolder>/prefs.json` when it exists.
    explicit Preferences(const std::filesystem::path& dataFolder);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // A getter answers `fallback` when the key is missing or holds another type.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    // A setter replaces any value of the key, whatever its type.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file now. False (logged) when it could not be written; the
    // changes stay pending and are tried again by the next Save.
    bool Save();

    bool HasUnsavedChanges() const { return dirty_; }
    const std::filesystem::path& File() const { return file_; }

private:
    using Value = std::variant<int, float, std::string>;
    void Load();
    void Put(std::string_view key, Value value);

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace engine
