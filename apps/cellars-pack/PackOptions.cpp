/*
 * Turns the packer's argument list into a filled PackOptions, or throws std::invalid_argument at
 * the first fault. The loop sorts the words into flags, --base folders, a command and positional
 * paths, with flags allowed anywhere. The command and its two paths are checked only after the
 * loop.
 */
#include "PackOptions.h"

#include <stdexcept>

PackOptions PackOptions::Parse(const std::vector<std::string>& args) {
    PackOptions o;
    std::vector<std::filesystem::path> bases, positional;
    std::string command;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h" || a == "help") {
            o.help = true;
        } else if (a == "--base") {
            if (i + 1 >= args.size()) throw std::invalid_argument("--base needs a folder");
            bases.emplace_back(args[++i]);
        } else if (a == "--check") {
            o.checkOnly = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a.starts_with("-")) {
            throw std::invalid_argument("unknown flag " + a);
        } else if (command.empty()) {
            command = a;
        } else {
            positional.emplace_back(a);
        }
    }
    // Returns before the command checks, so --help needs no command; an unknown flag still throws
    // in the loop.
    if (o.help) return o;
    if (command != "build") throw std::invalid_argument(command.empty() ? "no command given" : "unknown command " + command);
    if (positional.size() != 2) throw std::invalid_argument("build needs SRC and OUT");
    o.sources = std::move(bases);
    // For "build src out --base lib", sources becomes lib, src.
    o.sources.push_back(positional[0]);
    o.output = positional[1];
    return o;
}

std::string PackOptions::Usage() {
    return "usage: cellars-pack build SRC OUT [--base DIR]... [--check] [--quiet] [--force]\n"
           "  builds the package data folder OUT (OUT/data/..., OUT/settings.json) from the content tree SRC,\n"
           "  layered over each --base tree in order\n";
}
