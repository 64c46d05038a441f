#pragma once
// Deep copies of live scene objects: the object and everything below it,
// with each component's described fields. A field naming an object or
// component inside the copied tree names its copy; one naming something
// outside keeps pointing there. Components without a description (host
// plumbing such as a script host's frame loop) are left out, with a warning.
namespace engine {

class SceneObject;
class Transform;

class Cloner {
public:
    Cloner() = delete;
    // The copy goes under `parent` (a new root of the active scene when
    // null); with `keepWorldPlacement` it keeps the source's world position,
    // rotation and scale, else the source's local placement. OnCreate and
    // OnEnable run once the whole copy is made. Null for a destroyed source.
    static SceneObject* Clone(const SceneObject& source, Transform* parent = nullptr, bool keepWorldPlacement = false);
};

}  // namespace engine
