#pragma once
// The "GoogleSignIn" channel. On Android the Java helper runs the sign-in and
// answers through PlatformUtilsSharp.OnGPlusSignIn, which reaches LoginCallBack.
#include <optional>
#include <string>
#include <vector>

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

    // The outcome of a sign-in made through the Google Sign-In service itself.
    struct AuthenticationTask {
        enum class Status { Completed, Canceled, Faulted };
        struct SignInError {
            std::string status;   // the service's status name
            std::string message;
        };
        struct User {
            std::string userId;
            std::string idToken;
        };
        Status status = Status::Completed;
        std::vector<SignInError> innerExceptions;  // of a faulted task's exception
        std::string exception;                      // a faulted task's exception as text
        std::optional<User> result;
    };
    // Logs a fault or a cancel, sets the result state (1 signed in, 2
    // cancelled) and ends in LoginCallBack with the three-key JSON text.
    void OnAuthenticationFinished(const AuthenticationTask& task);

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
