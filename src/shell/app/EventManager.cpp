#include "shell/app/EventManager.h"

#include <algorithm>

#include "shell/app/ScriptCalls.h"

namespace {

template <class Map, class Key>
void Append(Map& map, const Key& id, EventCallback cb) {
    auto& chain = map[id];
    auto next = chain ? std::make_shared<std::vector<EventCallback>>(*chain)
                      : std::make_shared<std::vector<EventCallback>>();
    next->push_back(std::move(cb));
    chain = std::move(next);
}

template <class Map, class Key>
void RemoveLast(Map& map, const Key& id, const EventCallback& cb) {
    auto it = map.find(id);
    if (it == map.end()) return;
    const auto& chain = *it->second;
    for (auto r = chain.rbegin(); r != chain.rend(); ++r) {
        if (*r == cb) {
            auto next = std::make_shared<std::vector<EventCallback>>(chain);
            next->erase(next->begin() + (std::distance(r, chain.rend()) - 1));
            if (next->empty())
                map.erase(it);
            else
                it->second = std::move(next);
            return;
        }
    }
}

template <class Map, class Key>
std::size_t CountOf(const Map& map, const Key& id) {
    auto it = map.find(id);
    return it == map.end() ? 0 : it->second->size();
}

}  // namespace

void EventManager::OnCreate() {
    mainThreadId = std::this_thread::get_id();
    if (!scriptRelay_) scriptRelay_ = &ScriptCalls::RelayEvent;
}

void EventManager::RegisterEvent(int id, EventCallback callback) { Append(_eventMap, id, std::move(callback)); }
void EventManager::RegisterEvent(const std::string& id, EventCallback callback) {
    Append(_strEventMap, id, std::move(callback));
}
void EventManager::UnregisterEvent(int id, const EventCallback& callback) { RemoveLast(_eventMap, id, callback); }
void EventManager::UnregisterEvent(const std::string& id, const EventCallback& callback) {
    RemoveLast(_strEventMap, id, callback);
}
std::size_t EventManager::ListenerCount(const std::string& id) const { return CountOf(_strEventMap, id); }
std::size_t EventManager::ListenerCount(int id) const { return CountOf(_eventMap, id); }

void EventManager::Clear() { _eventMap.clear(); }

void EventManager::DispatchEvent(int id, std::any param) {
    XEvent e{EventTypeEnum::INT, id, {}, std::move(param)};
    if (!IsMainThread()) {
        _tobeDispatchedEvents.Enqueue(std::move(e));
        return;
    }
    Deliver(e);
}

void EventManager::DispatchEvent(const std::string& id, std::any param) {
    XEvent e{EventTypeEnum::STRING, 0, id, std::move(param)};
    if (!IsMainThread()) {
        _tobeDispatchedEvents.Enqueue(std::move(e));
        return;
    }
    Deliver(e);
}

void EventManager::Deliver(const XEvent& e) {
    // Holding the chain keeps it whole while a listener registers or unregisters.
    Chain chain;
    if (e.EventType == EventTypeEnum::INT) {
        if (auto it = _eventMap.find(e.id); it != _eventMap.end()) chain = it->second;
    } else {
        if (auto it = _strEventMap.find(e.strId); it != _strEventMap.end()) chain = it->second;
    }
    if (chain)
        for (const auto& cb : *chain) cb(e.param);
    if (auto& relay = scriptRelay_) {
        if (e.EventType == EventTypeEnum::INT)
            relay(e.id, e.param);
        else
            relay(e.strId, e.param);
    }
}

void EventManager::OnFrame() {
    // A throwing listener ends this frame's draining; the rest wait for the next frame.
    // Oldest first until nothing is left, including events queued meanwhile.
    for (;;) {
        if (drained_ == draining_.size()) {
            draining_.clear();
            drained_ = 0;
            _tobeDispatchedEvents.DequeueAll(draining_);
            if (draining_.empty()) return;
        }
        // Taken before delivery, so the event a listener throws on is not delivered again.
        XEvent e = std::move(draining_[drained_++]);
        Deliver(e);
    }
}
