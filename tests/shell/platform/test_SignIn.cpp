// Sign-in channels behind the registry, and the platform utilities they rely on.
#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "shell/platform/AppleSignInManager.h"
#include "shell/platform/FacebookManager.h"
#include "shell/platform/FacebookSdk.h"
#include "shell/platform/GoogleSignInManager.h"
#include "shell/platform/PlatformComponents.h"

namespace {

class SignInTest : public PlatformFixture {
protected:
    // Both start with a value no channel returns, so a read that leaves them untouched cannot pass
    // for one that cleared them.
    std::optional<std::string> id{"stale"}, token{"stale"};
};

TEST_F(SignInTest, UnknownChannelsAnswerTheInitialValues) {
    // These also start filled. GetProfile must overwrite them, the name and gender with empty
    // strings and the email with no value at all.
    std::string name = "x", gender = "y";
    std::optional<std::string> email{"z"};
    SignInManager::Login("Nope");
    EXPECT_FALSE(SignInManager::hasSignInAbility("Nope"));
    EXPECT_FALSE(SignInManager::IsLogging("Nope"));
    EXPECT_FALSE(SignInManager::hasLogin("Nope"));
    EXPECT_EQ(SignInManager::LoginResultState("Nope"), 0);
    SignInManager::GetUserIDAndToken("Nope", id, token);
    SignInManager::GetProfile("Nope", name, gender, email);
    EXPECT_EQ(id, std::nullopt);
    EXPECT_EQ(token, std::nullopt);
    EXPECT_EQ(name, "");
    EXPECT_EQ(gender, "");
    EXPECT_EQ(email, std::nullopt);
    // Asking for an unknown channel is an ordinary case: neither the login nor the queries may log
    // anything.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SignInTest, GoogleCallbackStoresTheResultWithoutLoggingTheToken) {
    PlatformComponents::Register(world.Components());
    // Instantiate needs a context for resolving object references. No fields are passed to this
    // component, so a resolver that finds nothing is enough.
    struct NoObjects : engine::FieldContext {
        engine::SceneObject* ResolveObject(std::string_view) const override { return nullptr; }
    } ctx;
    // The component is created by its registered name, so the registration above has to come
    // first. Creating it also sets PlatformUtilsSharp::Instance, which is checked next.
    auto& utils = *static_cast<PlatformUtilsSharp*>(
        world.Components().Instantiate(*world.CreateSceneObject("Platform"), "PlatformUtilsSharp", {}, ctx));
    EXPECT_EQ(PlatformUtilsSharp::Instance, &utils);
    EXPECT_EQ(PlatformUtilsSharp::GetAdid(), "") << "no advertising id on desktop";
    // This answer arrives while no Google channel is registered yet, and the handler has to cope
    // with that.
    utils.OnGPlusSignIn(R"({"isSuccess":true,"idToken":"secret-id-token","gPlusId":"g1"})");
    GoogleSignInManager::Register();
    auto* google = static_cast<GoogleSignInManager*>(SignInManager::Find("GoogleSignIn"));
    ASSERT_NE(google, nullptr);

    // Text that is not JSON must end the attempt just as a reported failure does: logged out, with
    // 0 stored in G_LOGIN.
    struct Case { const char* json; bool loggedIn; int pref; };
    const Case cases[] = {
        {R"({"isSuccess":true,"idToken":"secret-id-token","gPlusId":"g1"})", true, 1},
        {R"({"isSuccess":false,"idToken":"","gPlusId":""})", false, 0},
        {"not json", false, 0},
    };
    for (const Case& c : cases) {
        SignInManager::Login("GoogleSignIn");
        EXPECT_TRUE(SignInManager::IsLogging("GoogleSignIn"));
        utils.OnGPlusSignIn(c.json);
        EXPECT_FALSE(SignInManager::IsLogging("GoogleSignIn")) << c.json;
        EXPECT_EQ(google->IsLoggedIn(), c.loggedIn) << c.json;
        // The default of -1 tells a preference that was never written from a stored 0.
        EXPECT_EQ(env->Prefs().GetInt("G_LOGIN", -1), c.pref) << c.json;
        EXPECT_EQ(SignInManager::LoginResultState("GoogleSignIn"), 0) << "this path leaves the state alone";
    }
    // The success was the first case, so the token has survived two failed attempts by now.
    EXPECT_EQ(google->TokenString(), "secret-id-token") << "a failed attempt keeps the old token";
    // The logged JSON is rebuilt without idToken. Only gPlusId and isSuccess remain, which keeps
    // the token out of the log.
    EXPECT_TRUE(log.Contains("LoginCallBack{\"gPlusId\":\"g1\",\"isSuccess\":true} Traceback: "));
    EXPECT_FALSE(log.Contains("secret-id-token"));
    // Off Android the channel never reports a sign-in, so the registry hands out nothing.
    SignInManager::GetUserIDAndToken("GoogleSignIn", id, token);
    EXPECT_EQ(id, std::nullopt);
}

TEST_F(SignInTest, GoogleOnAndroidAsksTheJavaHelper) {
    UseAndroid();
    // This flag plays the Java side's sign-in state: the logout stub clears it and the hasLogined
    // stub reads it. Both capture it by reference, so it has to stay in scope for as long as they
    // are called.
    bool signedIn = true;
    java->DefineStaticMethod(GoogleSignInManager::JavaClass, "login", [](auto) { return engine::JavaValue(); });
    java->DefineStaticMethod(GoogleSignInManager::JavaClass, "logout", [&](auto) {
        signedIn = false;
        return engine::JavaValue();
    });
    java->DefineStaticMethod(GoogleSignInManager::JavaClass, "hasLogined",
                             [&](auto) { return engine::JavaValue(signedIn); });
    GoogleSignInManager::Register();
    SignInManager::Login("GoogleSignIn");
    EXPECT_EQ(java->CallsTo(GoogleSignInManager::JavaClass, "login").size(), 1u);
    EXPECT_TRUE(log.Contains("LoginGoogleBack"));
    // A default-constructed object that belongs to no scene object can deliver the answer, so the
    // handler does not depend on the component being instantiated.
    PlatformUtilsSharp().OnGPlusSignIn(R"({"isSuccess":true,"idToken":"t","gPlusId":"g"})");
    SignInManager::GetUserIDAndToken("GoogleSignIn", id, token);
    EXPECT_EQ(id, "g");
    EXPECT_EQ(token, "t");
    SignInManager::Logout("GoogleSignIn");
    // id still holds "g" from the read before, so finding no value shows that the registry cleared
    // it once hasLogined turned false.
    SignInManager::GetUserIDAndToken("GoogleSignIn", id, token);
    EXPECT_EQ(id, std::nullopt) << "not signed in on the Java side any more";
    EXPECT_EQ(env->Prefs().GetInt("G_LOGIN", -1), 0);
}

TEST_F(SignInTest, AppleCompletionSignsInOrReportsTheError) {
    AppleSignInManager::Register();
    auto* apple = static_cast<AppleSignInManager*>(SignInManager::Find("AppleSignIn"));
    ASSERT_NE(apple, nullptr);
    SignInManager::Login("AppleSignIn");
    EXPECT_TRUE(SignInManager::IsLogging("AppleSignIn"));
    // The arguments are the error, the user and the token. A failure ends the attempt without
    // signing in, and the channel can be asked to log in again straight away.
    apple->OnLogin("user cancelled", "", "");
    EXPECT_FALSE(SignInManager::IsLogging("AppleSignIn"));
    EXPECT_FALSE(SignInManager::hasLogin("AppleSignIn"));
    EXPECT_TRUE(log.Contains("Sign in with Apple login has completed.  Error user cancelled True user cancelled "));

    SignInManager::Login("AppleSignIn");
    apple->OnLogin("", "apple-user", "identity-token");
    EXPECT_EQ(SignInManager::LoginResultState("AppleSignIn"), 1);
    SignInManager::GetUserIDAndToken("AppleSignIn", id, token);
    EXPECT_EQ(id, "apple-user");
    EXPECT_EQ(token, "identity-token");
    EXPECT_FALSE(log.Contains("identity-token"));
    SignInManager::Logout("AppleSignIn");
    // Logging out must drop the token held by the channel itself, not just hide it from the
    // registry.
    EXPECT_EQ(apple->TokenString(), "");
}

TEST_F(SignInTest, FacebookLoginThenNameQuery) {
    FacebookManager::Register();
    FacebookSdk& sdk = FacebookSdk::Of(world);
    EXPECT_EQ(sdk.Activations(), 1) << "initialised at registration";
    std::string name, gender;
    std::optional<std::string> email;

    SignInManager::Login("Facebook");
    ASSERT_TRUE(sdk.LoginPending());
    EXPECT_EQ(sdk.LastPermissions(), (std::vector<std::string>{"public_profile"}));
    // The identity of the request is kept so that the second Login can be shown to have started no
    // new one.
    auto first = static_cast<FacebookManager*>(SignInManager::Find("Facebook"))->CurrentLoginRequest();
    SignInManager::Login("Facebook");  // still in the dialog: ignored
    EXPECT_EQ(static_cast<FacebookManager*>(SignInManager::Find("Facebook"))->CurrentLoginRequest(), first);

    // The fields are the cancelled flag, the error and the access token. A token sets state 1 and
    // the preference at once, but the channel counts as logging in until the name query it
    // triggers is answered.
    sdk.CompleteLogin({false, "", FacebookSdk::AccessToken{"fb-user", "fb-token"}});
    EXPECT_EQ(SignInManager::LoginResultState("Facebook"), 1);
    EXPECT_TRUE(SignInManager::IsLogging("Facebook")) << "the name query is still pending";
    EXPECT_EQ(sdk.LastGraphQuery(), "me?fields=name");
    EXPECT_EQ(env->Prefs().GetInt("FB_LOGIN", -1), 1);
    FacebookSdk::GraphResult answer{R"({"name":"Ada","id":"1"})", ""};
    // The name comes from the graph answer, not from the login, so GetProfile can return it only
    // after this call.
    sdk.CompleteGraph(&answer);
    EXPECT_FALSE(SignInManager::IsLogging("Facebook"));
    SignInManager::GetProfile("Facebook", name, gender, email);
    EXPECT_EQ(name, "Ada");
    SignInManager::GetUserIDAndToken("Facebook", id, token);
    EXPECT_EQ(id, "fb-user");
    EXPECT_EQ(token, "fb-token");
    EXPECT_FALSE(log.Contains("fb-token"));

    // Logging out keeps the last attempt's state but ends the sign-in.
    SignInManager::Logout("Facebook");
    EXPECT_EQ(SignInManager::LoginResultState("Facebook"), 1);
    EXPECT_FALSE(SignInManager::hasLogin("Facebook"));
    EXPECT_EQ(env->Prefs().GetInt("FB_LOGIN", -1), 0);

    // A cancelled attempt: state 2 and the preference untouched.
    SignInManager::Login("Facebook");
    // The preference still holds the 0 written by Logout, so a 1 below would mean that the
    // cancelled attempt had touched it.
    sdk.CompleteLogin({true, "", std::nullopt});
    EXPECT_EQ(SignInManager::LoginResultState("Facebook"), 2);
    EXPECT_EQ(env->Prefs().GetInt("FB_LOGIN", -1), 0);
    EXPECT_FALSE(SignInManager::IsLogging("Facebook"));
}

TEST_F(SignInTest, FacebookWithoutItsSdkEndsAtOnce) {
    // The failure has to be arranged before Register, because registration is what initialises the
    // SDK.
    FacebookSdk::Of(world).SetInitFails(true);
    FacebookManager::Register();
    EXPECT_EQ(log.Count(engine::LogType::Error, "Failed to Initialize the Facebook SDK"), 1);
    // Without the SDK no dialog opens, so no answer would ever end the attempt. Login must
    // therefore leave the channel idle with state 0.
    SignInManager::Login("Facebook");
    EXPECT_FALSE(SignInManager::IsLogging("Facebook"));
    EXPECT_EQ(SignInManager::LoginResultState("Facebook"), 0);
    EXPECT_FALSE(FacebookSdk::Of(world).LoginPending());
}

TEST_F(SignInTest, LanguageTagsAndNotchAnswer) {
    struct Case { const char* tag; const char* code; };
    // A tag is normally cut to its language, as pt-BR to pt. Chinese is the special case: zh-TW
    // names no script but gives zh-Hant, while zh-Hans-CN gives plain zh.
    const Case cases[] = {{"zh-Hans-CN", "zh"}, {"zh-TW", "zh-Hant"}, {"pt-BR", "pt"}, {"en", "en"}};
    for (const Case& c : cases) EXPECT_EQ(PlatformUtilsSharp::MapIosLanguageTag(c.tag), c.code) << c.tag;
    EXPECT_EQ(PlatformUtilsSharp::GetLocalLanguage(), "en");

    // Asked of the Java side once per run; a failed call caches nothing.
    EXPECT_THROW(PlatformUtilsSharp::IsNotchDevice(), engine::JavaException);
    java->DefineStaticMethod(PlatformUtilsSharp::LuaHelperClass, "isLiuhai", [](auto) { return engine::JavaValue(true); });
    EXPECT_TRUE(PlatformUtilsSharp::IsNotchDevice());
    EXPECT_TRUE(PlatformUtilsSharp::IsNotchDevice());
    // Three questions made two Java calls: the one that threw and the first that succeeded. The
    // third was answered from the cached value.
    EXPECT_EQ(java->CallsTo(PlatformUtilsSharp::LuaHelperClass, "isLiuhai").size(), 2u);
}

TEST_F(SignInTest, GoogleSignInThroughTheServiceEndsInTheCallback) {
    GoogleSignInManager::Register();
    auto* google = static_cast<GoogleSignInManager*>(SignInManager::Find("GoogleSignIn"));
    using Task = GoogleSignInManager::AuthenticationTask;
    using Status = Task::Status;
    // A task holds its status, a list of sign-in errors, the exception text and the user. When the
    // error list is empty, a fault is reported through the exception text instead.
    struct Case {
        const char* what;
        Task task;
        int state;
        bool loggedIn;
        const char* line;  // logged as an error unless empty
    } cases[] = {
        {"fault with a sign-in error", {Status::Faulted, {{"DeveloperError", "bad client id"}}, "", std::nullopt}, 0, false,
         "Got Error: DeveloperError bad client id"},
        {"fault without one", {Status::Faulted, {}, "System.AggregateException: lost", std::nullopt}, 0, false,
         "Got Unexpected Exception?!?System.AggregateException: lost"},
        {"cancelled", {Status::Canceled, {}, "", std::nullopt}, 2, false, ""},
        {"signed in", {Status::Completed, {}, "", Task::User{"g-77", "service-id-token"}}, 1, true, ""},
    };
    // The order matters: the log is cleared for each case, and the checks after the loop read the
    // log and the token left by the last one, the successful sign-in.
    for (const Case& c : cases) {
        log.Clear();
        google->OnAuthenticationFinished(c.task);
        // Unlike OnGPlusSignIn, this path does set the state: 0 for a fault, 2 for a cancellation
        // and 1 for a sign-in.
        EXPECT_EQ(google->LoginResultState(), c.state) << c.what;
        EXPECT_EQ(google->IsLoggedIn(), c.loggedIn) << c.what;
        if (*c.line) {
            EXPECT_EQ(log.Count(engine::LogType::Error, c.line), 1) << c.what;
        }
        // Whatever the outcome, the login callback must run exactly once.
        EXPECT_EQ(log.Count(engine::LogType::Info, "LoginCallBack"), 1) << c.what;
    }
    EXPECT_EQ(log.Count(engine::LogType::Info, R"(LoginCallBack{"gPlusId":"g-77","isSuccess":true} Traceback: )"), 1);
    EXPECT_FALSE(log.Contains("service-id-token"));
    EXPECT_EQ(google->TokenString(), "service-id-token");
}

TEST_F(SignInTest, AppleCredentialStateIsAskedForTheStoredUser) {
    AppleSignInManager::Register();
    auto* apple = static_cast<AppleSignInManager*>(SignInManager::Find("AppleSignIn"));
    // With no stored user the check still writes its log line, but it puts no question to the
    // service.
    apple->CheckCredentialState();
    EXPECT_EQ(apple->CredentialStateAskedFor(), "") << "no user: nothing to ask";
    EXPECT_EQ(log.Count(engine::LogType::Info, "credentialState 0 "), 1);

    apple->OnLogin("", "apple-user", "apple-identity-token");
    // The state is first set to 1 so that the reset to 0 made by the next check can be seen.
    apple->OnCredentialState(1);
    apple->CheckCredentialState();
    EXPECT_EQ(apple->CredentialStateAskedFor(), "apple-user");
    EXPECT_EQ(apple->CredentialState(), 0) << "reset until the service answers";
    EXPECT_EQ(log.Count(engine::LogType::Info, "credentialState 0 apple-user"), 1);
    apple->OnCredentialState(2);
    EXPECT_EQ(apple->CredentialState(), 2);
    EXPECT_EQ(log.Count(engine::LogType::Info, "User credential state is: NotFound"), 1);
    // This line stems from the earlier answer of 1. Counting it once shows that the later check
    // and the answer of 2 did not repeat it.
    EXPECT_EQ(log.Count(engine::LogType::Info, "User credential state is: Authorized"), 1);
}

}  // namespace

