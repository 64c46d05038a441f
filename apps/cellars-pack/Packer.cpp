/*
 * Layers the content trees into maps keyed by lower-case path, plans bundles from them, checks
 * what goes in and writes the package folder. Build drives the stages: Collect fills the maps and
 * bundles_, CheckAsset and CheckScripts report faults, and Write runs only when there are no
 * errors and this is not a check-only run. The asset checks also produce data: ReferencedAsset
 * adds bundle dependencies and CheckTypedAsset fills canonical_. Write relies on both, so the
 * checks cannot be skipped or moved after it.
 */
#include "Packer.h"

#include <nlohmann/json.hpp>

#include <lua.hpp>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetNames.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/SceneObjectBuilder.h"
#include "engine/assets/TypedAsset.h"
#include "engine/assets/Texture.h"
#include "engine/render/SpriteSheet.h"
#include "shell/map/MapTypes.h"
#include "shell/script/LuaManager.h"
#include "shell/update/MD5Helper.h"

namespace fs = std::filesystem;
using engine::AssetNames;
using engine::AssetType;

namespace {

constexpr std::string_view kSuffix = ".unity3d";

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Chooses the type by extension alone, in any letter case: "UI/Lobby.PREFAB" is an ObjectTemplate.
// Whatever is not listed is Text, so "icons.sheet.json" is Text too and CheckAsset has to
// recognise sheets by name.
AssetType TypeOf(std::string_view path) {
    std::string lower = AssetNames::ToLower(path);
    auto ends = [&](std::string_view ext) { return lower.ends_with(ext); };
    if (ends(".prefab")) return AssetType::ObjectTemplate;
    if (ends(".unity") || ends(".scene")) return AssetType::Scene;
    if (ends(".png")) return AssetType::Texture;
    if (ends(".wav")) return AssetType::AudioClip;
    if (ends(".asset")) return AssetType::Data;
    if (ends(".tasset")) return AssetType::Typed;
    if (ends(".ttf") || ends(".otf")) return AssetType::Font;
    return AssetType::Text;
}

// Files below `root`, in path order, with '/'-separated relative names.
std::vector<std::pair<fs::path, std::string>> FilesUnder(const fs::path& root) {
    std::vector<std::pair<fs::path, std::string>> out;
    std::error_code ec;
    // A missing folder gives an empty list and no fault, so raw, assets and scenes are each
    // optional in a tree.
    if (!fs::is_directory(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) out.emplace_back(it->path(), it->path().lexically_relative(root).generic_string());
    // Directory iteration has no set order; sorting keeps the order of faults the same from run to
    // run.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return out;
}

// Where a JSON text breaks: "LINE:COLUMN: not valid JSON (reason)"; empty
// when it parses. Read by the event parser, so nothing is built however deep
// the text nests.
std::string JsonFault(const std::vector<std::uint8_t>& bytes) {
    struct Null : nlohmann::json_sax<nlohmann::json> {
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t&) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
            fault = e.what();
            return false;
        }
        std::string fault;
    } sax;
    nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &sax);
    if (sax.fault.empty()) return {};
    // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error while ..."
    const std::size_t at = sax.fault.find("at line ");
    const std::size_t comma = sax.fault.find(", column ", at);
    const std::size_t colon = sax.fault.find(": ", comma);
    if (at == std::string::npos || comma == std::string::npos || colon == std::string::npos)
        return "not valid JSON (" + sax.fault + ")";
    return sax.fault.substr(at + 8, comma - at - 8) + ":" + sax.fault.substr(comma + 9, colon - comma - 9) +
           ": not valid JSON (" + sax.fault.substr(colon + 2) + ")";
}

// "FILE:LINE:COLUMN: not valid JSON (...)", or "FILE: " + `fallback` when the
// text parses (the fault is elsewhere, e.g. its depth).
std::string JsonError(const fs::path& file, const std::vector<std::uint8_t>& bytes, const std::string& fallback) {
    const std::string fault = JsonFault(bytes);
    return file.string() + (fault.empty() ? ": " + fallback : ":" + fault);
}

