#pragma once
// Builds a package data folder from content source trees (layout in
// docs/content.md):
//   SRC/raw/**        copied to OUT/data/<lower-case path>
//   SRC/assets/**     bundle sources, grouped by SRC/pack.json
//   SRC/scenes/*.unity  one scene bundle each: data/scenes/assetbundle/<name>.unity.unity3d
//   SRC/settings.json copied to OUT/settings.json
// plus the manifest bundle OUT/data/data. Templates and scenes are checked
// against the component registry first; any fault stops the build before
// anything is written, and every fault is reported as "file: json path: what".
// An asset a template names (a texture by its path below assets/) must be in
// some bundle; that bundle becomes a dependency of the template's bundle.
// Typed assets (".tasset") are checked against their type's description and
// written with every field, in declared order; the assets they refer to by id
// must be packed too, and their bundles become dependencies the same way.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetType.h"
#include "engine/core/ComponentRegistry.h"

class Packer {
public:
    struct Result {
        bool ok = false;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;  // the package is written all the same
        std::size_t rawFiles = 0;
        std::size_t bundles = 0;  // the manifest bundle included
    };
    using Progress = std::function<void(const std::string& line)>;

    // `registry` holds the component types templates and scenes may name.
    Packer(std::vector<std::filesystem::path> sources, std::filesystem::path output,
           const engine::ComponentRegistry& registry);
    void SetProgress(Progress progress) { progress_ = std::move(progress); }
    void SetCheckOnly(bool checkOnly) { checkOnly_ = checkOnly; }
    // Replace OUT/data even when it is not a package this packer made.
    void SetForce(bool force) { force_ = force; }

    Result Build();

private:
    struct SourceFile {
        std::filesystem::path file;  // on disk
        std::string relative;        // '/'-separated, as written in the tree
    };
    struct BundlePlan {
        std::string name;  // lower-case, ends with ".unity3d"
        std::vector<SourceFile> assets;
        std::vector<std::string> dependencies;
        std::string declaredIn;
    };

    void Collect(Result& r);
    void ReadPackFile(const std::filesystem::path& tree, Result& r);
    void AddBundle(BundlePlan plan, Result& r);
    // Checks a template or scene of `owner`; the assets it names must be packed,
    // and a bundle holding one becomes a dependency of `owner`.
    void CheckAsset(const SourceFile& asset, BundlePlan& owner, Result& r);
    // A typed asset: its type and fields are checked, and every asset it
    // refers to by id must be a packed typed asset of the wanted type.
    void CheckTypedAsset(const SourceFile& asset, BundlePlan& owner, Result& r);
    void CheckSpriteSheet(const SourceFile& sheet, BundlePlan& owner, Result& r);
    std::shared_ptr<engine::Asset> ReferencedAsset(std::string_view path, engine::AssetType type, BundlePlan& owner);
    // Every raw .lua file compiles; the entry script is there.
    void CheckScripts(Result& r);
    // LuaBehaviour components of a template node (and its children) name modules that are packed.
    void CheckScriptModules(const nlohmann::json& node, const std::string& path, std::vector<std::string>& faults) const;
    // The raw_ key of a module name as scripts require it ("UI.Lobby" -> "lua64/ui/lobby.lua").
    static std::string ScriptKey(std::string module);
    void Write(Result& r);

    std::vector<std::filesystem::path> sources_;
    std::filesystem::path output_;
    const engine::ComponentRegistry& registry_;
    Progress progress_;
    bool checkOnly_ = false;
    bool force_ = false;

    std::map<std::string, SourceFile> raw_;     // key: lower-case output path under data/
    std::map<std::string, SourceFile> assets_;  // key: lower-case path under assets/
    std::map<std::string, SourceFile> scenes_;  // key: lower-case scene file name
    std::vector<BundlePlan> bundles_;
    std::map<std::string, std::string> canonical_;  // typed assets as written: key -> record JSON
    std::filesystem::path settings_;
};
