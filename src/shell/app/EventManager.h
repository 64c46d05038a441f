#pragma once
// The publish-and-subscribe hub shared by host code and scripts. Events are
// identified by an integer or a string and carry one payload. Raised off the
// main thread they are queued and delivered by the per-frame step; on the main
// thread they are delivered at once: host listeners in registration order,
// then the script relay "EVTM.dispatch" when a Lua state exists.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "shell/app/EventCallback.h"
#include "shell/app/Manager.h"
#include "shell/jobs/PerThreadQueue.h"

class EventManager : public Manager {
public:
    enum class EventTypeEnum { INT = 0, STRING = 1 };
    struct XEvent {
        EventTypeEnum EventType = EventTypeEnum::INT;
        int id = 0;
        std::string strId;
        std::any param;
    };
    // The script relay: "EVTM.dispatch" while a Lua state exists (tests may
    // put their own). Called with the identifier (int or string) and the payload.
    using ScriptRelay = std::function<void(const std::variant<int, std::string>&, const std::any&)>;

    std::string_view TypeName() const override { return "EventManager"; }
    void OnCreate() override;
    void OnFrame() override;

    bool IsMainThread() const { return std::this_thread::get_id() == mainThreadId; }

    void RegisterEvent(int id, EventCallback callback);
    void RegisterEvent(const std::string& id, EventCallback callback);
    void UnregisterEvent(int id, const EventCallback& callback);
    void UnregisterEvent(const std::string& id, const EventCallback& callback);
    // Any thread. On the main thread the event is delivered before this returns;
    // a throwing listener's exception reaches the caller.
    void DispatchEvent(int id, std::any param = {});
    void DispatchEvent(const std::string& id, std::any param = {});
    // Removes every integer-identified chain; string chains stay.
    void Clear();

    void SetScriptRelay(ScriptRelay relay) { scriptRelay_ = std::move(relay); }

    std::size_t QueuedCount() const { return _tobeDispatchedEvents.Count() + (draining_.size() - drained_); }
    std::size_t ListenerCount(const std::string& id) const;
    std::size_t ListenerCount(int id) const;

private:
    void Deliver(const XEvent& e);
    ScriptRelay scriptRelay_;

    // Chains are replaced, never changed in place, so a delivery can hold the
    // chain it started with while a listener registers or unregisters.
    using Chain = std::shared_ptr<const std::vector<EventCallback>>;
    std::map<int, Chain> _eventMap;
    std::map<std::string, Chain, std::less<>> _strEventMap;
    Framework::PerThreadQueue<XEvent> _tobeDispatchedEvents;
    // Taken from the queue in one go, delivered one at a time from drained_
    // on; what a throwing listener leaves here goes first next frame. Cleared,
    // not freed, once delivered, so its room serves the next frame.
    std::vector<XEvent> draining_;
    std::size_t drained_ = 0;
    int delivering_ = 0;          // nesting depth of Deliver
    std::vector<Chain> retired_;  // chains replaced during a delivery
    void Retire();                // frees retired_ unless a delivery is under way
    std::thread::id mainThreadId = std::this_thread::get_id();
};
