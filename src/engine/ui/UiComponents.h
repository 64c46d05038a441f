#pragma once
// The UI component types (RectTransform, Canvas, Graphic, Text, RichText,
// Image, Selectable, Button, Slider) as described once for templates,
// scripts and the API page. Field names and value forms are listed in
// docs/ui.md.
#include <vector>

#include "engine/core/ComponentDescription.h"

namespace engine {

class ComponentRegistry;

class UiComponents {
public:
    UiComponents() = delete;
    static std::vector<ComponentDescription> Descriptions();
};

void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine
