#pragma once
// Script access to the hot update: VersionInfo, VersionManager (with its
// Message codes and MessageStruct), DownloadHandlerFileRange with the HTTP
// request it serves, LuaUnzipHelper, MD5Helper and LanguageModel.
namespace bindings {
class BinderRegistry;
}

void AddUpdateBinders(bindings::BinderRegistry& reg);
