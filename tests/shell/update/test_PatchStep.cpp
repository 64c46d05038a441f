/*
 * Runs the patch routine against a test HTTP server and checks the resulting files, the messages
 * sent, the requests made and the retry count. A typical test sets the local version, publishes
 * zip packages, announces them in a version list and runs StartUpdateVersion to its end. The
 * routine downloads to a partial file, verifies its digest, unpacks it and records the new
 * version, and the tests break this chain at different points. The version numbers and the mobile
 * data flag are static, so tests set them before a run.
 */
#include "UpdateFixture.h"

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "shell/update/Analytics.h"
#include "testkit/LogCapture.h"

using namespace updatetest;

namespace {

class PatchStepTest : public UpdateFixture {
protected:
    // A download is stored under the package name followed by the online version, so 1to2.zip for
    // version 2 becomes 1to2.zip2. The version is read at the time of the call: a test that plants
    // a file before the routine has run must set onlinePatchVer first.
    std::string PartialPath(const std::string& file) const {
        return (dataDir.Path() / (file + std::to_string(VersionInfo::onlinePatchVer))).string();
    }
    std::string VersionFile() const { return ReadData("res/version.txt"); }
    // Counts over the whole server log, so tests that loop over cases either clear the log or
    // subtract an earlier count.
    int RequestsFor(const std::string& file) {
        int n = 0;
        for (const auto& line : ServerLog())
            if (line.starts_with("GET /" + file)) ++n;
        return n;
    }
    // Deterministic content: calling it again with the same length rebuilds the expected bytes, so
    // tests need not keep a copy. Byte 1, for example, is 7919 >> 3 = 989, cut to 221.
    static std::string Big(std::size_t n) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7919) >> 3);
        return s;
    }
};

TEST_F(PatchStepTest, TwoPackagesAreAppliedInOrderAndTheVersionRecorded) {
    StartServer();
    VersionInfo::localPatchVer = 1;
    auto p1 = Publish("1to2.zip", MakeZip({{"res/a.txt", "one"}, {"res/b.txt", "first"}}));
    // res/b.txt is in both packages, so its final text shows which one was applied last.
    auto p2 = Publish("2to3.zip", MakeZip({{"res/b.txt", "second"}, {"lua/Main.lua", "x=1"}}));
    Announce(3, {p1, p2});
    // The analytics object is a shared instance; events left from earlier work would end up in the
    // list compared below.
    Analytics::Instance().Clear();
    EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion()));
    EXPECT_EQ(VersionInfo::localPatchVer, 3);
    EXPECT_EQ(VersionFile(), "3");
    EXPECT_EQ(ReadData("res/a.txt"), "one");
    EXPECT_EQ(ReadData("res/b.txt"), "second");
    EXPECT_EQ(ReadData("lua/Main.lua"), "x=1");
    EXPECT_FALSE(fs::exists(PartialPath("1to2.zip")));
    // The second package is not fetched until the first has been unpacked.
    EXPECT_EQ(Codes(), (std::vector<Message>{Message::CheckVersion, Message::Download, Message::DownloadSucc,
                                             Message::Unzip, Message::Download, Message::DownloadSucc,
                                             Message::Unzip}));
    EXPECT_EQ(std::any_cast<std::string>(Last(Message::DownloadSucc)->param.at(0)), "2to3.zip");
    EXPECT_FLOAT_EQ(std::any_cast<float>(Last(Message::Unzip)->param.at(0)), 1.0f);
    const auto& download = Last(Message::Download)->param;
    ASSERT_EQ(download.size(), 3u);
    EXPECT_FLOAT_EQ(std::any_cast<float>(download[0]), 1.0f);
    EXPECT_EQ(std::any_cast<std::int64_t>(download[2]), std::stoll(p2["size"].get<std::string>()));
    // The start and end events frame the whole pass: two packages still give one of each.
    std::vector<std::string> names;
    for (const auto& e : Analytics::Instance().Events()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"update_hotfix_download_start", "update_hotfix_download_end"}));
}

