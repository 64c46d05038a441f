#pragma once
// Our stand-in for the social SDK the Facebook channel talks to: initialisation,
// login with a permission list, the access token, a graph query and app
// events. Completions are kept until the desktop player or a test delivers
// them (CompleteLogin, CompleteGraph), as a device's SDK would later on.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class World;
}

class FacebookSdk {
public:
    static FacebookSdk& Of(engine::World& world);

    struct AccessToken {
        std::string userId;
        std::string tokenString;
    };
    struct LoginResult {
        bool cancelled = false;
        std::string error;
        std::optional<AccessToken> accessToken;
    };
    struct GraphResult {
        std::string rawResult;
        std::string error;
    };
    struct AppEvent {
        std::string name;
        std::map<std::string, std::string> parameters;
    };

    bool IsInitialized() const { return initialized_; }
    void Init(std::function<void()> onInit, std::function<void(bool isGameShown)> onHideUnity);
    void ActivateApp() { ++activations_; }
    int Activations() const { return activations_; }

    void LogInWithReadPermissions(std::vector<std::string> permissions, std::function<void(const LoginResult&)> done);
    bool IsLoggedIn() const { return accessToken_.has_value(); }
    const std::optional<AccessToken>& CurrentAccessToken() const { return accessToken_; }
    void LogOut() { accessToken_.reset(); }

    void GraphGet(std::string query, std::function<void(const GraphResult*)> done);
    void LogAppEvent(std::string name, std::map<std::string, std::string> parameters);
    const std::vector<AppEvent>& AppEvents() const { return events_; }

    // --- the other side: what a device's SDK would do later
    // Fails initialisation from now on (a device without the SDK's app).
    void SetInitFails(bool fails) { initFails_ = fails; }
    bool LoginPending() const { return static_cast<bool>(loginDone_); }
    const std::vector<std::string>& LastPermissions() const { return permissions_; }
    // Ends the pending login; a result with a token and no error signs in.
    void CompleteLogin(const LoginResult& result);
    bool GraphPending() const { return static_cast<bool>(graphDone_); }
    const std::string& LastGraphQuery() const { return graphQuery_; }
    // Ends the pending graph query; null: no result at all.
    void CompleteGraph(const GraphResult* result);
    // The SDK's screens cover the game (false) or leave it (true).
    void SetGameShown(bool shown);

private:
    bool initialized_ = false;
    bool initFails_ = false;
    int activations_ = 0;
    std::function<void(bool)> onHide_;
    std::optional<AccessToken> accessToken_;
    std::function<void(const LoginResult&)> loginDone_;
    std::vector<std::string> permissions_;
    std::function<void(const GraphResult*)> graphDone_;
    std::string graphQuery_;
    std::vector<AppEvent> events_;
};
