/*
 * Checks the gzip compressor and decompressor against each other and against the system's gzip
 * tool, so a mistake shared by both classes cannot hide in a round trip. Inputs come from Text,
 * which repeats and compresses, and Noise, which barely does. Damaged copies of one good member
 * must raise GZipException with a telling message, and output must stay within the limit whatever
 * the size field claims. The last tests run the same work as ThreadManager jobs and need a world
 * whose frames resume the waiting coroutine.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "shell/app/Singleton.h"
#include "shell/jobs/ThreadManager.h"
#include "shell/update/GZipCompresser.h"
#include "shell/update/GZipDecompresser.h"
#include "shell/update/GZipException.h"
#include "testkit/EngineFixture.h"
#include "testkit/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(std::size_t n) {
    static const std::string words = "the quick brown fox jumps over the lazy dog 0123456789 ";
    Bytes out(n);
    // The i / 13 term shifts the pattern every 13 bytes, so the text is not a plain 55-byte cycle:
    // i = 13 reads index (91 + 1) % 55 = 37.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(words[(i * 7 + i / 13) % words.size()]);
    return out;
}

Bytes Noise(std::size_t n) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(42);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& data) {
    // The temporary stream is flushed and closed at the end of the statement, before the gzip tool
    // opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
}

Bytes ReadBytes(const std::filesystem::path& path) {
    std::string s = testkit::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// Shared by the tests and const, so no test can change the settings of the common instances.
const GZipCompresser& compresser = Singleton<GZipCompresser>::Instance();
const GZipDecompresser& decompresser = Singleton<GZipDecompresser>::Instance();

}  // namespace

TEST(GZip, RoundTripsAndTheGzipToolAgrees) {
    testkit::TempDir dir("cellars-gzip");
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0x5a}},
        {"text", Text(300'000)},
        {"noise", Noise(200'000)},
        {"zeros", Bytes(3u << 20, 0)},
        {"text spanning huge pages", Text(9u << 20)},  // large outputs take the huge-page advice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes z = compresser.Compress(c.data);
        // A member has at least a 10-byte header and an 8-byte trailer, even for empty input, so
        // the three header bytes can be indexed.
        ASSERT_GE(z.size(), 18u);
        EXPECT_EQ(z[0], 0x1f);
        EXPECT_EQ(z[1], 0x8b);
        EXPECT_EQ(z[2], 8);
        EXPECT_EQ(decompresser.Decompress(z), c.data);

        WriteBytes(dir / "ours.gz", z);
        // Having the tool unpack our output also checks the checksum and size in the trailer,
        // since gzip exits with an error when they do not match.
        ASSERT_EQ(Shell("gzip -dc '" + (dir / "ours.gz").string() + "' > '" + (dir / "tool.out").string() + "'"), 0);
        EXPECT_EQ(ReadBytes(dir / "tool.out"), c.data);
    }
}

TEST(GZip, AcceptsWhatTheToolWritesIncludingNamesAndSeveralMembers) {
    testkit::TempDir dir("cellars-gzip");
    const Bytes a = Text(50'000), b = Noise(3'000);
    WriteBytes(dir / "a.txt", a);
    WriteBytes(dir / "b.bin", b);
    // -9 and a stored file name (FNAME flag); then two members back to back.
    ASSERT_EQ(Shell("cd '" + dir.Path().string() + "' && gzip -9 -k a.txt && gzip -1 -k b.bin && cat a.txt.gz b.bin.gz > ab.gz"), 0);
    EXPECT_EQ(decompresser.Decompress(ReadBytes(dir / "a.txt.gz")), a);
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    // Members placed back to back decode to their contents joined in order, as the gzip format
    // defines.
    EXPECT_EQ(decompresser.Decompress(ReadBytes(dir / "ab.gz")), both);
}

TEST(GZip, CorruptInputRaisesAClearError) {
    const Bytes good = compresser.Compress(Text(10'000));
    // Applies one change to a fresh copy, so the damages do not add up across rows.
    auto with = [&](auto change) {
        Bytes z = good;
        change(z);
        return z;
    };
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    };
    // The trailer holds the checksum in its first four bytes and the size, low byte first, in its
    // last four. Size - 6 therefore hits the checksum, and size - 1 the top byte of the size,
    // which then claims about 2 GiB in place of 10,000 bytes.
    const Case cases[] = {
        {"not gzip", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!'}, "not gzip data"},
        {"magic only", {0x1f, 0x8b}, "truncated"},
        {"truncated", with([](Bytes& z) { z.resize(z.size() - 5); }), "corrupt or truncated"},
        {"deflate damaged", with([](Bytes& z) { z[20] ^= 0xff; }), "corrupt or truncated"},
        {"checksum damaged", with([](Bytes& z) { z[z.size() - 6] ^= 0x01; }), "corrupt or truncated"},
        {"size field lies", with([](Bytes& z) { z[z.size() - 1] = 0x7f; }), "corrupt or truncated"},
        {"method", with([](Bytes& z) { z[2] = 7; }), "unknown compression method 7"},
        {"trailing bytes", with([](Bytes& z) { z.insert(z.end(), {1, 2, 3}); }), "data after the gzip member at byte"},
    };
    for (const auto& c : cases) {
        try {
            decompresser.Decompress(c.data);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const GZipException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(GZip, OutputOverTheLimitIsRefused) {
    const Bytes mib(1u << 20, 'x');
    const Bytes z = compresser.Compress(mib);
    // The limit is inclusive: output of exactly that many bytes passes, and one byte less is
    // refused.
    EXPECT_EQ(decompresser.Decompress(z, mib.size()), mib);
    EXPECT_THROW(decompresser.Decompress(z, mib.size() - 1), GZipException);

    // The size field claims 1 MiB too, but no more than the limit may be made
    // even when the field is wrong: here it claims 1 byte.
    Bytes lying = z;
    // Clears the four size bytes and sets the lowest to 1. The data still unpacks to 1,048,576
    // bytes, so the limit of 4096 has to be enforced on what is really produced.
    std::fill(lying.end() - 4, lying.end(), 0);
    lying[lying.size() - 4] = 1;
    EXPECT_THROW(decompresser.Decompress(lying, 4096), GZipException);

    // A separate instance, because SetOutputLimit stays in force and would otherwise affect the
    // shared decompresser.
    GZipDecompresser own;
    EXPECT_EQ(own.OutputLimit(), GZipDecompresser::kDefaultOutputLimit);
    own.SetOutputLimit(1000);
    try {
        own.Decompress(z);
        ADD_FAILURE() << "limit not applied";
    } catch (const GZipException& e) {
        EXPECT_NE(std::string(e.what()).find("exceed the limit of 1000 bytes"), std::string::npos) << e.what();
    }
}

namespace {

using GZipJobs = testkit::EngineFixture;
// Adds nothing of its own; a routine just needs a component to be started on.
struct Host : engine::Behaviour {};

// The job is held by value and so lives as long as the coroutine; resumed is a reference and must
// outlive it.
engine::Routine<> AwaitJob(std::shared_ptr<ThreadJob> job, bool& resumed) {
    co_await job;
    resumed = true;
}

bool Finishes(const ThreadJob& job) {
    // MoveNext stays true while the job is unfinished. The loop gives up after 50,000 waits of 100
    // microseconds, at least 5 seconds, so a stuck job fails the test and does not hang it.
    for (int i = 0; i < 50'000 && job.MoveNext(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    return !job.MoveNext();
}

}  // namespace

TEST_F(GZipJobs, AsyncFormsReportOnlyOnceFinished) {
    ThreadManager threads(1);  // one worker: the gate holds the compression back
    std::promise<void> release;
    threads.SetJob([gate = release.get_future()]() mutable { gate.wait(); });
    const Bytes input = Text(100'000);
    auto job = compresser.CompressAsync(threads, input);
    bool resumed = false;
    world.CreateSceneObject("H")->AddComponent<Host>()->StartRoutine(AwaitJob(job, resumed));
    // Several frames pass while the compression still queues behind the gate, so an early resume
    // or result would show.
    RunFrames(3);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(job->Current(), nullptr);
    release.set_value();
    ASSERT_TRUE(Finishes(*job));
    // The job is done, but the coroutine continues only when the world runs a frame.
    RunFrames(1);
    EXPECT_TRUE(resumed);
    auto z = job->ResultAs<Bytes>();
    ASSERT_NE(z, nullptr);

    auto back = decompresser.DecompressAsync(threads, *z);
    ASSERT_TRUE(Finishes(*back));
    ASSERT_NE(back->ResultAs<Bytes>(), nullptr);
    EXPECT_EQ(*back->ResultAs<Bytes>(), input);
}

TEST_F(GZipJobs, CorruptInputBecomesTheJobsError) {
    ThreadManager threads(2);
    auto job = decompresser.DecompressAsync(threads, Bytes{1, 2, 3});
    ASSERT_TRUE(Finishes(*job));
    // A failed job also counts as finished and leaves Current null, so only ErrorText tells the
    // failure apart.
    EXPECT_EQ(job->Current(), nullptr);
    EXPECT_EQ(job->ErrorText(), "gzip: not gzip data (bad magic bytes)");
    EXPECT_EQ(log.Count(engine::LogType::Error, "Job Exception: GZipException: gzip: not gzip data"), 1);
    // Without a registered thread manager the async forms cannot start.
    EXPECT_THROW(compresser.CompressAsync(Bytes{1}), std::runtime_error);
}