namespace {

// The desktop layers answer from settings, so the player can rehearse each outcome.
TEST_F(SignInTest, SettingsAnswerFacebookAndAppleOnTheNextFrame) {
    // The part before the colon chooses the outcome and the rest is its data: the user id after
    // "success", the message after "error".
    struct Case {
        const char* login;
        int state;
        bool signedIn;
    } cases[] = {{"success:42", 1, true}, {"cancel", 2, false}, {"error:server down", 0, false}};
    FacebookManager::Register();
    for (const Case& c : cases) {
        // The channel is registered once, before the loop, so each Login must read the setting
        // afresh for the three outcomes to differ.
        env->GetSettings().Set("facebook.login", c.login);
        env->GetSettings().Set("facebook.name", "Ada");
        SignInManager::Login("Facebook");
        EXPECT_TRUE(SignInManager::IsLogging("Facebook")) << c.login;
        RunFrames(2);  // the login, then the name query
        EXPECT_FALSE(SignInManager::IsLogging("Facebook")) << c.login;
        EXPECT_EQ(SignInManager::LoginResultState("Facebook"), c.state) << c.login;
        EXPECT_EQ(SignInManager::hasLogin("Facebook"), c.signedIn) << c.login;
        // Signing out between cases keeps the success of the first from showing up in hasLogin for
        // the next two.
        SignInManager::Logout("Facebook");
    }
    EXPECT_EQ(log.Count(engine::LogType::Error, "Facebook Login Error: server down"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Info, "result AccessTokenUserId 42"), 1);
    // facebook.name is set for all three cases, yet the name is logged once, because only the
    // successful login goes on to query it.
    EXPECT_EQ(log.Count(engine::LogType::Info, R"(UserInfoCallBack RawResult {"name":"Ada"})"), 1);

    env->GetSettings().Set("facebook.share", "posted");
    // Raised by hand, as no upload is running. The share's answer, taken from the setting one
    // frame later, has to clear it.
    FacebookManager::isUploadImg = true;
    FacebookManager::ShareLinkWithImage("https://example.invalid", "t", "d", "");
    RunFrames(1);
    EXPECT_FALSE(FacebookManager::isUploadImg);

    env->GetSettings().Set(AppleSignInManager::LoginSetting, "success:apple-7");
    AppleSignInManager::Register();
    SignInManager::Login("AppleSignIn");
    EXPECT_TRUE(SignInManager::IsLogging("AppleSignIn"));
    RunFrames(1);
    EXPECT_TRUE(SignInManager::hasLogin("AppleSignIn"));
    SignInManager::GetUserIDAndToken("AppleSignIn", id, token);
    EXPECT_EQ(id, "apple-7");
    env->GetSettings().Set(AppleSignInManager::LoginSetting, "error:no account");
    SignInManager::Login("AppleSignIn");
    RunFrames(1);
    // The trailing apple-7 is the user of the earlier success: a failed attempt reports its own
    // error but keeps the stored user.
    EXPECT_EQ(log.Count(engine::LogType::Info, "Sign in with Apple login has completed.  Error no account True no account apple-7"), 1);
}

}  // namespace