// Local and online version are both 3, so the pass succeeds after the check without requesting the
// listed package.
TEST_F(PatchStepTest, CurrentContentDownloadsNothing) {
    StartServer();
    VersionInfo::localPatchVer = 3;
    Announce(3, {Publish("2to3.zip", MakeZip({{"a", "b"}}))});
    EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion()));
    EXPECT_EQ(RequestsFor("2to3.zip"), 0);
    EXPECT_EQ(Codes(), (std::vector<Message>{Message::CheckVersion}));
}

// A third of the package is already on disk. The request asks for the rest in both runs; when the
// server answers with the whole file, the routine must start the file over, since appending would
// duplicate the first third.
TEST_F(PatchStepTest, PartialFileResumesWithARangeOrRestartsWhenTheServerIgnoresIt) {
    for (bool ignoreRange : {false, true}) {
        SCOPED_TRACE(ignoreRange ? "server ignores Range" : "server honours Range");
        messages.clear();
        DownloadServerOptions o;
        o.ignoreRange = ignoreRange;
        // The server of the previous run is stopped before one with other options takes its place.
        if (server) server->Stop();
        StartServer(o);
        VersionInfo::localPatchVer = 1;
        const std::string zip = MakeZip({{"res/big.bin", Big(300000)}});
        auto entry = Publish("1to2.zip", zip);
        Announce(2, {entry});
        // PartialPath needs this now, before the routine has read the version list.
        VersionInfo::onlinePatchVer = 2;
        const std::size_t n = zip.size() / 3;
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the routine looks for them.
        std::ofstream(PartialPath("1to2.zip"), std::ios::binary) << zip.substr(0, n);

        EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion()));
        EXPECT_TRUE(ReadData("res/big.bin") == Big(300000));
        const auto lines = ServerLog();
        EXPECT_NE(lines.back().find("range=bytes=" + std::to_string(n) + "-"), std::string::npos) << lines.back();
        // Message 0 is the version check, so this is the first progress report. It already counts
        // the bytes on disk and starts at about one third rather than at zero.
        const float first = std::any_cast<float>(messages.at(1).param.at(0));
        EXPECT_GE(first, static_cast<float>(n) / static_cast<float>(zip.size()));
        EXPECT_EQ(log.Contains("the server sent the whole file instead of the range"), ignoreRange);
        // The log is shared under this mutex. The lock is taken after the last read of the log in
        // this run and held to the end of the loop body.
        std::lock_guard lock(logMutex);
        serverLog.clear();
    }
}

// The first attempt and five retries make six requests. The five waits of two seconds add up to 10
// seconds of engine time; the upper bound of 12 rules out a sixth wait after the last failure.
TEST_F(PatchStepTest, SixFailuresGiveDownloadFailedAfterFiveWaitsAndKeepThePartialFile) {
    DownloadServerOptions o;
    o.status = 500;
    StartServer(o);
    VersionInfo::localPatchVer = 1;
    Announce(2, {Publish("1to2.zip", MakeZip({{"a", "b"}}))});
    const double start = world.Time().time;
    EXPECT_FALSE(RunRoutine(versions->StartUpdateVersion()));
    EXPECT_EQ(RequestsFor("1to2.zip"), 6);
    EXPECT_EQ(versions->downloadRetryTime, 6);
    EXPECT_GE(world.Time().time - start, 10.0);
    EXPECT_LT(world.Time().time - start, 12.0);
    ASSERT_NE(Last(Message::DownloadFailed), nullptr);
    EXPECT_EQ(std::any_cast<std::string>(Last(Message::DownloadFailed)->param.at(0)), "1to2.zip");
    EXPECT_EQ(Codes().back(), Message::DownloadFailed);
    EXPECT_TRUE(fs::exists(PartialPath("1to2.zip")));
    // The version file is written when a package is applied, so a failed download must leave none.
    EXPECT_FALSE(fs::exists(dataDir.Path() / "data" / "res" / "version.txt"));
}

