// The shell's Android paths over the JNI bridge, against the device's Java
// side running in an embedded JVM: what a phone would do, end to end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../PlatformFixture.h"
#include "engine/platform/JniJavaBridge.h"
#include "shell/platform/FacebookManager.h"
#include "shell/platform/GoogleSignInManager.h"
#include "shell/platform/LocalNotificationService.h"
#include "shell/platform/PlatformComponents.h"

namespace {

using engine::JniJavaBridge;

// Puts a bridge into an embedded JVM in place of the base fixture's desktop one. The Java classes
// hold state of their own, which resetting the C++ statics does not touch.
class AndroidOnJvm : public PlatformFixture {
protected:
    void SetUp() override {
        if (!JniJavaBridge::Available()) GTEST_SKIP() << "this build has no JVM (no JDK found at configure time)";
        jvm = JniJavaBridge::Start(CELLARS_JAVA_DEVICE_CLASSES);
        jvm->CallStatic("com.game.framework.GPlusHelper", "logout");
        // The Java side's call record is emptied after the logout, so that nothing from the setup
        // or an earlier test is left in the text the tests compare.
        jvm->CallStatic("com.cellars.device.Device", "clear");
        PlatformServices::Of(world).SetJava(jvm);
        UseAndroid();
        PlatformComponents::Register(world.Components());
    }
    // The recorded calls in order, one to a line with no newline after the last. The utilities
    // test compares this whole text, so order and format matter.
    std::string DeviceCalls() { return jvm->CallStatic<std::string>("com.cellars.device.Device", "calls"); }

    // The scene object the Java Google class addresses by name.
    PlatformUtilsSharp* AddPlatformUtils() {
        return world.CreateSceneObject("PlatformUtilsSharp")->AddComponent<PlatformUtilsSharp>();
    }
    // Answers from Java arrive while frames run, so this alternates one frame with a short
    // real-time sleep. The condition is tested first: if it already holds, no frame is stepped.
    // After ten seconds it returns false, which the callers assert on.
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::shared_ptr<JniJavaBridge> jvm;
};

TEST_F(AndroidOnJvm, GoogleSignInAnswersThroughAMessageToTheSceneObject) {
    // The sign-in answer is a message sent to this object by name. Without the object the login
    // would stay open, as the missing-object test shows.
    AddPlatformUtils();
    GoogleSignInManager::Register();
    SignInManager::Login("GoogleSignIn");
    EXPECT_TRUE(SignInManager::IsLogging("GoogleSignIn"));
    ASSERT_TRUE(RunUntil([] { return !SignInManager::IsLogging("GoogleSignIn"); }));
    EXPECT_TRUE(SignInManager::hasLogin("GoogleSignIn")) << "asked of the Java side";
    std::optional<std::string> id, token;
    SignInManager::GetUserIDAndToken("GoogleSignIn", id, token);
    EXPECT_EQ(id, "108234");
    EXPECT_EQ(token, "google-id-token-0123456789");
    EXPECT_EQ(env->Prefs().GetInt("G_LOGIN"), 1);
    EXPECT_EQ(SignInManager::LoginResultState("GoogleSignIn"), 0) << "this path leaves the state alone";

    SignInManager::Logout("GoogleSignIn");
    // The id and token still hold the values of the signed-in call, so the empty results below
    // show that this call clears them.
    SignInManager::GetUserIDAndToken("GoogleSignIn", id, token);
    EXPECT_EQ(id, std::nullopt) << "the Java side reports signed out";
    EXPECT_EQ(token, std::nullopt);
    for (const auto& m : log.Entries()) EXPECT_EQ(m.message.find("google-id-token"), std::string::npos) << m.message;
    EXPECT_NE(DeviceCalls().find("URLHelper.init\nMobilerLuaHelper.init\nGPlusHelper.login"), std::string::npos)
        << DeviceCalls();
}

TEST_F(AndroidOnJvm, AFailedGoogleSignInArrivesTheSameWay) {
    AddPlatformUtils();
    GoogleSignInManager::Register();
    // SetUp does not reset the answer chosen on the Java side, so a destructor does it. That way
    // it also happens when the ASSERT below returns early, and later tests get a successful
    // sign-in again.
    struct Restore {
        engine::JavaBridge& java;
        ~Restore() { java.CallStatic("com.game.framework.GPlusHelper", "answerNext", "success"); }
    } restore{*jvm};
    jvm->CallStatic("com.game.framework.GPlusHelper", "answerNext", "failure");
    SignInManager::Login("GoogleSignIn");
    ASSERT_TRUE(RunUntil([] { return !SignInManager::IsLogging("GoogleSignIn"); }));
    EXPECT_FALSE(SignInManager::hasLogin("GoogleSignIn"));
    // The default of -1 tells a stored 0 from a key that was not written.
    EXPECT_EQ(env->Prefs().GetInt("G_LOGIN", -1), 0);
}

TEST_F(AndroidOnJvm, AMessageForAMissingObjectIsDroppedWithAWarning) {
    GoogleSignInManager::Register();
    SignInManager::Login("GoogleSignIn");  // nobody named PlatformUtilsSharp in the scene
    ASSERT_TRUE(RunUntil([&] { return log.Count(engine::LogType::Warning, "OnGPlusSignIn") > 0; }));
    // With the answer dropped nothing ends the login, so it stays open. The warning names the
    // message but must not carry the token.
    EXPECT_TRUE(SignInManager::IsLogging("GoogleSignIn"));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "google-id-token"), 0);
}

