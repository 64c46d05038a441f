#pragma once
// Script access to the widgets' events: WidgetEvent, reached as Button.onClick
// and Slider.onValueChanged, whose listeners are script functions. The UI
// components themselves are bound with the engine (src/bind/engine/).
namespace bindings {
class BinderRegistry;
}

void AddUiBinders(bindings::BinderRegistry& reg);
