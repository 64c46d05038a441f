#pragma once
// The root of a UI tree: the area its RectTransform children lay out in.
// A root canvas covers the screen; its size is the screen size in canvas units.
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {

class SceneObject;

class Canvas : public Behaviour {
public:
    std::string_view TypeName() const override { return "Canvas"; }

    Vector2 Size() const { return size_; }
    // Non-positive sizes are refused (kept as they were): an empty canvas would
    // divide normalised layouts by zero.
    bool SetSize(Vector2 size);

    int sortingOrder = 0;
    // Canvas units per screen pixel, as a scaler sets it.
    float scaleFactor = 1;

    // The root rectangle of the tree follows the canvas.
    // A canvas in the world brings the pointer events with it.
    void OnAttached() override;
    void OnRemoving() override { MarkRect(); }

    // The nearest canvas on this object or one of its parents.
    static Canvas* FindInParents(const SceneObject& object);

private:
    void MarkRect() const;
    Vector2 size_{1280, 720};
};

}  // namespace engine
