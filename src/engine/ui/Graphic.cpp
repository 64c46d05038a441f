/*
 * Looks up a graphic's rectangle and canvas afresh on each call, giving null while it has no
 * object, and enters it in the world's pointer targets when attached.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/EventSystem.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::GetRectTransform() const {
    SceneObject* owner = GetSceneObject();
    return owner ? owner->GetComponent<RectTransform>() : nullptr;
}

void Graphic::OnAttached() { EventSystem::Of(GetWorld()).AddTarget(*this); }

Canvas* Graphic::GetCanvas() const {
    SceneObject* owner = GetSceneObject();
    return owner ? Canvas::FindInParents(*owner) : nullptr;
}

}  // namespace engine
