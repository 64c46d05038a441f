/*
 * Computes a collider's world box from its transform, tests boxes for overlap, and registers the
 * collider with the world's TriggerSystem when it is enabled.
 */
#include "engine/core/Collider.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/TriggerSystem.h"
#include "engine/core/World.h"

namespace engine {

bool Collider::Bounds::Overlaps(const Bounds& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
           o.min.z <= max.z;
}

Collider::Bounds Collider::WorldBounds() const {
    const Transform* t = GetTransform();
    Vector3 c = t->TransformPoint(center);
    Vector3 s = Scale(t->LossyScale(), size);
    // A mirrored scale makes the product negative; fabs keeps min from passing max. Size 2 at
    // scale -3 gives half 3.
    Vector3 half{std::fabs(s.x) * 0.5f, std::fabs(s.y) * 0.5f, std::fabs(s.z) * 0.5f};
    return {c - half, c + half};
}

void Collider::OnEnable() { GetWorld().Service<TriggerSystem>().Add(*this); }

}  // namespace engine
