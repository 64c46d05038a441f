// Unpacking archives, from memory and from a stream. Whatever the archive
// holds, nothing may appear outside the release folder, no symbolic link
// may be created, and failures are UnzipErrors. When unpacking succeeds the
// folder must hold exactly the archive's files, with entries that name the
// same file ("a/b", "a//b", "a/./b") ending as one file holding the last
// one's data, as an independent read of the archive says; both forms must
// agree on the outcome and the files.
#include <zip.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <system_error>

#include "FuzzSupport.h"
#include "shell/update/LuaUnzipHelper.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;  // relative path -> contents

// A small archive can announce or hold far more than it is; entries beyond
// this size fail to write (EFBIG, an UnzipError) instead of filling memory.
void LimitFileSize() {
    static const bool once = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1 << 20, 1 << 20};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 1 << 20);
        setrlimit(RLIMIT_FSIZE, &limit);
        return true;
    }();
    (void)once;
}

// The files the archive should leave, read with the archive library directly.
Files Expected(std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (source) zip_source_free(source);
        fuzz::Fail("the archive unpacked, but cannot be opened again");
    }
    Files files;
    const zip_int64_t total = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < total; ++i) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        fuzz::Check(raw != nullptr, "an unpacked entry has no name");
        const std::string name = raw;
        const auto target = fuzz::InsideName(name);
        fuzz::Check(target.has_value(), "an entry that climbs out was unpacked: " + name);
        if (name.empty() || name.back() == '/' || name.back() == '\\' || target->empty()) continue;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        fuzz::Check(file != nullptr, "an unpacked entry cannot be read again: " + name);
        std::string contents;
        char buffer[4096];
        for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) != 0;) {
            fuzz::Check(n > 0, "an unpacked entry fails to read again: " + name);
            contents.append(buffer, static_cast<std::size_t>(n));
        }
        zip_fclose(file);
        files[*target] = std::move(contents);  // the last entry of a name wins
    }
    zip_discard(archive);
    return files;
}

// Everything below `sandbox` must be the release folder, a folder above it,
// or inside it; no symbolic links anywhere. Returns the files inside.
Files Inspect(const fs::path& sandbox, const fs::path& release) {
    Files files;
    const std::string inside = release.string() + "/";
    for (auto it = fs::recursive_directory_iterator(sandbox); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        const auto status = fs::symlink_status(p);
        fuzz::Check(!fs::is_symlink(status), "a symbolic link was created: " + p.string());
        const std::string s = p.string();
        const bool below = s.starts_with(inside);
        fuzz::Check(below || p == release || release.string().starts_with(s + "/"),
                    "something was written outside the release folder: " + s);
        fuzz::Check(fs::is_directory(status) || fs::is_regular_file(status), "neither file nor folder: " + s);
        if (below && fs::is_regular_file(status)) {
            std::ifstream in(p, std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            files[s.substr(inside.size())] = contents.str();
        }
    }
    return files;
}

template <class Unpack>
std::optional<Files> Run(const std::string& name, Unpack unpack) {
    const fs::path sandbox = fuzz::FreshFolder(name);
    const fs::path release = sandbox / "a" / "b" / "release";
    bool ok = true;
    try {
        unpack(release);
    } catch (const UnzipError& e) {
        fuzz::Check(*e.what() != '\0', "an UnzipError without a message");
        ok = false;
    } catch (const std::exception& e) {
        fuzz::Fail(std::string("unpacking threw something other than an UnzipError: ") + e.what());
    }
    Files files = Inspect(sandbox, release);
    if (!ok) return std::nullopt;
    return files;
}

}  // namespace

CELLARS_FUZZ_TARGET(FuzzUnzip) {
    fuzz::QuietLog();
    LimitFileSize();
    const std::span<const std::uint8_t> bytes(data, size);
    const auto fromMemory = Run("unzip-memory", [&](const fs::path& release) {
        LuaUnzipHelper::UnzipBuffer(bytes, release);
    });
    const auto fromStream = Run("unzip-stream", [&](const fs::path& release) {
        std::istringstream in(fuzz::ToText(bytes));
        LuaUnzipHelper::StartUnzipJobSync(in, release);
    });
    fuzz::Check(fromMemory.has_value() == fromStream.has_value(),
                "unpacking from memory and from a stream disagree on the outcome");
    if (fromMemory) {
        fuzz::Check(*fromMemory == *fromStream, "unpacking from memory and from a stream leave different files");
        fuzz::Check(*fromMemory == Expected(bytes), "the unpacked files differ from the archive's entries");
    }
    return 0;
}
