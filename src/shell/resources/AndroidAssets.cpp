/*
 * Forwards existence, size and read requests to the current environment's package store, which is
 * fetched anew on each call instead of being cached.
 */
#include "shell/resources/AndroidAssets.h"

#include "engine/io/Environment.h"

namespace {

const engine::PackageStore& Store() { return engine::Environment::Current().Package(); }

}  // namespace

bool AndroidAssets::FileExists(std::string_view path) { return Store().Exists(path); }

std::int64_t AndroidAssets::GetFileSize(std::string_view path) {
    return static_cast<std::int64_t>(Store().Size(path));
}

std::optional<std::vector<std::uint8_t>> AndroidAssets::ReadAllBytes(std::string_view path) {
    return Store().Read(path);
}
