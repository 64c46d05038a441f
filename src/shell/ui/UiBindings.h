#pragma once
// Script access to the UI components: RectTransform, Canvas, Behaviour,
// Graphic, Text, Image, Selectable, Button and Slider (with their events as
// WidgetEvent), Rect, the UI enums, and component lookup by type name on
// scene objects (obj:GetComponent("Text"), obj:AddComponent("Button")).
namespace bindings {
class BinderRegistry;
}

void AddUiBinders(bindings::BinderRegistry& reg);