TEST_F(AndroidOnJvm, UtilitiesAndNotificationsCallTheJavaClasses) {
    AddPlatformUtils();
    EXPECT_EQ(PlatformUtilsSharp::GetLocalLanguage(), "pt-BR");
    EXPECT_TRUE(PlatformUtilsSharp::IsNotchDevice());
    // The second answer does not go back to Java: the record below holds a single isLiuhai line.
    EXPECT_TRUE(PlatformUtilsSharp::IsNotchDevice());
    EXPECT_EQ(PlatformUtilsSharp::GetVersion(), "3.2.1");
    PlatformUtilsSharp::OpenUrl("https://example.invalid/update");
    PlatformUtilsSharp::ContactUs("support@example.invalid", "Help", "Lost my farm");
    EXPECT_TRUE(AndroidTapticManager::HapticFeedback());

    LocalNotificationService::Inst().CreateNotification("daily", 3600, "Your crops are ready");
    // The Java call fails for this id. The failure is logged as an error, and the id is kept out
    // of NotificationList and out of the call record.
    LocalNotificationService::Inst().CreateNotification("refused", 60, "x");
    EXPECT_EQ(env->Prefs().GetString("NotificationList"), "daily") << "a failed Java call records nothing";
    EXPECT_EQ(log.Count(engine::LogType::Error, "the device refused refused"), 1);

    const std::string calls = DeviceCalls();
    EXPECT_EQ(calls,
              "URLHelper.init\nMobilerLuaHelper.init\nMobilerLuaHelper.isLiuhai\n"
              "URLHelper.openURL(https://example.invalid/update)\n"
              "MobilerLuaHelper.showContact(support@example.invalid, Help, Lost my farm)\n"
              "performHapticFeedback(1)\n"
              "createNotification(daily, 3600, Your crops are ready)");
}

TEST_F(AndroidOnJvm, NativePhotoShareAnswersThroughTheJavaCallback) {
    std::vector<std::string> answers;
    FacebookManager::shareCallback = [&](int result, const std::string& error) {
        answers.push_back(std::to_string(result) + ":" + error);
    };
    FacebookManager::InitShare();
    FacebookManager::ShareLinkWithImage("file:///shot.png", "My base");
    EXPECT_TRUE(FacebookManager::isSharing);
    ASSERT_TRUE(RunUntil([] { return !FacebookManager::isSharing; }));
    ASSERT_TRUE(FacebookManager::shareResult);
    EXPECT_EQ(FacebookManager::shareResult->type, 1);
    // One entry means the callback ran once: result 1, a colon and an empty error give "1:".
    EXPECT_EQ(answers, (std::vector<std::string>{"1:"}));
    EXPECT_EQ(log.Count(engine::LogType::Info, "ShareCallback Succ "), 1);
    EXPECT_FALSE(FacebookManager::CheckFbIsInstall()) << "this device has no Facebook app";
    EXPECT_NE(DeviceCalls().find("FacebookShareUtils.SharePhoto(file:///shot.png, My base)"), std::string::npos);
}

}  // namespace
