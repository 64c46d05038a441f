#pragma once
// Where the Lua state reads script files from (DoFile, require). The
// client's loader looks in the downloaded data first, then along its search
// patterns; tests use a plain folder loader.
#include <optional>
#include <string>
#include <string_view>

namespace bindings {

struct ScriptFile {
    std::string bytes;      // Lua source or a precompiled chunk
    std::string chunkName;  // as tracebacks name it ("@Lua64/Main.lua")
};

class ScriptLoader {
public:
    virtual ~ScriptLoader() = default;

    // The file for `fileName` ("Main.lua", or a module path "ui/Panel"), or
    // nothing when no place has it.
    virtual std::optional<ScriptFile> Read(std::string_view fileName) = 0;
    // Every place searched for `fileName`, as "\n\tno file '...'" lines.
    virtual std::string NotFoundMessage(std::string_view fileName) const = 0;
    // A data file (not a script: no search pattern, no ".lua") by its path
    // below the script roots, e.g. a descriptor set for the "pb" module;
    // nothing when absent or when the path climbs out.
    virtual std::optional<std::string> ReadData(std::string_view path) = 0;
    // Adds a search pattern ("Lua64/?.lua"); false when already present.
    virtual bool AddSearchPath(const std::string& pattern, bool front) = 0;
};

}  // namespace bindings
