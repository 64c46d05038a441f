#include "engine/ui/Canvas.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

bool Canvas::SetSize(Vector2 size) {
    if (!(size.x > 0) || !(size.y > 0)) return false;
    size_ = size;
    return true;
}

Canvas* Canvas::FindInParents(const SceneObject& object) {
    for (const Transform* t = object.GetTransform(); t; t = t->Parent())
        if (Canvas* c = t->GetSceneObject()->GetComponent<Canvas>()) return c;
    return nullptr;
}

}  // namespace engine