// Lower-cases before testing the suffix, so "UI/Lobby" and "ui/lobby.Unity3D" both become
// "ui/lobby.unity3d". Declared names and dependency names both pass through here, which lets
// Collect compare them as plain strings.
std::string BundleName(std::string name) {
    name = AssetNames::ToLower(name);
    if (!name.ends_with(kSuffix)) name += kSuffix;
    return name;
}

}  // namespace

// registry_ is a reference, so the registry has to outlive the Packer; the paths are owned.
Packer::Packer(std::vector<fs::path> sources, fs::path output, const engine::ComponentRegistry& registry)
    : sources_(std::move(sources)), output_(std::move(output)), registry_(registry) {}

Packer::Result Packer::Build() {
    Result r;
    for (auto& tree : sources_) {
        std::error_code ec;
        // A tree that is not there has to stop the build early: FilesUnder would read it as empty,
        // and its files would turn up later as a string of misleading faults.
        if (!fs::is_directory(tree, ec)) r.errors.push_back(tree.string() + ": content tree not found");
    }
    if (!r.errors.empty()) {
        r.ok = false;
        return r;
    }
    // Every stage runs even when an earlier one found faults, so one run lists them all.
    Collect(r);
    // CheckAsset may append to b.dependencies, and b is a reference into bundles_. Nothing called
    // from this loop may add or remove bundles, or b would dangle.
    for (auto& b : bundles_)
        for (auto& a : b.assets) CheckAsset(a, b, r);
    CheckScripts(r);
    if (r.errors.empty() && !checkOnly_) Write(r);
    r.ok = r.errors.empty();
    return r;
}

void Packer::Collect(Result& r) {
    for (auto& tree : sources_) {
        // Assignment lets a later tree replace an earlier entry. "UI/A.png" in SRC replaces
        // "ui/a.png" of a base tree, and the entry keeps the spelling of the winning file.
        for (auto& [file, rel] : FilesUnder(tree / "raw")) raw_[AssetNames::ToLower(rel)] = {file, rel};
        for (auto& [file, rel] : FilesUnder(tree / "assets")) assets_[AssetNames::ToLower(rel)] = {file, rel};
        for (auto& [file, rel] : FilesUnder(tree / "scenes")) scenes_[AssetNames::ToLower(rel)] = {file, rel};
        std::error_code ec;
        if (fs::is_regular_file(tree / "settings.json", ec)) settings_ = tree / "settings.json";
    }
    // Two different files of one tree that differ only in letter case would overwrite each other.
    for (auto& tree : sources_) {
        // Made anew for each tree, because the same path in two trees is layering and no fault.
        // With "A.lua" and "a.lua" in one tree, the second is reported against the first.
        std::map<std::string, std::string> seen;
        for (auto& [file, rel] : FilesUnder(tree / "raw"))
            if (auto [it, fresh] = seen.emplace(AssetNames::ToLower(rel), rel); !fresh)
                r.errors.push_back((tree / "raw" / rel).string() + ": same lower-case path as " + it->second);
    }
    // Has to wait until all trees are layered: a base tree's pack.json then also groups the files
    // that SRC replaced or added.
    for (auto& tree : sources_) ReadPackFile(tree, r);
    for (auto& [key, scene] : scenes_) {
        if (TypeOf(key) != AssetType::Scene) {
            r.errors.push_back(scene.file.string() + ": scene files end with .unity");
            continue;
        }
        // For "lobby.scene" the stem is "lobby", the bundle
        // "scenes/assetbundle/lobby.unity.unity3d" and the asset path "scenes/lobby.unity". The
        // new path ends in .unity, so TypeOf finds a Scene again in CheckAsset and Write.
        std::string stem = key.substr(0, key.find_last_of('.'));
        BundlePlan plan{"scenes/assetbundle/" + stem + ".unity" + std::string(kSuffix), {scene}, {}, scene.file.string()};
        plan.assets[0].relative = "scenes/" + stem + ".unity";
        AddBundle(std::move(plan), r);
    }
    // Every dependency must be a bundle of this package.
    std::set<std::string> names;
    // Checked once pack files and scenes are all in, so a bundle may depend on one declared
    // further down or on a scene bundle. Dependencies that ReferencedAsset adds later take their
    // names from bundles_ and need no such check.
    for (auto& b : bundles_) names.insert(b.name);
    for (auto& b : bundles_)
        for (auto& d : b.dependencies)
            if (!names.contains(d)) r.errors.push_back(b.declaredIn + ": bundle " + b.name + " depends on unknown bundle " + d);
}

