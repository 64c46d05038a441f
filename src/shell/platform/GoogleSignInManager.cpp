/*
 * Login resets the state and, on Android, starts the Java helper, whose JSON answer comes back
 * through the callback that Init installs, so Init must run first. A sign-in made through the
 * service itself enters at OnAuthenticationFinished, which builds the same JSON. Both ways meet in
 * LoginCallBack, which ends the running state and sets the login flag, the token, the user id and
 * the G_LOGIN preference. The result state is set outside it, by Login and
 * OnAuthenticationFinished.
 */
#include "shell/platform/GoogleSignInManager.h"

#include <memory>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/NativeStack.h"
#include "engine/io/Environment.h"
#include "shell/platform/PlatformServices.h"
#include "shell/platform/PlatformUtilsSharp.h"
#include "shell/platform/SignInManager.h"

namespace {

// Gives empty text when there is no current environment; SetPref likewise does nothing then.
std::string Setting(const char* key) {
    return engine::Environment::HasCurrent() ? engine::Environment::Current().GetSettings().GetString(key) : "";
}

void SetPref(const char* key, int value) {
    if (engine::Environment::HasCurrent()) engine::Environment::Current().Prefs().SetInt(key, value);
}

}  // namespace

void GoogleSignInManager::Register() {
    auto channel = std::make_shared<GoogleSignInManager>();
    channel->Init();
    // Moving the pointer leaves the channel object where it is, so the address that Init captured
    // still holds.
    SignInManager::Add(ChannelName, std::move(channel));
}

void GoogleSignInManager::Init() {
    webClientId_ = Setting(WebClientIdSetting);
    // The registry owns the channel for the whole run, so the raw capture stays valid.
    PlatformUtilsSharp::onGPlusLoginCallback = [this](const std::string& json) { LoginCallBack(json); };
}

void GoogleSignInManager::Login() {
    // Both fields are reset before the Java call, so an answer delivered during that call is not
    // overwritten.
    isLogging = true;
    loginState = 0;
    PlatformServices& platform = PlatformServices::Current();
    if (platform.IsAndroid()) {
        platform.Java().CallStatic(JavaClass, "login");
        engine::Log::Info("LoginGoogleBack");
    }
}

void GoogleSignInManager::LoginCallBack(const std::string& jsonStr) {
    // With exceptions turned off, malformed text gives a discarded value, which fails the
    // is_object() tests below and ends as a failed sign-in.
    nlohmann::json parsed = nlohmann::json::parse(jsonStr, nullptr, false);
    // The ID token never reaches the log.
    std::string shown = jsonStr;
    if (parsed.is_object() && parsed.contains("idToken")) {
        // The token is erased from a copy, because the original is still read for it further down.
        nlohmann::json redacted = parsed;
        redacted.erase("idToken");
        shown = redacted.dump();
    } else if (!parsed.is_object()) {
        shown = "(not a JSON object)";
    }
    engine::Log::Info("LoginCallBack" + shown + " Traceback: " + engine::NativeStack::Capture());
    isLogging = false;
    // The is_object() test has to come first: value() throws on anything but an object. A missing
    // "isSuccess" counts as false.
    bool success = parsed.is_object() && parsed.value("isSuccess", false) == true;
    if (success) {
        LoggedIn = true;
        tokenString = parsed.value("idToken", "");
        UserID = parsed.value("gPlusId", "");
        SetPref("G_LOGIN", 1);
    } else {
        LoggedIn = false;
        SetPref("G_LOGIN", 0);
    }
}

// Only a task that is neither faulted nor cancelled and carries a result succeeds. A fault leaves
// loginState untouched, so it keeps the 0 that Login set. The state is set before LoginCallBack
// clears isLogging, so a caller that waits for IsLogging() to turn false finds the final result.
void GoogleSignInManager::OnAuthenticationFinished(const AuthenticationTask& task) {
    bool success = false;
    std::string userId, idToken;
    using Status = AuthenticationTask::Status;
    if (task.status == Status::Faulted) {
        if (!task.innerExceptions.empty())
            engine::Log::Error("Got Error: " + task.innerExceptions.front().status + " " +
                               task.innerExceptions.front().message);
        else
            engine::Log::Error("Got Unexpected Exception?!?" + task.exception);
    } else if (task.status == Status::Canceled) {
        loginState = 2;
        engine::Log::Info("Canceled");
        // These ids go into the JSON, but LoginCallBack does not store them while isSuccess is
        // false.
        if (task.result) {
            userId = task.result->userId;
            idToken = task.result->idToken;
        }
    } else if (task.result) {
        loginState = 1;
        success = true;
        userId = task.result->userId;
        idToken = task.result->idToken;
    }
    nlohmann::ordered_json answer;  // the keys in the Java side's order
    answer["isSuccess"] = success;
    answer["idToken"] = idToken;
    answer["gPlusId"] = userId;
    LoginCallBack(answer.dump());
}

// Asks the Java helper on each call instead of using LoggedIn; off Android the answer is false and
// Java is not touched.
bool GoogleSignInManager::hasLogin() {
    PlatformServices& platform = PlatformServices::Current();
    return platform.IsAndroid() && platform.Java().CallStatic<bool>(JavaClass, "hasLogined");
}

void GoogleSignInManager::Logout() {
    PlatformServices& platform = PlatformServices::Current();
    if (platform.IsAndroid()) platform.Java().CallStatic(JavaClass, "logout");
    SetPref("G_LOGIN", 0);
}

// Both values are set even before a sign-in, when they hold empty text rather than nothing.
void GoogleSignInManager::GetUserIDAndToken(std::optional<std::string>& userID, std::optional<std::string>& token) {
    userID = UserID;
    token = tokenString;
}

// This channel supplies no profile: the texts are cleared, and email becomes an empty string
// rather than an absent value.
void GoogleSignInManager::GetProfile(std::string& name, std::string& gender, std::optional<std::string>& email) {
    name.clear();
    gender.clear();
    email = std::string();
}

std::string GoogleSignInManager::IOS_CLIENT_ID() { return Setting(IosClientIdSetting); }

// Splits the id at its dots and joins the parts from last to first. An id without a dot comes back
// unchanged, and an empty one stays empty.
std::string GoogleSignInManager::IOS_REVERSED_CLIENT_ID() {
    std::string id = IOS_CLIENT_ID();
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t dot = id.find('.', start);
        parts.push_back(id.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    std::string out;
    // The iterator test marks the first part; out.empty() alone would lose a dot after an empty
    // last part. "a." splits into "a" and "", and gives ".a".
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (out.empty() && it == parts.rbegin() ? "" : ".") + *it;
    return out;
}
