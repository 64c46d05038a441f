// What scripts reach of the platform services.
#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "bind/BinderRegistry.h"
#include "bind/LuaState.h"
#include "shell/platform/AppleSignInManager.h"
#include "shell/platform/FacebookManager.h"
#include "shell/platform/FacebookSdk.h"
#include "shell/platform/LocalNotificationService.h"
#include "shell/platform/PlatformBindings.h"

namespace {

class PlatformScripts : public PlatformFixture {
protected:
    // Binders are collected in the registry first and then bound to the Lua state in one go; one
    // added after BindAll would not reach the scripts.
    PlatformScripts() {
        bindings::BinderRegistry reg;
        AddPlatformBinders(reg);
        reg.BindAll(state.L());
        // Needed for the "daily" check below: an id is stored only when the Java call succeeds.
        java->DefineStaticMethod(LocalNotificationService::JavaClass, "createNotification",
                                 [](auto) { return engine::JavaValue(); });
    }
    bindings::LuaState state;
};

TEST_F(PlatformScripts, SignInOutValuesNotificationsAndTopics) {
    AppleSignInManager::Register();
    // Hands the sign-in result straight to the channel, so the script finds user id and token
    // without any dialog.
    static_cast<AppleSignInManager*>(SignInManager::Find("AppleSignIn"))->OnLogin("", "u1", "t1");
    // C++ out-parameters arrive in Lua as several return values. An unknown channel raises no
    // error: id, token and email come back as nil, name and gender as empty strings.
    state.DoString(R"lua(
        local id, token = SignInManager.GetUserIDAndToken("AppleSignIn")
        assert(id == "u1" and token == "t1", tostring(id) .. " " .. tostring(token))
        local nid, ntoken = SignInManager.GetUserIDAndToken("Nope")
        assert(nid == nil and ntoken == nil)
        local name, gender, email = SignInManager.GetProfile("Nope")
        assert(name == "" and gender == "" and email == nil)
        assert(SignInManager.hasSignInAbility("AppleSignIn") and not SignInManager.hasSignInAbility("Nope"))

        LocalNotificationService.Inst:CreateNotification("daily", 3600, "come back")

        assert(PushMessageManager.Token == nil)
        PushMessageManager.Token = "set-by-script"
        subscribed = nil
        PushMessageManager.Subscribe("news", function(ok) subscribed = ok end)
        PushMessageManager.Subscribe("quiet", nil)
        assert(subscribed == nil, "the messaging layer answers on a later frame")
        assert(PlatformUtilsSharp.GetLocalLanguage() == "en")
    )lua");
    // The Subscribe callback runs during these frames. It sets a global, not a local, because the
    // next chunk shares just the globals with this one.
    RunFrames(2);
    state.DoString(R"lua(assert(subscribed == true))lua");
    EXPECT_EQ(env->Prefs().GetString(LocalNotificationService::ListPreference), "daily");
    EXPECT_EQ(PushMessageManager::Token, "set-by-script");
    // "quiet" was subscribed with a nil callback and still counts as a topic.
    EXPECT_EQ(FcmManager::Topics(), (std::vector<std::string>{"news", "quiet"}));
}

TEST_F(PlatformScripts, FacebookChannelOperationsOnItsOwnClass) {
    state.DoString(R"lua(
        -- Not registered yet: answers as an unknown channel.
        assert(FacebookManager.IsLogging() == false and FacebookManager.LoginResultState() == 0)
        local id, token = FacebookManager.GetUserIDAndToken()
        assert(id == nil and token == nil)
    )lua");
    // Registered between two chunks so that the same calls are seen both without and with the
    // channel.
    FacebookManager::Register();
    state.DoString(R"lua(
        FacebookManager.Login()
        assert(FacebookManager.IsLogging(), "waiting for the login dialog")
    )lua");
    // The test plays the SDK's part: first the login answer, then the answer to the name query
    // that follows it. The script looks again after both, when IsLogging has turned false and the
    // name can be read.
    FacebookSdk::Of(world).CompleteLogin({false, "", FacebookSdk::AccessToken{"fb-user", "fb-token"}});
    FacebookSdk::GraphResult answer{R"({"name":"Ada"})", ""};
    FacebookSdk::Of(world).CompleteGraph(&answer);
    state.DoString(R"lua(
        assert(not FacebookManager.IsLogging() and FacebookManager.hasLogin())
        assert(FacebookManager.LoginResultState() == 1)
        local id, token = FacebookManager.GetUserIDAndToken()
        assert(id == "fb-user" and token == "fb-token", tostring(id))
        assert(FacebookManager.UserID == "fb-user" and FacebookManager.TokenString == "fb-token")
        local name = FacebookManager.GetProfile()
        assert(name == "Ada", tostring(name))
        FacebookManager.Logout()
        assert(not FacebookManager.hasLogin())
    )lua");
    // Logout stores 0; the default of -1 tells that apart from a key that was never written.
    EXPECT_EQ(env->Prefs().GetInt("FB_LOGIN", -1), 0);
}

}  // namespace