// An error page written to the package file would be taken as its first bytes by the next,
// resuming request, and the digest would then fail. One error followed by a clean package
// therefore has to succeed with exactly two requests.
TEST_F(PatchStepTest, AnErrorStatusBodyNeverReachesThePackageFile) {
    for (int status : {400, 404, 500}) {
        SCOPED_TRACE(status);
        DownloadServerOptions o;
        o.status = status;
        o.faultCount = 1;  // the first answer is the error, the next the package
        StartServer(o);
        VersionInfo::localPatchVer = 1;
        const std::string zip = MakeZip({{"res/s.txt", "s"}});
        Announce(2, {Publish("1to2.zip", zip)});
        EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion()));
        EXPECT_EQ(RequestsFor("1to2.zip"), 2);
        EXPECT_EQ(ReadData("res/s.txt"), "s");
        std::lock_guard lock(logMutex);
        // RequestsFor counts the whole log, so the next status has to start from an empty one.
        serverLog.clear();
    }
}

// A new pass (the failure dialog's retry button) right after a failed one
// fetches nothing before the retry interval has passed: answering the dialog
// at once, every time, cannot make a tight download loop.
TEST_F(PatchStepTest, APassRightAfterAFailedOneWaitsTheRetryIntervalBeforeFetching) {
    struct Case {
        const char* name;
        int status;      // the server's answer to patch requests; 0: the file
        bool wrongMd5;
        int requests;    // after both passes
        Message failure;
    };
    // The retry count is not reset between passes. After six failed requests it is used up, so the
    // second pass stops at its first error: 6 + 1 = 7. A package with a wrong digest is deleted,
    // so each pass fetches it once: 1 + 1 = 2.
    const Case cases[] = {
        {"retries used up", 500, false, 7, Message::DownloadFailed},  // the second pass fails at its first error
        {"digest mismatch", 0, true, 2, Message::ZipError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadServerOptions o;
        o.status = c.status;
        StartServer(o);
        // The log is not cleared between the cases here, so the expected number is checked as a
        // difference.
        const int before = RequestsFor("1to2.zip");
        // The same manager serves both cases; without this the second would inherit the used-up
        // count of the first.
        versions->downloadRetryTime = 0;
        VersionInfo::localPatchVer = 1;
        auto entry = Publish("1to2.zip", MakeZip({{"a", "b"}}));
        if (c.wrongMd5) entry["md5"] = std::string(32, '0');
        Announce(2, {entry});
        // Engine times of the failures and of the requests made, as the routine logs them.
        std::vector<std::pair<double, std::string>> timeline;
        // The listener captures the timeline by reference, so it must be removed before the
        // timeline goes out of scope at the end of this loop body.
        const int listener = engine::Log::AddListener([&](const engine::LogMessage& m) {
            if (m.message.starts_with("Download Update Package: http") || m.message == "MD5 Not Equal" ||
                m.message.starts_with("!!!Download Update Package HTTP Error"))
                timeline.emplace_back(world.Time().time, m.message);
        });
        EXPECT_FALSE(RunRoutine(versions->StartUpdateVersion()));
        ASSERT_FALSE(timeline.empty());
        // The last line logged in a failing pass is the failure itself, so its time is where the
        // wait is measured from.
        const double failedAt = timeline.back().first;
        const std::size_t firstPass = timeline.size();
        EXPECT_FALSE(RunRoutine(versions->StartUpdateVersion()));
        engine::Log::RemoveListener(listener);
        ASSERT_GT(timeline.size(), firstPass);
        // Entries before firstPass belong to the first pass, so this is the first thing the second
        // pass logged. It has to be a request, sent at least two seconds after the failure.
        const auto& [sentAt, line] = timeline[firstPass];
        EXPECT_TRUE(line.starts_with("Download Update Package: http")) << line;
        EXPECT_GE(sentAt - failedAt, 2.0);
        EXPECT_LT(sentAt - failedAt, 2.1);  // a frame or two after the interval
        EXPECT_EQ(RequestsFor("1to2.zip") - before, c.requests);
        EXPECT_EQ(Codes().back(), c.failure);
    }
}

// With a package of n bytes, the partial file holds 2n and the list claims 4n. The file therefore
// looks unfinished and the routine asks for the range from 2n, which lies past the end of what the
// server has. It must drop the file and fetch it from the start.
TEST_F(PatchStepTest, UnsatisfiableRangeDeletesThePartialFileAndCountsOneFailure) {
    StartServer();
    VersionInfo::localPatchVer = 1;
    const std::string zip = MakeZip({{"res/x.txt", "x"}});
    auto entry = Publish("1to2.zip", zip);
    entry["size"] = std::to_string(zip.size() * 4);  // the list says more than the server holds
    Announce(2, {entry});
    VersionInfo::onlinePatchVer = 2;
    std::ofstream(PartialPath("1to2.zip"), std::ios::binary) << zip << zip;  // longer than the file served
    EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion()));
    EXPECT_EQ(versions->downloadRetryTime, 1);
    // The fresh file has n bytes, not the listed 4n, and is still accepted: the matching digest
    // decides.
    EXPECT_EQ(ReadData("res/x.txt"), "x");
}

