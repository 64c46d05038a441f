#pragma once
// The component that gives scripts their frame events: per frame (after
// resuming coroutines whose awaited handles are done), after every frame and
// every physics step, through the helpers' bind.frame, bind.afterFrame and
// bind.physicsStep events. A script error there is logged by the frame loop
// and the frame goes on.
#include <string_view>

#include "bind/LuaFunction.h"
#include "engine/core/Behaviour.h"

namespace bindings {

class LuaState;

class LuaFrameLoop : public engine::Behaviour {
public:
    explicit LuaFrameLoop(const LuaState& state);
    std::string_view TypeName() const override { return "LuaFrameLoop"; }

    void OnFrame() override;
    void OnAfterFrame() override;
    void OnPhysicsStep() override;
    // Drops the step function (the state is going away).
    void Detach() { step_.Dispose(); }

private:
    void Step(int kind);
    LuaFunction step_;
};

}  // namespace bindings
