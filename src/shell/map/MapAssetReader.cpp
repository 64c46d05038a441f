/*
 * Builds live map assets from typed bundle records, following references from one record to the
 * next. Build creates an object and fills its fields, the resolver it passes along calls
 * ReadRecord for each referenced record, and ReadRecord calls Build again. The finished object is
 * kept on its record, so repeated reads and shared references get the same instance. Failures are
 * logged and come back as null.
 */
#include "shell/map/MapAssetReader.h"

#include <stdexcept>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Log.h"
#include "shell/map/MapTypes.h"

namespace TileMapEditor {
namespace {

std::shared_ptr<engine::Asset> ReadRecord(const std::shared_ptr<engine::TypedAsset>& record,
                                          const MapAssetReader::FindRecord& find);

std::shared_ptr<engine::Asset> Build(const std::shared_ptr<engine::TypedAsset>& record,
                                     const MapAssetReader::FindRecord& find) {
    // A destroyed instance is not reused; the record is read afresh and its instance replaced.
    if (const auto& made = record->Instance(); made && !made->IsDestroyed()) return made;
    const TypeDescription* type = MapTypes::Find(record->RecordType());
    if (!type || type->kind != TypeKind::Asset)
        throw std::invalid_argument("$.type: \"" + record->RecordType() + "\" is not a map asset type");
    auto asset = MapTypes::CreateAsset(type->name, record->Name());
    // Kept before the fields are read, so assets that refer to each other
    // meet the same object instead of reading forever.
    record->SetInstance(asset);
    // `find` is captured by reference, so this resolver must not be used after Build returns.
    ResolveReference resolve = [&find, name = record->Name()](const std::string& id, std::string_view wanted,
                                                              const std::string& path) -> std::shared_ptr<engine::Asset> {
        auto target = find(id);
        if (!target) {
            engine::Log::Warning("Map asset " + name + ": " + path + ": no asset \"" + id + "\"; read as nothing");
            return nullptr;
        }
        // The type names must match exactly. The check comes before the target is read, so a
        // mismatched record is not built on this path.
        if (target->RecordType() != wanted) {
            engine::Log::Warning("Map asset " + name + ": " + path + ": \"" + id + "\" is a " + target->RecordType() +
                                 ", not a " + std::string(wanted) + "; read as nothing");
            return nullptr;
        }
        return ReadRecord(target, find);
    };
    try {
        type->Read(asset.get(), record->Fields(), resolve, "$.fields");
    } catch (...) {
        // Without this, the next read would find the half-filled object on the record and return
        // it as finished.
        record->SetInstance(nullptr);
        throw;
    }
    return asset;
}

std::shared_ptr<engine::Asset> ReadRecord(const std::shared_ptr<engine::TypedAsset>& record,
                                          const MapAssetReader::FindRecord& find) {
    // Exceptions stop at the record that raised them: a referenced record that fails gives its
    // referrer null instead of aborting the whole read.
    try {
        return Build(record, find);
    } catch (const std::exception& e) {
        engine::Log::Error("Map asset " + record->Name() + " not read: " + e.what());
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<engine::Asset> MapAssetReader::Read(const std::shared_ptr<engine::TypedAsset>& record) {
    if (!record) return nullptr;
    const std::string bundle = record->BundleName();
    return Read(record, [bundle](std::string_view id) {
        return std::dynamic_pointer_cast<engine::TypedAsset>(
            engine::AssetBundle::LoadReferenced(bundle, id, engine::AssetType::Typed));
    });
}

std::shared_ptr<engine::Asset> MapAssetReader::Read(const std::shared_ptr<engine::TypedAsset>& record,
                                                    const FindRecord& find) {
    if (!record) return nullptr;
    return ReadRecord(record, find);
}

std::shared_ptr<engine::Asset> MapAssetReader::LoadFromBundleFile(const std::string& path, const std::string& id) {
    auto bundle = engine::AssetBundle::LoadFromFile(path);
    if (!bundle) return nullptr;  // the bundle logged why
    // The cast gives null both for a missing asset and for one that is not a TypedAsset, so both
    // are logged as not found.
    auto record = std::dynamic_pointer_cast<engine::TypedAsset>(bundle->LoadAsset(id, engine::AssetType::Typed));
    std::shared_ptr<engine::Asset> asset;
    if (!record) engine::Log::Error("Map asset " + id + " not found in " + path);
    else asset = Read(record);
    // Comes after Read, which looks up references through the bundle's name, and also runs when
    // the record was not found.
    bundle->Unload(false);
    return asset;
}

}  // namespace TileMapEditor
