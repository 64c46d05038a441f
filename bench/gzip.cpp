// Compress and Decompress of a 64 MiB mixed text payload, against zlib at
// level 6 in the same process and against the gzip command-line tool
// (gzip -6 and gzip -d, reading a file and writing to /dev/null).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "jobs.h"
#include "shell/update/GZipCompresser.h"
#include "shell/update/GZipDecompresser.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// 67,108,864 bytes, which fits the 32-bit avail_in and avail_out of zlib, so one call can take the
// whole buffer.
constexpr std::size_t kPayload = std::size_t{64} << 20;

// Log lines, JSON records and prose with numbers: what a game keeps as text.
const Bytes& Payload() {
    static const Bytes data = [] {
        // The list holds 24 words; the "% 24" in each record below must change with it.
        static const char* words[] = {"player", "level",  "score", "gold",   "cellar", "door",  "key",   "battle",
                                      "the",    "of",     "and",   "sword",  "potion", "quest", "map",   "tile",
                                      "enemy",  "health", "mana",  "server", "update", "patch", "error", "ok"};
        // The fixed seed gives the same text on each run, so timings and ratios can be compared
        // between runs.
        std::mt19937 rng(1234);
        std::string s;
        // The loop may pass the target by part of one record. The longest is the prose line: 12
        // words of up to 6 letters, each with a space, plus ".\n", makes 86 bytes, so 256 spare
        // bytes prevent a reallocation.
        s.reserve(kPayload + 256);
        while (s.size() < kPayload) {
            switch (rng() % 3) {
                case 0:
                    s += "[info] " + std::to_string(rng() % 100000) + " " + words[rng() % 24] + " " + words[rng() % 24] + "\n";
                    break;
                case 1:
                    s += "{\"id\":" + std::to_string(rng()) + ",\"name\":\"" + words[rng() % 24] + "\",\"x\":" +
                         std::to_string(rng() % 512) + ",\"y\":" + std::to_string(rng() % 512) + "}\n";
                    break;
                default:
                    // The parentheses make the space go onto s, after the word has been appended.
                    for (int i = 0; i < 12; ++i) (s += words[rng() % 24]) += ' ';
                    s += ".\n";
            }
        }
        // Cuts the last record short so that the length is exactly kPayload, which the
        // decompression benchmarks check against.
        s.resize(kPayload);
        return Bytes(s.begin(), s.end());
    }();
    return data;
}

// All three decompression benchmarks read this one stream, so they differ in the decoder and not
// in the input.
const Bytes& Compressed() {
    static const Bytes z = GZipCompresser{}.Compress(Payload());
    return z;
}

Bytes ZlibCompress(const Bytes& in) {
    z_stream s{};
    // 15 asks for the full 32 KiB window and the added 16 for a gzip header and trailer instead of
    // the zlib ones. 8 is zlib's default memory level.
    if (deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case output size for these settings, so it has to follow the
    // init call. With that much room a single Z_FINISH call can complete the stream.
    Bytes out(deflateBound(&s, in.size()));
    // zlib declares next_in without const by default but does not write through it.
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    // Checked after deflateEnd, so the zlib state is already freed when this throws.
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

// The caller must know the unpacked size. If it is too small, inflate cannot reach Z_STREAM_END
// and this throws; if it is too large, the result is cut to what was written.
Bytes ZlibDecompress(const Bytes& in, std::size_t size) {
    z_stream s{};
    if (inflateInit2(&s, 15 + 16) != Z_OK) throw std::runtime_error("inflateInit2");
    Bytes out(size);
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&s, Z_FINISH);
    out.resize(s.total_out);
    inflateEnd(&s);
    if (rc != Z_STREAM_END) throw std::runtime_error("inflate");
    return out;
}

// Writes both input files on the first call and returns the same path afterwards.
std::filesystem::path Folder() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "cellars-bench-gzip";
        std::filesystem::create_directories(d);
        // The ofstream is a temporary, so it is flushed and closed at the end of the statement,
        // before any gzip process opens the file.
        auto write = [&](const char* name, const Bytes& b) {
            std::ofstream(d / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        };
        write("payload.txt", Payload());
        write("payload.txt.gz", Compressed());
        return d;
    }();
    return dir;
}

// Times the whole command, including starting the shell and the process and reading the file. The
// shell is needed for the redirection in the command; a nonzero exit status marks the benchmark as
// failed.
void Tool(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    // Counts unpacked bytes in both directions, so compression and decompression rates share one
    // scale.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

void BM_Compress_Ours(benchmark::State& state) {
    const GZipCompresser c;
    std::size_t size = 0;
    for (auto _ : state) size = c.Compress(Payload()).size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
    // Payload size over compressed size: 4.0 would mean the output is a quarter of the input.
    state.counters["ratio"] = static_cast<double>(kPayload) / static_cast<double>(size);
}

void BM_Compress_Zlib6(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) size = ZlibCompress(Payload()).size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
    state.counters["ratio"] = static_cast<double>(kPayload) / static_cast<double>(size);
}

void BM_Compress_GzipTool(benchmark::State& state) {
    // Folder() runs while the argument is built, before the loop in Tool, so writing the files is
    // not timed.
    Tool(state, "gzip -6 -c '" + (Folder() / "payload.txt").string() + "' > /dev/null");
}

void BM_Decompress_Ours(benchmark::State& state) {
    const GZipDecompresser d;
    for (auto _ : state) {
        auto out = d.Decompress(Compressed());
        if (out.size() != kPayload) state.SkipWithError("wrong size");
        // Keeps the compiler from discarding a buffer that nothing else reads.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

void BM_Decompress_Zlib(benchmark::State& state) {
    for (auto _ : state) {
        auto out = ZlibDecompress(Compressed(), kPayload);
        if (out.size() != kPayload) state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

void BM_Decompress_GzipTool(benchmark::State& state) {
    Tool(state, "gzip -d -c '" + (Folder() / "payload.txt.gz").string() + "' > /dev/null");
}

BENCHMARK(BM_Compress_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compress_Zlib6)->Unit(benchmark::kMillisecond)->UseRealTime();
// The gzip process is a child, whose work would not show in this thread's CPU time; real time
// includes it.
BENCHMARK(BM_Compress_GzipTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decompress_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decompress_Zlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decompress_GzipTool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Each pair is {ours, baseline}. A name that matches no finished run, for instance under a
    // benchmark filter, has its line left out.
    return benchratio::RunWithRatios(argc, argv,
                                     {
                                         {"BM_Compress_Ours/real_time", "BM_Compress_GzipTool/real_time"},
                                         {"BM_Compress_Ours/real_time", "BM_Compress_Zlib6/real_time"},
                                         {"BM_Decompress_Ours/real_time", "BM_Decompress_GzipTool/real_time"},
                                         {"BM_Decompress_Ours/real_time", "BM_Decompress_Zlib/real_time"},
                                     });
}
