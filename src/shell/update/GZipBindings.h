#pragma once
// Script bindings of GZipCompresser and GZipDecompresser.
namespace bindings {
class BinderRegistry;
}

void AddGZipBinders(bindings::BinderRegistry& reg);
