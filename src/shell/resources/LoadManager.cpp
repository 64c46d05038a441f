/*
 * Derives folder strings from the environment, applies the path rules and builds the file readers
 * on both. Existence, size and byte reads test loadFromEditor first and then go straight to plain
 * files; otherwise they branch on the source, and Auto calls the same function again with a
 * concrete one. Text passes through LoadData, RemoveBOM and Decode in that order. Bundles are not
 * read here: the engine receives a path and opens the file itself.
 */
#include "shell/resources/LoadManager.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/io/Environment.h"
#include "shell/resources/AndroidAssets.h"
#include "shell/resources/PathText.h"
#include "shell/script/LuaFileUtils.h"

namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& a, std::string_view b) {
    std::string out = a;
    out += '/';
    out += b;
    return out;
}

// The error_code overload turns a missing or inaccessible path into false instead of an exception.
bool IsPlainFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Size and read failures of plain files are swallowed: 0 or nothing.
std::int64_t PlainFileSize(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return 0;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

// An empty file gives an empty vector, while a missing or unreadable one gives nullopt, so callers
// can tell the two apart.
std::optional<LoadManager::Bytes> ReadPlainFile(const std::string& path) {
    if (!IsPlainFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    LoadManager::Bytes bytes;
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last, short read puts the stream in a failed state but still delivers gcount()
        // bytes, so they are appended before the loop tests the stream. A file of 100000 bytes
        // arrives as 65536 and then 34464.
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    // Reaching the end sets eof and fail but not bad, so this singles out a real read error and
    // discards the partial data.
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Package lookups use the standardised name under the data root: "UI\Main.ab" becomes
// "data/ui/main.ab".
std::string PackageAssetPath(std::string_view path) {
    return std::string(LoadManager::DATA) + "/" + LoadManager::StandardizePath(path);
}

// The result is meant as UTF-8. UTF8 input is copied without validation, and ASCII input has each
// byte from 0x80 up replaced by a question mark.
std::string Decode(const LoadManager::Bytes& bytes, TextEncoding encoding) {
    std::string out;
    switch (encoding) {
        case TextEncoding::UTF8:
            out.assign(bytes.begin(), bytes.end());
            break;
        case TextEncoding::ASCII:
            out.reserve(bytes.size());
            for (auto b : bytes) out += b < 0x80 ? static_cast<char>(b) : '?';
            break;
        case TextEncoding::Latin1:
            out.reserve(bytes.size());
            for (auto b : bytes) {
                if (b < 0x80) {
                    out += static_cast<char>(b);
                } else {
                    // Latin-1 bytes equal their code points, so those from 0x80 up need two UTF-8
                    // bytes: 0xE9 becomes 0xC3 0xA9.
                    out += static_cast<char>(0xC0 | (b >> 6));
                    out += static_cast<char>(0x80 | (b & 0x3F));
                }
            }
            break;
    }
    return out;
}

}  // namespace

// Changed folders replace the whole struct, which also empties the cached strings; each getter
// then rebuilds its own on the next call. Getters must go through here and not touch places_
// directly, or they could return paths of an earlier environment.
LoadManager::Places& LoadManager::Captured() {
    const engine::Paths& current = engine::Environment::Current().GetPaths();
    if (!places_ || !(places_->paths == current)) places_ = Places{current, {}, {}, {}};
    return *places_;
}

std::string LoadManager::Application_dataPath() { return Captured().paths.ApplicationDataPath().generic_string(); }

std::string LoadManager::Application_persistentDataPath() {
    return Captured().paths.PersistentDataPath().generic_string();
}

std::string LoadManager::PackageDataFolder() { return Captured().paths.PackageDataPath().generic_string(); }

std::string LoadManager::dataPath() {
    Places& p = Captured();
    if (p.m_DataPath.empty()) p.m_DataPath = Join(p.paths.PersistentDataPath().generic_string(), DATA);
    return p.m_DataPath;
}

std::string LoadManager::dataUrl() {
    std::string data = dataPath();
    Places& p = Captured();
    if (p.m_DataUrl.empty()) p.m_DataUrl = "file:///" + data;
    return p.m_DataUrl;
}

std::string LoadManager::packagePath() { return Join(PackageDataFolder(), DATA); }

std::string LoadManager::packageUrl() {
    std::string package = packagePath();
    Places& p = Captured();
    if (p.m_PackageUrl.empty()) p.m_PackageUrl = package;
    return p.m_PackageUrl;
}

// The script loader decides between the two folders when there is one; before that the pointer
// size does, so an 8-byte pointer selects "lua64".
std::string LoadManager::configPath() {
    const LuaFileUtils* loader = LuaFileUtils::Instance();
    bool is64 = loader ? loader->is64Platform : sizeof(void*) != 4;
    return Join(Join(Application_persistentDataPath(), DATA), std::string(is64 ? "lua64" : "lua") + "/model/luavo");
}

std::string LoadManager::outputPath() {
    fs::path app = Captured().paths.ApplicationDataPath();
    std::error_code ec;
    fs::path full = fs::absolute(app, ec);
    if (ec) full = app;
    // Goes two levels up from the application data path: "/work/app/Assets" leads to
    // "/work/LatestRes/PackagedRes/android/data". Normalising first keeps "." and ".." parts from
    // being counted as levels.
    fs::path grandparent = full.lexically_normal().parent_path().parent_path();
    std::string out = grandparent.generic_string() + "/LatestRes/PackagedRes" + "/" + platformName() + "/data";
    fs::create_directories(out, ec);  // a folder that cannot be made is the tools' concern
    return out;
}

std::string LoadManager::StandardizePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) out += c == '\\' ? '/' : pathtext::Lower(c);
    return out;
}

