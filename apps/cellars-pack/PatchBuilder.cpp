/*
 * Turns two package folders into a patch zip and the JSON that announces it. Build runs Versions,
 * Compare and WriteZip in that order on one shared Result: the versions give the file name, the
 * comparison gives the entry list, and the zip gives the MD5 and size for the fragment. Faults are
 * appended to Result::errors, and Build returns after a step that left one there, so later steps
 * can rely on what earlier ones filled in. When a version response is given, UpdatedResponse
 * merges the finished fragment into it last.
 */
#include "PatchBuilder.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/io/AtomicFile.h"
#include "shell/update/MD5Helper.h"
#include "shell/update/VersionManager.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Entries carry one fixed time so that the same two packages give the same
// zip, byte for byte (and so the same MD5).
constexpr time_t kEntryTime = 946684800;  // 2000-01-01

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::array<char, 65536> bx{}, by{};
    while (x && y) {
        // For 70000 bytes the first round compares 65536 and the second 4464; that short read sets
        // the end-of-file state and ends the loop. Only gcount() bytes are compared, because the
        // rest of the buffer still holds the round before.
        x.read(bx.data(), bx.size());
        y.read(by.data(), by.size());
        if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) return false;
    }
    return !x.bad() && !y.bad();
}

// Regular files below `root` (paths relative to it, '/' separated); anything
// else (a link, a device) is a fault, since the zip would not carry it.
std::set<std::string> Files(const fs::path& root, std::vector<std::string>& errors) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The link itself is examined, not its target, so a link to a folder is not taken for a
        // folder and ends up as an error below.
        const auto status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(status)) continue;
        const std::string rel = it->path().lexically_relative(root).generic_string();
        if (!fs::is_regular_file(status))
            errors.push_back(it->path().string() + ": not a regular file (links are not packed)");
        else
            out.insert(rel);
    }
    // A failed increment leaves the loop through the ec test, so a partly read tree is reported
    // here rather than taken as complete.
    if (ec) errors.push_back(root.string() + ": cannot be read: " + ec.message());
    return out;
}

std::optional<int> ReadVersionFile(const fs::path& file, std::vector<std::string>& errors) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        errors.push_back(file.string() + ": missing; give the version with --from/--to");
        return std::nullopt;
    }
    std::string text = ReadAll(file);
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    // Surrounding blanks are cut because from_chars skips none: "12" followed by a line break
    // becomes "12" and gives 12.
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
    int value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: for "1.2" from_chars stops at the dot, short of the
    // end. A number too large for int comes back as an error code, while a minus sign parses,
    // hence the test for below zero.
    if (text.empty() || err != std::errc() || end != text.data() + text.size() || value < 0) {
        errors.push_back(file.string() + ": expected a patch version (decimal digits), got \"" + text + "\"");
        return std::nullopt;
    }
    return value;
}

// Frees an archive that was not closed and drops its pending changes, so the early returns of
// WriteZip write no zip.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

// A version from the command line wins over the package's version.txt, which is then not read at
// all. Missing folders are gathered for both packages before returning, and so are bad version
// files, so one run shows the faults of both.
void PatchBuilder::Versions(Result& r) const {
    std::error_code ec;
    for (const fs::path& d : {options_.oldPackage / "data", options_.newPackage / "data"})
        if (!fs::is_directory(d, ec))
            r.errors.push_back(d.string() + ": no such folder (expected a package made by cellars-pack build)");
    if (!r.errors.empty()) return;
    std::optional<int> from = options_.from, to = options_.to;
    if (!from) from = ReadVersionFile(options_.oldPackage / "data/res/version.txt", r.errors);
    if (!to) to = ReadVersionFile(options_.newPackage / "data/res/version.txt", r.errors);
    if (!from || !to) return;
    r.from = *from;
    r.to = *to;
    if (r.to <= r.from)
        r.errors.push_back("the new version (" + std::to_string(r.to) + ") must be greater than the old one (" +
                           std::to_string(r.from) + ")");
    r.file = VersionManager::GetPatchFile(r.from, r.to);
}

