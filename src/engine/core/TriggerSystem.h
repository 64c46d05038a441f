#pragma once
// The world's trigger tracking (World::Service<TriggerSystem>()). After each
// physics step it tests every enabled trigger collider against every other
// enabled collider on another object and tells the trigger object's
// TriggerReceiver components when an overlap begins (OnTriggerEnter) and
// ends (OnTriggerExit). A pair whose other collider is disabled or destroyed
// ends with an exit while the other is still reachable, silently otherwise.
#include <vector>

#include "engine/core/Collider.h"
#include "engine/core/Object.h"

namespace engine {

class World;

class TriggerSystem {
public:
    explicit TriggerSystem(World& world);
    ~TriggerSystem();
    TriggerSystem(const TriggerSystem&) = delete;
    TriggerSystem& operator=(const TriggerSystem&) = delete;

    void Add(Collider& collider);
    // One overlap pass; the physics-step hook calls it.
    void Update();
    std::size_t OverlapCount() const { return overlaps_.size(); }

private:
    struct Pair {
        Ref<Collider> trigger, other;
        bool operator==(const Pair& p) const { return trigger == p.trigger && other == p.other; }
    };
    void Tell(const Pair& pair, bool enter);
    World& world_;
    int hook_;
    std::vector<Ref<Collider>> colliders_;
    std::vector<Pair> overlaps_;
};

}  // namespace engine
