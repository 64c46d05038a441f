/*
 * Writes bundle files for tests and empties the static loaders before and after each one. Bundle
 * records the dependencies of every file it writes, and WriteManifestAndInit turns that record
 * into the manifest and starts BundleManager, so it belongs after the Bundle calls it should
 * cover. BundleManager and AssetManager keep their state between tests, which is why the
 * destructor also drains their tasks.
 */
#include "BundleFixture.h"

#include <filesystem>

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "shell/resources/AssetManager.h"
#include "shell/resources/BundleManager.h"

namespace restest {

BundleFixture::BundleFixture() {
    BundleManager::UnloadAllAssetBundles(true);
    BundleManager::manifest = nullptr;
}

BundleFixture::~BundleFixture() {
    // Let the loader thread finish every read: it reads through the package
    // store, which goes with this fixture's environment.
    for (const auto& task : BundleManager::taskes())
        if (task->request) task->request->RunOrWait();
    BundleManager::UnloadAllAssetBundles(true);
    BundleManager::manifest = nullptr;
    // Up to three updates let tasks end by themselves. Those left over are forced done, and the
    // last Update lets the manager process them.
    for (int i = 0; i < 3 && AssetManager::taskCount() > 0; ++i) AssetManager::Update();
    for (const auto& task : AssetManager::taskes()) task->ForceDone();
    AssetManager::Update();
}

void BundleFixture::Bundle(const std::string& path, std::vector<AssetSpec> assets, std::vector<std::string> deps,
                           bool downloaded) {
    engine::BundleWriter writer;
    for (auto& a : assets) writer.AddAsset(a.name, a.type, std::string_view(a.payload));
    for (auto& d : deps) writer.AddDependency(d);
    // The move empties deps, so the writer has to read it first.
    dependencies[path] = std::move(deps);
    auto file = (downloaded ? dataDir : packageDir) / ("data/" + path);
    std::filesystem::create_directories(file.parent_path());
    writer.WriteTo(file);
}

void BundleFixture::WriteManifestAndInit() {
    std::map<std::string, engine::AssetBundleManifest::Entry, std::less<>> entries;
    for (auto& [name, deps] : dependencies) entries[name] = {std::string(32, '0'), deps};
    engine::AssetBundleManifest manifest(entries);
    engine::BundleWriter writer;
    writer.AddAsset(std::string(engine::AssetBundleManifest::kAssetName), engine::AssetType::Manifest,
                    std::string_view(manifest.ToJson().dump()));
    std::filesystem::create_directories(packageDir / "data");
    writer.WriteTo(packageDir / "data/data");
    BundleManager::Init("data");
}

}  // namespace restest
