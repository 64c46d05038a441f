#pragma once
// Script bindings of resource loading: LoadSource, AssetType, LoadManager,
// LoadTaskR, BundleManager and its tasks, ResourceManager, AppConst, LuaConst.
namespace bindings {
class BinderRegistry;
}

void AddResourceBinders(bindings::BinderRegistry& reg);
