// A whole sign-in, push, share and crash-report run: no token, advertising id
// or key may appear in the log or in a report, whatever path it took.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PlatformFixture.h"
#include "ReportReceiver.h"
#include "shell/platform/AppleSignInManager.h"
#include "shell/platform/CrashLogger.h"
#include "shell/platform/FacebookSdk.h"
#include "shell/platform/GoogleSignInManager.h"

namespace {

using engine::JavaValue;

constexpr const char* kSecrets[] = {
    "google-id-token-secret", "facebook-access-token-secret", "apple-identity-token-secret",
    "push-registration-token-secret", "38400000-ad-id-secret", "attribution-dev-key-secret",
};

class SecretsStayOut : public PlatformFixture {
protected:
    ~SecretsStayOut() override {
        CrashLogger::Reset();
        engine::Log::SetStackTraceProvider(nullptr);
    }
};

TEST_F(SecretsStayOut, NoSecretReachesTheLogOrACrashReport) {
    ReportReceiver receiver;
    CrashLogger::Reset();
    CrashLogger::_server = receiver.Url();
    env->GetSettings().Set("attributionDevKey", kSecrets[5]);
    env->GetSettings().MarkSecret("attributionDevKey");
    env->GetSettings().Set(PlatformUtilsSharp::AdvertisingIdSetting, kSecrets[4]);
    CrashLogger* crash = gameObject->AddComponent<CrashLogger>();

    // Apple, where it exists (not on Android).
    AppleSignInManager::Register();
    SignInManager::Login("AppleSignIn");
    static_cast<AppleSignInManager*>(SignInManager::Find("AppleSignIn"))->OnLogin("", "apple-user", kSecrets[2]);

    // Android from here: Google through the Java helper and its message.
    UseAndroid();
    java->DefineStaticField(PlatformUtilsSharp::PlayerActivityClass, "currentActivity",
                            JavaValue(java->NewObject("com.cellars.engine.PlayerActivity")));
    for (const char* cls : {PlatformUtilsSharp::URLHelperClass, PlatformUtilsSharp::LuaHelperClass})
        java->DefineStaticMethod(cls, "init", [](auto) { return JavaValue(); });
    java->DefineStaticMethod(GoogleSignInManager::JavaClass, "login", [this](auto) {
        std::thread([this] {
            java->SendMessage("PlatformUtilsSharp", "OnGPlusSignIn",
                              std::string(R"({"isSuccess":true,"idToken":")") + kSecrets[0] + R"(","gPlusId":"108"})");
        }).join();
        return JavaValue();
    });
    java->DefineStaticMethod(GoogleSignInManager::JavaClass, "hasLogined", [](auto) { return JavaValue(true); });
    world.CreateSceneObject("PlatformUtilsSharp")->AddComponent<PlatformUtilsSharp>();
    GoogleSignInManager::Register();
    SignInManager::Login("GoogleSignIn");
    RunFrames(2);
    ASSERT_FALSE(SignInManager::IsLogging("GoogleSignIn"));

    // Facebook with its name query.
    FacebookManager::Register();
    SignInManager::Login("Facebook");
    FacebookSdk::Of(world).CompleteLogin({false, "", FacebookSdk::AccessToken{"fb-user", kSecrets[1]}});
    FacebookSdk::GraphResult name{R"({"name":"Ada"})", ""};
    FacebookSdk::Of(world).CompleteGraph(&name);

    // Push, attribution, a share.
    PushMessageManager::Init();
    MessagingSdk::Of(world).RaiseToken(kSecrets[3]);
    PlatformUtilsSharp::InitAppsFlyer(env->GetSettings().GetString("attributionDevKey"), "1234567890");
    FacebookManager::ShareLinkWithImage("https://example.invalid", "t", "d", "");
    FacebookSdk::Of(world).CompleteShare({"posted", ""});

    // Every secret the scripts now hold, in errors that go to the crash server.
    std::optional<std::string> id, token;
    for (const char* channel : {"GoogleSignIn", "Facebook", "AppleSignIn"}) {
        SignInManager::Find(channel)->GetUserIDAndToken(id, token);
        ASSERT_TRUE(token && token->ends_with("-secret")) << channel;
        crash->AddLog(std::string("a script logged the ") + channel + " token " + *token);
    }
    // A script that logs secrets itself: the log keeps what it was given, the report may not.
    engine::Log::Error(std::string("push token ") + PushMessageManager::Token.value_or("?") + " ad id " +
                       PlatformUtilsSharp::GetAdid());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (receiver.Posts().size() < 4 && std::chrono::steady_clock::now() < end) {
        RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(receiver.Posts().size(), 4u);
    EXPECT_EQ(PlatformUtilsSharp::GetAdid(), kSecrets[4]) << "the run did reach every secret";

    for (const char* secret : kSecrets) {
        for (const auto& e : log.Entries()) {
            if (e.message.starts_with("push token ")) continue;  // the script's own line
            EXPECT_EQ(e.message.find(secret), std::string::npos) << secret << " in the log: " << e.message;
            EXPECT_EQ(e.stackTrace.find(secret), std::string::npos) << secret << " in a stack trace";
        }
        for (const auto& post : receiver.Posts())
            EXPECT_EQ(post.body.find(secret), std::string::npos) << secret << " in a report: " << post.body;
    }
}

}  // namespace
