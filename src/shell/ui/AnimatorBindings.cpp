#include "shell/ui/AnimatorBindings.h"

#include <optional>
#include <string>
#include <string_view>

#include "bind/BinderRegistry.h"
#include "bind/Class.h"
#include "engine/core/Animator.h"
#include "shell/ui/AnimatorStateEvent.h"

namespace {

using engine::Animator;
using engine::AnimatorStateInfo;

void BindAnimator(lua_State* L) {
    // Records handed to scripts are copies: read-only, so that a change is not mistaken for one to the animator.
    bindings::Class<AnimatorStateInfo>(L, "AnimatorStateInfo")
        .Property("name", [](AnimatorStateInfo& s) { return s.name; })
        .Property("nameHash", [](AnimatorStateInfo& s) { return s.nameHash; })
        .Property("normalizedTime", [](AnimatorStateInfo& s) { return s.normalizedTime; })
        .Property("length", [](AnimatorStateInfo& s) { return s.length; })
        .Property("loop", [](AnimatorStateInfo& s) { return s.loop; })
        .Method("IsName", [](AnimatorStateInfo& s, std::string_view name) { return s.IsName(name); });

    bindings::Class<engine::StateMachineBehaviour>(L, "StateMachineBehaviour").Base<engine::Object>();
    bindings::Class<AnimatorStateEvent>(L, "AnimatorStateEvent")
        .Base<engine::StateMachineBehaviour>()
        .Property("onEnter", &AnimatorStateEvent::onEnter)
        .Property("onExit", &AnimatorStateEvent::onExit)
        .Property("onUpdate", &AnimatorStateEvent::onUpdate);

    bindings::Class<Animator>(L, "Animator")
        .Base<engine::Behaviour>()
        .Property("speed", [](Animator& a) { return a.speed; },
                  [](Animator& a, float v) {
                      if (!(v >= 0)) throw std::invalid_argument("animator speed must not be below 0, got " + std::to_string(v));
                      a.speed = v;
                  })
        .Property("layerCount", &Animator::LayerCount)
        .Method("GetLayerIndex", &Animator::GetLayerIndex)
        .Method("GetLayerName", [](Animator& a, int layer) { return a.GetLayerName(layer); })
        .Method("HasState", [](Animator& a, std::string_view name, std::optional<int> layer) {
            return a.HasState(layer.value_or(0), name);
        })
        .Method("Play",
                [](Animator& a, std::string_view name, std::optional<int> layer, std::optional<float> time) {
                    return a.Play(name, layer.value_or(0), time.value_or(0));
                })
        .Method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo)
        .Static("StringToHash", &Animator::StringToHash);
}

}  // namespace

void AddAnimatorBinders(bindings::BinderRegistry& reg) { reg.Add("animator", BindAnimator); }
