#pragma once
// The registry of sign-in channels by name ("Facebook", "GoogleSignIn",
// "AppleSignIn"), filled only by the channels' Register(). Every operation
// takes the channel name; an unknown name answers false, 0 or the initial
// values and logs nothing. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/platform/ISignInManager.h"

class SignInManager {
public:
    SignInManager() = delete;

    static bool hasSignInAbility(const std::string& signInChannelName);
    static void Login(const std::string& signInChannelName);
    static void Logout(const std::string& signInChannelName);
    static bool IsLogging(const std::string& signInChannelName);
    static bool hasLogin(const std::string& signInChannelName);
    static int LoginResultState(const std::string& signInChannelName);
    // Both stay empty (null) unless the channel reports a sign-in.
    static void GetUserIDAndToken(const std::string& signInChannelName, std::optional<std::string>& userID,
                                  std::optional<std::string>& token);
    // name and gender start as "", email as null; filled only while signed in.
    static void GetProfile(const std::string& signInChannelName, std::string& name, std::string& gender,
                           std::optional<std::string>& email);

    // Called by the channels' Register(): stores (or replaces) the channel under its name.
    static void Add(const std::string& signInChannelName, std::shared_ptr<ISignInManager> channel);
    static ISignInManager* Find(const std::string& signInChannelName);
    // Empties the registry (a new run of the player in the same process, tests).
    static void Reset();

private:
    static std::map<std::string, std::shared_ptr<ISignInManager>>& managers();
};
