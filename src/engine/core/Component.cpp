/*
 * Forwards to the owning object; GetTransform gives null while detached, but GetWorld needs an
 * owner.
 */
#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"

namespace engine {

Transform* Component::GetTransform() const { return owner_ ? owner_->GetTransform() : nullptr; }
World& Component::GetWorld() const { return owner_->GetWorld(); }

}  // namespace engine