void PatchBuilder::Compare(Result& r) const {
    const fs::path oldData = options_.oldPackage / "data", newData = options_.newPackage / "data";
    const std::set<std::string> before = Files(oldData, r.errors), after = Files(newData, r.errors);
    for (const auto& rel : after)
        if (!before.contains(rel) || !SameBytes(oldData / rel, newData / rel)) r.entries.push_back(rel);
    for (const auto& rel : before)
        if (!after.contains(rel))
            r.warnings.push_back("removed in the new version: " + rel +
                                 " (a patch cannot remove it; it stays on devices that have it)");
    // An empty patch is an error, but only when both trees were read in full; after a read fault
    // the list may be empty for that reason alone.
    if (r.errors.empty() && r.entries.empty())
        r.errors.push_back("no file of " + newData.string() + " is new or changed against " + oldData.string());
}

// Needs r.fragment, so Build calls it after the zip is in place. It edits the response already on
// disk, which keeps other keys and the entries of other patches; with no file yet it starts from
// an empty object. After an error the returned value is null and must not be written.
json PatchBuilder::UpdatedResponse(const Result& r, std::vector<std::string>& errors) const {
    json response = json::object();
    std::error_code ec;
    if (fs::exists(options_.versions, ec)) {
        // With exceptions turned off, broken JSON gives a discarded value, which is no object and
        // so ends in the same error as an array or a number.
        response = json::parse(ReadAll(options_.versions), nullptr, false);
        if (!response.is_object()) {
            errors.push_back(options_.versions.string() + ": not a JSON object; left as it is");
            return {};
        }
    }
    json& current = response["current"];
    if (!current.is_object()) current = json::object();
    current["resversion"] = r.to;
    json& resources = response["resources"];
    if (!resources.is_array()) resources = json::array();
    const json entry = r.fragment["resources"][0];
    // Matched by file name: building 1to2.zip again replaces its entry with the new MD5 and size
    // and does not list the patch twice.
    auto same = std::find_if(resources.begin(), resources.end(), [&](const json& e) {
        return e.is_object() && e.value("file", std::string()) == r.file;
    });
    if (same != resources.end()) *same = entry;
    else resources.push_back(entry);
    if (options_.host) response["host"] = *options_.host;
    return response;
}

void PatchBuilder::WriteZip(Result& r) const {
    std::error_code ec;
    fs::create_directories(options_.outDir, ec);
    if (ec) {
        r.errors.push_back(options_.outDir.string() + ": cannot be created: " + ec.message());
        return;
    }
    r.zipPath = options_.outDir / r.file;
    // Made beside the target and moved over it only when it may replace it,
    // so an old patch of the same name stays whole until then.
    const fs::path made = options_.outDir / (r.file + ".partial");
    fs::remove(made, ec);
    int code = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(made.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        r.errors.push_back(r.zipPath.string() + ": cannot be created: " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return;
    }
    const fs::path newData = options_.newPackage / "data";
    for (const auto& rel : r.entries) {
        const fs::path file = newData / rel;
        // Length -1: the whole file, read when the archive is written.
        zip_source_t* source = zip_source_file(archive.get(), file.c_str(), 0, -1);
        const zip_int64_t index =
            source ? zip_file_add(archive.get(), rel.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // The archive owns the source only once zip_file_add has succeeded; before that it has
            // to be freed here.
            if (source) zip_source_free(source);
            r.errors.push_back(file.string() + ": cannot be added: " + zip_strerror(archive.get()));
            return;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive.get(), i, ZIP_CM_DEFLATE, 0) < 0 ||
            zip_file_set_mtime(archive.get(), i, kEntryTime, 0) < 0) {
            r.errors.push_back(file.string() + ": " + zip_strerror(archive.get()));
            return;
        }
    }
    // On failure zip_close leaves the archive open, so it stays with the unique_ptr to be
    // discarded. On success it has freed the archive, and the pointer must be released or it would
    // be freed twice.
    if (zip_close(archive.get()) < 0) {
        r.errors.push_back(r.zipPath.string() + ": cannot be written: " + zip_strerror(archive.get()));
        return;
    }
    archive.release();  // closed
    auto lowerMd5 = [](const fs::path& file) {
        std::string md5 = MD5Helper::ComputeFileMD5(file);
        std::transform(md5.begin(), md5.end(), md5.begin(), [](unsigned char c) { return std::tolower(c); });
        return md5;
    };
    std::string md5 = lowerMd5(made);
    if (md5.empty()) {
        r.errors.push_back(made.string() + ": cannot be read back");
        fs::remove(made, ec);
        return;
    }
    // Entries carry a fixed time, so the same content makes the same bytes:
    // a different file under a published name means different content that
    // clients already at version M never fetch.
    if (fs::exists(r.zipPath, ec) && !options_.force) {
        // Equal MD5s fall through to the rename, so building the same patch again succeeds without
        // --force.
        if (const std::string published = lowerMd5(r.zipPath); published != md5) {
            r.errors.push_back(r.zipPath.string() + ": already exists with other content (MD5 " + published +
                               ", now " + md5 + "); clients at version " + std::to_string(r.to) +
                               " never fetch it again: publish the change as a new version (--to " +
                               std::to_string(r.to + 1) + "), or --force to replace it");
            fs::remove(made, ec);
            return;
        }
    }
    fs::rename(made, r.zipPath, ec);
    if (ec) {
        r.errors.push_back(r.zipPath.string() + ": cannot be written: " + ec.message());
        // Comes after the message is built, because remove overwrites ec.
        fs::remove(made, ec);
        return;
    }
    r.md5 = std::move(md5);
    r.size = fs::file_size(r.zipPath, ec);
}

