/*
 * Makes the resource loading classes callable from Lua. AddResourceBinders registers one binder,
 * and when it runs it fills the given Lua state in a fixed order: enums, LoadManager, the task
 * classes, the two managers and the constants. The lambdas are thin adapters that turn script
 * arguments into C++ ones, mostly by giving an omitted argument a definite value, and then call
 * the real class. No state is kept here; whatever scripts change through a setter lives in the
 * static members of the bound classes.
 */
#include "shell/resources/ResourceBindings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bind/BinderRegistry.h"
#include "bind/ByteBuffer.h"
#include "bind/Class.h"
#include "bind/Enum.h"
#include "shell/resources/AssetTask.h"
#include "shell/resources/BundleManager.h"
#include "shell/resources/LoadManager.h"
#include "shell/resources/LoadTaskR.h"
#include "shell/resources/ResourceManager.h"
#include "shell/script/AppConst.h"
#include "shell/script/LuaConst.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using engine::AssetType;

// Scripts can use only the enumerators named here, so a new one in C++ needs its own Value line
// before a script can pass it by name.
void BindEnums(lua_State* L) {
    // Auto is also what the shorter LoadAsset and LoadAssetAsync forms use, through the default
    // argument of the C++ methods.
    bindings::Enum<LoadSource>(L, "LoadSource")
        .Value("Auto", LoadSource::Auto)
        .Value("Package", LoadSource::Package)
        .Value("Data", LoadSource::Data);
    // These values matter to the longer LoadText forms, where the encoding is optional and is
    // handed on as absent when the script gives none.
    bindings::Enum<TextEncoding>(L, "TextEncoding")
        .Value("UTF8", TextEncoding::UTF8)
        .Value("ASCII", TextEncoding::ASCII)
        .Value("Latin1", TextEncoding::Latin1);
    // Any is the type that LoadAsset and LoadAssetAsync fall back on when a script gives only a
    // path, or a path and a name.
    bindings::Enum<AssetType>(L, "AssetType")
        .Value("Any", AssetType::Any)
        .Value("ObjectTemplate", AssetType::ObjectTemplate)
        .Value("Texture", AssetType::Texture)
        .Value("Text", AssetType::Text)
        .Value("Data", AssetType::Data)
        .Value("AudioClip", AssetType::AudioClip)
        .Value("Scene", AssetType::Scene)
        .Value("Manifest", AssetType::Manifest)
        .Value("Typed", AssetType::Typed)
        .Value("Font", AssetType::Font);
}

// Two switches are writable and the rest is read through getters alone. Members passed as function
// addresses are computed by the call, so their result can follow the running environment instead
// of being fixed at registration.
void BindLoadManager(lua_State* L) {
    // Changing loadFromEditor also changes what ResourceManager::GetRealPath returns: "UI/Shop"
    // maps to "ui/shop.unity3d" while it is false and to "ui/shop" while it is true. A script that
    // flips it between a load and the matching ClearAssetBundles would name a different bundle, so
    // it should be settled before loading starts.
    bindings::Class<LoadManager>(L, "LoadManager")
        .StaticProperty("loadFromEditor", [] { return LoadManager::loadFromEditor; },
                        [](bool v) { LoadManager::loadFromEditor = v; })
        .StaticProperty("useDownloadData", [] { return LoadManager::useDownloadData; },
                        [](bool v) { LoadManager::useDownloadData = v; })
        .StaticProperty("rootPath", [] { return LoadManager::rootPath; })
        .StaticProperty("DATA", [] { return std::string(LoadManager::DATA); })
        .StaticProperty("platformName", &LoadManager::platformName)
        .StaticProperty("dataPath", &LoadManager::dataPath)
        .StaticProperty("dataUrl", &LoadManager::dataUrl)
        .StaticProperty("packagePath", &LoadManager::packagePath)
        .StaticProperty("packageUrl", &LoadManager::packageUrl)
        .StaticProperty("configPath", &LoadManager::configPath)
        .StaticProperty("outputPath", &LoadManager::outputPath)
        .Static("StandardizePath", [](const std::string& p) { return LoadManager::StandardizePath(p); })
        .Static("PathEquals",
                [](std::optional<std::string> a, std::optional<std::string> b) {
                    // An absent argument has to stay distinct from an empty path, so it is passed
                    // as nullopt and not as "". The views point into a and b, which are parameters
                    // held by value and therefore outlive the call.
                    return LoadManager::PathEquals(a ? std::optional<std::string_view>(*a) : std::nullopt,
                                                   b ? std::optional<std::string_view>(*b) : std::nullopt);
                })
        .Static("GetFullPath", [](const std::string& p, LoadSource s) { return LoadManager::GetFullPath(p, s); })
        .Static("FileExists", [](const std::string& p, LoadSource s) { return LoadManager::FileExists(p, s); })
        .Static("GetFileSize", [](const std::string& p, LoadSource s) { return LoadManager::GetFileSize(p, s); })
        .Static("LoadData", [](const std::string& p, LoadSource s) { return LoadManager::LoadData(p, s); })
        .Static("LoadLuaByteBuffer",
                [](const std::string& p, LoadSource s) { return LoadManager::LoadLuaByteBuffer(p, s); })
        .Static("LoadText", [](const std::string& p) { return LoadManager::LoadText(p); })
        .Static("LoadText", [](const std::string& p, LoadSource s, std::optional<TextEncoding> e) {
            // The encoding is passed on as an optional, leaving the choice for an absent one to
            // LoadManager. The form above takes the path alone because a lambda does not carry
            // over the C++ defaults.
            return LoadManager::LoadText(p, s, e);
        })
        .Static("RemoveBOM", [](Bytes data) { return LoadManager::RemoveBOM(std::move(data)); });
}

