// The built player as a child process, killed (SIGKILL) in the middle of the
// patch step and started again on the same data folder: it must end current,
// with every file of the package correct.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <thread>

#include "UpdateChain.h"

extern char** environ;

using namespace updatechain;

namespace {

using namespace std::chrono_literals;

// One run of the `cellars` binary, its output going to a file.
class ChildPlayer {
public:
    ChildPlayer(const std::vector<std::string>& args, const fs::path& output) {
        const std::string binary = std::string(CELLARS_BINARY_DIR) + "/apps/cellars/cellars";
        std::vector<std::string> argv{binary};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildPlayer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    ChildPlayer(const ChildPlayer&) = delete;
    ChildPlayer& operator=(const ChildPlayer&) = delete;

    bool Started() const { return pid_ > 0; }
    void Kill() {
        ::kill(pid_, SIGKILL);
        Wait();
    }
    // The exit status, or -1 when it did not end normally within the limit.
    int WaitForExit(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

private:
    void Wait() {
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
};

bool Poll(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(200us);
    }
    return false;
}

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::uintmax_t SizeOf(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

TEST(UpdateChainKill, KilledMidDownloadResumesAndEndsCurrent) {
    constexpr std::uint64_t kStallAfter = 50000;
    DownloadServerOptions faults;
    faults.stallAfter = kStallAfter;  // the first request stops sending here, so the kill lands mid-download
    faults.faultCount = 1;
    Chain chain(faults);
    const std::string big = Noise(200000, 3);
    chain.Announce(2, {chain.Publish("1to2.zip", MakeZip({MainScript(2), {"res/big.bin", big}}))});
    const fs::path partial = chain.PartialFile("1to2.zip", 2);
    const fs::path output = chain.DataDir().parent_path() / "player.log";
    {
        ChildPlayer first(chain.PlayerArgs(), output);
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(Poll([&] { return SizeOf(partial) > 0; }, 20s)) << testkit::ReadFile(output);
        std::this_thread::sleep_for(200ms);  // the rest of what the server sent arrives, then nothing
        first.Kill();
    }
    // What reached the disk before the kill; bytes still in the process's buffers are lost with it.
    const std::uintmax_t kept = SizeOf(partial);
    ASSERT_GT(kept, 0u);
    ASSERT_LE(kept, kStallAfter);
    EXPECT_FALSE(chain.HasDownloaded("res/version.txt"));

    ChildPlayer second(chain.PlayerArgs(), output);
    ASSERT_EQ(second.WaitForExit(20s), 0) << testkit::ReadFile(output);
    ExpectInOrder(Lines(output), {"[loading] " + chain.T(720052), chain.Status(720056, "100.00"), MainLine(2)});
    const auto requests = chain.Requests("1to2.zip");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].find("range=bytes=" + std::to_string(kept) + "-"), std::string::npos) << requests[1];
    EXPECT_TRUE(chain.Downloaded("res/big.bin") == big);
    EXPECT_EQ(chain.Downloaded(MainScript(2).name), MainScript(2).content);
    EXPECT_EQ(chain.Downloaded("res/version.txt"), "2");
    EXPECT_FALSE(fs::exists(partial));
}

TEST(UpdateChainKill, KilledMidUnzipLeavesTheOldTreeAndTheNextStartUnpacksAgain) {
    // A patch made by the packer: its entries are sorted, so the version file
    // comes before the many files that make unpacking take a while.
    std::vector<Entry> files{MainScript(2)};
    for (int i = 0; i < 4000; ++i) files.push_back({"res/zz/" + std::to_string(i) + ".txt", std::to_string(i * 7)});
    Chain chain;
    const auto patch = chain.PackPatch(files);
    const auto version = std::find(patch.entries.begin(), patch.entries.end(), "res/version.txt");
    ASSERT_NE(version, patch.entries.end());
    ASSERT_LT(version - patch.entries.begin(), static_cast<std::ptrdiff_t>(patch.entries.size()) - 100);
    chain.Announce(2, {chain.Publish("1to2.zip", patch.bytes)});
    const fs::path staged = chain.ApplyFolder() / "staged";
    const fs::path output = chain.DataDir().parent_path() / "player.log";
    {
        ChildPlayer first(chain.PlayerArgs(), output);
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(Poll([&] { return fs::exists(staged / "res/zz/0.txt"); }, 20s)) << testkit::ReadFile(output);
        first.Kill();
    }
    ASSERT_NE(testkit::ReadFile(chain.ApplyFolder() / "journal.json").find("\"unpacking\""), std::string::npos)
        << "the unpacking ended before the kill";
    // The version file was unpacked before the kill, but only into the staging folder.
    EXPECT_FALSE(chain.HasDownloaded("res/version.txt"));
    EXPECT_FALSE(chain.HasDownloaded(MainScript(2).name));
    EXPECT_FALSE(chain.HasDownloaded("res/zz/0.txt"));
    EXPECT_TRUE(fs::exists(chain.PartialFile("1to2.zip", 2)));

    ChildPlayer second(chain.PlayerArgs(), output);
    ASSERT_EQ(second.WaitForExit(20s), 0) << testkit::ReadFile(output);
    ExpectInOrder(Lines(output), {"dropping the interrupted unpack of 1to2.zip2", chain.Status(720056, "100.00"),
                                  MainLine(2)});
    EXPECT_EQ(chain.Requests("1to2.zip").size(), 1u);  // the complete file is only verified again
    for (const auto& f : files) EXPECT_EQ(chain.Downloaded(f.name), f.content) << f.name;
    EXPECT_EQ(chain.Downloaded("res/version.txt"), "2");
    EXPECT_FALSE(fs::exists(chain.PartialFile("1to2.zip", 2)));
    EXPECT_FALSE(fs::exists(chain.ApplyFolder()));
}

}  // namespace
