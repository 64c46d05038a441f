/*
 * Keeps sign-in channels in one name-keyed map and forwards each operation to the channel found
 * there. Find is the single lookup behind the operations, and its null result is what turns an
 * unknown name into a harmless default. User data is asked for only after the channel's own
 * hasLogin() says yes.
 */
#include "shell/platform/SignInManager.h"

std::map<std::string, std::shared_ptr<ISignInManager>>& SignInManager::managers() {
    // Built on first use, so a channel registering during static initialisation still finds a
    // constructed map.
    static std::map<std::string, std::shared_ptr<ISignInManager>> registry;
    return registry;
}

ISignInManager* SignInManager::Find(const std::string& signInChannelName) {
    auto it = managers().find(signInChannelName);
    // The registry keeps ownership. Replacing the channel or calling Reset may destroy it, so the
    // pointer should not be stored.
    return it == managers().end() ? nullptr : it->second.get();
}

void SignInManager::Add(const std::string& signInChannelName, std::shared_ptr<ISignInManager> channel) {
    // A null channel is ignored, so a name present in the map always has a channel behind it.
    if (channel) managers()[signInChannelName] = std::move(channel);
}

void SignInManager::Reset() { managers().clear(); }

bool SignInManager::hasSignInAbility(const std::string& signInChannelName) { return Find(signInChannelName) != nullptr; }

void SignInManager::Login(const std::string& signInChannelName) {
    if (ISignInManager* c = Find(signInChannelName)) c->Login();
}

void SignInManager::Logout(const std::string& signInChannelName) {
    if (ISignInManager* c = Find(signInChannelName)) c->Logout();
}

bool SignInManager::IsLogging(const std::string& signInChannelName) {
    ISignInManager* c = Find(signInChannelName);
    return c && c->IsLogging();
}

bool SignInManager::hasLogin(const std::string& signInChannelName) {
    ISignInManager* c = Find(signInChannelName);
    return c && c->hasLogin();
}

int SignInManager::LoginResultState(const std::string& signInChannelName) {
    ISignInManager* c = Find(signInChannelName);
    return c ? c->LoginResultState() : 0;
}

void SignInManager::GetUserIDAndToken(const std::string& signInChannelName, std::optional<std::string>& userID,
                                      std::optional<std::string>& token) {
    // Cleared before the lookup, so a caller reusing its variables never sees a previous user's
    // values when the channel is unknown or signed out.
    userID.reset();
    token.reset();
    ISignInManager* c = Find(signInChannelName);
    if (c && c->hasLogin()) c->GetUserIDAndToken(userID, token);
}

void SignInManager::GetProfile(const std::string& signInChannelName, std::string& name, std::string& gender,
                               std::optional<std::string>& email) {
    name.clear();
    gender.clear();
    email.reset();
    ISignInManager* c = Find(signInChannelName);
    if (c && c->hasLogin()) c->GetProfile(name, gender, email);
}
