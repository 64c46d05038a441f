/*
 * Describes the core component types for the registry and turns the JSON of event tracks and
 * animator layers into live data. The root descriptions go in when a registry is constructed;
 * Register adds the others, passing along the registry's shared list of state behaviour kinds. The
 * readers attached to those descriptions run later, when a component's fields are set. They report
 * bad input as std::invalid_argument, with the layer readers building up a path to the faulty
 * element as they descend.
 */
#include "engine/core/CoreComponents.h"

#include <stdexcept>
#include <string>

#include "engine/core/AnimationEventPlayer.h"
#include "engine/core/Animator.h"
#include "engine/core/Collider.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ComponentDescription.h"
#include "engine/core/MeshRenderer.h"
#include "engine/core/Renderer.h"
#include "engine/core/SkinnedMeshRenderer.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

using json = nlohmann::json;

// Takes whole numbers as well as fractions, so 2 reads as 2.0; `what` is the key put at the front
// of the error.
float Number(const json& v, const char* what) {
    if (!v.is_number()) throw std::invalid_argument(std::string(what) + ": expected a number");
    return v.get<float>();
}

AnimationEvent Event(const json& e) {
    // The presence test must come before the indexing: operator[] on a const json object requires
    // the key to exist.
    if (!e.is_object() || !e.contains("functionName") || !e["functionName"].is_string())
        throw std::invalid_argument("an event needs a \"functionName\" string");
    // Only the function name is required; keys left out keep the defaults of a fresh
    // AnimationEvent.
    AnimationEvent out;
    out.functionName = e["functionName"].get<std::string>();
    if (e.contains("time")) out.time = Number(e["time"], "time");
    if (e.contains("int")) {
        // Tests how the number is stored, not its value, so 2 passes while 2.0 and 2.5 are
        // refused.
        if (!e["int"].is_number_integer()) throw std::invalid_argument("int: expected an integer");
        out.parameters.intParameter = e["int"].get<int>();
    }
    if (e.contains("float")) out.parameters.floatParameter = Number(e["float"], "float");
    if (e.contains("string")) {
        if (!e["string"].is_string()) throw std::invalid_argument("string: expected a string");
        out.parameters.stringParameter = e["string"].get<std::string>();
    }
    return out;
}

std::string Text(const json& node, const char* key, const std::string& at) {
    auto it = node.find(key);
    // A missing key, a value of another type and an empty string all give the same error. With
    // `at` "layers[1]" and key "defaultState" it reads "layers[1].defaultState: expected a
    // non-empty string". The end test comes first because the other two dereference the iterator.
    if (it == node.end() || !it->is_string() || it->get<std::string>().empty())
        throw std::invalid_argument(at + "." + key + ": expected a non-empty string");
    return it->get<std::string>();
}

// One state of a layer: {"name", "length", "loop", "behaviours": [{"type", "fields"}]}.
void AddState(Animator& animator, int layer, const json& node, const std::string& at,
              const StateMachineBehaviourRegistry& kinds) {
    // The name, length, loop and key checks all run before the animator is touched, so a state
    // that fails them is never added. Behaviours are read afterwards, because they need the state
    // to attach to.
    if (!node.is_object()) throw std::invalid_argument(at + ": expected a state object");
    std::string name = Text(node, "name", at);
    // These values stand when the keys are left out: one second, not looping.
    float length = 1;
    bool loop = false;
    if (auto it = node.find("length"); it != node.end()) {
        // Written as a negated "greater than" so that NaN is refused along with zero and negative
        // lengths.
        if (!it->is_number() || !(it->get<float>() > 0))
            throw std::invalid_argument(at + ".length: expected a positive number of seconds");
        length = it->get<float>();
    }
    if (auto it = node.find("loop"); it != node.end()) {
        if (!it->is_boolean()) throw std::invalid_argument(at + ".loop: expected true or false");
        loop = it->get<bool>();
    }
    // A misspelt key such as "lenght" is reported here; otherwise the state would quietly keep the
    // default length.
    for (const auto& [key, value] : node.items())
        if (key != "name" && key != "length" && key != "loop" && key != "behaviours")
            throw std::invalid_argument(at + "." + key + ": unknown key");
    // A pointer declared outside the try block, because the state is still needed after it. It is
    // used only within this call, before another state is added to the animator.
    AnimatorState* state = nullptr;
    try {
        state = &animator.AddState(layer, name, length, loop);
    } catch (const std::invalid_argument& e) {
        // The animator's own objection knows nothing of the JSON, so the path of the state is put
        // in front of it.
        throw std::invalid_argument(at + ": " + e.what());
    }
    auto list = node.find("behaviours");
    // Behaviours are optional; without the key the state is complete as it is.
    if (list == node.end()) return;
    if (!list->is_array()) throw std::invalid_argument(at + ".behaviours: expected an array");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& b = (*list)[i];
        // The path grows by one step per level: the second behaviour of the third state in the
        // first layer is "layers[0].states[2].behaviours[1]".
        std::string bat = at + ".behaviours[" + std::to_string(i) + "]";
        if (!b.is_object()) throw std::invalid_argument(bat + ": expected an object with \"type\"");
        std::string type = Text(b, "type", bat);
        for (const auto& [key, value] : b.items())
            if (key != "type" && key != "fields") throw std::invalid_argument(bat + "." + key + ": unknown key");
        // A null json value standing for "no fields given"; being static, one instance serves
        // every call.
        static const json kNoFields;
        try {
            // The kind is looked up by name in `kinds`, and errors from making or attaching the
            // behaviour both get the path below.
            state->AddBehaviour(kinds.Create(type, b.contains("fields") ? b["fields"] : kNoFields));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(bat + ": " + e.what());
        }
    }
}

