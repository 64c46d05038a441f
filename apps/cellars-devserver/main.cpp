// cellars-devserver: local servers for developing and testing the client.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "CrashServer.h"
#include "DevServer.h"
#include "GameServer.h"

namespace {

struct Subcommand {
    std::string_view name;
    int (*run)(const std::vector<std::string>&);
    std::string_view summary;
};

// Drives both the help text and the dispatch in main, so a new entry here is listed and callable
// without other changes.
constexpr Subcommand kSubcommands[] = {
    {"download", RunDownloadServer, "serve resource2.php and patch files (with fault injection)"},
    {"game", RunGameServer, "echo and push game frames (with misbehaviour on request)"},
    {"crash", RunCrashServer, "receive crash reports, print one line each and keep them in a JSON-lines file"},
};

// Returns 2, the exit status for wrong usage, so that error paths can return the call directly.
int Usage(std::ostream& out) {
    out << "usage: cellars-devserver <subcommand> [options]\n\nsubcommands:\n";
    for (const auto& s : kSubcommands) out << "  " << s.name << "  " << s.summary << '\n';
    out << "\n'cellars-devserver <subcommand> --help' lists a subcommand's options.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(std::cerr);
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h") {
        Usage(std::cout);
        // Help that was asked for is a success, so the status from Usage is dropped.
        return 0;
    }
    for (const auto& s : kSubcommands) {
        // Passes on only what follows the subcommand name; with argc 2 the range is empty and the
        // subcommand runs on its defaults.
        if (s.name == name) return s.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::cerr << "cellars-devserver: unknown subcommand '" << name << "'\n";
    return Usage(std::cerr);
}
