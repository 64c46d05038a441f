#pragma once
// The hot update end to end: a package folder packed from content/base plus a
// small game layer (a Main.lua that prints its content version and quits), the
// dev download server in-process on loopback serving the patch packages a
// case publishes, and the real player run headless against them, in-process
// or as a child process. Patch archives are made here with libzip so that
// broken ones can be made too.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DownloadServer.h"
#include "PackComponents.h"
#include "Packer.h"
#include "PatchBuilder.h"
#include "engine/core/ComponentRegistry.h"
#include "shell/update/MD5Helper.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/ZipArchive.h"

namespace updatechain {

namespace fs = std::filesystem;

using Entry = testkit::ZipEntry;
using testkit::MakeZip;

// The entry point of content version `version`, as the loader finds it.
inline Entry MainScript(int version) {
    return {"lua64/main.lua", "function Main()\n  print(\"main of content version " + std::to_string(version) +
                                  "\")\n  Application.Quit(0)\nend\n"};
}
inline std::string MainLine(int version) { return "main of content version " + std::to_string(version); }

// Bytes that do not compress, so a package is as large as its content.
inline std::string Noise(std::size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

class Chain {
public:
    explicit Chain(DownloadServerOptions faults = {}) {
        fs::create_directories(Files());
        Announce(1, {});
        faults.root = Files();
        faults.versionsFile = VersionsFile();
        faults.log = [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            serverLog_.emplace_back(line);
        };
        server_ = std::make_unique<DownloadServer>(std::move(faults));
        server_->Start();
        Pack();
    }
    ~Chain() { server_->Stop(); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Adds a package to the server's folder (sub-folders made as needed) and
    // returns its list entry.
    nlohmann::json Publish(const std::string& file, const std::string& bytes) const {
        fs::create_directories((Files() / file).parent_path());
        std::ofstream(Files() / file, std::ios::binary) << bytes;
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        std::string md5 = MD5Helper::ComputeMD5(data);
        for (char& c : md5) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return {{"file", file}, {"md5", md5}, {"size", std::to_string(bytes.size())}};
    }
    // The version response: patch `version` is current, made of `packages`.
    void Announce(int version, const std::vector<nlohmann::json>& packages) const {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& p : packages) list.push_back(p);
        const nlohmann::json info{{"apk_version", "30"},
                                  {"updateurl", "https://store.example.invalid/cellars"},
                                  {"host", "{server}/"},
                                  {"current", {{"resversion", version}}},
                                  {"resources", list}};
        std::ofstream(VersionsFile()) << info.dump(1);
    }

    // What `cellars-pack patch` makes from this chain's package to one that
    // also holds `files` (paths below raw/) and res/version.txt "2": the zip's
    // bytes and its entry names in archive order. Not published.
    struct PackedPatch {
        std::string bytes;
        std::vector<std::string> entries;
    };
    PackedPatch PackPatch(const std::vector<Entry>& files) const {
        work_.Write("v2/raw/res/version.txt", "2");
        for (const auto& f : files) work_.Write("v2/raw/" + f.name, f.content);
        engine::ComponentRegistry registry;
        PackComponents::Register(registry);
        const fs::path base = fs::path(CELLARS_SOURCE_DIR) / "content/base";
        const Packer::Result packed = Packer({base, work_ / "local", work_ / "v2"}, work_ / "package2", registry).Build();
        EXPECT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors.front());
        PatchOptions options;
        options.oldPackage = PackageDir();
        options.newPackage = work_ / "package2";
        options.outDir = work_ / "patches";
        const PatchBuilder::Result patch = PatchBuilder(options).Build();
        EXPECT_TRUE(patch.ok) << (patch.errors.empty() ? "" : patch.errors.front());
        return {testkit::ReadFile(patch.zipPath), patch.entries};
    }

    std::vector<std::string> ServerLog() const {
        std::lock_guard lock(mutex_);
        return serverLog_;
    }
    // Patch-file requests the server logged for `file`.
    std::vector<std::string> Requests(const std::string& file) const {
        std::vector<std::string> lines;
        for (const auto& line : ServerLog())
            if (line.starts_with("GET /" + file)) lines.push_back(line);
        return lines;
    }
    DownloadServer& Server() { return *server_; }

    fs::path PackageDir() const { return work_ / "package"; }
    fs::path DataDir() const { return work_ / "data"; }
    // Where the patch step keeps a package while it downloads it.
    fs::path PartialFile(const std::string& file, int version) const {
        return DataDir() / (file + std::to_string(version));
    }
    // Where an apply in progress keeps its journal and staged files.
    fs::path ApplyFolder() const { return DataDir() / "patch-apply"; }
    std::string Downloaded(const std::string& rel) const { return testkit::ReadFile(DataDir() / "data" / rel); }
    bool HasDownloaded(const std::string& rel) const { return fs::exists(DataDir() / "data" / rel); }

    // The English text of a text id, from the packed table the screen reads.
    std::string T(int id) const {
        std::ifstream in(PackageDir() / "data/res/internal/language/language.txt");
        if (!in) return "<no language table>";
        const auto table = nlohmann::json::parse(in, nullptr, false);
        const auto it = table.find(std::to_string(id));
        return it == table.end() ? "<no text " + std::to_string(id) + ">" : it->value("En", std::string());
    }
    std::string Status(int id, const std::string& percent) const { return "[loading] " + T(id) + ":" + percent + "%"; }
    std::string Dialog(const std::string& body, bool twoButtons) const {
        return "[dialog] " + T(760000) + ": " + body + "  [" + T(500442) + "]" +
               (twoButtons ? " [" + T(500443) + "]" : "");
    }

    std::vector<std::string> PlayerArgs(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args{"--package", PackageDir().string(), "--data", DataDir().string(),
                                      "--fixed-dt", "0.016", "--report-screen"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

private:
    fs::path Files() const { return work_ / "files"; }
    fs::path VersionsFile() const { return work_ / "versions.json"; }

    // content/base under a layer naming this server and holding version 1's Main.lua.
    void Pack() const {
        work_.Write("local/raw/res/internal/configurl.txt",
                    R"({"downLoadServerUrl": "http://)" + server_->Address() + R"(/updatyen/zs/"})");
        const Entry main = MainScript(1);
        work_.Write("local/raw/" + main.name, main.content);
        engine::ComponentRegistry registry;
        PackComponents::Register(registry);
        const fs::path base = fs::path(CELLARS_SOURCE_DIR) / "content/base";
        Packer packer({base, work_ / "local"}, PackageDir(), registry);
        const Packer::Result r = packer.Build();
        ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    }

    testkit::TempDir work_{"update-chain"};
    std::unique_ptr<DownloadServer> server_;
    mutable std::mutex mutex_;
    std::vector<std::string> serverLog_;
};

// Lines that must appear in the log, in this order (each a substring of one entry).
inline void ExpectInOrder(const std::vector<std::string>& log, const std::vector<std::string>& lines) {
    std::size_t next = 0;
    for (const auto& entry : log)
        if (next < lines.size() && entry.find(lines[next]) != std::string::npos) ++next;
    if (next < lines.size()) {
        std::string all;
        for (const auto& entry : log) all += entry + "\n";
        ADD_FAILURE() << "missing, in order: \"" << lines[next] << "\"\nlog:\n" << all;
    }
}

struct PlayerProcess {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// The `cellars` binary run to its end; its two output streams kept apart
// (in files under `scratch`, removed afterwards).
inline PlayerProcess RunPlayerProcess(const std::vector<std::string>& args, const fs::path& scratch) {
    std::string cmd = std::string(CELLARS_BINARY_DIR) + "/apps/cellars/cellars";
    for (const auto& a : args) cmd += " '" + a + "'";
    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    cmd += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    PlayerProcess run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testkit::ReadFile(out), testkit::ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
}

inline std::vector<std::string> Messages(const testkit::LogCapture& log) {
    std::vector<std::string> lines;
    for (const auto& e : log.Entries()) lines.push_back(e.message);
    return lines;
}

}  // namespace updatechain
