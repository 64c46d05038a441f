#pragma once
// Tells scripts about the animator state it is attached to: onEnter, onUpdate
// and onExit are called with (the state's information record, the layer
// index). A function that is nil, or whose Lua state has closed, is skipped;
// a script error reaches the caller as bindings::LuaException.
#include <string_view>

#include "bind/LuaFunction.h"
#include "engine/core/StateMachineBehaviour.h"

class AnimatorStateEvent : public engine::StateMachineBehaviour {
public:
    std::string_view TypeName() const override { return "AnimatorStateEvent"; }

    bindings::LuaFunction onEnter;
    bindings::LuaFunction onExit;
    bindings::LuaFunction onUpdate;

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
    void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;

private:
    static void Fire(const bindings::LuaFunction& fn, const engine::AnimatorStateInfo& state, int layerIndex);
};
