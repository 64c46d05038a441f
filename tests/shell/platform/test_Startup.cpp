// The boot's platform start-up: dependency check outcomes, channel
// registration order and attribution settings.
#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "engine/core/Behaviour.h"
#include "shell/platform/AttributionSdk.h"
#include "shell/platform/ChannelStartup.h"
#include "shell/platform/MessagingSdk.h"

namespace {

// The test looks for this text in every log message, so it must be something no ordinary message
// would contain.
constexpr const char* kDevKey = "Qz7rTb2KfN9wXe4HcV1sMa";

// Wraps the start-up so that its end can be seen: done is set only after the awaited routine has
// finished. The flag is held by reference and has to outlive the routine.
engine::Routine<> RunStartup(bool& done) {
    co_await ChannelStartup::ChannelDoStartup();
    done = true;
}

// A routine is started on a behaviour, so this empty one exists just to carry it.
class Host : public engine::Behaviour {};

class StartupTest : public PlatformFixture {
protected:
    // The settings are in place before any test body runs, since the start-up hands the key and
    // the store id to the attribution SDK.
    StartupTest() {
        env->GetSettings().Set(ChannelStartup::AttributionKeySetting, kDevKey);
        env->GetSettings().MarkSecret(ChannelStartup::AttributionKeySetting);
        env->GetSettings().Set(ChannelStartup::AppStoreIdSetting, "1234567890");
    }
    // Frames until the routine ended (after it was started in frame 1).
    int RunToEnd() {
        bool done = false;
        RunFrames(1);
        gameObject->AddComponent<Host>()->StartRoutine(RunStartup(done));
        int frames = 0;
        // The limit of 20 frames turns a routine that never ends into a failed check instead of a
        // hang. It is also below the 50 frames of the throwing case, so waiting those out would
        // fail as well.
        while (!done && frames < 20) {
            RunFrames(1);
            ++frames;
        }
        EXPECT_TRUE(done);
        return frames;
    }
};

TEST_F(StartupTest, DependencyCheckOutcomes) {
    struct Case {
        const char* what;
        MessagingSdk::Outcome outcome;
        bool push;
        const char* error;
        int maxFrames;
    };
    // An outcome is whether the check throws, the status it gives and the frames it takes. The
    // limit allows one frame beyond the wait, so 3 gives 4 and 1 gives 2. A check that throws must
    // not wait its 50 frames and gets 1.
    const Case cases[] = {
        {"available after 3 frames", {false, DependencyStatus::Available, 3}, true, nullptr, 4},
        {"missing", {false, DependencyStatus::UnavailableMissing, 1}, false,
         "Could not resolve all Firebase dependencies: UnavailableMissing", 2},
        {"throwing: no wait at all", {true, DependencyStatus::Available, 50}, false,
         "Firebase Error the messaging dependency check could not start", 1},
    };
    for (const Case& c : cases) {
        // The cases share one world, and the push flag and the sign-in channels are static.
        // Without the reset, a later case could pass on what an earlier one left behind.
        ResetStatics();
        log.Clear();
        MessagingSdk::Of(world).SetCheckOutcome(c.outcome);
        int frames = RunToEnd();
        EXPECT_LE(frames, c.maxFrames) << c.what;
        EXPECT_EQ(FcmManager::isFirebaseInitialized, c.push) << c.what;
        EXPECT_EQ(log.Contains("Firebase Messaging Initialized"), c.push) << c.what;
        if (c.error) {
            EXPECT_EQ(log.Count(engine::LogType::Error, c.error), 1) << c.what;
        }
        // Sign-in and attribution follow whatever the check said.
        for (const char* channel : {"AppleSignIn", "GoogleSignIn", "Facebook"})
            EXPECT_TRUE(SignInManager::hasSignInAbility(channel)) << c.what << " " << channel;
        auto& attribution = AttributionSdk::Of(world);
        EXPECT_TRUE(attribution.IsStarted()) << c.what;
        EXPECT_TRUE(attribution.IsDebug()) << c.what;
        EXPECT_EQ(attribution.DevKey(), kDevKey) << c.what;
        EXPECT_EQ(attribution.AppId(), "1234567890") << c.what;
        for (const auto& entry : log.Entries()) EXPECT_EQ(entry.message.find(kDevKey), std::string::npos) << entry.message;
    }
}

TEST_F(StartupTest, SettingChoosesTheOutcomeAndAndroidHasNoAppleChannel) {
    // No outcome is set on the SDK in this test, so the status named by the setting is the one
    // that decides.
    env->GetSettings().Set("messagingDependencies", "UnavailablePermission");
    // The platform is switched before the start-up runs, because that is when the channels are
    // registered.
    UseAndroid();
    java->DefineStaticField(PlatformUtilsSharp::PlayerActivityClass, "currentActivity",
                            engine::JavaValue(java->NewObject("android.app.Activity")));
    RunToEnd();
    EXPECT_EQ(log.Count(engine::LogType::Error, "Could not resolve all Firebase dependencies: UnavailablePermission"), 1);
    EXPECT_FALSE(SignInManager::hasSignInAbility("AppleSignIn"));
    EXPECT_TRUE(SignInManager::hasSignInAbility("GoogleSignIn"));
    EXPECT_TRUE(SignInManager::hasSignInAbility("Facebook"));
    EXPECT_FALSE(SignInManager::IsLogging("AppleSignIn"));
}

TEST_F(StartupTest, TokenArrivesAfterPushStartButIsNotLogged) {
    MessagingSdk::Of(world).SetCheckOutcome({false, DependencyStatus::Available, 1});
    RunToEnd();
    EXPECT_TRUE(MessagingSdk::Of(world).HasDefaultInstance());
    RunFrames(2);  // the permission answer comes on a later frame
    EXPECT_TRUE(log.Contains("RequestPermissionAsync completed"));
    // The token is kept in PushMessageManager::Token, while the log gets the announcement without
    // its value.
    MessagingSdk::Of(world).RaiseToken("device-token-123");
    EXPECT_EQ(PushMessageManager::Token, "device-token-123");
    EXPECT_TRUE(log.Contains("Received Registration Token: "));
    EXPECT_FALSE(log.Contains("device-token-123"));

    // Clearing first lets the next checks demand a single entry with exactly this text, so nothing
    // about the message itself may be added.
    log.Clear();
    MessagingSdk::Of(world).RaiseMessage({});
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Received a new message");
}

}  // namespace
