// Platform utilities: the haptic tick, the contact form, the advertising id
// and the app events, as the desktop layers and scripts meet them.
#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "bind/BinderRegistry.h"
#include "bind/LuaState.h"
#include "shell/platform/AttributionSdk.h"
#include "shell/platform/FacebookSdk.h"
#include "shell/platform/PlatformBindings.h"

namespace {

using engine::JavaValue;

class PlatformUtilities : public PlatformFixture {
protected:
    // The Java side of a device's haptics: the constant, the activity and its player view.
    void DefineHaptics(bool performs) {
        // 1 is the value the scripted view below expects, so a tick sent with another constant
        // would be answered with false.
        java->DefineStaticField(AndroidTapticManager::ConstantsClass, AndroidTapticManager::ConstantName, JavaValue(1));
        // Builds the chain the code has to follow: the activity class has a static field with the
        // current activity, and that activity has a field with the view.
        auto activity = java->NewObject(PlatformUtilsSharp::PlayerActivityClass);
        view = java->NewObject("com.cellars.engine.PlayerView");
        java->SetField(activity, AndroidTapticManager::PlayerViewField, view);
        java->DefineStaticField(PlatformUtilsSharp::PlayerActivityClass, "currentActivity", activity);
        java->DefineMethod("com.cellars.engine.PlayerView", "performHapticFeedback",
                           [performs](const engine::JavaObject&, auto args) { return JavaValue(performs && args[0].AsInt() == 1); });
    }
    // Kept so a test can check that the tick went to this very object.
    engine::JavaObject view;
};

TEST_F(PlatformUtilities, HapticTickReadsTheConstantAndViewOnceAndAnswersTheView) {
    // Without the Java classes the failure reaches the caller and nothing is kept.
    EXPECT_THROW(AndroidTapticManager::HapticFeedback(), engine::JavaException);
    // Defined only after the failed call, so the next call shows that the failure was not
    // remembered and the lookup is tried again.
    DefineHaptics(true);
    EXPECT_TRUE(AndroidTapticManager::HapticFeedback());
    EXPECT_TRUE(AndroidTapticManager::HapticFeedback());
    // The bridge records field reads as calls too. Three ticks were asked for but the constant was
    // read twice: the second successful tick reused what the first had found.
    EXPECT_EQ(java->CallsTo(AndroidTapticManager::ConstantsClass, AndroidTapticManager::ConstantName).size(), 2u)
        << "one failed read, then one for the holder";
    const auto ticks = java->CallsTo("com.cellars.engine.PlayerView", "performHapticFeedback");
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].target, view);
    EXPECT_EQ(ticks[0].args, (std::vector<JavaValue>{JavaValue(1)}));
}

TEST_F(PlatformUtilities, HapticTickAnswersFalseWhenTheViewDidNothing) {
    DefineHaptics(false);
    EXPECT_FALSE(AndroidTapticManager::HapticFeedback());
}

TEST_F(PlatformUtilities, ContactFormOnlyOnAndroid) {
    java->DefineStaticMethod(PlatformUtilsSharp::LuaHelperClass, "showContact", [](auto) { return JavaValue(); });
    PlatformUtilsSharp::ContactUs("support@example.invalid", "Help", "My farm is gone");
    // Without Android the call is dropped before it reaches the bridge, although the Java method
    // is defined.
    EXPECT_TRUE(java->Calls().empty());
    UseAndroid();
    PlatformUtilsSharp::ContactUs("support@example.invalid", "Help", "My farm is gone");
    PlatformUtilsSharp::ChannelContactUs("a", "b", "c");
    const auto calls = java->CallsTo(PlatformUtilsSharp::LuaHelperClass, "showContact");
    // ContactUs and ChannelContactUs end in the same Java method; the desktop call above adds
    // nothing to the count.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ToString(),
              R"(com.game.framework.MobilerLuaHelper.showContact("support@example.invalid", "Help", "My farm is gone"))");
}

TEST_F(PlatformUtilities, AdvertisingIdArrivesOnALaterFrameAndIsNotLogged) {
    env->GetSettings().Set(PlatformUtilsSharp::AdvertisingIdSetting, "38400000-8cf0-11bd-b23e-10b96e40000d");
    world.CreateSceneObject("Platform")->AddComponent<PlatformUtilsSharp>();
    // Adding the component starts the request. Until the answer comes the id reads as an empty
    // string, so callers must expect that.
    EXPECT_EQ(PlatformUtilsSharp::GetAdid(), "") << "asked, not yet answered";
    RunFrames(2);
    EXPECT_EQ(PlatformUtilsSharp::GetAdid(), "38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_EQ(log.Count(engine::LogType::Info, "Adid: <secret>"), 1);
    // Searching for the first group alone also catches an id that was logged in part.
    EXPECT_FALSE(log.Contains("38400000"));

    // A failed answer, marked by false, still replaces the stored id, and its message is logged as
    // an error.
    PlatformUtilsSharp::OnAdvertisingId("partial-id", false, "limit ad tracking");
    EXPECT_EQ(PlatformUtilsSharp::GetAdid(), "partial-id") << "taken whatever the outcome";
    EXPECT_EQ(log.Count(engine::LogType::Error, "retrive adid failed: limit ad tracking"), 1);
}

TEST_F(PlatformUtilities, ScriptsReachTheUtilitiesAndAppEvents) {
    bindings::LuaState state;
    bindings::BinderRegistry reg;
    AddPlatformBinders(reg);
    reg.BindAll(state.L());
    DefineHaptics(true);
    // ContactUs only has to be callable here: the world is not set to Android, so no form is
    // opened.
    state.DoString(R"lua(
        assert(AndroidTapticManager.HapticFeedback() == true)
        PlatformUtilsSharp.ContactUs("d", "t", "c")
        PlatformUtilsSharp.TrackEvent("af_purchase", { af_revenue = 4.99, af_currency = "EUR" })
        FacebookManager.TrackEvent("fb_mobile_tutorial_completion", { success = true, step = 3 })
        FacebookManager.TrackLevelAchievedEvent("fb_mobile_level_achieved", 12)
    )lua");
    const auto& attribution = AttributionSdk::Of(world).Events();
    ASSERT_EQ(attribution.size(), 1u);
    EXPECT_EQ(attribution[0].name, "af_purchase");
    // The Lua table's values are turned into text, as the SDK layer stores strings: 4.99 becomes
    // "4.99".
    EXPECT_EQ(attribution[0].values, (std::map<std::string, std::string>{{"af_currency", "EUR"}, {"af_revenue", "4.99"}}));
    const auto& events = FacebookSdk::Of(world).AppEvents();
    ASSERT_EQ(events.size(), 2u);
    // Whole numbers and booleans become text as well: 3 gives "3", without a decimal part, and
    // true gives "true".
    EXPECT_EQ(events[0].parameters, (std::map<std::string, std::string>{{"step", "3"}, {"success", "true"}}));
    // The level number is sent as a parameter named "level".
    EXPECT_EQ(events[1].parameters, (std::map<std::string, std::string>{{"level", "12"}}));
}

}  // namespace
