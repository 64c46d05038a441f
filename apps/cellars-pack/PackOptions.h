#pragma once
// The command line of cellars-pack (see docs/cli.md).
#include <filesystem>
#include <string>
#include <vector>

struct PackOptions {
    // Content trees in layering order: every --base first, SRC last; a later
    // tree's files replace an earlier tree's files of the same path.
    std::vector<std::filesystem::path> sources;
    std::filesystem::path output;
    bool checkOnly = false;  // validate, write nothing
    bool quiet = false;      // no progress lines
    bool force = false;      // replace an OUT/data this packer did not make
    bool help = false;

    // Throws std::invalid_argument with the fault ("unknown flag --x").
    static PackOptions Parse(const std::vector<std::string>& args);
    static std::string Usage();
};
