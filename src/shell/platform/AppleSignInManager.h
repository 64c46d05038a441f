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
    // Desktop: "success:<user id>" or "error:<text>" answers a request on the
    // next frame; unset, it waits for OnLogin.
    static constexpr const char* LoginSetting = "apple.login";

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

    // Asks the service for the credential state of the stored user (when there
    // is one; its answer comes through OnCredentialState), then logs the state
    // known at the time of asking.
    void CheckCredentialState();
    // The service's answer: 0 Revoked, 1 Authorized, 2 NotFound.
    void OnCredentialState(int state);
    static const char* CredentialStateName(int state);
    int CredentialState() const { return credentialState; }
    // The user whose credential state was last asked of the service; empty when none was.
    const std::string& CredentialStateAskedFor() const { return credentialAskedFor_; }

    const std::string& TokenString() const { return tokenString; }
    const std::string& GetUserID() const { return UserID; }

private:
    void AnswerFromSettings();

    bool isLogging = false;
    bool isLoggin = false;
    int loginState = 0;
    std::string tokenString;
    std::string UserID;
    int credentialState = 0;
    std::string credentialAskedFor_;
};
