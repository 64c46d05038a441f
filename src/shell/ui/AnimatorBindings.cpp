#include "shell/ui/AnimatorBindings.h"

#include "bind/BinderRegistry.h"
#include "bind/Class.h"
#include "shell/ui/AnimatorStateEvent.h"

namespace {

// Animator itself is bound with the engine; the shell adds its script-calling state behaviour.
void BindAnimator(lua_State* L) {
    bindings::Class<AnimatorStateEvent>(L, "AnimatorStateEvent")
        .Base<engine::StateMachineBehaviour>()
        .Property("onEnter", &AnimatorStateEvent::onEnter)
        .Property("onExit", &AnimatorStateEvent::onExit)
        .Property("onUpdate", &AnimatorStateEvent::onUpdate);
}

}  // namespace

void AddAnimatorBinders(bindings::BinderRegistry& reg) { reg.Add("animator", BindAnimator); }