bool LoadManager::PathCharEquals(char c1, char c2) {
    if (c1 == '\\') c1 = '/';
    if (c2 == '\\') c2 = '/';
    return pathtext::Lower(c1) == pathtext::Lower(c2);
}

// A missing path equals nothing, not even another missing one. Characters are compared one to one,
// so differing lengths settle the answer early, and "UI\Main" equals "ui/main".
bool LoadManager::PathEquals(std::optional<std::string_view> path1, std::optional<std::string_view> path2) {
    if (!path1 || !path2) return false;
    if (*path1 == *path2) return true;
    if (path1->size() != path2->size()) return false;
    for (std::size_t i = 0; i < path1->size(); ++i)
        if (!PathCharEquals((*path1)[i], (*path2)[i])) return false;
    return true;
}

// Joins the path as given, without standardising it; callers that need lower case do that first.
// Auto names no folder, so the path comes back unchanged.
std::string LoadManager::GetFullPath(std::string_view path, LoadSource source) {
    switch (source) {
        case LoadSource::Data: return Join(dataPath(), path);
        case LoadSource::Package: return Join(packagePath(), path);
        case LoadSource::Auto: break;
    }
    return std::string(path);
}

namespace {
// Development mode reads plain files where GetFullPath puts them: Auto is
// the writable folder, Package the package folder (never the archive store).
std::string EditorPath(std::string_view path, LoadSource source) {
    return LoadManager::GetFullPath(path, source == LoadSource::Auto ? LoadSource::Data : source);
}
}  // namespace

// In development mode a directory counts as existing, whereas the Data branch below accepts
// regular files only.
bool LoadManager::FileExists(std::string_view path, LoadSource source) {
    if (loadFromEditor) {
        std::error_code ec;
        return fs::exists(EditorPath(path, source), ec);
    }
    switch (source) {
        case LoadSource::Auto:
            return FileExists(path, LoadSource::Data) || FileExists(path, LoadSource::Package);
        case LoadSource::Data:
            return IsPlainFile(GetFullPath(StandardizePath(path), LoadSource::Data));
        case LoadSource::Package:
            return AndroidAssets::FileExists(PackageAssetPath(path));
    }
    return false;
}

std::int64_t LoadManager::GetFileSize(std::string_view path, LoadSource source) {
    if (loadFromEditor) return PlainFileSize(EditorPath(path, source));
    switch (source) {
        case LoadSource::Auto: {
            // An empty downloaded file must not hide the packaged one.
            std::int64_t size = GetFileSize(path, LoadSource::Data);
            return size != 0 ? size : GetFileSize(path, LoadSource::Package);
        }
        case LoadSource::Data:
            return PlainFileSize(GetFullPath(StandardizePath(path), LoadSource::Data));
        case LoadSource::Package:
            return AndroidAssets::GetFileSize(PackageAssetPath(path));
    }
    return 0;
}

std::optional<LoadManager::Bytes> LoadManager::LoadData(std::string_view path, LoadSource source) {
    if (loadFromEditor) return ReadPlainFile(EditorPath(path, source));
    switch (source) {
        case LoadSource::Auto:
            // Auto is settled by existence before reading, so a failed read of the downloaded copy
            // returns nullopt and does not fall back to the package.
            return LoadData(path, FileExists(path, LoadSource::Data) ? LoadSource::Data : LoadSource::Package);
        case LoadSource::Data:
            return ReadPlainFile(GetFullPath(StandardizePath(path), LoadSource::Data));
        case LoadSource::Package:
            return AndroidAssets::ReadAllBytes(PackageAssetPath(path));
    }
    return std::nullopt;
}

std::optional<bindings::ByteBuffer> LoadManager::LoadLuaByteBuffer(std::string_view path, LoadSource source) {
    auto bytes = LoadData(path, source);
    if (!bytes) return std::nullopt;
    return bindings::ByteBuffer(std::span<const std::uint8_t>(*bytes));
}

std::string LoadManager::LoadText(std::string_view path) { return LoadText(path, LoadSource::Auto, std::nullopt); }

// A file that cannot be read and an empty one both give an empty string; use LoadData where the
// difference matters. The byte order mark is removed whatever the encoding.
std::string LoadManager::LoadText(std::string_view path, LoadSource source, std::optional<TextEncoding> encoding) {
    auto bytes = LoadData(path, source);
    if (!bytes) return {};
    return Decode(RemoveBOM(std::move(*bytes)), encoding.value_or(TextEncoding::UTF8));
}

LoadManager::Bytes LoadManager::RemoveBOM(Bytes data) {
    if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return Bytes(data.begin() + 3, data.end());
    return data;
}

// With the application path "/app/base.apk", the bundle "ui/main" becomes
// "/app/base.apk!assets/data/ui/main".
std::string LoadManager::PackageBundlePath(std::string_view path) {
    return Application_dataPath() + "!assets/" + DATA + "/" + std::string(path);
}

// An explicit Data source goes to the engine without an existence check, while the package is
// probed first and a missing bundle gives null.
std::shared_ptr<engine::AssetBundle> LoadManager::LoadAssetBundle(std::string_view path, LoadSource source) {
    if (source == LoadSource::Data || (source == LoadSource::Auto && FileExists(path, LoadSource::Data)))
        return engine::AssetBundle::LoadFromFile(GetFullPath(path, LoadSource::Data));
    if (!FileExists(path, LoadSource::Package)) return nullptr;
    return engine::AssetBundle::LoadFromFile(PackageBundlePath(path));
}

// Existence is checked under Auto alone; an explicit source starts the load directly.
// BundleManager wraps a null result in a task that finishes on its next update without a bundle.
std::shared_ptr<engine::AssetBundleCreateRequest> LoadManager::LoadAssetBundleAsync(std::string_view path,
                                                                                    LoadSource source) {
    if (path.empty()) {
        engine::Log::Error("path is empty!");
        return nullptr;
    }
    if (source == LoadSource::Auto) {
        if (FileExists(path, LoadSource::Data)) {
            source = LoadSource::Data;
        } else if (FileExists(path, LoadSource::Package)) {
            source = LoadSource::Package;
        } else {
            engine::Log::Error("file " + GetFullPath(path, LoadSource::Package) + " not exist!");
            return nullptr;
        }
    }
    std::string standard = StandardizePath(path);
    // The package may be an archive: its files go through the engine's package
    // notation rather than a folder path.
    if (source == LoadSource::Package && !loadFromEditor)
        return engine::AssetBundle::LoadFromFileAsync(PackageBundlePath(standard));
    // Auto has been replaced by Data or Package above, so GetFullPath always returns a path inside
    // a folder here.
    return engine::AssetBundle::LoadFromFileAsync(GetFullPath(standard, source));
}