// The properties here have getters and no setters, so scripts watch a load without steering it.
// Only the handle class adds methods, and of these only Unload changes the handle.
void BindTasks(lua_State* L) {
    // A lambda with a deduced return type returns by value, so path and source reach the script as
    // copies, and changing such a copy does not alter the task.
    bindings::Class<LoadTask>(L, "LoadTask")
        .Property("path", [](LoadTask& t) { return t.path; })
        .Property("source", [](LoadTask& t) { return t.source; })
        .Property("progress", [](LoadTask& t) { return t.progress(); })
        .Property("error", [](LoadTask& t) { return t.error(); })
        .Property("isDone", [](LoadTask& t) { return t.isDone(); })
        .Property("resource", [](LoadTask& t) { return t.resource; });
    // LoadTask is registered above, ahead of the two classes that name it as their base. Keep that
    // order when adding another task class. referenceCount is a snapshot taken at the read, so a
    // script should read it again after a load or unload.
    bindings::Class<BundleTask>(L, "BundleTask")
        .Base<LoadTask>()
        .Property("referenceCount", [](BundleTask& t) { return t.referenceCount; })
        .Property("bundle", [](BundleTask& t) { return t.bundle(); });
    // The name is the asset's own name inside the load, separate from the path inherited from
    // LoadTask.
    bindings::Class<AssetTask>(L, "AssetTask")
        .Base<LoadTask>()
        .Property("name", [](AssetTask& t) { return t.name; });
    // The "task" property hands out a copy of the shared pointer, so a script that keeps it keeps
    // the task alive even after Unload on the handle. After Unload the same property is null,
    // while path, progress and the others still answer with neutral values. Reading "current"
    // builds a new handle and uses up an id, so a script should store the result instead of
    // comparing ids from repeated reads.
    bindings::Class<LoadTaskR>(L, "LoadTaskR")
        .Base<engine::Pollable>()
        .Property("taskID", [](LoadTaskR& h) { return h.taskID; })
        .Property("task", [](LoadTaskR& h) { return h.task; })
        .Property("path", [](LoadTaskR& h) { return h.path(); })
        .Property("source", [](LoadTaskR& h) { return h.source(); })
        .Property("progress", [](LoadTaskR& h) { return h.progress(); })
        .Property("error", [](LoadTaskR& h) { return h.error(); })
        .Property("isDone", [](LoadTaskR& h) { return h.isDone(); })
        .Property("resource", [](LoadTaskR& h) { return h.resource(); })
        .Method("Unload", [](LoadTaskR& h) { h.Unload(); })
        .Method("MoveNext", [](LoadTaskR& h) { return h.MoveNext(); })
        .Method("Reset", [](LoadTaskR& h) { h.Reset(); })
        .StaticProperty("current", [] { return LoadTaskR::current(); })
        .Static("SetCurrent", [](std::shared_ptr<LoadTask> t) { LoadTaskR::SetCurrent(std::move(t)); });
}

