/*
 * Finds which colliders overlap a trigger after each physics step and reports only the changes.
 * The constructor registers Update as a physics-step hook and the destructor removes it by its
 * token, so the world must outlive this object. Update drops dead references, builds the current
 * list of overlapping pairs and compares it with the list from the pass before. Tell then passes
 * each difference to the receivers on the trigger's object.
 */
#include "engine/core/TriggerSystem.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TriggerReceiver.h"
#include "engine/core/World.h"

namespace engine {

TriggerSystem::TriggerSystem(World& world) : world_(world) {
    hook_ = world_.AddFrameHook(FramePhase::PhysicsStep, [this] { Update(); });
}

TriggerSystem::~TriggerSystem() { world_.RemoveFrameHook(hook_); }

void TriggerSystem::Add(Collider& collider) {
    Ref<Collider> r(&collider);
    if (std::find(colliders_.begin(), colliders_.end(), r) == colliders_.end()) colliders_.push_back(r);
}

void TriggerSystem::Tell(const Pair& pair, bool enter) {
    Collider* trigger = pair.trigger.get();
    Collider* other = pair.other.get();
    // Receivers take a reference, so a pair with a side that has gone null ends without a call.
    if (!trigger || !other) return;
    for (auto* receiver : trigger->GetSceneObject()->GetComponents<TriggerReceiver>()) {
        // One receiver's failure does not keep the others from hearing.
        try {
            if (enter)
                receiver->OnTriggerEnter(*other);
            else
                receiver->OnTriggerExit(*other);
        } catch (const std::exception& e) {
            Log::Exception(std::string(enter ? "OnTriggerEnter" : "OnTriggerExit") + " on '" +
                           trigger->GetSceneObject()->Name() + "': " + e.what());
        }
    }
}

void TriggerSystem::Update() {
    std::erase_if(colliders_, [](const Ref<Collider>& c) { return c == nullptr; });
    std::vector<Pair> now;
    for (const auto& t : colliders_) {
        Collider* trigger = t.get();
        if (!trigger || !trigger->isTrigger || !trigger->IsActiveAndEnabled()) continue;
        Collider::Bounds tb = trigger->WorldBounds();
        for (const auto& o : colliders_) {
            Collider* other = o.get();
            if (!other || other->GetSceneObject() == trigger->GetSceneObject() || !other->IsActiveAndEnabled())
                continue;
            // Pairs are ordered: when two triggers overlap, both (A, B) and (B, A) are stored, and
            // each object's receivers hear of the other.
            if (tb.Overlaps(other->WorldBounds())) now.push_back({t, o});
        }
    }
    // The new list is stored before any receiver runs, so OverlapCount called from a receiver
    // already gives this pass's result. Exits are told before enters.
    std::vector<Pair> before = std::move(overlaps_);
    overlaps_ = now;
    for (const auto& p : before)
        if (std::find(now.begin(), now.end(), p) == now.end()) Tell(p, false);
    for (const auto& p : now)
        if (std::find(before.begin(), before.end(), p) == before.end()) Tell(p, true);
}

}  // namespace engine
