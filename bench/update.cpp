// The hot update's heavy steps against the command-line tools, in one run:
// - a 200 MiB package downloaded from the dev download server on loopback
//   through the engine's HTTP client and the resumable file handler, with the
//   frame loop held at 60 frames per second, against `curl -o` (target >= 0.8x);
// - ComputeMD5 of that file (the stream form the patch step uses) against
//   `md5sum` (target >= 1x);
// - unpacking a 20,000-entry archive into a fresh folder against
//   `unzip -o -q` (target >= 1.3x);
// - applying that archive as the patch step does (staged, flushed, moved into
//   place) against unpacking it straight into the folder: the cost of the
//   all-or-nothing apply.
// Inputs are generated at start under the system temp folder
// (cellars-bench-update/).
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DownloadServer.h"
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/net/HttpRequest.h"
#include "jobs.h"
#include "shell/update/DownloadHandlerFileRange.h"
#include "shell/update/LuaUnzipHelper.h"
#include "shell/update/MD5Helper.h"
#include "shell/update/PatchTransaction.h"

namespace {

namespace fs = std::filesystem;

// 209,715,200 bytes. Keep it a whole number of MiB: WritePackage writes full 1 MiB blocks, and the
// download check compares the file size with this exact value.
constexpr std::uint64_t kPackageBytes = std::uint64_t{200} << 20;
// Keep it a multiple of 100, because WriteArchive divides it by 100 to get the entries per folder.
constexpr int kArchiveEntries = 20000;

// splitmix64: incompressible bytes, quickly.
std::uint64_t Next(std::uint64_t& s) {
    // The caller's state advances through the reference, so a fixed seed gives the same package
    // and archive on every run.
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Blocks until the shell command ends, so timings of the external tools include starting the shell
// and the process. Any nonzero status throws.
void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The temp folder, the package served by an in-process download server, and
// the archive; made once, removed at exit.
class Inputs {
public:
    // Built on the first call, so the first benchmark to run pays for generating the inputs,
    // before its timed loop starts.
    static Inputs& Get() {
        static Inputs inputs;
        return inputs;
    }
    // The server stops before the folder it serves is deleted. The error_code overload keeps a
    // failed removal from throwing out of the destructor.
    ~Inputs() {
        server_->Stop();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    const fs::path& Root() const { return root_; }
    // The file name must match the last part of PackageUrl, since the server's root is the files
    // folder.
    fs::path Package() const { return root_ / "files" / "1to2.zip"; }
    fs::path Archive() const { return root_ / "entries.zip"; }
    std::string PackageUrl() const { return "http://" + server_->Address() + "/1to2.zip"; }

private:
    // Leftovers of an earlier run are wiped first, and all files are written before the server
    // starts, so it never serves a half-made package.
    Inputs() : root_(fs::temp_directory_path() / "cellars-bench-update") {
        fs::remove_all(root_);
        fs::create_directories(root_ / "files");
        WritePackage();
        WriteArchive();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the server gets its path.
        std::ofstream(root_ / "versions.json") << R"({"apk_version":"30"})";
        DownloadServerOptions options;
        options.root = root_ / "files";
        options.versionsFile = root_ / "versions.json";
        options.log = [](std::string_view) {};
        server_ = std::make_unique<DownloadServer>(std::move(options));
        server_->Start();
    }

    void WritePackage() const {
        std::ofstream out(Package(), std::ios::binary);
        std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
        std::uint64_t seed = 42;
        // Each block is 131,072 words of 8 bytes, so the loop runs 200 times.
        for (std::uint64_t written = 0; written < kPackageBytes; written += block.size() * 8) {
            for (auto& w : block) w = Next(seed);
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
        // Stream errors are sticky, so one test after the loop also catches a write that failed in
        // an earlier round.
        if (!out) throw std::runtime_error("cannot write " + Package().string());
    }

    // Small text-like files in 100 folders, one folder after the other as
    // archivers write them, deflated: what a content patch holds.
    void WriteArchive() const {
        int error = 0;
        // Until zip_close succeeds, leaving by an exception discards the archive without writing
        // it.
        std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
            zip_open(Archive().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error), zip_discard);
        if (!archive) throw std::runtime_error("cannot create " + Archive().string());
        std::uint64_t seed = 7;
        // libzip keeps pointers into these strings and reads them only in zip_close, so they must
        // stay alive and unchanged until then. The vector gets its full size up front for that
        // reason.
        std::vector<std::string> contents(kArchiveEntries);
        for (int i = 0; i < kArchiveEntries; ++i) {
            std::string& text = contents[static_cast<std::size_t>(i)];
            // Sizes run from 256 to 4,095 bytes; the text is built past the size and then cut to
            // it.
            const std::size_t size = 256 + Next(seed) % 3840;
            while (text.size() < size) text += "line " + std::to_string(Next(seed) % 100000) + " of the table\n";
            text.resize(size);
            char name[64];
            // With 200 entries per folder, entry 12345 goes to res/d61/entry12345.txt, and the
            // last one, 19999, to d99.
            std::snprintf(name, sizeof name, "res/d%02d/entry%05d.txt", i / (kArchiveEntries / 100), i);
            zip_source_t* src = zip_source_buffer(archive.get(), text.data(), text.size(), 0);
            if (!src || zip_file_add(archive.get(), name, src, ZIP_FL_ENC_UTF_8) < 0) {
                // The archive owns a source only once zip_file_add succeeds, so a failed add
                // leaves it to be freed here. Freeing null does nothing.
                zip_source_free(src);
                throw std::runtime_error(std::string("cannot add ") + name);
            }
        }
        // Compression and writing happen here. On failure the handle stays valid and the
        // unique_ptr discards it; on success it must be released, or it would be freed twice.
        if (zip_close(archive.get()) != 0) throw std::runtime_error("cannot write " + Archive().string());
        (void)archive.release();  // zip_close freed it
    }

    fs::path root_;
    std::unique_ptr<DownloadServer> server_;
};

void BM_Download_Ours(benchmark::State& state) {
    Inputs& in = Inputs::Get();
    const fs::path target = in.Root() / "ours.download";
    // The request advances while this world is stepped. Completion is noticed only between frames,
    // so at 60 frames per second a round can include up to about 17 ms of waiting.
    engine::World world(std::make_unique<engine::RealTimeClock>(60.0));
    for (auto _ : state) {
        state.PauseTiming();
        // The handler can resume, so a file left by the previous round must go, or the round might
        // not transfer the whole package.
        fs::remove(target);
        state.ResumeTiming();
        auto request = engine::HttpRequest::Get(in.PackageUrl());
        auto handler = std::make_shared<DownloadHandlerFileRange>(target, request, [](float, float) {});
        request->SetDownloadHandler(handler);
        request->Send(world);
        while (!request->IsDone()) world.Step();
        // Disposed before the size is read, so the check sees the file after the handler has
        // finished with it.
        handler->Dispose();
        // The size is read only after a success, since file_size throws when the file does not
        // exist.
        if (request->Result() != engine::HttpResult::Success || fs::file_size(target) != kPackageBytes) {
            state.SkipWithError(("download failed: " + request->Error()).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_Download_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Download_Curl(benchmark::State& state) {
    Inputs& in = Inputs::Get();
    const fs::path target = in.Root() / "curl.download";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        // With -f an HTTP error gives a nonzero exit status, so Run throws instead of timing the
        // download of an error page.
        Run("curl -s -f -o '" + target.string() + "' '" + in.PackageUrl() + "'");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
// Real time matters here: the work happens in a child process, which this process's CPU time would
// not show.
BENCHMARK(BM_Download_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MD5_Ours(benchmark::State& state) {
    Inputs& in = Inputs::Get();
    for (auto _ : state) {
        // Reopened each round, because hashing leaves the stream at its end.
        std::ifstream file(in.Package(), std::ios::binary);
        benchmark::DoNotOptimize(MD5Helper::ComputeMD5(file));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_MD5_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MD5_Md5sum(benchmark::State& state) {
    Inputs& in = Inputs::Get();
    // Only the printed digest is thrown away; a failing md5sum still throws through Run.
    for (auto _ : state) Run("md5sum '" + in.Package().string() + "' > /dev/null");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_MD5_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Unzip_Ours(benchmark::State& state) {
    Inputs& in = Inputs::Get();
    const fs::path target = in.Root() / "ours.unzip";
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting the old tree is untimed, and each round creates every file anew instead of
        // overwriting.
        fs::remove_all(target);
        state.ResumeTiming();
        std::ifstream archive(in.Archive(), std::ios::binary);
        LuaUnzipHelper::StartUnzipJobSync(archive, target);
    }
    state.SetItemsProcessed(state.iterations() * kArchiveEntries);
}
BENCHMARK(BM_Unzip_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Apply_Ours(benchmark::State& state) {
    Inputs& in = Inputs::Get();
    const fs::path root = in.Root() / "apply", content = root / "data";
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the whole root, not just the content folder, so nothing a transaction placed
        // beside it carries over.
        fs::remove_all(root);
        fs::create_directories(content);
        state.ResumeTiming();
        std::ifstream archive(in.Archive(), std::ios::binary);
        PatchTransaction transaction(root, content, "package");
        // The order matters: Begin opens the transaction, the archive is unpacked into the staged
        // path, and only Commit moves the result into place.
        transaction.Begin(2);
        LuaUnzipHelper::StartUnzipJobSync(archive, transaction.StagedPath());
        transaction.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kArchiveEntries);
}
BENCHMARK(BM_Apply_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Unzip_Tool(benchmark::State& state) {
    Inputs& in = Inputs::Get();
    const fs::path target = in.Root() / "tool.unzip";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        // With -o unzip never stops to ask about overwriting, which would hang the run.
        Run("unzip -o -q '" + in.Archive().string() + "' -d '" + target.string() + "'");
    }
    state.SetItemsProcessed(state.iterations() * kArchiveEntries);
}
BENCHMARK(BM_Unzip_Tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The pairs are looked up by full benchmark name, suffixes included, so changing Iterations(5)
    // or UseRealTime above means changing these strings too. Apply is compared with our own unzip,
    // not the tool, to isolate the cost of staging.
    return benchratio::RunWithRatios(argc, argv,
                                     {
                                         {"BM_Download_Ours/iterations:5/real_time", "BM_Download_Curl/iterations:5/real_time"},
                                         {"BM_MD5_Ours/iterations:5/real_time", "BM_MD5_Md5sum/iterations:5/real_time"},
                                         {"BM_Unzip_Ours/iterations:5/real_time", "BM_Unzip_Tool/iterations:5/real_time"},
                                         {"BM_Apply_Ours/iterations:5/real_time", "BM_Unzip_Ours/iterations:5/real_time"},
                                     });
}
