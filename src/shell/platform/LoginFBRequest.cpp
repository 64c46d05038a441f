/*
 * Runs one login attempt as a chain of callbacks: the dialog's answer leads, on success, to a
 * graph query for the user's name. The flags isLogging and requireName hand the wait from one step
 * to the next, so code polling IsRunning sees a single wait. The outcome stays in loginState (1
 * success, 2 cancelled, 0 otherwise), and success or failure is also stored as FB_LOGIN, while a
 * cancelled dialog leaves that preference as it was.
 */
#include "shell/platform/LoginFBRequest.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/Environment.h"
#include "shell/platform/FacebookManager.h"

namespace {
void SetLoginPref(int value) {
    if (engine::Environment::HasCurrent()) engine::Environment::Current().Prefs().SetInt("FB_LOGIN", value);
}
}  // namespace

void LoginFBRequest::Start() {
    loginState = 0;
    isLogging = true;
    if (!FacebookManager::Sdk().IsInitialized()) {
        isLogging = false;
        return;
    }
    // The completion keeps the request alive even when a newer one replaced it.
    auto self = shared_from_this();
    FacebookManager::Sdk().LogInWithReadPermissions({"public_profile"}, [self](const FacebookSdk::LoginResult& r) { self->LoginCallback(r); });
}

void LoginFBRequest::LoginCallback(const FacebookSdk::LoginResult& result) {
    engine::Log::Info("LoginCallback " + std::string(FacebookManager::Sdk().IsLoggedIn() ? "True" : "False") + " " +
                      (result.cancelled ? "True" : "False") + " " + result.error);
    if (result.accessToken) engine::Log::Info("result AccessTokenUserId " + result.accessToken->userId);
    if (result.cancelled) {
        loginState = 2;
    } else if (FacebookManager::Sdk().IsLoggedIn()) {
        // Raised before GraphGet, because an answer delivered inside that call clears it again,
        // and before isLogging drops below, so IsRunning stays true across the handover.
        requireName = true;
        auto self = shared_from_this();
        FacebookManager::Sdk().GraphGet("me?fields=name", [self](const FacebookSdk::GraphResult* r) { self->UserInfoCallBack(r); });
        loginState = 1;
        engine::Log::Info("FacebookLogin Success ");
        SetLoginPref(1);
    } else {
        engine::Log::Error("Facebook Login Error: " + result.error);
        SetLoginPref(0);
    }
    isLogging = false;
}

void LoginFBRequest::UserInfoCallBack(const FacebookSdk::GraphResult* result) {
    // Cleared first, so that each early return below still ends the wait.
    requireName = false;
    if (!result) return;
    engine::Log::Info("UserInfoCallBack RawResult " + result->rawResult);
    engine::Log::Info("UserInfoCallBack Error" + result->error);
    if (!result->error.empty()) return;
    // With exceptions turned off, bad JSON gives a discarded value, for which is_object() is
    // false.
    auto parsed = nlohmann::json::parse(result->rawResult, nullptr, false);
    // A malformed answer leaves the name empty, as a failed query does.
    if (parsed.is_object() && parsed.contains("name") && parsed["name"].is_string())
        UserName = parsed["name"].get<std::string>();
}
