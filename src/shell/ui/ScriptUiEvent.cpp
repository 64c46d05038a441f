/*
 * Joins a widget's event to the store that remembers script functions by token. AddListener wraps
 * the function, adds the wrapper to the event and records the token it got; RemoveListener goes
 * the other way, from function to tokens to event. The event and the store must change together,
 * or a listener stays on the event that scripts can no longer remove. Public methods call Owner
 * first, so a destroyed widget raises an error before its event is touched.
 */
#include "shell/ui/ScriptUiEvent.h"

#include <stdexcept>
#include <thread>
#include <utility>

#include "engine/core/Log.h"

namespace {

// Lua states are single-threaded: a call from another thread would corrupt it.
template <class... A>
auto ScriptUiListenerOnThread(bindings::LuaFunction fn) {
    // The thread id is taken once, when the listener is added, and compared at each firing.
    return [fn = std::move(fn), thread = std::this_thread::get_id()](A... args) {
        if (std::this_thread::get_id() != thread) {
            engine::Log::Error("UI event fired off the main thread: its script listener is skipped");
            return;
        }
        fn.Call(args...);
    };
}

}  // namespace

ScriptUiEvent::ScriptUiEvent(engine::Button& button, std::shared_ptr<ScriptListeners> store)
    : target_(engine::Ref<engine::Button>(&button)), store_(std::move(store)) {}

ScriptUiEvent::ScriptUiEvent(engine::Slider& slider, std::shared_ptr<ScriptListeners> store)
    : target_(engine::Ref<engine::Slider>(&slider)), store_(std::move(store)) {}

engine::Object& ScriptUiEvent::Owner() const {
    engine::Object* o = std::visit([](const auto& ref) -> engine::Object* { return ref.get(); }, target_);
    if (!o) throw std::logic_error("attempt to use the event of a destroyed widget");
    return *o;
}

void ScriptUiEvent::AddListener(const bindings::LuaFunction& fn) {
    engine::Object& owner = Owner();
    if (fn == nullptr) throw std::invalid_argument("AddListener expects a function, got nil");
    // The variant holds exactly one of two widget types, so whatever is not a button must be a
    // slider and std::get cannot throw here.
    int token = 0;
    if (auto* b = std::get_if<engine::Ref<engine::Button>>(&target_)) {
        token = (*b)->onClick.AddListener(ScriptUiListenerOnThread<>(fn));
    } else {
        auto& slider = std::get<engine::Ref<engine::Slider>>(target_);
        token = slider->onValueChanged.AddListener(ScriptUiListenerOnThread<float>(fn));
    }
    store_->Add(owner, token, fn);
}

bool ScriptUiEvent::RemoveListener(const bindings::LuaFunction& fn) {
    engine::Object& owner = Owner();
    bool removed = false;
    for (int token : store_->Take(owner, fn)) {
        // The visit stands left of the ||, so it runs for each token even after removed has become
        // true. With the operands swapped, a function added twice would lose only its first
        // registration, while Take has already forgotten both tokens.
        removed = std::visit(
                      [token](const auto& ref) {
                          if constexpr (std::is_same_v<std::decay_t<decltype(ref)>, engine::Ref<engine::Button>>)
                              return ref->onClick.RemoveListener(token);
                          else
                              return ref->onValueChanged.RemoveListener(token);
                      },
                      target_) ||
                  removed;
    }
    return removed;
}

void ScriptUiEvent::RemoveAllListeners() {
    engine::Object& owner = Owner();
    if (auto* b = std::get_if<engine::Ref<engine::Button>>(&target_)) (*b)->onClick.RemoveAllListeners();
    else std::get<engine::Ref<engine::Slider>>(target_)->onValueChanged.RemoveAllListeners();
    store_->Forget(owner);
}

int ScriptUiEvent::GetListenerCount() const {
    // Called only for its exception when the widget is gone; the count comes from the event, not
    // from the store.
    Owner();
    if (auto* b = std::get_if<engine::Ref<engine::Button>>(&target_))
        return static_cast<int>((*b)->onClick.ListenerCount());
    return static_cast<int>(std::get<engine::Ref<engine::Slider>>(target_)->onValueChanged.ListenerCount());
}