// [{"name", "defaultState", "states": [...]}]; replaces nothing, so set once.
void AddLayers(Animator& animator, const json& v, const StateMachineBehaviourRegistry& kinds) {
    // No path is given here, since the registry puts the type and field name in front of the
    // message.
    if (!v.is_array()) throw std::invalid_argument("expected an array of layers");
    // Layers are appended, so reading a second list would mix two sets; an animator that already
    // has one is refused.
    if (animator.LayerCount() > 0) throw std::invalid_argument("layers are already set");
    for (std::size_t i = 0; i < v.size(); ++i) {
        const json& node = v[i];
        std::string at = "layers[" + std::to_string(i) + "]";
        if (!node.is_object()) throw std::invalid_argument(at + ": expected a layer object");
        for (const auto& [key, value] : node.items())
            if (key != "name" && key != "defaultState" && key != "states")
                throw std::invalid_argument(at + "." + key + ": unknown key");
        int layer = 0;
        try {
            // The index the animator returns, not the loop counter, addresses this layer in the
            // calls below.
            layer = animator.AddLayer(Text(node, "name", at));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(at + ": " + e.what());
        }
        auto states = node.find("states");
        // Unlike "defaultState", "states" is required: a missing key, a non-array and an empty
        // array are all errors.
        if (states == node.end() || !states->is_array() || states->empty())
            throw std::invalid_argument(at + ".states: expected a non-empty array of states");
        for (std::size_t s = 0; s < states->size(); ++s)
            AddState(animator, layer, (*states)[s], at + ".states[" + std::to_string(s) + "]", kinds);
        // Handled after all states are added, so it may name any of them. With states "Idle" and
        // "Run", "Run" is accepted although it comes second.
        if (node.contains("defaultState")) {
            std::string name = Text(node, "defaultState", at);
            // Checked here so that the error can give both the path and the name that was not
            // found.
            if (!animator.HasState(layer, name))
                throw std::invalid_argument(at + ".defaultState: no state \"" + name + "\" in the layer");
            animator.SetDefaultState(layer, name);
        }
    }
}

}  // namespace

