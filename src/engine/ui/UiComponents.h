#pragma once
// Registers the UI component types (RectTransform, Canvas, Text, RichText, Image,
// Button, Slider) and their template fields. Field names and value forms are
// listed in docs/ui.md.
namespace engine {

class ComponentRegistry;

void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine
