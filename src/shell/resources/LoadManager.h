#pragma once
// The two places every run-time file comes from, the writable data folder
// (downloaded content) and the read-only package, each holding the same tree
// under "data". Turns a relative path and a LoadSource into a full path,
// answers existence and size, reads bytes, text and bundles, and prefers the
// downloaded copy under LoadSource::Auto.
//
// Main thread, except configPath, which only reads values fixed at start-up.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind/ByteBuffer.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleCreateRequest.h"
#include "engine/io/Paths.h"
#include "shell/resources/LoadSource.h"
#include "shell/resources/TextEncoding.h"

class LoadManager {
public:
    LoadManager() = delete;

    using Bytes = std::vector<std::uint8_t>;

    // Development mode: everything is a plain file under the data folder.
    static inline bool loadFromEditor = false;
    // Read by scripts only; the resolution rules do not consult it.
    static inline bool useDownloadData = false;
    static inline std::string rootPath = "Assets/Cellars";
    static constexpr const char* DATA = "data";

    // Captured from the current environment on first use (again when the
    // environment's folders change, as when a test makes a new one).
    static std::string Application_dataPath();
    static std::string Application_persistentDataPath();
    // The package data folder (the read-only package root).
    static std::string PackageDataFolder();

    static std::string platformName() { return "android"; }
    static std::string dataPath();     // "<writable>/data", cached
    static std::string dataUrl();      // "file:///" + dataPath, cached
    static std::string packagePath();  // "<package>/data"
    static std::string packageUrl();   // packagePath, cached
    static std::string configPath();   // "<writable>/data/lua64/model/luavo" (or lua)
    // The authoring tools' output folder; created when missing.
    static std::string outputPath();

    static std::string StandardizePath(std::string_view path);
    static bool PathEquals(std::optional<std::string_view> path1, std::optional<std::string_view> path2);
    static bool PathCharEquals(char c1, char c2);
    static std::string GetFullPath(std::string_view path, LoadSource source);

    static bool FileExists(std::string_view path, LoadSource source);
    static std::int64_t GetFileSize(std::string_view path, LoadSource source);
    static std::optional<Bytes> LoadData(std::string_view path, LoadSource source);
    static std::optional<bindings::ByteBuffer> LoadLuaByteBuffer(std::string_view path, LoadSource source);
    static std::string LoadText(std::string_view path);
    static std::string LoadText(std::string_view path, LoadSource source,
                                std::optional<TextEncoding> encoding = std::nullopt);
    static Bytes RemoveBOM(Bytes data);

    // The bundle at once, or null; failures are not logged here (the engine
    // logs a damaged file). The path is not standardised.
    static std::shared_ptr<engine::AssetBundle> LoadAssetBundle(std::string_view path, LoadSource source);
    // A started load, or null after logging "path is empty!" or
    // "file <package path> not exist!".
    static std::shared_ptr<engine::AssetBundleCreateRequest> LoadAssetBundleAsync(std::string_view path,
                                                                                 LoadSource source);

private:
    // The engine's notation for a file inside the installed package.
    static std::string PackageBundlePath(std::string_view path);

    struct Places {
        engine::Paths paths;
        std::string m_DataPath, m_DataUrl, m_PackageUrl;
    };
    // The captured folders and caches, refreshed when the environment changed.
    static Places& Captured();
    static inline std::optional<Places> places_;
};
