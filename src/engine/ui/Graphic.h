#pragma once
// Base of everything a canvas draws: a tint and whether pointer rays stop on it.
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Color.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
public:
    std::string_view TypeName() const override { return "Graphic"; }

    Color color = Color::White();
    bool raycastTarget = true;

    // Drawn this frame: enabled, on an object active in the hierarchy, not fully transparent.
    bool IsVisible() const { return IsActiveAndEnabled() && color.a > 0; }
    RectTransform* GetRectTransform() const;
    Canvas* GetCanvas() const;

    // Pointer rays are cast against every graphic that joined an object.
    void OnAttached() override;
};

}  // namespace engine
