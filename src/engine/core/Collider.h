#pragma once
// An axis-aligned box volume on a scene object, placed by its transform
// (position and scale; rotation is not applied). A trigger collider reports
// colliders overlapping it through the world's TriggerSystem.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {

class Collider : public Behaviour {
public:
    std::string_view TypeName() const override { return "Collider"; }

    Vector3 center{};        // in the object's local space
    Vector3 size{1, 1, 1};   // local extent
    bool isTrigger = false;

    struct Bounds {
        Vector3 min, max;
        // Touching faces count as overlapping.
        bool Overlaps(const Bounds& o) const;
    };
    Bounds WorldBounds() const;

    void OnEnable() override;
};

}  // namespace engine
