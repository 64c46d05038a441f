/*
 * Runs the login state of the Apple channel. Login marks a request as running and OnLogin ends it,
 * storing the user id and token on success; IsLogging and LoginResultState show the progress in
 * between. When the settings hold an answer, a routine delivers it through the same OnLogin one
 * frame later. Credential checks are split the same way: CheckCredentialState records the question
 * and OnCredentialState takes the answer.
 */
#include "shell/platform/AppleSignInManager.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/app/Facade.h"
#include "shell/platform/PlatformServices.h"
#include "shell/platform/SignInManager.h"

bool AppleSignInManager::isAppleSinginAvaliable() { return !PlatformServices::Current().IsAndroid(); }

void AppleSignInManager::Register() {
    if (!isAppleSinginAvaliable()) return;
    auto channel = std::make_shared<AppleSignInManager>();
    channel->Init();
    SignInManager::Add(ChannelName, std::move(channel));
}

void AppleSignInManager::Init() {
    isLogging = false;
    isLoggin = false;
}

void AppleSignInManager::Login() {
    // On Android the request ends before it starts, so IsLogging is false right after the call and
    // loginState keeps its value.
    if (PlatformServices::Current().IsAndroid()) {
        isLogging = false;
        return;
    }
    isLogging = true;
    // Cleared before an answer can arrive, so a 1 seen later belongs to this request and not to an
    // earlier one.
    loginState = 0;
    AnswerFromSettings();
}

void AppleSignInManager::AnswerFromSettings() {
    engine::World* world = Facade::GetWorld();
    if (!world || !engine::Environment::HasCurrent()) return;
    const std::string mode = engine::Environment::Current().GetSettings().GetString(LoginSetting);
    // Nothing is scheduled here, so isLogging stays true until something else calls OnLogin.
    if (mode.empty() || mode == "manual") return;
    // Answered on the next frame, as the service would answer later; the
    // channel is looked up then, since the registry may have changed.
    world->Routines().Start(
        [](std::string m) -> engine::Routine<> {
            // The mode is a by-value parameter, which the coroutine frame keeps across this wait;
            // a capture would die with the temporary lambda.
            co_await engine::NextFrame{};
            // The cast is unchecked: it relies on this name being registered for this class only.
            auto* channel = static_cast<AppleSignInManager*>(SignInManager::Find(ChannelName));
            if (!channel) co_return;
            // "success:42" logs in user "42" with token "desktop-apple-token-42", and
            // "error:denied" fails with "denied". A bare "success:" has no id after its 8
            // characters, so it is passed on whole as the error text.
            if (m.starts_with("success:") && m.size() > 8)
                channel->OnLogin("", m.substr(8), "desktop-apple-token-" + m.substr(8));
            else
                channel->OnLogin(m.starts_with("error:") ? m.substr(6) : m, "", "");
        }(mode),
        nullptr);
}

void AppleSignInManager::OnLogin(const std::string& error, const std::string& userId, const std::string& identityToken) {
    if (error.empty()) {
        UserID = userId;
        tokenString = identityToken;
        isLoggin = true;
        loginState = 1;
    }
    isLogging = false;
    // The identity token is never logged.
    engine::Log::Info("Sign in with Apple login has completed. " + userId + " Error " + error + " " +
                      (error.empty() ? "False" : "True") + " " + error + " " + UserID);
}

void AppleSignInManager::CheckCredentialState() {
    credentialState = 0;
    // No service answers on desktop: the request is recorded, and the desktop
    // player or a test delivers the answer through OnCredentialState.
    if (!UserID.empty()) credentialAskedFor_ = UserID;
    engine::Log::Info("credentialState " + std::to_string(credentialState) + " " + UserID);
}

const char* AppleSignInManager::CredentialStateName(int state) {
    switch (state) {
        case 0: return "Revoked";
        case 1: return "Authorized";
        case 2: return "NotFound";
        default: return "Unknown";
    }
}

void AppleSignInManager::OnCredentialState(int state) {
    credentialState = state;
    engine::Log::Info(std::string("User credential state is: ") + CredentialStateName(state));
}

bool AppleSignInManager::hasLogin() { return !PlatformServices::Current().IsAndroid() && isLoggin; }

void AppleSignInManager::Logout() {
    tokenString.clear();
    UserID.clear();
}

// Both outputs are set even with no user stored; they then hold empty strings, not nullopt.
void AppleSignInManager::GetUserIDAndToken(std::optional<std::string>& userID, std::optional<std::string>& token) {
    userID = UserID;
    token = tokenString;
}

void AppleSignInManager::GetProfile(std::string& name, std::string& gender, std::optional<std::string>& email) {
    name.clear();
    gender.clear();
    email = std::string();
}