// Direct access to the bundle cache, below ResourceManager. Paths are passed on just as the script
// gives them, without the GetRealPath step that ResourceManager's LoadAsset, LoadAssetAsync and
// ClearAssetBundles apply first.
void BindBundleManager(lua_State* L) {
    // Calling Init here skips what ResourceManager::Initialize does around it: dropping the cached
    // bundles beforehand and leaving the manifest alone in development mode. Update is already run
    // by ResourceManager on each of its frames, so a script call is an extra step. The unload
    // calls here do not run the script collection that ResourceManager's Clear and
    // ClearAssetBundles add.
    bindings::Class<BundleManager>(L, "BundleManager")
        .Static("Init", [](const std::string& name) { BundleManager::Init(name); })
        .Static("Update", [] { BundleManager::Update(); })
        .Static("FindCache", [](const std::string& p, LoadSource s) { return BundleManager::FindCache(p, s); })
        .Static("FindLoadTask", [](const std::string& p, LoadSource s) { return BundleManager::FindLoadTask(p, s); })
        .Static("LoadTask", [](const std::string& p, LoadSource s) { return BundleManager::LoadTask(p, s); })
        .Static("LoadAsync", [](const std::string& p, LoadSource s) { return BundleManager::LoadAsync(p, s); })
        .Static("UnloadAssetBundles",
                [](const std::string& p, LoadSource s) { BundleManager::UnloadAssetBundles(p, s); })
        .Static("UnloadAllAssetBundles", [](bool unloadAsset) { BundleManager::UnloadAllAssetBundles(unloadAsset); })
        .StaticProperty("manifest", [] { return BundleManager::manifest; },
                        [](std::shared_ptr<engine::AssetBundleManifest> m) { BundleManager::manifest = std::move(m); })
        .StaticProperty("cacheCount", [] { return BundleManager::cacheCount(); })
        .StaticProperty("taskCount", [] { return BundleManager::taskCount(); });
}

// Overloads that differ in argument count are registered one by one, because a lambda cannot
// inherit the default arguments of the method it calls. When a default or a parameter changes in
// ResourceManager, go through the whole group.
void BindResourceManager(lua_State* L) {
    using RM = ResourceManager;
    // Static members are called on the class, the others on the manager instance, which arrives as
    // the first lambda parameter.
    bindings::Class<RM>(L, "ResourceManager")
        .Base<engine::Component>()
        .Static("GetRealPath", [](const std::string& n) { return RM::GetRealPath(n); })
        .Method("Initialize", [](RM& m, const std::string& n) { m.Initialize(n); })
        .Method("Update", [](RM& m) { m.Update(); })
        .Method("LoadAsset", [](RM& m, const std::string& p) { return m.LoadAsset(p); })
        .Method("LoadAsset", [](RM& m, const std::string& p, std::optional<std::string> n) {
            // A nil name becomes an empty one, equal to the default in C++, so LoadAsset(path,
            // nil) and LoadAsset(path) ask for the same thing.
            return m.LoadAsset(p, n.value_or(""));
        })
        .Method("LoadAsset", [](RM& m, const std::string& p, std::optional<std::string> n, AssetType t) {
            // Lets a script skip the name and still choose a type: ("UI/Shop", nil,
            // AssetType.Texture) arrives with an empty name, type Texture and source Auto.
            return m.LoadAsset(p, n.value_or(""), t);
        })
        .Method("LoadAsset",
                [](RM& m, const std::string& p, std::optional<std::string> n, AssetType t, LoadSource s) {
                    // value_or makes a temporary string that the method sees as a view. It lives
                    // until the call returns.
                    return m.LoadAsset(p, n.value_or(""), t, s);
                })
        .Method("LoadAssetAsync", [](RM& m, const std::string& p) { return m.LoadAssetAsync(p); })
        .Method("LoadAssetAsync", [](RM& m, const std::string& p, std::optional<std::string> n) {
            // Returns a LoadTaskR handle at once; the script waits on it and then reads its
            // resource.
            return m.LoadAssetAsync(p, n.value_or(""));
        })
        .Method("LoadAssetAsync", [](RM& m, const std::string& p, std::optional<std::string> n, AssetType t) {
            // As in the synchronous form, the source stays Auto unless the script passes a fourth
            // argument.
            return m.LoadAssetAsync(p, n.value_or(""), t);
        })
        .Method("LoadAssetAsync",
                [](RM& m, const std::string& p, std::optional<std::string> n, AssetType t, LoadSource s) {
                    // The temporary name is gone once this call returns, though the load may still
                    // be running, so code behind it must copy the name to use it later.
                    return m.LoadAssetAsync(p, n.value_or(""), t, s);
                })
        .Method("LoadScene", [](RM& m, const std::string& n, bool additive) { m.LoadScene(n, additive); })
        // Runs on the manager; scripts wait for the scene through their own checks.
        .Method("LoadSceneAsync",
                [](RM& m, const std::string& n, bool additive) { m.StartRoutine(m.LoadSceneAsync(n, additive)); })
        .Method("FileExists", [](RM& m, const std::string& p) { return m.FileExists(p); })
        .Method("GetFileSize", [](RM& m, const std::string& p) { return m.GetFileSize(p); })
        .Method("LoadData", [](RM& m, const std::string& p) { return m.LoadData(p); })
        .Method("LoadText", [](RM& m, const std::string& p) { return m.LoadText(p); })
        .Method("LoadText", [](RM& m, const std::string& p, LoadSource s, std::optional<TextEncoding> e) {
            return m.LoadText(p, s, e);
        })
        .Method("Clear", [](RM& m) { m.Clear(); })
        .Method("ClearAssetBundles", [](RM& m, const std::string& p) { m.ClearAssetBundles(p); })
        .Method("ShowResourceView", [](RM& m, bool show) { m.ShowResourceView(show); })
        .Method("IsShowResourceView", [](RM& m) { return m.IsShowResourceView(); });
}