void Packer::ReadPackFile(const fs::path& tree, Result& r) {
    fs::path file = tree / "pack.json";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    const auto bytes = ReadBytes(file);
    // The false argument turns exceptions off, so broken text comes back as a discarded value;
    // JsonError then reads the bytes again to find the place.
    auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const std::string where = file.string();
    if (json.is_discarded()) {
        r.errors.push_back(JsonError(file, bytes, "not valid JSON"));
        return;
    }
    if (!json.is_object() || !json.contains("bundles") || !json["bundles"].is_array()) {
        r.errors.push_back(where + ": $.bundles: expected an array");
        return;
    }
    for (std::size_t i = 0; i < json["bundles"].size(); ++i) {
        const auto& b = json["bundles"][i];
        std::string at = where + ": $.bundles[" + std::to_string(i) + "]";
        if (!b.is_object()) {
            r.errors.push_back(at + ": expected an object");
            continue;
        }
        std::vector<std::string> deps;
        if (b.contains("dependencies")) {
            if (!b["dependencies"].is_array()) r.errors.push_back(at + ".dependencies: expected an array of bundle names");
            else
                for (auto& d : b["dependencies"])
                    if (d.is_string()) deps.push_back(BundleName(d.get<std::string>()));
                    else r.errors.push_back(at + ".dependencies: expected bundle names");
        }
        // Call this only for a key that b holds, since a const json object may not be indexed by a
        // missing key. "UI/Icons/" becomes "ui/icons/"; the closing slash keeps "ui/iconset/a.png"
        // out. A lone "/" leaves an empty prefix, which takes in all of assets/, while nullopt
        // means a fault already reported.
        auto prefixOf = [&](const char* key) -> std::optional<std::string> {
            if (!b[key].is_string()) {
                r.errors.push_back(at + "." + key + ": expected a folder under assets/");
                return std::nullopt;
            }
            std::string p = AssetNames::ToLower(b[key].get<std::string>());
            while (p.ends_with("/")) p.pop_back();
            return p.empty() ? p : p + "/";
        };
        auto under = [&](const std::string& prefix) {
            std::vector<SourceFile> out;
            for (auto& [key, f] : assets_)
                if (key.starts_with(prefix)) out.push_back(f);
            return out;
        };
        // Comes before the name check because these bundles get their names from their files:
        // "ui/a.prefab" gives "ui/a.prefab.unity3d". A name, folder or assets member in the same
        // entry is ignored.
        if (b.contains("eachFile")) {
            // One bundle per file, named after the file's path.
            auto prefix = prefixOf("eachFile");
            if (!prefix) continue;
            auto files = under(*prefix);
            if (files.empty()) r.errors.push_back(at + ".eachFile: no files under assets/" + *prefix);
            for (auto& f : files) AddBundle({BundleName(f.relative), {f}, deps, where}, r);
            continue;
        }
        if (!b.contains("name") || !b["name"].is_string()) {
            r.errors.push_back(at + ".name: expected a bundle name");
            continue;
        }
        BundlePlan plan{BundleName(b["name"].get<std::string>()), {}, deps, where};
        if (b.contains("folder")) {
            auto prefix = prefixOf("folder");
            if (!prefix) continue;
            plan.assets = under(*prefix);
            if (plan.assets.empty()) r.errors.push_back(at + ".folder: no files under assets/" + *prefix);
        } else if (b.contains("assets") && b["assets"].is_array()) {
            for (auto& a : b["assets"]) {
                auto it = a.is_string() ? assets_.find(AssetNames::ToLower(a.get<std::string>())) : assets_.end();
                if (it == assets_.end()) r.errors.push_back(at + ".assets: no file assets/" + (a.is_string() ? a.get<std::string>() : a.dump()));
                else plan.assets.push_back(it->second);
            }
        } else {
            r.errors.push_back(at + ": expected \"folder\", \"assets\" or \"eachFile\"");
            continue;
        }
        // A bundle with a faulty asset list is still added, so bundles depending on it do not also
        // draw an unknown bundle fault. The recorded error keeps the package from being written.
        AddBundle(std::move(plan), r);
    }
}

