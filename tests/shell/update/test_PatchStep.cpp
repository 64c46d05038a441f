#include "UpdateFixture.h"
#include "shell/update/Analytics.h"
#include "testkit/LogCapture.h"

using namespace updatetest;

namespace {

class PatchStepTest : public UpdateFixture {
protected:
    std::string PartialPath(const std::string& file) const {
        return (dataDir.Path() / (file + std::to_string(VersionInfo::onlinePatchVer))).string();
    }
    std::string VersionFile() const { return ReadData("res/version.txt"); }
    int RequestsFor(const std::string& file) {
        int n = 0;
        for (const auto& line : ServerLog())
            if (line.starts_with("GET /" + file)) ++n;
        return n;
    }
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
    auto p2 = Publish("2to3.zip", MakeZip({{"res/b.txt", "second"}, {"lua/Main.lua", "x=1"}}));
    Announce(3, {p1, p2});
    Analytics::Instance().Clear();
    EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion()));
    EXPECT_EQ(VersionInfo::localPatchVer, 3);
    EXPECT_EQ(VersionFile(), "3");
    EXPECT_EQ(ReadData("res/a.txt"), "one");
    EXPECT_EQ(ReadData("res/b.txt"), "second");
    EXPECT_EQ(ReadData("lua/Main.lua"), "x=1");
    EXPECT_FALSE(fs::exists(PartialPath("1to2.zip")));
    EXPECT_EQ(Codes(), (std::vector<Message>{Message::CheckVersion, Message::Download, Message::DownloadSucc,
                                             Message::Unzip, Message::Download, Message::DownloadSucc,
                                             Message::Unzip}));
    EXPECT_EQ(std::any_cast<std::string>(Last(Message::DownloadSucc)->param.at(0)), "2to3.zip");
    EXPECT_FLOAT_EQ(std::any_cast<float>(Last(Message::Unzip)->param.at(0)), 1.0f);
    const auto& download = Last(Message::Download)->param;
    ASSERT_EQ(download.size(), 3u);
    EXPECT_FLOAT_EQ(std::any_cast<float>(download[0]), 1.0f);
    EXPECT_EQ(std::any_cast<std::int64_t>(download[2]), std::stoll(p2["size"].get<std::string>()));
    std::vector<std::string> names;
    for (const auto& e : Analytics::Instance().Events()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"update_hotfix_download_start", "update_hotfix_download_end"}));
}

TEST_F(PatchStepTest, CurrentContentDownloadsNothing) {
    StartServer();
    VersionInfo::localPatchVer = 3;
    Announce(3, {Publish("2to3.zip", MakeZip({{"a", "b"}}))});
    EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion()));
    EXPECT_EQ(RequestsFor("2to3.zip"), 0);
    EXPECT_EQ(Codes(), (std::vector<Message>{Message::CheckVersion}));
}

TEST_F(PatchStepTest, PartialFileResumesWithARangeOrRestartsWhenTheServerIgnoresIt) {
    for (bool ignoreRange : {false, true}) {
        SCOPED_TRACE(ignoreRange ? "server ignores Range" : "server honours Range");
        messages.clear();
        DownloadServerOptions o;
        o.ignoreRange = ignoreRange;
        if (server) server->Stop();
        StartServer(o);
        VersionInfo::localPatchVer = 1;
        const std::string zip = MakeZip({{"res/big.bin", Big(300000)}});
        auto entry = Publish("1to2.zip", zip);
        Announce(2, {entry});
        VersionInfo::onlinePatchVer = 2;
        const std::size_t n = zip.size() / 3;
        std::ofstream(PartialPath("1to2.zip"), std::ios::binary) << zip.substr(0, n);

        EXPECT_TRUE(RunRoutine(versions->StartUpdateVersion()));
        EXPECT_TRUE(ReadData("res/big.bin") == Big(300000));
        const auto lines = ServerLog();
        EXPECT_NE(lines.back().find("range=bytes=" + std::to_string(n) + "-"), std::string::npos) << lines.back();
        const float first = std::any_cast<float>(messages.at(1).param.at(0));
        EXPECT_GE(first, static_cast<float>(n) / static_cast<float>(zip.size()));
        EXPECT_EQ(log.Contains("the server sent the whole file instead of the range"), ignoreRange);
        std::lock_guard lock(logMutex);
        serverLog.clear();
    }
}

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
    EXPECT_FALSE(fs::exists(dataDir.Path() / "data" / "res" / "version.txt"));
}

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
    EXPECT_EQ(ReadData("res/x.txt"), "x");
}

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
            EXPECT_EQ(std::any_cast<std::string>(param.at(1)), std::string(32, '0'));
            const std::vector<std::uint8_t> bytes(c.zip.begin(), c.zip.end());
            EXPECT_EQ(std::any_cast<std::string>(param.at(2)), Lower(MD5Helper::ComputeMD5(bytes)));
        } else {
            EXPECT_FALSE(std::any_cast<std::string>(param.at(1)).empty());
        }
        EXPECT_FALSE(fs::exists(PartialPath("1to2.zip")));
        EXPECT_FALSE(fs::exists(dataDir.Path() / "escape.txt"));
        EXPECT_FALSE(fs::exists(dataDir.Path() / "data" / "res" / "version.txt"));
    }
}

TEST_F(PatchStepTest, LargeDownloadOnCarrierDataWaitsForConsent) {
    env->GetSettings().Set("network", "mobile");
    StartServer();
    VersionInfo::localPatchVer = 1;
    auto entry = Publish("1to2.zip", MakeZip({{"res/a.txt", "a"}}));
    entry["size"] = std::to_string(VersionManager::kLargeDownloadSize);
    Announce(2, {entry});
    VersionManager::useMobileData = false;  // the first frame set it, as on a phone
    bool done = false;
    versions->StartRoutine([](VersionManager* v, bool& flag) -> engine::Routine<> {
        co_await v->StartUpdateVersion();
        flag = true;
    }(versions, done));
    RunFrames(120);
    EXPECT_FALSE(done);
    EXPECT_EQ(RequestsFor("1to2.zip"), 0);
    EXPECT_EQ(Codes(), (std::vector<Message>{Message::CheckVersion, Message::DownloadUseMobileData}));
    VersionManager::useMobileData = true;  // the player accepted
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < end) {
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(ReadData("res/a.txt"), "a");
}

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

TEST_F(PatchStepTest, ClearDownLoadDataRemovesDownloadsButKeepsOtherFoldersAndPreferences) {
    dataDir.Write("data/res/a.txt", "a");
    dataDir.Write("Data2/keep.txt", "k");
    dataDir.Write("scenes_assetbundle_cache/x", "x");
    dataDir.Write("1to2.zip2", "partial");
    dataDir.Write("prefs.json", "{}");
    VersionManager::ClearDownLoadData();
    EXPECT_FALSE(fs::exists(dataDir.Path() / "data"));
    EXPECT_FALSE(fs::exists(dataDir.Path() / "scenes_assetbundle_cache"));
    EXPECT_FALSE(fs::exists(dataDir.Path() / "1to2.zip2"));
    EXPECT_TRUE(fs::exists(dataDir.Path() / "Data2" / "keep.txt"));
    EXPECT_TRUE(fs::exists(dataDir.Path() / "prefs.json"));
}

}  // namespace
