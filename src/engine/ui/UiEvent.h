#pragma once
// A list of listeners that a widget calls when something happens to it
// (a click, a new slider value). Listeners may add or remove listeners while
// being called: the call goes to the list as it stood when the event fired.
// A throwing listener is logged and the remaining listeners still run, so one
// faulty screen script cannot silence the others.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns a token for RemoveListener.
    int AddListener(Listener listener) {
        auto next = std::make_shared<std::vector<Entry>>(*listeners_);
        next->push_back({nextToken_, std::move(listener)});
        listeners_ = std::move(next);
        return nextToken_++;
    }
    bool RemoveListener(int token) {
        auto next = std::make_shared<std::vector<Entry>>(*listeners_);
        std::erase_if(*next, [token](const Entry& e) { return e.token == token; });
        bool removed = next->size() != listeners_->size();
        listeners_ = std::move(next);
        return removed;
    }
    void RemoveAllListeners() { listeners_ = std::make_shared<std::vector<Entry>>(); }
    std::size_t ListenerCount() const { return listeners_->size(); }

    void Invoke(Args... args) const {
        auto snapshot = listeners_;  // keeps the list alive if a listener replaces it
        for (const Entry& e : *snapshot) {
            try {
                e.fn(args...);
            } catch (const std::exception& ex) {
                Log::Exception(std::string("UI listener failed: ") + ex.what());
            } catch (...) {
                Log::Exception("UI listener failed: unknown exception");
            }
        }
    }

private:
    struct Entry {
        int token;
        Listener fn;
    };
    std::shared_ptr<std::vector<Entry>> listeners_ = std::make_shared<std::vector<Entry>>();
    int nextToken_ = 1;
};

}  // namespace engine
