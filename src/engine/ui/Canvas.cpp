/*
 * Holds a canvas's size and marks the RectTransform on the same object dirty when that size
 * changes or the canvas comes or goes.
 */
#include "engine/ui/Canvas.h"

#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

bool Canvas::SetSize(Vector2 size) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(size.x > 0) || !(size.y > 0)) return false;
    if (size_ == size) return true;
    size_ = size;
    MarkRect();
    return true;
}

void Canvas::OnAttached() {
    MarkRect();
    // Called for its effect: asking for the service makes sure the world has one.
    EventSystem::Of(GetWorld());
}

void Canvas::MarkRect() const {
    if (SceneObject* o = GetSceneObject())
        if (auto* r = o->GetComponent<RectTransform>()) r->MarkDirty();
}

Canvas* Canvas::FindInParents(const SceneObject& object) {
    for (const Transform* t = object.GetTransform(); t; t = t->Parent())
        if (Canvas* c = t->GetSceneObject()->GetComponent<Canvas>()) return c;
    return nullptr;
}

}  // namespace engine
