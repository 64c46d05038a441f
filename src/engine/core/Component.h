#pragma once
#include <string_view>

#include "engine/core/Object.h"

namespace engine {

class SceneObject;
class Transform;
class World;

// Something attached to a scene object. Components are created through
// SceneObject::AddComponent and destroyed through engine::Destroy.
class Component : public Object {
public:
    std::string_view TypeName() const override { return "Component"; }

    SceneObject* GetSceneObject() const { return owner_; }
    Transform* GetTransform() const;
    World& GetWorld() const;

private:
    friend class SceneObject;
    SceneObject* owner_ = nullptr;
};

}  // namespace engine