// Only configUrl, tableDownloadUrl and ConfigPath have setters; a script's assignment goes
// straight to the C++ static and is seen by later readers on both sides.
void BindConstants(lua_State* L) {
    // The character constants are wrapped in std::string so that the binding hands over text and
    // not a raw pointer.
    bindings::Class<AppConst>(L, "AppConst")
        .StaticProperty("updateServerUrl", &AppConst::updateServerUrl)
        .StaticProperty("configUrl", [] { return AppConst::configUrl; },
                        [](const std::string& v) { AppConst::configUrl = v; })
        .StaticProperty("tableDownloadUrl", [] { return AppConst::tableDownloadUrl; },
                        [](const std::string& v) { AppConst::tableDownloadUrl = v; })
        .StaticProperty("ConfigPath", [] { return AppConst::ConfigPath; },
                        [](const std::string& v) { AppConst::ConfigPath = v; })
        .StaticProperty("channelCODE", [] { return std::string(AppConst::channelCODE); })
        .StaticProperty("channelName", [] { return std::string(AppConst::channelName); })
        .StaticProperty("AppName", [] { return std::string(AppConst::AppName); })
        .StaticProperty("LuaTempDir", [] { return std::string(AppConst::LuaTempDir); })
        .StaticProperty("AppPrefix", [] { return std::string(AppConst::AppPrefix); })
        .StaticProperty("ExtName", [] { return std::string(AppConst::ExtName); })
        .StaticProperty("AssetDir", &AppConst::AssetDir)
        .StaticProperty("WebUrl", [] { return std::string(AppConst::WebUrl); })
        .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot);
    // Read-only for scripts: the directories and the two switches are offered through getters
    // alone.
    bindings::Class<LuaConst>(L, "LuaConst")
        .StaticProperty("luaDir", &LuaConst::luaDir)
        .StaticProperty("osDir", [] { return std::string(LuaConst::osDir); })
        .StaticProperty("luaResDir", &LuaConst::luaResDir)
        .StaticProperty("zbsDir", &LuaConst::zbsDir)
        .StaticProperty("openLuaSocket", [] { return LuaConst::openLuaSocket; })
        .StaticProperty("openLuaDebugger", [] { return LuaConst::openLuaDebugger; });
}

}  // namespace

// Only registers the work; the classes appear in a Lua state when the registry runs the binder
// with it.
void AddResourceBinders(bindings::BinderRegistry& reg) {
    // The lambda captures nothing, so it stays valid after this function returns and depends only
    // on the state it is given.
    reg.Add("resources", [](lua_State* L) {
        // Enums come first because the methods bound afterwards take and return them.
        BindEnums(L);
        BindLoadManager(L);
        BindTasks(L);
        BindBundleManager(L);
        BindResourceManager(L);
        BindConstants(L);
    });
}
