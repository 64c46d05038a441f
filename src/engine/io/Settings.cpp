/*
 * Gathers settings from JSON text and single overrides into one map and hands them out converted
 * to the type the caller asks for. LoadFile and LoadFrom only fetch the text; LoadJson does the
 * parsing and merging for both. Values keep the type they arrived with and are converted on each
 * typed read, so an override stored as text can serve as a number. Secret names live in a set
 * apart from the values, which DisplayValue consults for Redacted and for conversion warnings.
 */
#include "engine/io/Settings.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/PackageStore.h"

namespace engine {
using nlohmann::json;

namespace {

std::string ToText(const Settings::Value& value) {
    struct Visitor {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        // Gives the shortest text that reads back as the same double: 0.1 becomes "0.1" and 5.0
        // becomes "5".
        std::string operator()(double d) const {
            char buf[64];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
            return ec == std::errc{} ? std::string(buf, end) : std::to_string(d);
        }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

// Succeeds only when the entire text is a number: as an integer "12" parses, while "12x", "1.5", "
// 12" and an empty text do not.
template <class T>
bool ParseWhole(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

bool Settings::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("Settings: cannot open " + file.string());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadJson(text.str(), file.string());
}

bool Settings::LoadFrom(const PackageStore& store, std::string_view path) {
    auto bytes = store.Read(path);
    std::string source = std::string(path) + " in " + store.Describe();
    if (!bytes) {
        Log::Error("Settings: cannot read " + source);
        return false;
    }
    return LoadJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), source);
}

bool Settings::LoadJson(std::string_view text, std::string_view sourceName) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        Log::Error("Settings: " + std::string(sourceName) + " is not valid JSON (" + e.what() + ")");
        return false;
    }
    if (!doc.is_object()) {
        Log::Error("Settings: " + std::string(sourceName) + " must hold a JSON object");
        return false;
    }
    // Secrets first, so no warning below can show one of their values.
    if (auto it = doc.find(SecretKeysMember); it != doc.end()) {
        // A malformed list costs only a warning and the other members still load. Names accumulate
        // over loads: a later source without this member does not clear earlier ones.
        if (!it->is_array()) {
            Log::Warning("Settings: " + std::string(sourceName) + ": \"secretKeys\" must be an array of names");
        } else {
            for (auto& name : *it) {
                if (name.is_string()) secrets_.insert(name.get<std::string>());
            }
        }
    }
    for (auto& [key, value] : doc.items()) {
        if (key == SecretKeysMember) continue;
        // The parser marks non-negative integers as unsigned and negative ones as signed, hence
        // two integer branches. 9223372036854775808 is one too large for int64_t and is kept as a
        // double. An existing key is overwritten even when the type differs, but keeps its old
        // value when the new one is of an unsupported kind.
        if (value.is_boolean()) values_[key] = value.get<bool>();
        else if (value.is_number_integer() && !value.is_number_unsigned()) values_[key] = value.get<std::int64_t>();
        else if (value.is_number_unsigned() &&
                 value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            values_[key] = value.get<std::int64_t>();
        else if (value.is_number()) values_[key] = value.get<double>();
        else if (value.is_string()) values_[key] = value.get<std::string>();
        else
            Log::Warning("Settings: " + std::string(sourceName) + ": key \"" + key + "\" holds a " +
                         value.type_name() + "; only strings, numbers and booleans are kept");
    }
    return true;
}

void Settings::Set(std::string_view key, Value value) { values_[std::string(key)] = std::move(value); }

bool Settings::SetFromArgument(std::string_view argument) {
    // Splits at the first '=', so "url=a=b" sets "url" to "a=b", and "name=" stores an empty
    // string.
    auto eq = argument.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        // Without a key we cannot tell whether this is secret: do not echo it.
        Log::Error("Settings: an override must read key=value");
        return false;
    }
    Set(argument.substr(0, eq), Value(std::string(argument.substr(eq + 1))));
    return true;
}

// Null when the key is missing. The pointer leads into the map, so a later Set of the same key
// changes what it points to.
const Settings::Value* Settings::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool Settings::Has(std::string_view key) const { return Find(key) != nullptr; }

std::vector<std::string> Settings::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (auto& [key, value] : values_) keys.push_back(key);
    return keys;
}

void Settings::WarnConversion(std::string_view key, std::string_view wanted) const {
    Log::Warning("Settings: key \"" + std::string(key) + "\" has the value " + DisplayValue(key) + ", not " +
                 std::string(wanted) + "; using the default");
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    const Value* v = Find(key);
    return v ? ToText(*v) : std::string(fallback);
}

std::int64_t Settings::GetInt(std::string_view key, std::int64_t fallback) const {
    const Value* v = Find(key);
    if (!v) return fallback;
    if (auto* i = std::get_if<std::int64_t>(v)) return *i;
    if (auto* b = std::get_if<bool>(v)) return *b ? 1 : 0;
    if (auto* d = std::get_if<double>(v)) {
        // 5.0 converts, 5.5 does not. The limit stays below 2^63 (about 9.22e18), from where the
        // cast would be undefined.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::abs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
    } else {
        // The other three types are ruled out by now, so the value is a string and std::get cannot
        // throw.
        std::int64_t parsed = 0;
        if (ParseWhole(std::get<std::string>(*v), parsed)) return parsed;
    }
    WarnConversion(key, "an integer");
    return fallback;
}

double Settings::GetNumber(std::string_view key, double fallback) const {
    const Value* v = Find(key);
    if (!v) return fallback;
    if (auto* d = std::get_if<double>(v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    if (auto* b = std::get_if<bool>(v)) return *b ? 1.0 : 0.0;
    double parsed = 0;
    if (ParseWhole(std::get<std::string>(*v), parsed)) return parsed;
    WarnConversion(key, "a number");
    return fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    const Value* v = Find(key);
    if (!v) return fallback;
    if (auto* b = std::get_if<bool>(v)) return *b;
    if (auto* i = std::get_if<std::int64_t>(v)) {
        // Other integers, such as 2, and doubles, even 1.0, end in the warning and the fallback.
        // Strings are matched exactly, so "True" ends there too.
        if (*i == 0 || *i == 1) return *i == 1;
    } else if (auto* s = std::get_if<std::string>(v)) {
        if (*s == "true" || *s == "1") return true;
        if (*s == "false" || *s == "0") return false;
    }
    WarnConversion(key, "a boolean");
    return fallback;
}

// The key need not have a value yet, and no method takes the mark away again.
void Settings::MarkSecret(std::string_view key) { secrets_.insert(std::string(key)); }

bool Settings::IsSecret(std::string_view key) const { return secrets_.find(key) != secrets_.end(); }

std::string Settings::DisplayValue(std::string_view key) const {
    // Checked before the lookup, so a secret key shows the mask even when it has no value.
    if (IsSecret(key)) return std::string(Mask);
    const Value* v = Find(key);
    if (!v) return "(unset)";
    // JSON quoting tells the string "5" from the number 5 and escapes line breaks, which keeps the
    // value on one line. Invalid UTF-8 is replaced, as dump would otherwise throw.
    if (std::holds_alternative<std::string>(*v)) return json(std::get<std::string>(*v)).dump(-1, ' ', false, json::error_handler_t::replace);
    return ToText(*v);
}

std::string Settings::Redacted() const {
    std::string out;
    for (auto& [key, value] : values_) {
        out += key;
        out += " = ";
        out += DisplayValue(key);
        out += '\n';
    }
    return out;
}

}  // namespace engine
