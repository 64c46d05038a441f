#pragma once
// The "AppleSignIn" channel. Registered only where the service exists (never
// on Android). With no service on desktop a request stays running until
// OnLogin delivers its completion (the desktop player and tests call it).
#include <optional>
#include <string>

#include "shell/platform/ISignInManager.h"

class AppleSignInManager : public ISignInManager {
public:
    static constexpr const char* ChannelName = "AppleSignIn";

    static bool isAppleSinginAvaliable();
    // Creates the channel, calls Init() and stores it under "AppleSignIn" when available.
    static void Register();

    void Init() override;
    void Login() override;
    bool IsLogging() override { return isLogging; }
    int LoginResultState() override { return loginState; }
    void Logout() override;
    bool hasLogin() override;
    void GetUserIDAndToken(std::optional<std::string>& userID, std::optional<std::string>& token) override;
    void GetProfile(std::string& name, std::string& gender, std::optional<std::string>& email) override;

    // Completion of a request: an error text (empty on success) and the user info.
    void OnLogin(const std::string& error, const std::string& userId, const std::string& identityToken);

    const std::string& TokenString() const { return tokenString; }
    const std::string& GetUserID() const { return UserID; }

private:
    bool isLogging = false;
    bool isLoggin = false;
    int loginState = 0;
    std::string tokenString;
    std::string UserID;
    int credentialState = 0;
};
