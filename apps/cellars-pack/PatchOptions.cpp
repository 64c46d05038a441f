/*
 * Turns the words after "patch" into a PatchOptions in one pass from left to right. Flags may
 * stand before, between or after the three folders, and a flag given twice keeps its last value.
 * Faults are thrown as std::invalid_argument, which PatchBuilder::RunCommand turns into a message,
 * the usage text and status 2.
 */
#include "PatchOptions.h"

#include <charconv>
#include <stdexcept>

namespace {

// The text must be used up: "12" gives 12, while "12a" stops at the letter and is refused, as are
// an empty text and a number beyond int.
int Version(const std::string& flag, const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        throw std::invalid_argument(flag + " expects a patch version (a whole number, 0 or more), got \"" + text + "\"");
    return value;
}

}  // namespace

PatchOptions PatchOptions::Parse(const std::vector<std::string>& args) {
    PatchOptions o;
    std::vector<std::filesystem::path> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop does not read it again as a flag or folder; the word
        // is taken even when it starts with a dash.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--from") {
            o.from = Version(a, value());
        } else if (a == "--to") {
            o.to = Version(a, value());
        } else if (a == "--versions") {
            o.versions = value();
        } else if (a == "--host") {
            o.host = value();
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a.starts_with("-")) {
            throw std::invalid_argument("unknown flag " + a);
        } else {
            positional.emplace_back(a);
        }
    }
    // Help needs no folders, so it returns before they are counted.
    if (o.help) return o;
    if (positional.size() != 3) throw std::invalid_argument("patch needs OLD, NEW and OUT");
    o.oldPackage = positional[0];
    o.newPackage = positional[1];
    o.outDir = positional[2];
    return o;
}

std::string PatchOptions::Usage() {
    return "usage: cellars-pack patch OLD NEW OUT [--from N] [--to M] [--versions FILE] [--host URL] [--quiet]\n"
           "                          [--force]\n"
           "  writes OUT/NtoM.zip with the files of package NEW/data that are new or changed against OLD/data,\n"
           "  prints its \"current\" block and \"resources\" entry, and with --versions puts them into that\n"
           "  version response (N and M default to the packages' res/version.txt)\n";
}
