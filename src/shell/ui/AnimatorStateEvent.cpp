/*
 * Each animator callback picks its own function field and hands it to Fire, which makes the script
 * call. The animator is not passed on, so a script sees only the state record and the layer index
 * its function receives.
 */
#include "shell/ui/AnimatorStateEvent.h"

void AnimatorStateEvent::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& state, int layerIndex) {
    Fire(onEnter, state, layerIndex);
}

void AnimatorStateEvent::OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& state, int layerIndex) {
    Fire(onUpdate, state, layerIndex);
}

void AnimatorStateEvent::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo& state, int layerIndex) {
    Fire(onExit, state, layerIndex);
}

void AnimatorStateEvent::Fire(const bindings::LuaFunction& fn, const engine::AnimatorStateInfo& state,
                              int layerIndex) {
    // A copy: the script may replace the field it is being called through.
    const bindings::LuaFunction call = fn;
    call.Call(state, layerIndex);
}
