#pragma once
// One Facebook login attempt: the login dialog, then the user-name query.
// A routine can await it: it runs while either is pending.
#include <memory>
#include <string>

#include "engine/core/Pollable.h"
#include "shell/platform/FacebookSdk.h"

class LoginFBRequest : public engine::Pollable, public std::enable_shared_from_this<LoginFBRequest> {
public:
    bool IsRunning() const override { return isLogging || requireName; }

    // Starts the attempt; without an initialised SDK it ends at once with state 0.
    void Start();
    void LoginCallback(const FacebookSdk::LoginResult& result);
    void UserInfoCallBack(const FacebookSdk::GraphResult* result);

    bool isLogging = false;
    bool requireName = false;
    int loginState = 0;
    std::string UserName;
};
