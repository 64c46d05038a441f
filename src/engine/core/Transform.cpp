/*
 * Maintains the parent and child links and derives world placement from local values by recursing
 * up the parents; nothing is cached, so a changed ancestor shows at once. A transform is listed
 * either in its parent's children_ or, as a root, in its scene's roots_, and SetParent moves it
 * between those lists before refreshing active flags and notifying components and the World.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

void Transform::DetachFromParent() {
    if (parent_) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    } else if (auto* scene = GetSceneObject()->scene_) {
        std::erase(scene->roots_, GetSceneObject());
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // IsChildOf counts the transform itself and everything below it, so this refuses links that
    // would form a cycle and endless recursion. Null for an existing root also changes nothing.
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
    SceneObject* self = GetSceneObject();
    World& world = self->GetWorld();
    // Active state below may change with the new parent.
    std::vector<std::pair<SceneObject*, bool>> before;
    self->ForEachInHierarchy(true, [&](const SceneObject& o) {
        before.emplace_back(const_cast<SceneObject*>(&o), o.ActiveInHierarchy());
    });
    // World placement and scene are read before detaching, because both are found through the old
    // parent.
    Vector3 world_pos = Position();
    Quaternion world_rot = Rotation();
    Vector3 world_scale = LossyScale();
    Scene* scene = self->GetScene();
    DetachFromParent();
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
        self->scene_ = nullptr;
    } else {
        self->scene_ = scene ? scene : &world.ActiveScene();
        self->scene_->roots_.push_back(self);
    }
    if (worldPositionStays) {
        SetPosition(world_pos);
        SetRotation(world_rot);
        // Divides out the new parent's scale per axis: world scale 6 under a parent scale of 2
        // gives local 3. An axis where the parent's scale is 0 gets 0 instead of a division by
        // zero.
        Vector3 ps = parent ? parent->LossyScale() : Vector3{1, 1, 1};
        localScale = {ps.x != 0 ? world_scale.x / ps.x : 0, ps.y != 0 ? world_scale.y / ps.y : 0,
                      ps.z != 0 ? world_scale.z / ps.z : 0};
    }
    // Flags are refreshed first, so the callbacks below see the new active state.
    self->RefreshActive();
    for (const auto& c : self->Components()) c->OnTransformParentChanged();
    world.ActiveChanged(*self, before);
}

// Each round matches one name among direct children and takes the first live match: "a/b" looks
// for "a", then for "b" below it. An empty path returns this transform, and a missing name returns
// null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (!c->GetSceneObject()->IsDestroyed() && c->GetSceneObject()->Name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    if (auto* scene = GetSceneObject()->scene_) {
        auto it = std::find(scene->roots_.begin(), scene->roots_.end(), GetSceneObject());
        return static_cast<int>(it - scene->roots_.begin());
    }
    return 0;
}

namespace {
template <class T>
void MoveTo(std::vector<T>& list, T item, int index) {
    // The item is removed first, so index counts positions without it: moving A to 2 in A, B, C
    // leaves B, C and gives B, C, A. The clamp puts negative indexes first and large ones last.
    std::erase(list, item);
    auto at = std::clamp<int>(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + at, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    if (parent_)
        MoveTo(parent_->children_, this, index);
    else if (auto* scene = GetSceneObject()->scene_)
        MoveTo(scene->roots_, GetSceneObject(), index);
}

// Relies on the clamp in MoveTo to turn a huge index into the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Quaternion Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation : localRotation; }
// Scales multiply axis by axis, without regard to the rotations in between.
Vector3 Transform::LossyScale() const { return parent_ ? Scale(parent_->LossyScale(), localScale) : localScale; }

// Scale, then rotation, then translation; Position relies on this to place a child through its
// parent.
Vector3 Transform::TransformPoint(Vector3 local) const {
    return Position() + Rotation().Rotate(Scale(LossyScale(), local));
}

Vector3 Transform::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vector3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    Vector3 d = world - parent_->Position();
    Quaternion r = parent_->Rotation();
    // Negating x, y and z inverts a quaternion only if it has unit length.
    Quaternion inv{-r.x, -r.y, -r.z, r.w};
    Vector3 s = parent_->LossyScale();
    Vector3 local = inv.Rotate(d);
    // Undoes TransformPoint in reverse order. With an unrotated parent at 10 and scale 2, world 16
    // gives an offset of 6 and a local value of 3.
    localPosition = {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::SetRotation(Quaternion world) {
    // Chosen so that the parent's rotation times localRotation gives world again.
    localRotation = parent_ ? parent_->Rotation().Inverse() * world : world;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 local = Rotation().Inverse().Rotate(world - Position());
    Vector3 s = LossyScale();
    return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition, localRotation, localScale);
    // The parent's matrix stands on the left, the same order as in Rotation.
    return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

Matrix4x4 Transform::WorldToLocalMatrix() const {
    Matrix4x4 out;
    LocalToWorldMatrix().Inverse(out);
    return out;
}

}  // namespace engine
