#pragma once
// What scripts see as `button.onClick` and `slider.onValueChanged`: a handle
// on the widget's event that takes script functions as listeners.
//
// Listeners run on the thread that added them (the main thread); an event
// fired from elsewhere skips them with an error in the log. A listener whose
// Lua state has closed does nothing. Using the handle after its widget was
// destroyed raises an error.
#include <memory>
#include <variant>

#include "bind/LuaFunction.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "shell/ui/ScriptListeners.h"

class ScriptUiEvent {
public:
    ScriptUiEvent(engine::Button& button, std::shared_ptr<ScriptListeners> store);
    ScriptUiEvent(engine::Slider& slider, std::shared_ptr<ScriptListeners> store);

    // Throws std::invalid_argument for nil; the same function may be added twice.
    void AddListener(const bindings::LuaFunction& fn);
    // Removes every registration of `fn`; true when there was one.
    bool RemoveListener(const bindings::LuaFunction& fn);
    // Clears the event, host listeners included.
    void RemoveAllListeners();
    int GetListenerCount() const;

private:
    engine::Object& Owner() const;

    std::variant<engine::Ref<engine::Button>, engine::Ref<engine::Slider>> target_;
    std::shared_ptr<ScriptListeners> store_;
};
