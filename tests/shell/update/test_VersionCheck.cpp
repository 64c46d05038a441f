/*
 * Checks the version request from both ends: what the client asks for and what it makes of the
 * answer. A test first prepares the server's response file, the version files or the
 * configuration, then runs NeedUpdateClient to its end and looks at the outcome, the messages sent
 * and the stored version values. The configuration is kept in `urlConfig` between checks, so a
 * test that changes its source must reset that field first. Settings and analytics are shared
 * state, and the order of the steps around them matters.
 */
#include "UpdateFixture.h"
#include "shell/script/AppConst.h"
#include "shell/update/Analytics.h"
#include "testkit/LogCapture.h"

using namespace updatetest;

namespace {

class VersionCheckTest : public UpdateFixture {};

TEST_F(VersionCheckTest, OutcomeFollowsTheNewestApplicationBuild) {
    struct Case {
        const char* response;
        // True means a newer application is required, false that this build will do, and no value
        // that the check failed.
        std::optional<bool> outcome;
        bool updateClientSent;
    };
    // Nested deeper than any response: refused while parsed, since copying
    // or printing it would recurse once per level.
    const std::string deep = R"({"apk_version":"31","x":)" + std::string(64, '[') + std::string(64, ']') + "}";
    // The running build is 30, so 30 and 29 need no update and 31 does. The number may come as a
    // JSON number or as a string, even with spaces around it.
    const Case cases[] = {
        {R"({"apk_version":"30"})", false, false},
        {R"({"apk_version":31})", true, true},
        {R"({"apk_version":" 29 "})", false, false},
        // 2^32 + 31 is no build number, even though its low bits read 31.
        {R"({"apk_version":4294967327})", std::nullopt, false},
        {deep.c_str(), std::nullopt, false},
        {R"(not json)", std::nullopt, false},
        {R"({"host":"x"})", std::nullopt, false},
    };
    StartServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        std::ofstream(versionsFile) << c.response;
        // Last() would otherwise find a message sent during an earlier case.
        messages.clear();
        EXPECT_EQ(RunRoutine(versions->NeedUpdateClient()), c.outcome);
        EXPECT_EQ(Last(Message::UpdateClient) != nullptr, c.updateClientSent);
        EXPECT_EQ(Last(Message::CheckVersionFailed) != nullptr, !c.outcome.has_value());
        if (c.outcome) {
            // The response is kept as the exact text received, not re-serialised.
            EXPECT_EQ(VersionInfo::onlineVersionInfo, c.response);
        }
    }
}

TEST_F(VersionCheckTest, QueryCarriesTheVersionsDeviceAndDoubledAmpersand) {
    env->GetSettings().Set("deviceId", "dev-123");
    // An empty version file counts as resource version 1, as the query below shows.
    packageDir.Write("data/res/version.txt", "");
    StartServer();
    RunRoutine(versions->NeedUpdateClient());
    EXPECT_EQ(VersionInfo::localPatchVer, 1);
    const std::string url = versions->VersionRequestUrl();
    // The doubled ampersand before `channel_code` is part of the expected format, so the
    // comparison covers the whole string.
    EXPECT_EQ(url, "http://" + server->Address() +
                       "/resource2.php?game=com.velkaro.orb.wardens&coreversion=1&cppversion=1&resversion=1"
                       "&client_version=30&device_id=dev-123&&channel_code=0");
    const auto lines = ServerLog();
    ASSERT_FALSE(lines.empty());
    // Looks at what the server received, which shows that the doubled ampersand does not disturb
    // the parameters before it.
    EXPECT_NE(lines.front().find("coreversion=1 cppversion=1 resversion=1 client_version=30 device_id=dev-123"),
              std::string::npos)
        << lines.front();
}

