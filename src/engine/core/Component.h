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

    // Told of changes in the hierarchy around it, for components that cache
    // what follows from it (a rectangle's place in its parent's). They run
    // on the main thread, must not throw, and are not script callbacks.
    virtual void OnAttached() {}                  // joined its object
    virtual void OnRemoving() {}                  // is about to leave it (destroyed)
    virtual void OnTransformParentChanged() {}    // its object was re-parented

private:
    friend class SceneObject;
    SceneObject* owner_ = nullptr;
};

}  // namespace engine
