#pragma once
// A named object in a scene: an active flag, a layer, a Transform and an
// ordered list of components. Owned by its World.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class World;

class SceneObject : public Object {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject() override;
    std::string_view TypeName() const override { return "SceneObject"; }

    World& GetWorld() const { return world_; }
    Scene* GetScene() const;
    Transform* GetTransform() const { return transform_; }

    bool ActiveSelf() const { return activeSelf_; }
    // Cached: kept current by SetActive and re-parenting.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Runs OnCreate / OnEnable / OnDisable on the components of every object
    // below whose active-in-hierarchy state changes.
    void SetActive(bool active);

    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Takes a component made elsewhere (templates, component registry).
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        return out;
    }
    // Depth first, this object included; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    void Attach(std::unique_ptr<Component> component);
    template <class F>
    void ForEachInHierarchy(bool includeInactive, F&& f) const;

    World& world_;
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;  // for roots; children take their root's scene
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    // Recomputes the cached flag here and below from the parent's.
    void RefreshActive();
    int layer_ = 0;
    std::string tag_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class F>
void SceneObject::ForEachInHierarchy(bool includeInactive, F&& f) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    f(*this);
    for (Transform* child : transform_->Children())
        child->GetSceneObject()->ForEachInHierarchy(includeInactive, f);
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    ForEachInHierarchy(includeInactive, [&](const SceneObject& o) {
        if (!found) found = o.GetComponent<T>();
    });
    return found;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachInHierarchy(includeInactive, [&](const SceneObject& o) {
        auto v = o.GetComponents<T>();
        out.insert(out.end(), v.begin(), v.end());
    });
    return out;
}

}  // namespace engine