void Packer::AddBundle(BundlePlan plan, Result&) {
    // A later tree's bundle of the same name replaces an earlier one.
    std::erase_if(bundles_, [&](const BundlePlan& b) { return b.name == plan.name; });
    // The replacement goes to the end of the list, and Write packs in list order. Two entries of
    // one pack.json with the same name follow the same rule: the last one stands.
    bundles_.push_back(std::move(plan));
}

// Finds an asset by its path below assets/, checks its type, makes sure owner can reach it and
// returns it decoded. Each refusal is a std::invalid_argument without a JSON path; CheckTypedAsset
// and CheckSpriteSheet catch it and put the path in front.
std::shared_ptr<engine::Asset> Packer::ReferencedAsset(std::string_view path, AssetType type, BundlePlan& owner) {
    const std::string key = AssetNames::ToLower(path);
    auto file = assets_.find(key);
    if (file == assets_.end()) throw std::invalid_argument("no file assets/" + std::string(path));
    if (!engine::AssetTypeMatches(type, TypeOf(key)))
        throw std::invalid_argument("assets/" + std::string(path) + " is a " + std::string(engine::AssetTypeName(TypeOf(key))) +
                                    ", not a " + std::string(engine::AssetTypeName(type)));
    auto holds = [&](const BundlePlan& b) {
        return std::any_of(b.assets.begin(), b.assets.end(),
                           [&](const SourceFile& f) { return AssetNames::ToLower(f.relative) == key; });
    };
    if (!holds(owner)) {
        // When several bundles hold the file the first one is taken, so the order of bundles_
        // decides the dependency. A file in owner's own bundle needs none.
        auto holder = std::find_if(bundles_.begin(), bundles_.end(), holds);
        if (holder == bundles_.end())
            throw std::invalid_argument("assets/" + std::string(path) + " is in no bundle of pack.json");
        if (std::find(owner.dependencies.begin(), owner.dependencies.end(), holder->name) == owner.dependencies.end())
            owner.dependencies.push_back(holder->name);
    }
    // Decoded for real, so a damaged image is caught here rather than on a device.
    try {
        return engine::AssetDecoder::Decode(TypeOf(key), key, ReadBytes(file->second.file));
    } catch (const std::exception& e) {
        throw std::invalid_argument("assets/" + std::string(path) + ": " + e.what());
    }
}

void Packer::CheckTypedAsset(const SourceFile& asset, BundlePlan& owner, Result& r) {
    using TileMapEditor::MapTypes;
    const std::string where = asset.file.string();
    const std::string key = AssetNames::ToLower(asset.relative);
    const auto bytes = ReadBytes(asset.file);
    auto json = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) {
        r.errors.push_back(JsonError(asset.file, bytes, "not valid JSON"));
        return;
    }
    std::vector<std::string> faults;
    try {
        auto record = engine::TypedAsset::FromJson(key, json);
        const TileMapEditor::TypeDescription* type = MapTypes::Find(record->RecordType());
        if (!type || type->kind != TileMapEditor::TypeKind::Asset)
            throw std::invalid_argument("$.type: \"" + record->RecordType() + "\" is not a typed asset type");
        auto object = MapTypes::CreateAsset(type->name, key);
        // Every reference must name a typed asset of the wanted type in some
        // bundle; it stands in as an empty asset of that id, so the record is
        // written back with normalised ids.
        TileMapEditor::ResolveReference resolve = [&](const std::string& id, std::string_view wanted,
                                                      const std::string& path) -> std::shared_ptr<engine::Asset> {
            // Catching here turns a bad reference into a fault with its own path and a null result
            // for Read, instead of an exception passing through Read.
            try {
                auto target = std::dynamic_pointer_cast<engine::TypedAsset>(ReferencedAsset(id, AssetType::Typed, owner));
                // ReferencedAsset only settles that the file is a typed asset; the record type
                // inside it is compared here.
                if (!target || target->RecordType() != wanted)
                    throw std::invalid_argument("assets/" + id + " is a " + (target ? target->RecordType() : "?") +
                                                ", not a " + std::string(wanted));
            } catch (const std::invalid_argument& e) {
                faults.push_back(path + ": " + e.what());
                return nullptr;
            }
            return MapTypes::CreateAsset(wanted, AssetNames::ToLower(id));
        };
        type->Read(object.get(), record->Fields(), resolve, "$.fields");
        auto idOf = [](const engine::Asset& a) { return a.Name(); };
        // Stored even when a reference failed, but that fault reaches r.errors, so Write does not
        // run. Otherwise Write finds this text under the same lower-case key and packs it in place
        // of the file's bytes.
        canonical_[key] = engine::TypedAsset(key, type->name, type->Write(object.get(), idOf)).ToJson().dump(1);
    } catch (const std::invalid_argument& e) {
        faults.push_back(e.what());
    }
    for (auto& f : faults) r.errors.push_back(where + ": " + f);
}