TEST_F(VersionCheckTest, VersionFileAndConfigurationPreferTheDownloadedCopy) {
    packageDir.Write("data/res/version.txt", "3");
    // Differs from the packaged 3 to show which copy wins; the blank and the line break around the
    // number must be tolerated.
    dataDir.Write("data/res/version.txt", " 7\n");
    StartServer();
    // The downloaded configuration names another server (nothing listens there).
    dataDir.Write("data/res/internal/configurl.txt", R"({"downLoadServerUrl":"http://127.0.0.1:1/other/"})");
    versions->urlConfig = nullptr;  // read again on the next check, as on a new start
    messages.clear();
    EXPECT_EQ(RunRoutine(versions->NeedUpdateClient()), std::nullopt);
    // The version file is read even though the request itself fails.
    EXPECT_EQ(VersionInfo::localPatchVer, 7);
    ASSERT_NE(Last(Message::CheckVersionFailed), nullptr);
    const auto& param = Last(Message::CheckVersionFailed)->param;
    // The message carries the URL, the HTTP status and an error text, and the lines below index
    // all three.
    ASSERT_EQ(param.size(), 3u);
    EXPECT_TRUE(std::any_cast<std::string>(param[0]).starts_with("http://127.0.0.1:1/other/resource2.php?"));
    // Status 0 stands for no HTTP response at all. any_cast needs the exact stored type, so
    // another integer type would throw here.
    EXPECT_EQ(std::any_cast<std::int64_t>(param[1]), 0);
    EXPECT_FALSE(std::any_cast<std::string>(param[2]).empty());
}

TEST_F(VersionCheckTest, AnalyticsFailureIsLoggedAndTheCheckGoesOn) {
    testkit::LogCapture log;
    StartServer();
    // The instance is shared by the whole process, so events of earlier tests would spoil the list
    // compared below.
    Analytics::Instance().Clear();
    Analytics::Instance().SetSink([](std::string_view) { throw std::runtime_error("service down"); });
    EXPECT_EQ(RunRoutine(versions->NeedUpdateClient()), false);
    // The sink has to be removed again, or it would go on throwing in later tests.
    Analytics::Instance().SetSink({});
    std::vector<std::string> names;
    for (const auto& e : Analytics::Instance().Events()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"update_hotfix_get_version", "update_hotfix_get_version_done"}));
    // One error for each of the two events: the first failure does not stop the second from being
    // sent.
    EXPECT_EQ(log.Count(engine::LogType::Error, "service down"), 2);
    EXPECT_TRUE(log.Contains("Get Version Request: "));
    EXPECT_TRUE(log.Contains("Get Version Response: {\"apk_version\":\"30\"}"));
}

TEST(VersionManagerNames, PatchFileNamesAndPaths) {
    EXPECT_EQ(VersionManager::GetPatchFile(3, 5), "3to5.zip");
    EXPECT_EQ(VersionManager::GetFullFile(9), "full9.zip");
    EXPECT_EQ(VersionManager::GetVersionTextPath(), "res/version.txt");
    EXPECT_EQ(VersionManager::GetDecivePath(), "Android/");
}

TEST(VersionManagerNames, PackageNamesMustBePlainRelativePaths) {
    // An empty result means the name is acceptable. `..x.zip` passes because only a path segment
    // that is exactly `..` climbs.
    for (const char* ok : {"1to2.zip", "patches/1to2.zip", "a/b/full3.zip", "..x.zip"})
        EXPECT_EQ(VersionManager::PackageNameProblem(ok), "") << ok;
    // Covers empty and absolute names, dot segments, empty segments, a trailing slash, backslashes
    // and control characters.
    for (const char* bad : {"", "/abs/1to2.zip", "../1to2.zip", "a/../../1to2.zip", "./1to2.zip", "a//1to2.zip",
                            "patches/", "..\\1to2.zip", "1to2\n.zip", ".."})
        EXPECT_NE(VersionManager::PackageNameProblem(bad), "") << bad;
}

}  // namespace

TEST_F(VersionCheckTest, WithoutAConfigurationTheCheckAsksAppConstsUpdateServerUrl) {
    // The host setting with the version script's folder, ending with one slash.
    struct Case {
        const char* host;
        const char* url;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1", "http://127.0.0.1:1/updatyen/zs/"},  // nothing listens there
        {"http://127.0.0.1:1//", "http://127.0.0.1:1/updatyen/zs/"},
    };
    for (const Case& c : cases) {
        env->GetSettings().Set("downloadHost", c.host);
        EXPECT_EQ(AppConst::updateServerUrl(), c.url);
        versions->urlConfig = nullptr;  // read again on the next check, as on a new start
        // The outcome is ignored: without a server the request fails, but by then the address has
        // been chosen.
        RunRoutine(versions->NeedUpdateClient());
        EXPECT_TRUE(versions->VersionRequestUrl().starts_with(std::string(c.url) + "resource2.php?"))
            << versions->VersionRequestUrl();
    }
}
