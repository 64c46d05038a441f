#pragma once
// The command line of `cellars-pack patch` (see docs/cli.md).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PatchOptions {
    std::filesystem::path oldPackage;  // package folder of the installed content version
    std::filesystem::path newPackage;  // package folder of the version the patch brings
    std::filesystem::path outDir;      // where the patch zip is written
    std::optional<int> from;           // default: OLD/data/res/version.txt
    std::optional<int> to;             // default: NEW/data/res/version.txt
    std::filesystem::path versions;    // version response to update in place; none when empty
    std::optional<std::string> host;   // sets the response's "host" (base URL of the patch files)
    bool quiet = false;
    bool force = false;  // replace a patch file of the same name that holds other content
    bool help = false;

    // `args` without the leading "patch". Throws std::invalid_argument with the fault.
    static PatchOptions Parse(const std::vector<std::string>& args);
    static std::string Usage();
};
