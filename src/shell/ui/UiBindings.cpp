/*
 * Exposes widget events to Lua as WidgetEvent objects. The two property getters capture the same
 * store, which therefore lives as long as either getter does.
 */
#include "shell/ui/UiBindings.h"

#include <memory>

#include "bind/BinderRegistry.h"
#include "bind/Class.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "shell/ui/ScriptListeners.h"
#include "shell/ui/ScriptUiEvent.h"

namespace {

void BindWidgetEvents(lua_State* L, const std::shared_ptr<ScriptListeners>& store) {
    bindings::Class<ScriptUiEvent>(L, "WidgetEvent")
        .Method("AddListener", &ScriptUiEvent::AddListener)
        .Method("RemoveListener", &ScriptUiEvent::RemoveListener)
        .Method("RemoveAllListeners", &ScriptUiEvent::RemoveAllListeners)
        .Property("listenerCount", &ScriptUiEvent::GetListenerCount);

    // Each read of the property builds a new handle, so the handle itself can remember nothing.
    // Adding through one `button.onClick` and removing through the next works because both reach
    // the shared store.
    bindings::Class<engine::Button>(L, "Button").Property("onClick", [store](engine::Button& b) {
        return ScriptUiEvent(b, store);
    });
    bindings::Class<engine::Slider>(L, "Slider").Property("onValueChanged", [store](engine::Slider& s) {
        return ScriptUiEvent(s, store);
    });
}

}  // namespace

void AddUiBinders(bindings::BinderRegistry& reg) {
    reg.Add("ui", [](lua_State* L) {
        // One store per Lua state: it goes with the state's bindings.
        BindWidgetEvents(L, std::make_shared<ScriptListeners>());
    });
}
