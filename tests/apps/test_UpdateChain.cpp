// The real player, in-process and headless, through the whole hot update:
// version check, patch download, digest, unpacking, version file, the script
// start and the Main.lua of the downloaded copy, against the dev download
// server with faults. The loading screen is read through the player's own
// screen report ("[loading] ...", "[dialog] ...").
#include <chrono>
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
        {"corrupt archive", Noise(5000), false, 720055, "1to2.zip, UnzipError: cannot open archive"},
        {"entry climbing out", MakeZip({{"../escape.txt", "bad"}, MainScript(2)}), false, 720055,
         "1to2.zip, UnzipError: refused entry '../escape.txt'"},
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
