#pragma once
// Something attached to one state of an animator's state machine and told
// when its state is entered, stepped and left. Owned by the animator: weak
// handles on it come back empty once its animator is removed.
#include <string_view>

#include "engine/core/AnimatorStateInfo.h"
#include "engine/core/Object.h"

namespace engine {

class Animator;

class StateMachineBehaviour : public Object {
public:
    std::string_view TypeName() const override { return "StateMachineBehaviour"; }

    // The frame the state is entered (normalised time as played from).
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
    // Every later frame while the layer stays in the state, after its time advanced.
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
    // The frame the layer moves on, with the state as it was last stepped.
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
};

}  // namespace engine
