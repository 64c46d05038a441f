#include "engine/core/CoreComponents.h"

#include <stdexcept>
#include <string>

#include "engine/core/AnimationEventPlayer.h"
#include "engine/core/Animator.h"
#include "engine/core/Collider.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/MeshRenderer.h"
#include "engine/core/Renderer.h"
#include "engine/core/SkinnedMeshRenderer.h"

namespace engine {

namespace {

using json = nlohmann::json;

float Number(const json& v, const char* what) {
    if (!v.is_number()) throw std::invalid_argument(std::string(what) + ": expected a number");
    return v.get<float>();
}

Vector3 Vec3(const json& v) {
    if (!v.is_array() || v.size() != 3) throw std::invalid_argument("expected [x, y, z]");
    return {Number(v[0], "x"), Number(v[1], "y"), Number(v[2], "z")};
}

bool Bool(const json& v) {
    if (!v.is_boolean()) throw std::invalid_argument("expected true or false");
    return v.get<bool>();
}

AnimationEvent Event(const json& e) {
    if (!e.is_object() || !e.contains("functionName") || !e["functionName"].is_string())
        throw std::invalid_argument("an event needs a \"functionName\" string");
    AnimationEvent out;
    out.functionName = e["functionName"].get<std::string>();
    if (e.contains("time")) out.time = Number(e["time"], "time");
    if (e.contains("int")) {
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
    if (it == node.end() || !it->is_string() || it->get<std::string>().empty())
        throw std::invalid_argument(at + "." + key + ": expected a non-empty string");
    return it->get<std::string>();
}

// One state of a layer: {"name", "length", "loop", "behaviours": [{"type", "fields"}]}.
void AddState(Animator& animator, int layer, const json& node, const std::string& at,
              const StateMachineBehaviourRegistry& kinds) {
    if (!node.is_object()) throw std::invalid_argument(at + ": expected a state object");
    std::string name = Text(node, "name", at);
    float length = 1;
    bool loop = false;
    if (auto it = node.find("length"); it != node.end()) {
        if (!it->is_number() || !(it->get<float>() > 0))
            throw std::invalid_argument(at + ".length: expected a positive number of seconds");
        length = it->get<float>();
    }
    if (auto it = node.find("loop"); it != node.end()) {
        if (!it->is_boolean()) throw std::invalid_argument(at + ".loop: expected true or false");
        loop = it->get<bool>();
    }
    for (const auto& [key, value] : node.items())
        if (key != "name" && key != "length" && key != "loop" && key != "behaviours")
            throw std::invalid_argument(at + "." + key + ": unknown key");
    AnimatorState* state = nullptr;
    try {
        state = &animator.AddState(layer, name, length, loop);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(at + ": " + e.what());
    }
    auto list = node.find("behaviours");
    if (list == node.end()) return;
    if (!list->is_array()) throw std::invalid_argument(at + ".behaviours: expected an array");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& b = (*list)[i];
        std::string bat = at + ".behaviours[" + std::to_string(i) + "]";
        if (!b.is_object()) throw std::invalid_argument(bat + ": expected an object with \"type\"");
        std::string type = Text(b, "type", bat);
        for (const auto& [key, value] : b.items())
            if (key != "type" && key != "fields") throw std::invalid_argument(bat + "." + key + ": unknown key");
        static const json kNoFields;
        try {
            state->AddBehaviour(kinds.Create(type, b.contains("fields") ? b["fields"] : kNoFields));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(bat + ": " + e.what());
        }
    }
}

// [{"name", "defaultState", "states": [...]}]; replaces nothing, so set once.
void AddLayers(Animator& animator, const json& v, const StateMachineBehaviourRegistry& kinds) {
    if (!v.is_array()) throw std::invalid_argument("expected an array of layers");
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
            layer = animator.AddLayer(Text(node, "name", at));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(at + ": " + e.what());
        }
        auto states = node.find("states");
        if (states == node.end() || !states->is_array() || states->empty())
            throw std::invalid_argument(at + ".states: expected a non-empty array of states");
        for (std::size_t s = 0; s < states->size(); ++s)
            AddState(animator, layer, (*states)[s], at + ".states[" + std::to_string(s) + "]", kinds);
        if (node.contains("defaultState")) {
            std::string name = Text(node, "defaultState", at);
            if (!animator.HasState(layer, name))
                throw std::invalid_argument(at + ".defaultState: no state \"" + name + "\" in the layer");
            animator.SetDefaultState(layer, name);
        }
    }
}

}  // namespace

void CoreComponents::Register(ComponentRegistry& registry) {
    auto& collider = registry.Register<Collider>("Collider");
    collider.fields["center"] = [](Component& c, const json& v, const FieldContext&) {
        static_cast<Collider&>(c).center = Vec3(v);
    };
    collider.fields["size"] = [](Component& c, const json& v, const FieldContext&) {
        static_cast<Collider&>(c).size = Vec3(v);
    };
    collider.fields["isTrigger"] = [](Component& c, const json& v, const FieldContext&) {
        static_cast<Collider&>(c).isTrigger = Bool(v);
    };

    registry.Register<Renderer>("Renderer");
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");

    auto& player = registry.Register<AnimationEventPlayer>("AnimationEventPlayer");
    player.fields["length"] = [](Component& c, const json& v, const FieldContext&) {
        static_cast<AnimationEventPlayer&>(c).length = Number(v, "length");
    };
    player.fields["speed"] = [](Component& c, const json& v, const FieldContext&) {
        static_cast<AnimationEventPlayer&>(c).speed = Number(v, "speed");
    };
    player.fields["loop"] = [](Component& c, const json& v, const FieldContext&) {
        static_cast<AnimationEventPlayer&>(c).loop = Bool(v);
    };
    player.fields["playOnStart"] = [](Component& c, const json& v, const FieldContext&) {
        static_cast<AnimationEventPlayer&>(c).playOnStart = Bool(v);
    };
    player.fields["events"] = [](Component& c, const json& v, const FieldContext&) {
        if (!v.is_array()) throw std::invalid_argument("expected an array of events");
        std::vector<AnimationEvent> events;
        for (const auto& e : v) events.push_back(Event(e));
        static_cast<AnimationEventPlayer&>(c).SetEvents(std::move(events));
    };

    auto& animator = registry.Register<Animator>("Animator");
    animator.fields["speed"] = [](Component& c, const json& v, const FieldContext&) {
        float speed = Number(v, "speed");
        if (speed < 0) throw std::invalid_argument("speed: expected a number not below 0");
        static_cast<Animator&>(c).speed = speed;
    };
    // Held, not looked up: fields are set before the animator joins an object.
    animator.fields["layers"] = [kinds = registry.SharedStateBehaviours()](Component& c, const json& v,
                                                                           const FieldContext&) {
        AddLayers(static_cast<Animator&>(c), v, *kinds);
    };
}

}  // namespace engine
