/*
 * Keeps typed key-value pairs in memory and mirrors them to one JSON file. The constructor fills
 * the map from the file, getters and setters then touch only the map, and Save rewrites the whole
 * file from it. Changes set a shared dirty flag, which a successful Save clears and the destructor
 * consults. A file that cannot be read or parsed leaves the map empty and the flag clear, so
 * destroying the object does not by itself overwrite that file.
 */
#include "engine/io/Preferences.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/AtomicFile.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The float's shortest decimal form as a double, so the file shows 0.1 and
// not 0.10000000149011612, and reading it back gives the same float.
double ShortestDouble(float value) {
    char buf[64];
    // The float overload picks the fewest digits that identify the float: 0.1f gives "0.1", which
    // strtod turns into the double 0.1.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc{}) return value;
    *end = '\0';
    return std::strtod(buf, nullptr);
}

}  // namespace

Preferences::Preferences(const fs::path& dataFolder) : file_(dataFolder / FileName) { Load(); }

Preferences::~Preferences() {
    if (dirty_) Save();
}

void Preferences::Load() {
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        // An empty file makes operator<< fail without being an error.
        if (in && fs::file_size(file_, ec) == 0) {
            Log::Error("Preferences: " + file_.string() + " is corrupt (empty file); starting empty");
        } else {
            Log::Error("Preferences: cannot read " + file_.string() + "; starting empty");
        }
        return;
    }
    json doc;
    try {
        doc = json::parse(text.str());
    } catch (const json::parse_error& e) {
        Log::Error("Preferences: " + file_.string() + " is corrupt (" + e.what() + "); starting empty");
        return;
    }
    if (!doc.is_object()) {
        Log::Error("Preferences: " + file_.string() +
                   " is corrupt (top level is not an object); starting empty");
        return;
    }
    // Entries go straight into the map rather than through Put, so loading does not count as a
    // change. The JSON type decides the stored type: 1 becomes an int, 1.0 a float.
    for (auto& [key, value] : doc.items()) {
        if (value.is_number_integer()) {
            // An unsigned value above the int64_t maximum would wrap here, 18446744073709551615 to
            // -1, and pass as an int. It is pinned to the maximum instead, so the range test
            // rejects it, as it does 3000000000.
            auto v = value.get<std::int64_t>();
            if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
                v = std::numeric_limits<std::int64_t>::max();
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                Log::Warning("Preferences: " + file_.string() + ": key \"" + key +
                             "\" is out of the int range; ignored");
                continue;
            }
            values_.emplace(key, static_cast<int>(v));
        } else if (value.is_number_float()) {
            values_.emplace(key, static_cast<float>(value.get<double>()));
        } else if (value.is_string()) {
            values_.emplace(key, value.get<std::string>());
        } else {
            Log::Warning("Preferences: " + file_.string() + ": key \"" + key + "\" holds a " +
                         value.type_name() + ", not an int, float or string; ignored");
        }
    }
}

int Preferences::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

// The stored type must match, with no conversion between numbers: a key holding the int 5 gives
// the fallback here.
float Preferences::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

// Sets the flag even when the new value equals the old one. The lookup uses the string_view
// directly; a std::string key is built only for a new entry.
void Preferences::Put(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    dirty_ = true;
}

void Preferences::SetInt(std::string_view key, int value) { Put(key, value); }
void Preferences::SetFloat(std::string_view key, float value) { Put(key, value); }
void Preferences::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Preferences::DeleteAll() {
    // Must be tested before the clear, after which the map is empty either way.
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

bool Preferences::Save() {
    json doc = json::object();
    // Only what the map holds is written, so entries that Load ignored disappear from the file
    // with this save.
    for (auto& [key, value] : values_) {
        if (auto* i = std::get_if<int>(&value)) doc[key] = *i;
        else if (auto* f = std::get_if<float>(&value)) doc[key] = ShortestDouble(*f);
        else doc[key] = std::get<std::string>(value);
    }
    // Bytes that are not UTF-8 cannot be JSON text; they are written as U+FFFD
    // rather than failing the whole save.
    std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    if (!AtomicFile::Write(file_, text)) return false;
    dirty_ = false;
    return true;
}

}  // namespace engine
