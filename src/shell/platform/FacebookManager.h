#pragma once
// The "Facebook" channel: sign-in through the social SDK, and its app events.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/platform/ISignInManager.h"
#include "shell/platform/LoginFBRequest.h"

class FacebookSdk;

class FacebookManager : public ISignInManager {
public:
    static constexpr const char* ChannelName = "Facebook";

    // The running world's SDK (Facade::GetWorld()); looked up on every call so
    // the channel, which lives for the process, never holds a dead world's SDK.
    // Throws std::logic_error with no world.
    static FacebookSdk& Sdk();

    // Creates the channel, calls Init() and stores it under "Facebook".
    static void Register();

    void Init() override;
    void Login() override;
    bool IsLogging() override;
    int LoginResultState() override;
    void Logout() override;
    bool hasLogin() override;
    void GetUserIDAndToken(std::optional<std::string>& userID, std::optional<std::string>& token) override;
    void GetProfile(std::string& name, std::string& gender, std::optional<std::string>& email) override;

    // SDK completions; they touch no channel state, so the SDK may outlive a channel.
    static void InitCallback();
    static void OnHideGame(bool isGameShown);

    std::string UserID() const;
    std::string TokenString() const;
    const std::shared_ptr<LoginFBRequest>& CurrentLoginRequest() const { return currentLoginRequest; }

    // App events through the SDK (no value to sum).
    static void TrackEvent(const std::string& eventName, const std::map<std::string, std::string>& param);
    static void TrackLevelAchievedEvent(const std::string& eventName, int level);

private:
    std::shared_ptr<LoginFBRequest> currentLoginRequest;
};
