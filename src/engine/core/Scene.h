#pragma once
#include <string>
#include <vector>

namespace engine {

class SceneObject;

// A loaded scene: a name and its root objects in order.
class Scene {
public:
    explicit Scene(std::string name, bool persistent = false) : name_(std::move(name)), persistent_(persistent) {}
    const std::string& Name() const { return name_; }
    // The scene of objects kept across scene loads.
    bool IsPersistent() const { return persistent_; }
    const std::vector<SceneObject*>& Roots() const { return roots_; }

private:
    friend class World;
    friend class Transform;
    friend class SceneObject;
    std::string name_;
    bool persistent_;
    std::vector<SceneObject*> roots_;
};

}  // namespace engine