// A sheet names sprites inside the image beside it; each must lie inside it.
// The image's bundle becomes a dependency, so the player finds it.
void Packer::CheckSpriteSheet(const SourceFile& sheet, BundlePlan& owner, Result& r) {
    const std::string where = sheet.file.string();
    const auto bytes = ReadBytes(sheet.file);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    try {
        const std::string image = engine::SpriteSheet::TextureFileOf(text);
        // The image is looked up beside the sheet: for "ui/icons.sheet.json" slash is 2 and folder
        // is "ui/". A sheet at the top of assets/ has no slash and gets an empty folder.
        const auto slash = sheet.relative.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : sheet.relative.substr(0, slash + 1);
        std::shared_ptr<engine::Texture> texture;
        try {
            texture = std::dynamic_pointer_cast<engine::Texture>(ReferencedAsset(folder + image, AssetType::Texture, owner));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(std::string("$.texture: ") + e.what());
        }
        // Parse is called for what it throws; its result is dropped.
        if (texture && texture->Pixels()) engine::SpriteSheet::Parse(text, texture->Pixels());
    } catch (const std::invalid_argument& e) {
        r.errors.push_back(where + ": " + e.what());
    }
}

void Packer::CheckAsset(const SourceFile& asset, BundlePlan& owner, Result& r) {
    AssetType type = TypeOf(asset.relative);
    if (type == AssetType::Typed) return CheckTypedAsset(asset, owner, r);
    // Has to come before the return for other text files below, because TypeOf calls a sheet Text.
    if (AssetNames::ToLower(asset.relative).ends_with(".sheet.json")) return CheckSpriteSheet(asset, owner, r);
    if (type == AssetType::Texture || type == AssetType::Font) {
        // Every row and checksum, so a truncated upload is caught here rather than on a device.
        try {
            engine::AssetDecoder::Decode(type, AssetNames::ToLower(asset.relative), ReadBytes(asset.file));
        } catch (const std::exception& e) {
            r.errors.push_back(asset.file.string() + ": " + e.what());
        }
        return;
    }
    // Sounds and plain text leave here and are packed byte for byte; what remains is templates,
    // scenes and data.
    if (type != AssetType::ObjectTemplate && type != AssetType::Scene && type != AssetType::Data) return;
    const std::string where = asset.file.string();
    const auto bytes = ReadBytes(asset.file);
    if (type == AssetType::Data) {
        if (nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false).is_discarded())
            r.errors.push_back(JsonError(asset.file, bytes, "not valid JSON"));
        return;
    }
    nlohmann::json json;
    try {
        // Depth-bounded: the checks below recurse over the document.
        json = engine::SceneObjectBuilder::ParseDocument(bytes);
    } catch (const std::invalid_argument& e) {
        r.errors.push_back(JsonError(asset.file, bytes, e.what()));
        return;
    }
    std::vector<std::string> faults;
    // Handed to Validate to look up the assets a document names. A successful lookup may add a
    // dependency to owner, so this is more than a test.
    auto references = [this, &owner](std::string_view path, AssetType kind) { return ReferencedAsset(path, kind, owner); };
    if (type == AssetType::ObjectTemplate) {
        faults = engine::SceneObjectBuilder::Validate(json, registry_, "", references);
    } else if (type == AssetType::Scene) {
        try {
            engine::SceneAsset scene("check", json);
            for (std::size_t i = 0; i < scene.Objects().size(); ++i) {
                auto more = engine::SceneObjectBuilder::Validate(scene.Objects()[i], registry_,
                                                                 "$.objects[" + std::to_string(i) + "]", references);
                faults.insert(faults.end(), more.begin(), more.end());
            }
        } catch (const std::invalid_argument& e) {
            faults.push_back(e.what());
        }
    }
    // Skipped for a document with faults, so the module walk only sees nodes that Validate
    // accepted.
    if (faults.empty()) {
        // Script components whose module is not in the package would fail
        // only when the object is made, on a device.
        if (type == AssetType::ObjectTemplate) CheckScriptModules(json, "", faults);
        else if (json.contains("objects") && json["objects"].is_array())
            for (std::size_t i = 0; i < json["objects"].size(); ++i)
                CheckScriptModules(json["objects"][i], "$.objects[" + std::to_string(i) + "]", faults);
    }
    for (auto& f : faults) r.errors.push_back(where + ": " + f);
}