// Component must stay first: the registry adds the list in order, and the other two name it as
// their base.
std::vector<ComponentDescription> CoreComponents::Roots() {
    std::vector<ComponentDescription> out;
    out.push_back(Describe<Component>("Component").Abstract().Doc("Something attached to a scene object."));
    // Every object has exactly one: reached as obj.transform, never added by name.
    out.push_back(Describe<Transform, Component>("Transform")
                      .Abstract()
                      .Doc("Place in the hierarchy and placement relative to the parent.")
                      .Field("localPosition", &Transform::localPosition)
                      .Field("localRotation", &Transform::localRotation)
                      .Field("localScale", &Transform::localScale)
                      .Field("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
                      .Doc("The local rotation as Euler degrees (Z, then X, then Y).")
                      .Field("position", &Transform::Position, &Transform::SetPosition)
                      .Doc("World position.")
                      .Field("rotation", &Transform::Rotation, &Transform::SetRotation)
                      .Doc("World rotation.")
                      .Field("eulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
                      .Doc("World rotation as Euler degrees.")
                      .Getter("lossyScale", &Transform::LossyScale)
                      .Doc("World scale (exact without rotated, non-uniformly scaled parents).")
                      .Getter("parent", &Transform::Parent)
                      .Of("Transform")
                      .Doc("Null at a root; set with SetParent.")
                      .Getter("childCount", [](const Transform& t) { return static_cast<int>(t.ChildCount()); }));
    // The types in Descriptions derive from this one, directly or through Renderer, so "enabled"
    // is described once here and found for them by the walk through bases.
    out.push_back(Describe<Behaviour, Component>("Behaviour")
                      .Abstract()
                      .Doc("A component the frame loop calls; off while disabled.")
                      .Field("enabled", &Behaviour::Enabled, &Behaviour::SetEnabled)
                      .Doc("Whether the frame loop calls it.")
                      .Getter("isActiveAndEnabled", &Behaviour::IsActiveAndEnabled)
                      .Doc("Enabled, on an object active in the hierarchy, and not destroyed."));
    return out;
}

std::vector<ComponentDescription> CoreComponents::Descriptions(
    std::shared_ptr<const StateMachineBehaviourRegistry> stateKinds) {
    // The bases named below must already be in the registry or stand earlier in this list, so keep
    // each base above its derived types.
    std::vector<ComponentDescription> out;
    out.push_back(Describe<Collider, Behaviour>("Collider")
                      .Doc("An axis-aligned box volume placed by the object's position and scale.")
                      .Field("center", &Collider::center)
                      .Doc("Centre in the object's local space.")
                      .Field("size", &Collider::size)
                      .Doc("Local extent.")
                      .Field("isTrigger", &Collider::isTrigger)
                      .Doc("Reports overlapping colliders instead of blocking."));
    // Must precede the two mesh types below, which name it as their base; Add throws if a base is
    // not yet described.
    out.push_back(Describe<Renderer, Behaviour>("Renderer").Doc("Draws the object with its materials (set by code)."));
    out.push_back(Describe<MeshRenderer, Renderer>("MeshRenderer"));
    out.push_back(Describe<SkinnedMeshRenderer, Renderer>("SkinnedMeshRenderer"));
    out.push_back(Describe<AnimationEventPlayer, Behaviour>("AnimationEventPlayer")
                      .Doc("Plays the event track of a clip, calling each event's operation by name.")
                      .Field("length", &AnimationEventPlayer::length)
                      .Doc("Clip length in seconds.")
                      .Field("speed", &AnimationEventPlayer::speed)
                      .Field("loop", &AnimationEventPlayer::loop)
                      .Field("playOnStart", &AnimationEventPlayer::playOnStart)
                      .Doc("Plays as the object comes alive.")
                      .Getter("isPlaying", &AnimationEventPlayer::IsPlaying)
                      .Getter("time", &AnimationEventPlayer::Time)
                      .Read("events", [](AnimationEventPlayer& p, const json& v) {
                          if (!v.is_array()) throw std::invalid_argument("expected an array of events");
                          // The whole track is parsed into a local list first, so one bad event
                          // throws before the player's events are replaced.
                          std::vector<AnimationEvent> events;
                          for (const auto& e : v) events.push_back(Event(e));
                          p.SetEvents(std::move(events));
                      })
                      .Doc("[{\"time\", \"functionName\", \"int\", \"float\", \"string\"}]"));
    out.push_back(Describe<Animator, Behaviour>("Animator")
                      .Doc("Plays state machines of named states, one per layer.")
                      .Field("speed", &Animator::speed)
                      .Check([](float speed) {
                          // The negated comparison refuses NaN as well as negative speeds, while 0
                          // passes. A speed of -0.5 ends the message with "-0.500000", as
                          // std::to_string prints six decimals.
                          if (!(speed >= 0))
                              throw std::invalid_argument("animator speed must not be below 0, got " + std::to_string(speed));
                      })
                      .Doc("Multiplies the frame time; 0 holds every state.")
                      .Getter("layerCount", &Animator::LayerCount)
                      // Held, not looked up: fields are set before the animator joins an object.
                      .Read("layers",
                            [kinds = std::move(stateKinds)](Animator& a, const json& v) {
                                // A null list is allowed when describing the types; it becomes an
                                // error only when "layers" is actually read. The lambda shares
                                // ownership of the list, so the list lives at least as long as
                                // this reader.
                                if (!kinds) throw std::invalid_argument("no state behaviour kinds are known here");
                                AddLayers(a, v, *kinds);
                            })
                      .Doc("[{\"name\", \"defaultState\", \"states\": [{\"name\", \"length\", \"loop\", \"behaviours\"}]}]"));
    return out;
}

void CoreComponents::Register(ComponentRegistry& registry) {
    // The reader shares the registry's list instead of copying it, so kinds added to
    // StateBehaviours() after this call can still be named in "layers".
    registry.Add(Descriptions(registry.SharedStateBehaviours()));
}

}  // namespace engine