// Each case passes one stage more or less than the others: a wrong digest stops before unpacking,
// while the other two packages match their digest and fail in the unpacker. In each case the
// package is removed, so a later pass cannot resume from a bad file.
TEST_F(PatchStepTest, VerificationAndUnpackingFailuresReportAndDeleteThePackage) {
    struct Case {
        const char* name;
        std::string zip;
        bool wrongMd5;
        Message expected;
    };
    const Case cases[] = {
        {"digest mismatch", MakeZip({{"res/a.txt", "a"}}), true, Message::ZipError},
        {"corrupt archive", std::string(4000, 'z'), false, Message::UnzipFailed},
        {"entry climbing out", MakeZip({{"../escape.txt", "bad"}}), false, Message::UnzipFailed},
    };
    StartServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        VersionInfo::localPatchVer = 1;
        auto entry = Publish("1to2.zip", c.zip);
        if (c.wrongMd5) entry["md5"] = std::string(32, '0');
        Announce(2, {entry});
        EXPECT_FALSE(RunRoutine(versions->StartUpdateVersion()));
        ASSERT_NE(Last(c.expected), nullptr);
        const auto& param = Last(c.expected)->param;
        EXPECT_EQ(std::any_cast<std::string>(param.at(0)), "1to2.zip");
        if (c.wrongMd5) {
            // ZipError carries the package name, the digest from the list and the digest computed
            // from the file, the last in lower case although the helper returns upper case.
            EXPECT_EQ(std::any_cast<std::string>(param.at(1)), std::string(32, '0'));
            const std::vector<std::uint8_t> bytes(c.zip.begin(), c.zip.end());
            EXPECT_EQ(std::any_cast<std::string>(param.at(2)), Lower(MD5Helper::ComputeMD5(bytes)));
        } else {
            // UnzipFailed carries a reason after the package name; its wording is left open here.
            EXPECT_FALSE(std::any_cast<std::string>(param.at(1)).empty());
        }
        EXPECT_FALSE(fs::exists(PartialPath("1to2.zip")));
        // This is where "../escape.txt" would land if it were resolved against the data folder.
        EXPECT_FALSE(fs::exists(dataDir.Path() / "escape.txt"));
        EXPECT_FALSE(fs::exists(dataDir.Path() / "data" / "res" / "version.txt"));
    }
}