// The ending goes before dots turn into slashes: "UI.Lobby.lua" becomes "ui.lobby", then
// "ui/lobby", then gets the folder and ".lua" again. In the other order it would end in
// "/lua.lua".
std::string Packer::ScriptKey(std::string module) {
    std::string folder = AssetNames::ToLower(LuaManager::ScriptFolder());
    module = AssetNames::ToLower(module);
    if (module.ends_with(".lua")) module.resize(module.size() - 4);
    std::replace(module.begin(), module.end(), '.', '/');
    return folder + "/" + module + ".lua";
}

void Packer::CheckScriptModules(const nlohmann::json& node, const std::string& path, std::vector<std::string>& faults) const {
    // Checks the node and then its children, extending path on the way down, as in
    // ".children[1].components[0]". The depth limit of ParseDocument bounds the recursion.
    if (!node.is_object()) return;
    if (auto components = node.find("components"); components != node.end() && components->is_array()) {
        for (std::size_t i = 0; i < components->size(); ++i) {
            const auto& c = (*components)[i];
            if (!c.is_object() || c.value("type", std::string()) != "LuaBehaviour") continue;
            auto fields = c.find("fields");
            if (fields == c.end() || !fields->is_object()) continue;
            auto module = fields->find("LuaFilePath");
            // A component without a module, or with an empty one, is let through; only a script
            // that is named has to exist.
            if (module == fields->end() || !module->is_string() || module->get<std::string>().empty()) continue;
            if (!raw_.contains(ScriptKey(module->get<std::string>())))
                faults.push_back(path + ".components[" + std::to_string(i) + "].fields.LuaFilePath: no script \"" +
                                 module->get<std::string>() + "\" (raw/" + LuaManager::ScriptFolder() + "/" +
                                 ScriptKey(module->get<std::string>()).substr(LuaManager::ScriptFolder().size() + 1) +
                                 " is in no content tree)");
        }
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array())
        for (std::size_t i = 0; i < children->size(); ++i)
            CheckScriptModules((*children)[i], path + ".children[" + std::to_string(i) + "]", faults);
}

void Packer::CheckScripts(Result& r) {
    // Compiled, never run: a syntax error is found here instead of at start-up.
    std::unique_ptr<lua_State, decltype(&lua_close)> L(luaL_newstate(), lua_close);
    // raw_ holds the layered result, so a script replaced by a later tree is not compiled. Its
    // keys are lower-case, so "A.LUA" is included.
    for (const auto& [key, f] : raw_) {
        if (!key.ends_with(".lua")) continue;
        const auto bytes = ReadBytes(f.file);
        // "=?" keeps the message's place short and whole; the real path goes in after.
        if (luaL_loadbuffer(L.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size(), "=?") != 0) {
            std::string message = lua_isstring(L.get(), -1) ? lua_tostring(L.get(), -1) : "cannot be compiled";
            // Lua shows the chunk name "=?" as "?", so "?:12: unexpected symbol" loses its first
            // character and follows the path as "Main.lua:12: unexpected symbol".
            if (message.starts_with("?:")) message = message.substr(1);
            else message = ": " + message;
            r.errors.push_back(f.file.string() + message);
        }
        // Drops the compiled chunk or the error message, so the stack does not grow with the
        // number of scripts.
        lua_settop(L.get(), 0);
    }
    const std::string entry = ScriptKey("Main");
    if (!raw_.contains(entry)) {
        const std::string fault = "no raw/" + LuaManager::ScriptFolder() +
                                  "/Main.lua in any content tree: the player would have no entry script";
        // A base or library tree is built on its own too; only a check asks for a runnable package.
        if (checkOnly_) r.errors.push_back(fault);
        else r.warnings.push_back(fault);
    }
}

