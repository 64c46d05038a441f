/*
 * Copies a scene object tree in three passes that share one map from source to copy. MakeObjects
 * creates the objects and the still unattached components and fills the map; Clone then attaches
 * the components; CopyFields runs last, when the map is complete, so that references in either
 * direction within the tree can be redirected. The root stays inactive from before the attaching
 * until the end.
 */
#include "engine/core/Cloner.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {

struct Copy {
    const Component* source;
    const ComponentDescription* type;
    std::unique_ptr<Component> made;
    SceneObject* owner;
};

struct Pass {
    World& world;
    std::unordered_map<const Object*, Object*> map;  // source -> copy, objects and components
    std::vector<Copy> components;

    SceneObject* MakeObjects(const SceneObject& src, Transform* parent) {
        SceneObject* o = world.CreateSceneObject(src.Name(), parent);
        map[&src] = o;
        map[src.GetTransform()] = o->GetTransform();
        o->SetLayer(src.Layer());
        o->SetTag(src.Tag());
        const Transform& st = *src.GetTransform();
        Transform& t = *o->GetTransform();
        t.localPosition = st.localPosition;
        t.localRotation = st.localRotation;
        t.localScale = st.localScale;
        const ComponentRegistry& types = world.Components();
        for (const auto& c : src.Components()) {
            if (c.get() == src.GetTransform() || c->IsDestroyed()) continue;
            const ComponentDescription* type = types.Find(typeid(*c));
            // A skipped component never enters the map, so copied fields that name it go on
            // pointing at the source's component.
            if (!type || !type->create) {
                Log::Warning("Clone: " + src.Name() + " keeps its " + std::string(c->TypeName()) +
                             " to itself (the type has no description to copy it by)");
                continue;
            }
            components.push_back({c.get(), type, type->create(), o});
            // The address stays good once the scene object takes ownership, because moving a
            // unique_ptr does not move the component.
            map[c.get()] = components.back().made.get();
        }
        for (Transform* child : st.Children())
            if (!child->GetSceneObject()->IsDestroyed()) {
                SceneObject* copy = MakeObjects(*child->GetSceneObject(), &t);
                // Takes the child's own flag, not its state in the hierarchy; the root's flag is
                // left to Clone.
                copy->SetActive(child->GetSceneObject()->ActiveSelf());
            }
        return o;
    }

    void CopyFields(const Copy& c, Component& made) {
        const ComponentRegistry& types = world.Components();
        // Base fields first, as a template would set them.
        std::vector<const ComponentDescription*> chain;
        // Walks from the derived type up and inserts at the front, so Text with base Graphic is
        // visited as Graphic, then Text.
        for (const ComponentDescription* t = c.type; t; t = types.BaseOf(*t)) chain.insert(chain.begin(), t);
        for (const ComponentDescription* t : chain)
            for (const FieldDescription& f : t->fields) {
                if (!f.get || !f.set) continue;
                FieldValue v = f.get(*c.source);
                if (auto* o = std::get_if<Object*>(&v); o && *o) {
                    auto it = map.find(*o);
                    if (it != map.end()) *o = it->second;
                }
                try {
                    f.Assign(made, v);
                } catch (const std::exception& e) {
                    // One refused value costs only that field; the loop goes on with the rest.
                    Log::Warning("Clone: " + c.type->name + "." + f.name + " not copied: " + e.what());
                }
            }
    }
};

}  // namespace

SceneObject* Cloner::Clone(const SceneObject& source, Transform* parent, bool keepWorldPlacement) {
    if (source.IsDestroyed()) return nullptr;
    Pass pass{source.GetWorld(), {}, {}};
    SceneObject* root = pass.MakeObjects(source, parent);
    // Built inactive, so that no component wakes before the copy is whole;
    // attached before the fields are copied, so that a field naming a copied
    // component can reach that component's object.
    root->SetActive(false);
    std::vector<Component*> attached;
    // Keeps the order of pass.components, so index i still pairs a source with its live copy after
    // made has been moved out.
    for (Copy& c : pass.components) attached.push_back(c.owner->AddComponent(std::move(c.made)));
    for (std::size_t i = 0; i < pass.components.size(); ++i) pass.CopyFields(pass.components[i], *attached[i]);
    if (keepWorldPlacement) {
        const Transform& st = *source.GetTransform();
        Transform& t = *root->GetTransform();
        t.SetPosition(st.Position());
        t.SetRotation(st.Rotation());
        Vector3 world = st.LossyScale();
        Vector3 ps = parent ? parent->LossyScale() : Vector3{1, 1, 1};
        // Divides out the parent's scale per axis: world scale 6 under a parent scaled 2 needs
        // local 3. A zero parent axis gives 0 instead of a division by zero.
        t.localScale = {ps.x != 0 ? world.x / ps.x : 0, ps.y != 0 ? world.y / ps.y : 0, ps.z != 0 ? world.z / ps.z : 0};
    }
    // Waking the copy comes last; an inactive source leaves it inactive.
    root->SetActive(source.ActiveSelf());
    return root;
}

}  // namespace engine
