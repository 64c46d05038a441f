#pragma once
// The "GoogleSignIn" channel. On Android the Java helper runs the sign-in and
// answers through PlatformUtilsSharp.OnGPlusSignIn, which reaches LoginCallBack.
#include <optional>
#include <string>

#include "shell/platform/ISignInManager.h"

class GoogleSignInManager : public ISignInManager {
public:
    static constexpr const char* ChannelName = "GoogleSignIn";
    static constexpr const char* JavaClass = "com.game.framework.GPlusHelper";
    // Settings naming the product's OAuth client ids.
    static constexpr const char* WebClientIdSetting = "googleWebClientId";
    static constexpr const char* IosClientIdSetting = "googleIosClientId";

    static void Register();

    void Init() override;
    void Login() override;
    bool IsLogging() override { return isLogging; }
    int LoginResultState() override { return loginState; }
    void Logout() override;
    bool hasLogin() override;
    void GetUserIDAndToken(std::optional<std::string>& userID, std::optional<std::string>& token) override;
    void GetProfile(std::string& name, std::string& gender, std::optional<std::string>& email) override;

    // The Java side's answer: {"isSuccess": bool, "idToken": "...", "gPlusId": "..."}.
    // Text that is not such an object counts as a failed sign-in.
    void LoginCallBack(const std::string& jsonStr);

    const std::string& TokenString() const { return tokenString; }
    bool IsLoggedIn() const { return LoggedIn; }
    const std::string& WebClientId() const { return webClientId_; }
    static std::string IOS_CLIENT_ID();
    // "a.b.c" -> "c.b.a": the form the service uses as a URL scheme.
    static std::string IOS_REVERSED_CLIENT_ID();

private:
    bool LoggedIn = false;
    std::string tokenString;
    std::string UserID;
    bool isLogging = false;
    int loginState = 0;
    std::string webClientId_;
};
