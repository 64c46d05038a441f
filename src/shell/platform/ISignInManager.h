#pragma once
// One sign-in channel (a login service), as scripts reach it through SignInManager.
#include <optional>
#include <string>

class ISignInManager {
public:
    virtual ~ISignInManager() = default;

    virtual void Init() = 0;
    virtual void Login() = 0;
    virtual bool IsLogging() = 0;
    // 0 no result (running, failed or never started), 1 signed in, 2 cancelled by the player.
    virtual int LoginResultState() = 0;
    virtual void Logout() = 0;
    virtual bool hasLogin() = 0;
    virtual void GetUserIDAndToken(std::optional<std::string>& userID, std::optional<std::string>& token) = 0;
    virtual void GetProfile(std::string& name, std::string& gender, std::optional<std::string>& email) = 0;
};
