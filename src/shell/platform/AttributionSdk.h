#pragma once
// Our stand-in for the attribution SDK: it keeps what the game configured and
// the in-app events it was sent, so the desktop player and tests can see
// them. The developer key is held in memory only: never logged, never stored.
#include <map>
#include <string>
#include <vector>

namespace engine {
class World;
}

class AttributionSdk {
public:
    static AttributionSdk& Of(engine::World& world);

    struct Event {
        std::string name;
        std::map<std::string, std::string> values;
    };

    void InitSDK(std::string devKey, std::string appId);
    void SetIsDebug(bool debug) { debug_ = debug; }
    void StartSDK();
    void SendEvent(std::string name, std::map<std::string, std::string> values);

    bool IsInitialised() const { return initialised_; }
    bool IsStarted() const { return started_; }
    bool IsDebug() const { return debug_; }
    const std::string& DevKey() const { return devKey_; }
    const std::string& AppId() const { return appId_; }
    const std::vector<Event>& Events() const { return events_; }

private:
    std::string devKey_;
    std::string appId_;
    bool initialised_ = false;
    bool started_ = false;
    bool debug_ = false;
    std::vector<Event> events_;
};
