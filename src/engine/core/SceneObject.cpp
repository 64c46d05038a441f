/*
 * Builds scene objects and keeps their cached active flags in step with the hierarchy. The
 * Transform is created first and owned through components_ like the other components, with
 * transform_ as a plain pointer to it. SetActive records the old flags, recomputes them downwards
 * and hands the record to the World.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

SceneObject::SceneObject(World& world, std::string name) : world_(world) {
    SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    t->owner_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() = default;

Scene* SceneObject::GetScene() const {
    // Only a root's scene_ counts, so climb to the topmost object first.
    const SceneObject* root = this;
    while (root->transform_->Parent()) root = root->transform_->Parent()->GetSceneObject();
    return root->scene_;
}

// Works from the top down, since each child reads its parent's freshly computed flag.
void SceneObject::RefreshActive() {
    const Transform* parent = transform_->Parent();
    activeInHierarchy_ = activeSelf_ && (!parent || parent->GetSceneObject()->activeInHierarchy_);
    for (Transform* child : transform_->Children()) child->GetSceneObject()->RefreshActive();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    std::vector<std::pair<SceneObject*, bool>> before;
    ForEachInHierarchy(true, [&](const SceneObject& o) {
        before.emplace_back(const_cast<SceneObject*>(&o), o.ActiveInHierarchy());
    });
    activeSelf_ = active;
    RefreshActive();
    world_.ActiveChanged(*this, before);
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

// The owner and list entry are in place before OnAttached runs, so the callback can already use
// them. The component must not be null.
void SceneObject::Attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    raw->OnAttached();
    world_.ComponentAttached(raw);
}

}  // namespace engine
