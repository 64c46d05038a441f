/*
 * Ties a behaviour's enabled flag and routines to its World, which carries out the activation and
 * holds the routine runner.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/World.h"

namespace engine {

RoutineRunner& Behaviour::Runner() const { return GetWorld().Routines(); }

bool Behaviour::IsActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && GetSceneObject() && GetSceneObject()->ActiveInHierarchy();
}

// The flag is stored even while the object is inactive, but the World is told only of a real
// change on an active one.
void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (IsDestroyed() || !GetSceneObject() || !GetSceneObject()->ActiveInHierarchy()) return;
    if (enabled)
        GetWorld().Activate(*this);
    else
        GetWorld().Deactivate(*this);
}

void Behaviour::StopRoutine(RoutineId id) { Runner().Stop(id); }
void Behaviour::StopAllRoutines() { Runner().StopAll(Anchor().get()); }

}  // namespace engine
