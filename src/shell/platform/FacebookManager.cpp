#include "shell/platform/FacebookManager.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/app/Facade.h"
#include "shell/platform/FacebookSdk.h"
#include "shell/platform/SignInManager.h"

FacebookSdk& FacebookManager::Sdk() {
    engine::World* world = Facade::GetWorld();
    if (!world) throw std::logic_error("the Facebook channel needs a running world");
    return FacebookSdk::Of(*world);
}

void FacebookManager::Register() {
    auto channel = std::make_shared<FacebookManager>();
    channel->Init();
    SignInManager::Add(ChannelName, std::move(channel));
}

void FacebookManager::Init() {
    if (Sdk().IsInitialized()) {
        Sdk().ActivateApp();
        return;
    }
    Sdk().Init(&FacebookManager::InitCallback, &FacebookManager::OnHideGame);
}

void FacebookManager::InitCallback() {
    if (Sdk().IsInitialized())
        Sdk().ActivateApp();
    else
        engine::Log::Error("Failed to Initialize the Facebook SDK");
    if (Sdk().CurrentAccessToken()) engine::Log::Info("LoginCallback ");
}

void FacebookManager::OnHideGame(bool isGameShown) {
    if (engine::World* world = Facade::GetWorld()) world->SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void FacebookManager::Login() {
    if (currentLoginRequest && currentLoginRequest->isLogging) return;
    currentLoginRequest = std::make_shared<LoginFBRequest>();
    currentLoginRequest->Start();
}

bool FacebookManager::IsLogging() { return currentLoginRequest && currentLoginRequest->IsRunning(); }

int FacebookManager::LoginResultState() { return currentLoginRequest ? currentLoginRequest->loginState : 0; }

bool FacebookManager::hasLogin() { return Sdk().IsLoggedIn(); }

void FacebookManager::Logout() {
    Sdk().LogOut();
    if (engine::Environment::HasCurrent()) engine::Environment::Current().Prefs().SetInt("FB_LOGIN", 0);
}

std::string FacebookManager::UserID() const {
    return Sdk().CurrentAccessToken() ? Sdk().CurrentAccessToken()->userId : std::string();
}

std::string FacebookManager::TokenString() const {
    return Sdk().CurrentAccessToken() ? Sdk().CurrentAccessToken()->tokenString : std::string();
}

void FacebookManager::GetUserIDAndToken(std::optional<std::string>& userID, std::optional<std::string>& token) {
    userID = UserID();
    token = TokenString();
}

void FacebookManager::GetProfile(std::string& name, std::string& gender, std::optional<std::string>& email) {
    gender.clear();
    email = std::string();
    name = currentLoginRequest && !currentLoginRequest->isLogging ? currentLoginRequest->UserName : std::string();
}

void FacebookManager::TrackEvent(const std::string& eventName, const std::map<std::string, std::string>& param) {
    Sdk().LogAppEvent(eventName, param);
}

void FacebookManager::TrackLevelAchievedEvent(const std::string& eventName, int level) {
    Sdk().LogAppEvent(eventName, {{"level", std::to_string(level)}});
}