PatchBuilder::Result PatchBuilder::Build() {
    Result r;
    Versions(r);
    if (!r.errors.empty()) return r;
    Compare(r);
    if (!r.errors.empty()) return r;
    // The version response is checked before anything is written.
    if (!options_.versions.empty()) {
        std::error_code ec;
        // UpdatedResponse makes the same test, but by then the zip is in place; here a bad file
        // stops the run with outDir untouched.
        if (fs::exists(options_.versions, ec) && !json::parse(ReadAll(options_.versions), nullptr, false).is_object()) {
            r.errors.push_back(options_.versions.string() + ": not a JSON object; nothing written");
            return r;
        }
    }
    WriteZip(r);
    if (!r.errors.empty()) return r;
    // json::array keeps "resources" a list even with its single entry, and the size goes in as
    // text, so 1234 bytes become "1234".
    r.fragment = {{"current", {{"resversion", r.to}}},
                  {"resources", json::array({{{"file", r.file}, {"md5", r.md5}, {"size", std::to_string(r.size)}}})}};
    if (!options_.versions.empty()) {
        const json response = UpdatedResponse(r, r.errors);
        if (!r.errors.empty()) return r;
        std::string error;
        const std::string text = response.dump(1) + "\n";
        if (!engine::AtomicFile::Write(options_.versions,
                                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                       error)) {
            r.errors.push_back(options_.versions.string() + ": cannot be written: " + error);
            return r;
        }
    }
    r.ok = true;
    return r;
}

// Returns 2 for a bad command line, 1 when the build failed and 0 otherwise, help included.
int PatchBuilder::RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PatchOptions options;
    try {
        options = PatchOptions::Parse(args);
    } catch (const std::invalid_argument& e) {
        err << "cellars-pack: " << e.what() << "\n" << PatchOptions::Usage();
        return 2;
    }
    if (options.help) {
        out << PatchOptions::Usage();
        return 0;
    }
    // Read before the options are moved into the builder.
    const bool quiet = options.quiet;
    const Result r = PatchBuilder(std::move(options)).Build();
    for (const auto& w : r.warnings) err << "warning: " << w << "\n";
    for (const auto& e : r.errors) err << "error: " << e << "\n";
    if (!r.ok) return 1;
    if (!quiet) {
        out << "patch " << r.file << ": " << r.entries.size() << " new or changed files, " << r.size
            << " bytes, md5 " << r.md5 << "\n";
        for (const auto& e : r.entries) out << "  " << e << "\n";
    }
    // Printed with --quiet too. Warnings and errors go to err, so a quiet run leaves plain JSON on
    // out.
    out << r.fragment.dump(1) << "\n";
    return 0;
}
