#pragma once
// Position in the hierarchy: parent, ordered children, local placement.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform : public Component {
public:
    std::string_view TypeName() const override { return "Transform"; }

    Transform* Parent() const { return parent_; }
    // Re-parents (null: becomes a root of its scene). Keeps the world
    // placement (position, rotation and, as far as the new parent's scale
    // allows, scale) when asked, else the local placement.
    void SetParent(Transform* parent, bool worldPositionStays = false);
    std::size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    const std::vector<Transform*>& Children() const { return children_; }
    // Slash-separated path of child names below this transform ("a/b").
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* ancestor) const;
    Transform* Root();

    Vector3 localPosition{};
    Quaternion localRotation{};
    Vector3 localScale{1, 1, 1};

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 LocalEulerAngles() const { return localRotation.ToEuler(); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation = Quaternion::Euler(degrees); }
    Vector3 EulerAngles() const { return Rotation().ToEuler(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 LossyScale() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;

private:
    friend class SceneObject;
    friend class World;
    void DetachFromParent();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace engine
