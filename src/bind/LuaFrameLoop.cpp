/*
 * Passes the engine's frame callbacks to a single script function, told apart by a number that
 * must match the kinds bind._step tests for: 1 frame, 2 after frame, 3 physics.
 */
#include "bind/LuaFrameLoop.h"

#include "bind/LuaState.h"
#include "engine/core/World.h"

namespace bindings {

LuaFrameLoop::LuaFrameLoop(const LuaState& state) : step_(state.FrameStep()) {}

void LuaFrameLoop::Step(int kind) {
    if (step_ == nullptr) return;
    step_.Call(kind, GetWorld().Time().deltaTime);
}

void LuaFrameLoop::OnFrame() { Step(1); }
void LuaFrameLoop::OnAfterFrame() { Step(2); }
void LuaFrameLoop::OnPhysicsStep() { Step(3); }

}  // namespace bindings
