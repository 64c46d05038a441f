#include "engine/core/CoreComponents.h"

#include <stdexcept>
#include <string>

#include "engine/core/AnimationEventPlayer.h"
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
}

}  // namespace engine
