// Replays every fuzz corpus (the seeds and every input that ever found a
// fault) through the same target code the libFuzzer programs run, so the
// ordinary test build keeps them passing. A broken property aborts the test
// program with the target's message and the file being replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "FuzzTargets.h"

namespace fs = std::filesystem;

namespace fuzz {
// Test names and listings show the target's name.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
}  // namespace fuzz

namespace {

class FuzzReplay : public testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplay, EveryCorpusInputKeepsItsProperties) {
    const fs::path folder = fs::path(CELLARS_SOURCE_DIR) / "fuzz" / "corpus" / std::string(GetParam().name);
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no inputs in " << folder;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(in.eof() || in.good()) << "cannot read " << file;
        // Named before the run, so an abort inside the target shows the input.
        std::fprintf(stderr, "replaying %s\n", file.filename().c_str());
        EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), 0) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay, testing::ValuesIn(fuzz::kTargets),
                         [](const testing::TestParamInfo<fuzz::Target>& info) { return std::string(info.param.name); });

}  // namespace
