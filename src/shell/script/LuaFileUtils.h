#pragma once
// Finds and reads script files: the downloaded copy in the writable data
// folder first, then each search pattern ("Lua64/?.lua") through the load
// manager, which itself prefers downloaded data over the package.
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LuaFileUtils {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Makes itself the instance.
    LuaFileUtils();
    virtual ~LuaFileUtils();
    LuaFileUtils(const LuaFileUtils&) = delete;
    LuaFileUtils& operator=(const LuaFileUtils&) = delete;

    // The loader in use (the last one constructed and still alive), or null.
    static LuaFileUtils* Instance() { return instance; }

    // True unless pointers are 4 bytes wide: scripts then live under "Lua64".
    bool is64Platform;
    // Scripts read from bundles; never switched on in this client.
    bool beZip = false;
    // Ordered patterns with "?" where the module name goes.
    std::vector<std::string> searchPaths;

    // False (and no change) when the pattern is already listed.
    bool AddSearchPath(const std::string& path, bool front = false);
    bool RemoveSearchPath(const std::string& path);

    // The script's bytes, or nothing when it is found nowhere.
    virtual std::optional<Bytes> ReadFile(std::string_view fileName);
    // The first pattern naming an existing file, with the name filled in;
    // "" for the empty name; nothing when none exists.
    std::optional<std::string> FindFile(std::string_view fileName) const;
    // The plain file data/lua64/<name in lower case>.lua in the writable folder.
    std::optional<Bytes> ReadDownLoadFile(std::string_view fileName) const;
    // "\n\tno file '<pattern>'" for every pattern, with "?" filled in.
    std::string FindFileError(std::string_view fileName) const;
    static std::string GetOSDir();

    // "Lua64" -> "Lua64/?.lua": backslashes become slashes, a slash is put
    // between folder and "?.lua".
    static std::string FolderToPattern(std::string_view folder);
    // Absolute path, with or without a drive letter.
    static bool IsRooted(std::string_view path);

private:
    static inline LuaFileUtils* instance = nullptr;
};