TEST_F(PatchStepTest, LargeDownloadOnCarrierDataWaitsForConsent) {
    env->GetSettings().Set("network", "mobile");
    StartServer();
    VersionInfo::localPatchVer = 1;
    auto entry = Publish("1to2.zip", MakeZip({{"res/a.txt", "a"}}));
    // The listed size decides, not the few bytes actually served. It is set to the limit itself,
    // so a download of exactly that size already needs consent.
    entry["size"] = std::to_string(VersionManager::kLargeDownloadSize);
    Announce(2, {entry});
    VersionManager::useMobileData = false;  // the first frame set it, as on a phone
    bool done = false;
    // The lambda is a temporary that is gone after this statement while the coroutine runs on, so
    // the values come in as parameters, which the coroutine frame keeps, and not as captures. The
    // flag is a reference to a local that lives until the test ends.
    versions->StartRoutine([](VersionManager* v, bool& flag) -> engine::Routine<> {
        co_await v->StartUpdateVersion();
        flag = true;
    }(versions, done));
    // Many frames pass with the question open, yet nothing is requested and the question is sent
    // once.
    RunFrames(120);
    EXPECT_FALSE(done);
    EXPECT_EQ(RequestsFor("1to2.zip"), 0);
    EXPECT_EQ(Codes(), (std::vector<Message>{Message::CheckVersion, Message::DownloadUseMobileData}));
    VersionManager::useMobileData = true;  // the player accepted
    // The transfer takes real time, so the loop is limited by the wall clock; the short sleep
    // leaves the server time to answer between frames.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < end) {
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(ReadData("res/a.txt"), "a");
}

// The server sends 100 bytes and then goes silent. After the one-second limit this counts as a
// failure like any other, and the retry keeps those bytes and asks for the range from 100.
TEST_F(PatchStepTest, StalledTransferIsANetworkErrorAndIsRetried) {
    env->GetSettings().Set("downloadStallTimeout", std::int64_t{1});
    DownloadServerOptions o;
    o.stallAfter = 100;
    o.faultCount = 1;
    StartServer(o);
    VersionInfo::localPatchVer = 1;
    Announce(2, {Publish("1to2.zip", MakeZip({{"res/s.txt", Big(50000)}}))});
    EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion()));
    EXPECT_EQ(versions->downloadRetryTime, 1);
    EXPECT_EQ(RequestsFor("1to2.zip"), 2);
    EXPECT_EQ(ServerLog().back().find("range=bytes=100-") != std::string::npos, true);
    EXPECT_TRUE(ReadData("res/s.txt") == Big(50000));
}

// The listed size is a hard limit on what is written to disk, whether the surplus is announced in
// advance, arrives in chunks or does not end. A body of the right length sent in chunks is the
// control case and costs no retry.
TEST_F(PatchStepTest, BodyPastTheListedSizeIsOneFailedDownloadAndNeverGrowsTheFile) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> overlong;
        bool endless;
        bool chunked;
        int failures;
    };
    const Case cases[] = {
        {"announced too long", 5000, false, false, 1},
        {"endless, until the connection closes", std::nullopt, true, false, 1},
        {"endless, chunked", std::nullopt, true, true, 1},
        {"too long, chunked", 5000, false, true, 1},
        {"exact, chunked", std::nullopt, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        log.Clear();
        DownloadServerOptions o;
        o.overlong = c.overlong;
        o.endless = c.endless;
        o.chunked = c.chunked;
        // The fault applies to the first answer alone, so the retry can complete the update.
        o.faultCount = 1;
        if (server) server->Stop();
        StartServer(o);
        VersionInfo::localPatchVer = 1;
        const std::string zip = MakeZip({{"res/big.bin", Big(200000)}});
        Announce(2, {Publish("1to2.zip", zip)});
        VersionInfo::onlinePatchVer = 2;
        // The manager is kept across the cases and its count may already be above zero, so the
        // failures are checked as a difference.
        const int failuresBefore = versions->downloadRetryTime;
        std::uintmax_t largest = 0;
        EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion(), std::chrono::seconds(60), [&] {
            std::error_code ec;
            largest = std::max<std::uintmax_t>(largest, fs::file_size(PartialPath("1to2.zip"), ec) * !ec);
        }));
        EXPECT_EQ(versions->downloadRetryTime - failuresBefore, c.failures);
        // Watched while the routine runs, because the finished package is deleted and its size
        // could not be checked afterwards.
        EXPECT_LE(largest, zip.size());
        EXPECT_EQ(log.Contains("more than the " + std::to_string(zip.size()) + " bytes listed"), c.failures == 1);
        EXPECT_TRUE(ReadData("res/big.bin") == Big(200000));
        std::lock_guard lock(logMutex);
        serverLog.clear();
    }
}

