#pragma once
// Script access to animators: Animator (Play, the current state, speed,
// layers), AnimatorStateInfo (read-only fields), and the AnimatorStateEvent
// state behaviour whose onEnter, onExit and onUpdate scripts set.
namespace bindings {
class BinderRegistry;
}

void AddAnimatorBinders(bindings::BinderRegistry& reg);
