#include "shell/app/EventManager.h"

#include <algorithm>

#include "shell/app/ScriptCalls.h"

namespace {

using Chain = std::shared_ptr<const std::vector<EventCallback>>;

// A chain being replaced while a delivery may be walking it is kept in
// `retired` until the delivery ends.
template <class Map, class Key>
void Append(Map& map, const Key& id, EventCallback cb, std::vector<Chain>& retired) {
    auto& chain = map[id];
    auto next = chain ? std::make_shared<std::vector<EventCallback>>(*chain)
                      : std::make_shared<std::vector<EventCallback>>();
    next->push_back(std::move(cb));
    if (chain) retired.push_back(std::move(chain));
    chain = std::move(next);
}

template <class Map, class Key>
void RemoveLast(Map& map, const Key& id, const EventCallback& cb, std::vector<Chain>& retired) {
    auto it = map.find(id);
    if (it == map.end()) return;
    const auto& chain = *it->second;
    for (auto r = chain.rbegin(); r != chain.rend(); ++r) {
        if (*r == cb) {
            auto next = std::make_shared<std::vector<EventCallback>>(chain);
            next->erase(next->begin() + (std::distance(r, chain.rend()) - 1));
            retired.push_back(std::move(it->second));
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

void EventManager::RegisterEvent(int id, EventCallback callback) {
    Append(_eventMap, id, std::move(callback), retired_);
    Retire();
}
void EventManager::RegisterEvent(const std::string& id, EventCallback callback) {
    Append(_strEventMap, id, std::move(callback), retired_);
    Retire();
}
void EventManager::UnregisterEvent(int id, const EventCallback& callback) {
    RemoveLast(_eventMap, id, callback, retired_);
    Retire();
}
void EventManager::UnregisterEvent(const std::string& id, const EventCallback& callback) {
    RemoveLast(_strEventMap, id, callback, retired_);
    Retire();
}

void EventManager::Retire() {
    if (delivering_ == 0) retired_.clear();
}
std::size_t EventManager::ListenerCount(const std::string& id) const { return CountOf(_strEventMap, id); }
std::size_t EventManager::ListenerCount(int id) const { return CountOf(_eventMap, id); }

void EventManager::Clear() {
    for (auto& [id, chain] : _eventMap) retired_.push_back(std::move(chain));
    _eventMap.clear();
    Retire();
}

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
    // A listener may register or unregister while its chain is walked: the
    // chain it replaces stays alive in retired_ until the outermost delivery
    // ends, so the walk needs no hold of its own.
    struct Delivering {
        EventManager& m;
        explicit Delivering(EventManager& em) : m(em) { ++m.delivering_; }
        ~Delivering() {
            --m.delivering_;
            m.Retire();
        }
    } delivering(*this);
    const std::vector<EventCallback>* chain = nullptr;
    if (e.EventType == EventTypeEnum::INT) {
        if (auto it = _eventMap.find(e.id); it != _eventMap.end()) chain = it->second.get();
    } else {
        if (auto it = _strEventMap.find(e.strId); it != _strEventMap.end()) chain = it->second.get();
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
        // Counted before delivery, so the event a listener throws on is not
        // delivered again. Delivered in place: nothing below adds to draining_.
        Deliver(draining_[drained_++]);
    }
}