// Hashing must not block the frame loop. With the workers held busy, the routine has to keep
// waiting while frames go on, and it may report the mismatch once the digest job has run.
TEST_F(PatchStepTest, DigestIsComputedOnAJobTheRoutineWaitsFor) {
    VersionInfo::localPatchVer = 1;
    // UpdatePackage is called directly, without the version check that would fill these values.
    // Nothing has to be fetched, so no server is started.
    VersionInfo::onlineVersionInfo = nlohmann::json{{"host", "http://127.0.0.1:1/"}, {"current", {{"resversion", 2}}}}.dump();
    VersionInfo::onlinePatchVer = 2;
    const std::string zip = MakeZip({{"res/a.txt", "a"}});
    // The file has the full size that is passed in below, so the download is skipped and
    // verification comes next.
    std::ofstream(PartialPath("1to2.zip"), std::ios::binary) << zip;  // complete: only verified
    // Every worker held, so a job cannot start until they are let go.
    ThreadManager* threads = ThreadManager::Registered();
    ASSERT_NE(threads, nullptr);
    // Shared ownership: every waiting job holds its own reference to the flag.
    auto release = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::shared_ptr<ThreadJob>> held;
    // One blocking job per worker; with one fewer, a free worker could run the digest job at once.
    for (std::size_t i = 0; i < threads->WorkerCount(); ++i)
        held.push_back(threads->SetJob([release] {
            while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }));
    bool done = false, ok = true;
    versions->StartRoutine([](VersionManager* v, std::int64_t size, bool& flag, bool& result) -> engine::Routine<> {
        result = co_await v->UpdatePackage("1to2.zip", size, std::string(32, '0'));
        flag = true;
    }(versions, static_cast<std::int64_t>(zip.size()), done, ok));
    RunFrames(30);
    EXPECT_FALSE(done);
    EXPECT_EQ(Last(Message::ZipError), nullptr);  // no digest yet: it waits in the job queue
    // The one job beyond the held ones is the digest, queued but not started.
    EXPECT_EQ(threads->JobCount(), held.size() + 1);
    // The workers must be let go before the loop below, or the digest job would not start and the
    // loop would run into its deadline.
    release->store(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < end) {
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done);
    EXPECT_FALSE(ok);
    ASSERT_NE(Last(Message::ZipError), nullptr);
    const std::vector<std::uint8_t> bytes(zip.begin(), zip.end());
    EXPECT_EQ(std::any_cast<std::string>(Last(Message::ZipError)->param.at(2)), Lower(MD5Helper::ComputeMD5(bytes)));
}

// Downloaded content, the bundle cache, partial packages and a staged patch are removed. Data2
// shows that a folder whose name merely resembles the content folder stays, and prefs.json that
// player settings survive.
TEST_F(PatchStepTest, ClearDownLoadDataRemovesDownloadsButKeepsOtherFoldersAndPreferences) {
    dataDir.Write("data/res/a.txt", "a");
    dataDir.Write("Data2/keep.txt", "k");
    dataDir.Write("scenes_assetbundle_cache/x", "x");
    dataDir.Write("1to2.zip2", "partial");
    dataDir.Write("patch-apply/staged/res/a.txt", "staged");
    dataDir.Write("prefs.json", "{}");
    VersionManager::ClearDownLoadData();
    EXPECT_FALSE(fs::exists(dataDir.Path() / "patch-apply"));
    EXPECT_FALSE(fs::exists(dataDir.Path() / "data"));
    EXPECT_FALSE(fs::exists(dataDir.Path() / "scenes_assetbundle_cache"));
    EXPECT_FALSE(fs::exists(dataDir.Path() / "1to2.zip2"));
    EXPECT_TRUE(fs::exists(dataDir.Path() / "Data2" / "keep.txt"));
    EXPECT_TRUE(fs::exists(dataDir.Path() / "prefs.json"));
}

}  // namespace
