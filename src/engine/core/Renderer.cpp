/*
 * Turns sightings by single cameras into notices, sent when the set of cameras gains its first
 * name or loses its last.
 */
#include "engine/core/Renderer.h"

#include "engine/core/SceneObject.h"
#include "engine/core/VisibilityReceiver.h"

namespace engine {

void Renderer::SetSeenBy(const std::string& camera, bool seen) {
    // Only sightings are refused while disabled; reports of no longer seeing still pass.
    if (seen && !IsActiveAndEnabled()) return;
    bool was = IsVisible();
    if (seen)
        seenBy_.insert(camera);
    else
        seenBy_.erase(camera);
    if (was != IsVisible()) Notify(IsVisible());
}

void Renderer::OnDisable() {
    if (!IsVisible()) return;
    // Cleared first, so receivers asking IsVisible already get false.
    seenBy_.clear();
    Notify(false);
}

void Renderer::Notify(bool visible) {
    for (auto* r : GetSceneObject()->GetComponents<VisibilityReceiver>()) {
        if (visible)
            r->OnBecameVisible();
        else
            r->OnBecameInvisible();
    }
}

}  // namespace engine