void Packer::Write(Result& r) {
    // Built beside the old data folder and swapped in at the end, so a failed
    // write never leaves a half-made package behind.
    fs::path staging = output_ / "data.partial";
    fs::path data = output_ / "data";
    // The old data folder is replaced whole and settings.json overwritten:
    // only in an empty folder or a package of ours (it holds the manifest
    // bundle), so a wrong OUT never costs someone's files.
    std::error_code ec;
    const fs::path manifest = data / engine::AssetBundleManifest::kBundleName;
    // Stays true for a folder that does not exist yet, since the iterator then ends at once with
    // ec set, and for one holding just an empty data folder.
    bool empty = true;
    for (auto it = fs::directory_iterator(output_, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!(it->path() == data && fs::is_directory(data) && fs::is_empty(data))) empty = false;
    // An OUT with only notes.txt in it is refused, while one whose data folder holds the manifest
    // file is replaced without --force.
    if (!force_ && !empty && !fs::is_regular_file(manifest, ec)) {
        r.errors.push_back(output_.string() + ": not empty and not a package folder made by cellars-pack (no " +
                           manifest.string() + "); refusing to write into it (--force writes anyway)");
        return;
    }
    fs::create_directories(output_);
    // Leftovers of an interrupted run would otherwise be renamed into the new package along with
    // the fresh files.
    fs::remove_all(staging);
    try {
        for (auto& [key, f] : raw_) {
            fs::path to = staging / key;
            fs::create_directories(to.parent_path());
            fs::copy_file(f.file, to, fs::copy_options::overwrite_existing);
            ++r.rawFiles;
        }
        // Gathers hash and dependencies per bundle. The manifest is made from it after the loop,
        // so the manifest bundle is not listed in itself.
        std::map<std::string, engine::AssetBundleManifest::Entry, std::less<>> table;
        std::size_t n = 0;
        for (auto& b : bundles_) {
            if (progress_) progress_("[" + std::to_string(++n) + "/" + std::to_string(bundles_.size()) + "] " + b.name);
            engine::BundleWriter w;
            for (auto& a : b.assets) {
                const std::string key = AssetNames::ToLower(a.relative);
                // Typed assets go in as the normalised record from CheckTypedAsset, other assets
                // as read from disk.
                if (auto typed = canonical_.find(key); typed != canonical_.end())
                    w.AddAsset(key, AssetType::Typed, typed->second);
                else
                    w.AddAsset(key, TypeOf(a.relative), ReadBytes(a.file));
            }
            // Includes what the asset checks appended, and has to come before Serialize.
            for (auto& d : b.dependencies) w.AddDependency(d);
            auto bytes = w.Serialize();
            fs::path to = staging / b.name;
            fs::create_directories(to.parent_path());
            std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
            table[b.name] = {AssetNames::ToLower(MD5Helper::ComputeMD5(bytes)), b.dependencies};
            ++r.bundles;
        }
        engine::BundleWriter manifest;
        manifest.AddAsset(std::string(engine::AssetBundleManifest::kAssetName), AssetType::Manifest,
                          engine::AssetBundleManifest(table).ToJson().dump(1));
        manifest.WriteTo(staging / engine::AssetBundleManifest::kBundleName);
        ++r.bundles;
        if (!settings_.empty()) fs::copy_file(settings_, output_ / "settings.json", fs::copy_options::overwrite_existing);
        // The old folder has to go first, because rename does not replace a folder that has
        // content. Staging lies in output_ too, so the rename is a move within one folder.
        fs::remove_all(data);
        fs::rename(staging, data);
    } catch (const std::exception& e) {
        r.errors.push_back(output_.string() + ": " + e.what());
        // The error_code form keeps a failed clean-up from throwing out of this handler; the first
        // fault is already recorded.
        std::error_code ec;
        fs::remove_all(staging, ec);
    }
}
