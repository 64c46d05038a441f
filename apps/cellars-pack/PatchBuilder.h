#pragma once
// Builds a patch package between two package folders made by
// `cellars-pack build`: a zip of the files of NEW/data that are new or
// changed against OLD/data (entry names relative to data/, the folder the
// client unpacks into), named by the client's patch-name rule ("1to2.zip"),
// with its MD5 and size, and the version response's "current" block and
// "resources" entry that announce it.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PatchOptions.h"

class PatchBuilder {
public:
    struct Result {
        bool ok = false;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;  // files of OLD that NEW no longer has
        int from = 0;
        int to = 0;
        std::string file;  // patch file name
        std::filesystem::path zipPath;
        std::string md5;  // lower-case, as the client compares it
        std::uint64_t size = 0;
        std::vector<std::string> entries;  // new or changed paths below data/, sorted
        nlohmann::json fragment;           // {"current": {...}, "resources": [entry]}
    };

    explicit PatchBuilder(PatchOptions options) : options_(std::move(options)) {}

    // Nothing is written when there is an error; the zip and the version
    // response are each replaced as a whole.
    Result Build();

    // The `patch` subcommand: `args` without "patch"; returns the exit status.
    static int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

private:
    void Versions(Result& r) const;
    void Compare(Result& r) const;
    nlohmann::json UpdatedResponse(const Result& r, std::vector<std::string>& errors) const;
    void WriteZip(Result& r) const;

    PatchOptions options_;
};
