// The real player, in-process and headless, through the whole hot update:
// version check, patch download, digest, unpacking, version file, the script
// start and the Main.lua of the downloaded copy, against the dev download
// server with faults. The loading screen is read through the player's own
// screen report ("[loading] ...", "[dialog] ...").
#include <sys/ioctl.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "Player.h"
#include "PlayerOptions.h"
#include "UpdateChain.h"
#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/update/VersionManager.h"

using namespace updatechain;

namespace {

struct PlayerRun {
    std::vector<std::string> log;
    // Patch requests the server had received when the first dialog appeared.
    std::optional<std::uint64_t> requestsAtFirstDialog;
    std::vector<std::string> procedures;  // the game manager's states, in the order they began
    bool quit = false;  // the player ended by itself (the scripts quit)
};

// Steps the player until it quits, `stop` answers true, or 20 s pass. A short
// sleep per frame keeps the fixed-step clock from racing far ahead of the
// loopback transfers.
PlayerRun RunPlayer(Chain& chain, std::vector<std::string> extra = {},
              const std::function<bool(const testkit::LogCapture&)>& stop = {},
                    const std::function<void()>& afterFrame = {}) {
    VersionManager::useMobileData = false;  // the process keeps it from an earlier run's consent
    VersionManager::pauseDownload = false;
    testkit::LogCapture capture;
    PlayerRun run;
    // Somebody watches the screen: a dialog no case answers stays up instead
    // of ending the run.
    if (std::find(extra.begin(), extra.end(), "--answer-dialogs") == extra.end())
        extra.insert(extra.end(), {"--answer-dialogs", "none"});
    Player player(PlayerOptions::Parse(chain.PlayerArgs(std::move(extra))));
    EXPECT_TRUE(player.Start());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (!player.Step()) {
            run.quit = true;
            break;
        }
        GameManager* game = AppFacade::gameManager();
        if (game && game->CurrentState() &&
            (run.procedures.empty() || run.procedures.back() != game->CurrentStateName()))
            run.procedures.push_back(game->CurrentStateName());
        if (!run.requestsAtFirstDialog && capture.Contains("[dialog] "))
            run.requestsAtFirstDialog = chain.Server().PatchRequests();
        if (afterFrame) afterFrame();
        if (stop && stop(capture)) break;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    player.Quit();
    run.log = Messages(capture);
    return run;
}

// A procedure that ends within the frame it began in is not seen, so only
// the ends are checked; the status lines show the steps between.
void ExpectReachedTheScripts(const PlayerRun& run) {
    ASSERT_FALSE(run.procedures.empty());
    EXPECT_EQ(run.procedures.front(), "ProcUpdateClient");
    EXPECT_EQ(run.procedures.back(), "ProcInit");
}

bool Has(const PlayerRun& run, const std::string& text) {
    for (const auto& line : run.log)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The confirm button pressed on `dialog`, then the update completes and the
// downloaded scripts run, after `requests` requests for the package.
void ExpectAnsweredThenCurrent(const Chain& chain, const PlayerRun& run, const std::string& dialog,
                               std::size_t requests) {
    ExpectInOrder(run.log, {"[loading] " + chain.T(720047), dialog, "[dialog] pressed [" + chain.T(500442) + "]",
                            "[loading] " + chain.T(720052), MainLine(2)});
    EXPECT_EQ(chain.Requests("1to2.zip").size(), requests);
    EXPECT_EQ(chain.Downloaded("res/version.txt"), "2");
}

// Stops a run `frames` frames after its first dialog, so a failure that
// repeated by itself would show a second one.
std::function<bool(const testkit::LogCapture&)> FramesAfterFirstDialog(int frames) {
    auto left = std::make_shared<int>(frames);
    return [left](const testkit::LogCapture& log) { return log.Contains("[dialog] ") && --*left < 0; };
}

int Count(const PlayerRun& run, const std::string& text) {
    int n = 0;
    for (const auto& line : run.log)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// `zip` with one more entry at its end.
std::string WithEntryAppended(const std::string& zip, const fs::path& scratch, const Entry& entry) {
    std::ofstream(scratch, std::ios::binary) << zip;
    int code = 0;
    zip_t* archive = zip_open(scratch.c_str(), 0, &code);
    EXPECT_NE(archive, nullptr);
    if (!archive) return zip;
    zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    EXPECT_GE(zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    EXPECT_EQ(zip_close(archive), 0);
    return testkit::ReadFile(scratch);
}

// The list announces a package as large as the carrier-data consent
// threshold; the file served stays small so that the test stays quick.
void AnnounceLargePackage(const Chain& chain) {
    auto entry = chain.Publish("1to2.zip", MakeZip({MainScript(2)}));
    entry["size"] = std::to_string(VersionManager::kLargeDownloadSize);
    chain.Announce(2, {entry});
}

TEST(UpdateChain, CurrentClientStartsThePackagedScriptsWithoutDownloading) {
    Chain chain;
    chain.Publish("1to2.zip", MakeZip({MainScript(2)}));  // on the server, but not announced
    const PlayerRun run = RunPlayer(chain);
    EXPECT_TRUE(run.quit);
    ExpectInOrder(run.log, {"[loading] " + chain.T(720047), MainLine(1)});
    ExpectReachedTheScripts(run);
    EXPECT_EQ(chain.Server().PatchRequests(), 0u);
    EXPECT_FALSE(Has(run, "[dialog]"));
    EXPECT_FALSE(chain.HasDownloaded("res/version.txt"));
}

TEST(UpdateChain, TwoPackagesAreAppliedInOrderAndTheirScriptsRun) {
    Chain chain;
    auto p1 = chain.Publish("1to2.zip", MakeZip({MainScript(2), {"res/a.txt", "one"}, {"res/b.txt", "first"}}));
    auto p2 = chain.Publish("2to3.zip", MakeZip({MainScript(3), {"res/b.txt", "second"}}));
    chain.Announce(3, {p1, p2});
    const PlayerRun run = RunPlayer(chain);
    EXPECT_TRUE(run.quit);
    ExpectInOrder(run.log, {"[loading] " + chain.T(720047), chain.Status(720051, "100.00"),
                            "[loading] " + chain.T(720052), chain.Status(720056, "100.00"),
                            chain.Status(720051, "100.00"), "[loading] " + chain.T(720052),
                            chain.Status(720056, "100.00"), MainLine(3)});
    ExpectReachedTheScripts(run);
    EXPECT_FALSE(Has(run, MainLine(1)));
    EXPECT_FALSE(Has(run, "[dialog]"));
    EXPECT_EQ(chain.Requests("1to2.zip").size(), 1u);
    EXPECT_EQ(chain.Requests("2to3.zip").size(), 1u);
    EXPECT_EQ(chain.Downloaded("res/version.txt"), "3");
    EXPECT_EQ(chain.Downloaded("res/a.txt"), "one");
    EXPECT_EQ(chain.Downloaded("res/b.txt"), "second");
    EXPECT_FALSE(fs::exists(chain.PartialFile("1to2.zip", 3)));
    EXPECT_FALSE(fs::exists(chain.PartialFile("2to3.zip", 3)));
}

TEST(UpdateChain, DroppedDownloadResumesWithARange) {
    constexpr std::uint64_t kDropAfter = 40000;
    DownloadServerOptions faults;
    faults.dropAfter = kDropAfter;
    faults.faultCount = 1;
    Chain chain(faults);
    const std::string big = Noise(120000);
    chain.Announce(2, {chain.Publish("1to2.zip", MakeZip({MainScript(2), {"res/big.bin", big}}))});
    const PlayerRun run = RunPlayer(chain);
    EXPECT_TRUE(run.quit);
    const auto requests = chain.Requests("1to2.zip");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("range="), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find("range=bytes=" + std::to_string(kDropAfter) + "-"), std::string::npos) << requests[1];
    ExpectInOrder(run.log, {"Network Error", chain.Status(720051, "100.00"), "[loading] " + chain.T(720052),
                            chain.Status(720056, "100.00"), MainLine(2)});
    EXPECT_FALSE(Has(run, "[dialog]"));
    EXPECT_TRUE(chain.Downloaded("res/big.bin") == big);
    EXPECT_EQ(chain.Downloaded("res/version.txt"), "2");
}

TEST(UpdateChain, ServerIgnoringRangeRestartsTheLeftoverFromZero) {
    DownloadServerOptions faults;
    faults.ignoreRange = true;
    Chain chain(faults);
    const std::string big = Noise(120000, 2);
    const std::string zip = MakeZip({MainScript(2), {"res/big.bin", big}});
    chain.Announce(2, {chain.Publish("1to2.zip", zip)});
    // A leftover of an earlier run.
    fs::create_directories(chain.DataDir());
    const std::size_t kept = zip.size() / 3;
    std::ofstream(chain.PartialFile("1to2.zip", 2), std::ios::binary) << zip.substr(0, kept);
    const PlayerRun run = RunPlayer(chain);
    EXPECT_TRUE(run.quit);
    const auto requests = chain.Requests("1to2.zip");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("range=bytes=" + std::to_string(kept) + "-"), std::string::npos) << requests[0];
    ExpectInOrder(run.log, {"the server sent the whole file instead of the range", "[loading] " + chain.T(720052),
                            chain.Status(720056, "100.00"), MainLine(2)});
    EXPECT_TRUE(chain.Downloaded("res/big.bin") == big);
    EXPECT_EQ(chain.Downloaded("res/version.txt"), "2");
}

TEST(UpdateChain, SixFailuresShowDownloadFailedAndItsButtonRetries) {
    DownloadServerOptions faults;
    faults.status = 500;
    faults.faultCount = 6;
    Chain chain(faults);
    chain.Announce(2, {chain.Publish("1to2.zip", MakeZip({MainScript(2)}))});
    const PlayerRun run = RunPlayer(chain, {"--answer-dialogs", "confirm"});
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(run.requestsAtFirstDialog, 6u);  // the first try and five retries
    int waits = 0;
    for (const auto& line : run.log)
        if (line.find("!!!Download Update Package HTTP Error, Response Code: 500") != std::string::npos) ++waits;
    EXPECT_EQ(waits, 6);
    ExpectAnsweredThenCurrent(chain, run, chain.Dialog(chain.T(720053), false), 7);
}

// Each press brings the same failure back; the presses must not become a
// download loop as fast as the dialog can be answered.
TEST(UpdateChain, FailuresConfirmedOverAndOverFetchAtMostOncePerRetryInterval) {
    struct Case {
        const char* name;
        int status;  // patch requests answered with this; 0: the file, listed with a wrong MD5
    };
    for (const Case& c : {Case{"damaged package", 0}, Case{"server failing", 500}}) {
        SCOPED_TRACE(c.name);
        DownloadServerOptions faults;
        faults.status = c.status;
        Chain chain(faults);
        auto entry = chain.Publish("1to2.zip", MakeZip({MainScript(2)}));
        if (c.status == 0) entry["md5"] = std::string(32, '0');
        chain.Announce(2, {entry});
        const PlayerRun run = RunPlayer(chain, {"--answer-dialogs", "confirm", "--seconds", "30"});
        EXPECT_TRUE(run.quit);  // the time limit
        // One fetch, then at most one per 2 s of the remaining time.
        const std::size_t fetches = chain.Requests("1to2.zip").size();
        EXPECT_GE(fetches, 3u);
        EXPECT_LE(fetches, 16u);
        EXPECT_GE(Count(run, "[dialog] pressed "), 2);
    }
}

TEST(UpdateChain, BrokenPackagesShowTheirDialogAndLeaveTheVersionAlone) {
    struct Case {
        const char* name;
        std::string zip;
        bool wrongMd5;
        int text;
        std::string detail;  // what the dialog body holds after the text
    };
    const Case cases[] = {
        {"digest mismatch", MakeZip({MainScript(2)}), true, 720054, ""},
        {"corrupt archive", Noise(5000), false, 720055, "1to2.zip, cannot open archive"},
        {"entry climbing out", MakeZip({{"../escape.txt", "bad"}, MainScript(2)}), false, 720055,
         "1to2.zip, refused entry '../escape.txt'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        auto entry = chain.Publish("1to2.zip", c.zip);
        std::string detail = c.detail;
        if (c.wrongMd5) {
            const std::string listed(32, '0');
            detail = " " + listed + " " + entry["md5"].get<std::string>();
            entry["md5"] = listed;
        }
        chain.Announce(2, {entry});
        const PlayerRun run = RunPlayer(chain, {}, [](const testkit::LogCapture& log) { return log.Contains("[dialog] "); });
        EXPECT_FALSE(run.quit);
        ExpectInOrder(run.log, {"[loading] " + chain.T(720052), "[dialog] " + chain.T(760000) + ": " + chain.T(c.text) + detail});
        EXPECT_TRUE(Has(run, "  [" + chain.T(500442) + "] [" + chain.T(500443) + "]"));
        EXPECT_FALSE(Has(run, MainLine(2)));
        EXPECT_EQ(run.procedures, (std::vector<std::string>{"ProcUpdateClient", "ProcUpdate"}));
        EXPECT_FALSE(fs::exists(chain.PartialFile("1to2.zip", 2)));
        EXPECT_FALSE(fs::exists(chain.DataDir() / "escape.txt"));
        EXPECT_FALSE(chain.HasDownloaded("res/version.txt"));
    }
}

TEST(UpdateChain, PackedPatchWithARefusedLaterEntryLeavesVersionAndTreeOldUntilAGoodOneComes) {
    Chain chain;
    const auto patch = chain.PackPatch({MainScript(2), {"res/zz/after.txt", "after the version file"}});
    ASSERT_NE(std::find(patch.entries.begin(), patch.entries.end(), "res/version.txt"), patch.entries.end());
    // A careless author's extra entry, refused after the version file was unpacked.
    const std::string bad = WithEntryAppended(patch.bytes, chain.DataDir().parent_path() / "bad.zip",
                                              {"../escape.txt", "outside"});
    chain.Announce(2, {chain.Publish("1to2.zip", bad)});
    const auto expectOld = [&] {
        EXPECT_FALSE(chain.HasDownloaded("res/version.txt"));
        EXPECT_FALSE(chain.HasDownloaded(MainScript(2).name));
        EXPECT_FALSE(chain.HasDownloaded("res/zz/after.txt"));
        EXPECT_FALSE(fs::exists(chain.DataDir() / "escape.txt"));
        EXPECT_FALSE(fs::exists(chain.ApplyFolder()));
    };
    for (int start = 0; start < 2; ++start) {  // the next start finds the same old state
        SCOPED_TRACE(start);
        const PlayerRun run = RunPlayer(chain, {}, FramesAfterFirstDialog(0));
        ExpectInOrder(run.log, {"[dialog] " + chain.T(760000) + ": " + chain.T(720055) +
                                "1to2.zip, refused entry '../escape.txt'"});
        EXPECT_FALSE(Has(run, MainLine(2)));
        expectOld();
    }
    chain.Announce(2, {chain.Publish("1to2.zip", patch.bytes)});
    const PlayerRun run = RunPlayer(chain);
    EXPECT_TRUE(run.quit);
    ExpectInOrder(run.log, {chain.Status(720056, "100.00"), MainLine(2)});
    EXPECT_EQ(chain.Downloaded("res/version.txt"), "2");
    EXPECT_EQ(chain.Downloaded("res/zz/after.txt"), "after the version file");
    EXPECT_FALSE(fs::exists(chain.PartialFile("1to2.zip", 2)));
}

TEST(UpdateChain, CommitInterruptedByAKillIsFinishedBeforeTheVersionCheck) {
    Chain chain;
    chain.Announce(2, {chain.Publish("1to2.zip", MakeZip({MainScript(2), {"res/a.txt", "new"}}))});
    // What a kill between two renames leaves: one file moved, the rest and
    // the version file still staged, the journal committing, the package kept.
    const fs::path staged = chain.ApplyFolder() / "staged";
    fs::create_directories(staged / "lua64");
    fs::create_directories(staged / "res");
    fs::create_directories(chain.DataDir() / "data/res");
    std::ofstream(chain.DataDir() / "data/res/a.txt") << "new";
    std::ofstream(staged / MainScript(2).name) << MainScript(2).content;
    std::ofstream(staged / "res/version.txt") << "2";
    std::ofstream(chain.ApplyFolder() / "journal.json")
        << R"({"package": "1to2.zip2", "version": 2, "state": "committing"})";
    std::ofstream(chain.PartialFile("1to2.zip", 2)) << "the package";
    const PlayerRun run = RunPlayer(chain);
    EXPECT_TRUE(run.quit);
    ExpectInOrder(run.log, {"finishing the interrupted apply of 1to2.zip2", "localVerTxt 2", MainLine(2)});
    EXPECT_EQ(chain.Server().PatchRequests(), 0u);
    EXPECT_EQ(chain.Downloaded("res/version.txt"), "2");
    EXPECT_EQ(chain.Downloaded(MainScript(2).name), MainScript(2).content);
    EXPECT_FALSE(fs::exists(chain.ApplyFolder()));
    EXPECT_FALSE(fs::exists(chain.PartialFile("1to2.zip", 2)));
}

TEST(UpdateChain, HostileFileNamesTouchNothingOutsideTheDataFolderAndFailOnce) {
    Chain chain;
    // The names would put the package file on these; a digest mismatch would delete it.
    const fs::path outside = chain.DataDir().parent_path() / "canary2";
    const fs::path absolute = chain.DataDir().parent_path() / "abs" / "canary2";
    const std::string absoluteName = (chain.DataDir().parent_path() / "abs" / "canary").string();
    struct Case {
        std::string name;
        std::string served;  // where the name leads on the server, which serves the package there
    };
    const Case cases[] = {{"../canary", "canary"},
                          {absoluteName, absoluteName.substr(1)},
                          {"", "1to2.zip"},
                          {"sub/../../canary", "canary"},
                          {"..\\canary", "1to2.zip"}};
    for (const auto& [name, served] : cases) {
        SCOPED_TRACE(name);
        fs::create_directories(absolute.parent_path());
        std::ofstream(outside) << "keep";
        std::ofstream(absolute) << "keep";
        auto entry = chain.Publish(served, MakeZip({MainScript(2)}));
        entry["file"] = name;
        entry["md5"] = std::string(32, '0');
        chain.Announce(2, {entry});
        const std::uint64_t before = chain.Server().PatchRequests();
        const PlayerRun run = RunPlayer(chain, {}, FramesAfterFirstDialog(120));
        EXPECT_EQ(Count(run, "[dialog] "), 1);
        EXPECT_TRUE(Has(run, chain.Dialog(chain.T(720053), false)));
        EXPECT_TRUE(Has(run, "package name \"" + name + "\" refused"));
        EXPECT_EQ(chain.Server().PatchRequests(), before);
        EXPECT_EQ(testkit::ReadFile(outside), "keep");
        EXPECT_EQ(testkit::ReadFile(absolute), "keep");
    }
}

TEST(UpdateChain, SubFolderNameIsFetchedFromThatFolderIntoAPlainLocalFile) {
    Chain chain;
    chain.Announce(2, {chain.Publish("patches/1to2.zip", MakeZip({MainScript(2)}))});
    const PlayerRun run = RunPlayer(chain);
    EXPECT_TRUE(run.quit);
    ExpectInOrder(run.log, {"Download Update Package to " + chain.PartialFile("1to2.zip", 2).string(), MainLine(2)});
    EXPECT_EQ(chain.Requests("patches/1to2.zip").size(), 1u);
    EXPECT_EQ(chain.Downloaded("res/version.txt"), "2");
    EXPECT_FALSE(fs::exists(chain.DataDir() / "patches"));
}

TEST(UpdateChain, BodyRunningPastTheListedSizeIsAFailedDownload) {
    DownloadServerOptions faults;
    faults.endless = true;
    faults.chunked = true;
    faults.faultCount = 1;
    Chain chain(faults);
    const std::string zip = MakeZip({MainScript(2), {"res/big.bin", Noise(100000)}});
    chain.Announce(2, {chain.Publish("1to2.zip", zip)});
    const PlayerRun run = RunPlayer(chain);
    EXPECT_TRUE(run.quit);
    ExpectInOrder(run.log, {"the body runs past " + std::to_string(zip.size()) + " bytes",
                            "!!!Download Update Package Network Error", "[loading] " + chain.T(720052), MainLine(2)});
    EXPECT_EQ(chain.Requests("1to2.zip").size(), 2u);
    EXPECT_EQ(chain.Requests("1to2.zip")[1].find("range="), std::string::npos);  // the bytes were dropped
    EXPECT_FALSE(Has(run, "[dialog]"));
}

// Makes `folder` refuse new files, for root too (which ignores the mode);
// undone when it goes.
class Unwritable {
public:
    explicit Unwritable(fs::path folder) : folder_(std::move(folder)) {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        if (::geteuid() == 0) SetImmutable(true);
        const fs::path probe = folder_ / ".probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            fs::remove(probe);
        } else {
            reason_ = std::strerror(errno);
        }
    }
    ~Unwritable() {
        if (::geteuid() == 0) SetImmutable(false);
        fs::permissions(folder_, fs::perms::owner_all);
    }
    // The system's reason for refusing a new file; "" when it did not.
    const std::string& Reason() const { return reason_; }

private:
    void SetImmutable(bool on) const {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    fs::path folder_;
    std::string reason_;
};

TEST(UpdateChain, UnwritableDataFolderNamesThePathAndTheSystemErrorAndFailsOnce) {
    for (const bool contentFolderExists : {false, true}) {
        SCOPED_TRACE(contentFolderExists ? "data/ exists" : "data/ missing");
        Chain chain;
        chain.Announce(2, {chain.Publish("1to2.zip", MakeZip({MainScript(2)}))});
        fs::create_directories(contentFolderExists ? chain.DataDir() / "data" : chain.DataDir());
        // What cannot be written: the content folder when it is missing, else the package file.
        const fs::path named = contentFolderExists ? chain.PartialFile("1to2.zip", 2) : chain.DataDir() / "data";
        PlayerRun run;
        {
            Unwritable lock(chain.DataDir());
            if (lock.Reason().empty()) GTEST_SKIP() << "cannot make a folder unwritable here";
            run = RunPlayer(chain, {}, FramesAfterFirstDialog(120));
            EXPECT_TRUE(Has(run, named.string() + (contentFolderExists ? " for writing: " : ": ") + lock.Reason()));
        }
        EXPECT_EQ(Count(run, "[dialog] "), 1);
        EXPECT_TRUE(Has(run, chain.Dialog(chain.T(720053), false)));
        EXPECT_FALSE(Has(run, chain.T(720054)));  // not "damaged"
        EXPECT_EQ(chain.Server().PatchRequests(), 0u);
    }
}

TEST(UpdateChain, CarrierDataWaitsForConsentBeforeALargeDownload) {
    Chain chain;
    AnnounceLargePackage(chain);
    // This build's platform is always "android", whose version manager takes
    // consent as given on its first frame. Withdraw it while the version
    // check runs, as for a device that has not agreed, so the gate is shown.
    const auto withdrawConsent = [] {
        GameManager* game = AppFacade::gameManager();
        if (game && game->CurrentState() && game->CurrentStateName() == "ProcUpdateClient")
            VersionManager::useMobileData = false;
    };
    const PlayerRun run = RunPlayer(chain, {"--net", "mobile", "--answer-dialogs", "confirm"}, {}, withdrawConsent);
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(run.requestsAtFirstDialog, 0u);
    ExpectAnsweredThenCurrent(chain, run, chain.Dialog(chain.T(720049), true), 1);
}

TEST(UpdateChain, CarrierDataWithConsentTakenAsGivenDownloadsWithoutAsking) {
    Chain chain;
    AnnounceLargePackage(chain);
    const PlayerRun run = RunPlayer(chain, {"--net", "mobile"});
    EXPECT_TRUE(run.quit);
    EXPECT_FALSE(Has(run, "[dialog]"));
    ExpectInOrder(run.log, {"[loading] " + chain.T(720052), MainLine(2)});
}

}  // namespace
